/*
 * Binds one control to one field of a data source's dataset. Source changes are shown through
 * ShowValue, and WriteValue puts a value into the field after putting the source into edit. held_
 * keeps the last value shown or written. writing_ stops a write's own change signal from being
 * shown back.
 */
#include "framework/gui/DBControlLink.h"

#include "framework/gui/BRXMensagens.h"
#include "platform/Exception.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqlValue.h"

TDBControlLink::TDBControlLink(QObject* control, TDataSource* source, QString fieldName)
    : QObject(control), source_(source), fieldName_(std::move(fieldName)) {
  connect(source, &TDataSource::DataChanged, this, &TDBControlLink::DataChanged);
  source->AddInput(this);
}

TDBControlLink::~TDBControlLink() {
  if (source_) source_->RemoveInput(this);
}

TField* TDBControlLink::Field() const {
  TSQLQuery* dataSet = source_ ? source_->DataSet() : nullptr;
  if (dataSet == nullptr || !dataSet->Active()) return nullptr;
  return dataSet->FindField(fieldName_);
}

TFieldDef TDBControlLink::FieldDefinition() const {
  TField* field = Field();
  if (field == nullptr) return TFieldDef();
  try {
    const auto& defs = source_->DataSet()->FieldDefs();
    // An index beyond the definitions gives an empty definition instead of reading past them.
    return field->Index() < static_cast<int>(defs.size()) ? defs[field->Index()] : TFieldDef();
  } catch (const std::exception&) {
    return TFieldDef();
  }
}

void TDBControlLink::DataChanged(TDataEvent event) {
  if (writing_) return;
  TField* field = Field();
  const QVariant value = field != nullptr ? field->Value() : QVariant();
  // Another field of the row was set: this control keeps what it shows, a text being typed included.
  if (event == TDataEvent::RecordChanged && SqlValue::Same(value, held_)) return;
  held_ = value;
  ShowValue();
}

bool TDBControlLink::WriteValue(const QVariant& value) {
  writing_ = true;
  bool written = false;
  try {
    if (source_ && source_->Edit()) {
      if (TField* field = Field()) {
        field->SetValue(value);
        // The field's value is held rather than the one passed, as the field may have converted
        // it.
        held_ = field->Value();
        written = true;
      }
    }
  } catch (const std::exception& e) {
    Report(e);
  }
  writing_ = false;
  // After a failure the control is shown the field's value again, so it does not keep a value that
  // was never stored.
  if (!written) ShowValue();
  return written;
}

void TDBControlLink::Report(const std::exception& error) {
  if (dynamic_cast<const EAbort*>(&error) != nullptr) return;
  MensagemErro(ExceptionMessage(error));
}
