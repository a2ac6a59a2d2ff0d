#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "platform/sql/DataSetEvents.h"
#include "platform/sql/DataSource.h"
#include "platform/sql/FieldDef.h"

class TField;

/// Base of the links that bind a Qt control to one field of a data source: the control shows the
/// field of the current row and writes the user's changes into it. Errors of the dataset (an edit
/// refused, a text that is no value of the field) are shown in an error box, never raised.
class TDBControlLink : public QObject, public TControlInput {
  Q_OBJECT

 public:
  TDBControlLink(QObject* control, TDataSource* source, QString fieldName);
  ~TDBControlLink() override;

  TDataSource* Source() const { return source_; }
  const QString& FieldName() const { return fieldName_; }
  /// The bound field of the current row, or none while the dataset is closed or lacks the field.
  TField* Field() const;
  /// The field's column as the catalogue describes it (an empty definition when it cannot say).
  TFieldDef FieldDefinition() const;
  /// A control that writes every change at once holds nothing for the row to take.
  void UpdateRecord() override {}

 protected:
  /// Shows the field's current value in the control.
  virtual void ShowValue() = 0;
  /// Writes a value into the field, putting the dataset in edit first when the source allows it;
  /// false (and the control shows the field again) when the field cannot be changed now.
  bool WriteValue(const QVariant& value);
  /// Shows an error of the dataset to the user; a silent abort shows nothing.
  static void Report(const std::exception& error);

 private:
  void DataChanged(TDataEvent event);

  QPointer<TDataSource> source_;
  QString fieldName_;
  bool writing_ = false;
  /// The field's value as the control last showed or wrote it.
  QVariant held_;
};
