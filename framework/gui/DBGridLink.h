#pragma once

#include <QObject>
#include <QPointer>

#include "platform/sql/DataSetEvents.h"
#include "platform/sql/DataSource.h"

class QTableView;
class TDataSetModel;

/// Binds a grid to a data source: the grid lists the dataset's rows, and its current row and the
/// dataset's current row follow each other.
class TDBGridLink : public QObject {
  Q_OBJECT

 public:
  TDBGridLink(QTableView* grid, TDataSource* source);

  TDataSetModel* Model() const { return model_; }

 private:
  void DataChanged(TDataEvent event);
  void SelectCurrentRow();
  void RowChosen(int row);

  QTableView* grid_;
  QPointer<TDataSource> source_;
  TDataSetModel* model_;
  bool following_ = false;
};
