#include "framework/gui/DBEditLink.h"

#include <QLineEdit>

#include "platform/Exception.h"
#include "platform/sql/FieldText.h"
#include "platform/sql/SqlQuery.h"

TDBEditLink::TDBEditLink(QLineEdit* edit, TDataSource* source, const QString& fieldName)
    : TDBControlLink(edit, source, fieldName), edit_(edit) {
  // Text set by the program counts as typed, as in the user's own edit; only the link's own display does not.
  connect(edit, &QLineEdit::textChanged, this, &TDBEditLink::Edited);
  connect(edit, &QLineEdit::editingFinished, this, &TDBEditLink::Finished);
  ShowValue();
}

void TDBEditLink::ShowValue() {
  TField* field = Field();
  invalid_ = false;
  showing_ = true;
  const TFieldDef column = FieldDefinition();
  edit_->setText(field != nullptr ? FieldDisplayText(field->Value(), column.DataType, column.Decimals) : QString());
  showing_ = false;
}

void TDBEditLink::Edited(const QString& text) {
  if (showing_) return;
  QVariant value;
  try {
    value = ValueOf(text);
  } catch (const EConvertError&) {
    // Half-typed or wrong: kept in the edit, judged when the user leaves it.
    invalid_ = true;
    return;
  }
  invalid_ = false;
  const int cursor = edit_->cursorPosition();
  if (WriteValue(value)) return;
  edit_->setCursorPosition(std::min(cursor, static_cast<int>(edit_->text().size())));
}

void TDBEditLink::Finished() {
  if (!invalid_) return;
  try {
    ValueOf(edit_->text());
  } catch (const EConvertError& e) {
    Report(e);
  }
  ShowValue();
}

QVariant TDBEditLink::ValueOf(const QString& text) const {
  // A typed amount is rounded as its column stores it, so the database holds what the edit shows;
  // one that no longer fits once rounded is no amount.
  const TFieldDef column = FieldDefinition();
  return FieldValueFromText(text, column.DataType, column.Decimals);
}
