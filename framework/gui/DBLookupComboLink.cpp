/*
 * Shows a key field as a combo box of rows from a second data source. The list model is rebuilt
 * whenever the list source changes. ShowValue selects the list row whose key field's text equals
 * the bound field's text. Only a row the user activates is written, so index changes made by
 * ShowValue never reach the field.
 */
#include "framework/gui/DBLookupComboLink.h"

#include <QComboBox>

#include "platform/sql/DataSetModel.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqlValue.h"

TDBLookupComboLink::TDBLookupComboLink(QComboBox* combo, TDataSource* source, const QString& fieldName,
                                       TDataSource* listSource, const QString& listField, const QString& keyField)
    : TDBControlLink(combo, source, fieldName), combo_(combo), listField_(listField), keyField_(keyField) {
  combo->setEditable(false);
  connect(combo, &QComboBox::activated, this, &TDBLookupComboLink::Chosen);
  SetListSource(listSource);
}

void TDBLookupComboLink::SetListSource(TDataSource* listSource) {
  // The deletion is deferred, since the combo box may still hold the old model when this runs.
  if (model_ != nullptr) model_->deleteLater();
  model_ = nullptr;
  if (listSource != nullptr) {
    model_ = new TDataSetModel(listSource, this);
    combo_->setModel(model_);
    // A negative column falls back to the first one, as std::max makes it.
    combo_->setModelColumn(std::max(0, model_->ColumnOf(listField_)));
    // After the combo box's own handling of a list read again, which picks a row of its own.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
      combo_->setModelColumn(std::max(0, model_->ColumnOf(listField_)));
      ShowValue();
    });
  }
  ShowValue();
}

void TDBLookupComboLink::ShowValue() {
  TField* field = Field();
  // -1 leaves no row shown: for a null field, no list, or a key the list lacks.
  int shown = -1;
  if (field != nullptr && !field->IsNull() && model_ != nullptr) {
    const QString key = field->AsString();
    for (int row = 0; row < model_->rowCount(); ++row) {
      if (SqlValue::ToString(model_->Value(row, keyField_)) == key) {
        shown = row;
        break;
      }
    }
  }
  combo_->setCurrentIndex(shown);
}

void TDBLookupComboLink::Chosen(int row) {
  if (model_ == nullptr || row < 0) return;
  WriteValue(model_->Value(row, keyField_));
}
