#include "framework/gui/DBEditLink.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

#include "platform/Exception.h"
#include "platform/sql/FieldText.h"
#include "platform/sql/SqlQuery.h"

TDBEditLink::TDBEditLink(QLineEdit* edit, TDataSource* source, const QString& fieldName)
    : TDBControlLink(edit, source, fieldName), edit_(edit) {
  // Text set by the program counts as typed, as in the user's own edit; only the link's own display does not.
  connect(edit, &QLineEdit::textChanged, this, &TDBEditLink::Edited);
  connect(edit, &QLineEdit::editingFinished, this, &TDBEditLink::Finished);
  edit->installEventFilter(this);
  ShowValue();
}

void TDBEditLink::ShowValue() {
  TField* field = Field();
  invalid_ = false;
  beforeTyping_ = field != nullptr ? field->Value() : QVariant();
  showing_ = true;
  const TFieldDef column = FieldDefinition();
  edit_->setText(field != nullptr ? FieldDisplayText(beforeTyping_, column.DataType, column.Decimals) : QString());
  showing_ = false;
}

void TDBEditLink::Edited(const QString& text) {
  if (showing_) return;
  QVariant value;
  try {
    value = ValueOf(text);
    invalid_ = false;
  } catch (const EConvertError&) {
    // Half-typed or wrong: kept in the edit and judged when the user leaves it or the row is posted.
    // Meanwhile the field holds what it held before the typing, nothing read from an earlier keystroke.
    invalid_ = true;
    value = beforeTyping_;
  }
  const int cursor = edit_->cursorPosition();
  if (WriteValue(value)) return;
  edit_->setCursorPosition(std::min(cursor, static_cast<int>(edit_->text().size())));
}

void TDBEditLink::Finished() {
  // The edit lost the focus to another window (a box the form shows, another program): the user did
  // not leave it, and the text stays for correction.
  if (!invalid_ || lostToAnotherWindow_) return;
  try {
    ValueOf(edit_->text());
  } catch (const EConvertError& e) {
    Report(e);
  }
  ShowValue();
}

void TDBEditLink::UpdateRecord() {
  if (!invalid_) return;
  const QVariant value = ValueOf(edit_->text());  // the field's message; the text stays in the edit
  invalid_ = false;
  WriteValue(value);
}

bool TDBEditLink::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::FocusIn) lostToAnotherWindow_ = false;
  if (watched == edit_ && event->type() == QEvent::FocusOut)
    lostToAnotherWindow_ = static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason;
  return false;
}

QVariant TDBEditLink::ValueOf(const QString& text) const {
  // A typed amount is rounded as its column stores it, so the database holds what the edit shows;
  // one that no longer fits once rounded is no amount.
  const TFieldDef column = FieldDefinition();
  return FieldValueFromText(text, column.DataType, column.Decimals);
}
