#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

#include "platform/sql/DataSetEvents.h"
#include "platform/sql/DataSource.h"
#include "platform/sql/FieldDef.h"

/// The rows of a dataset as a table for grids and list boxes: one column per field (titled with the
/// field's name), the values as FieldDisplayText shows them, kept in step with the dataset.
class TDataSetModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TDataSetModel(TDataSource* source, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  /// The column of a field (names compared without regard to case), or -1.
  int ColumnOf(const QString& fieldName) const;
  /// The value of a field in a row, as the dataset holds it.
  QVariant Value(int row, const QString& fieldName) const;

 private:
  void DataChanged(TDataEvent event);
  void Reload();

  QPointer<TDataSource> source_;
  QStringList names_;
  /// The columns as the catalogue describes them: their types and decimals decide how values show.
  std::vector<TFieldDef> columns_;
  int rows_ = 0;
};
