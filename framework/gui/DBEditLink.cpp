#include "framework/gui/DBEditLink.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>

#include "platform/Exception.h"
#include "platform/sql/FieldText.h"
#include "platform/sql/SqlQuery.h"

namespace {

/// Stops the mouse press (or wheel turn) being delivered now, whose focus change an edit refused, and
/// the context menu the window makes of it at once, so that the click that tried to leave the edit (a
/// button, a grid row, a tab, a combo's wheel, a right click) does nothing more. Gone at the next turn
/// of the event loop.
class TClickStopper : public QObject {
 public:
  static void StopCurrentClick() {
    auto* stopper = new TClickStopper;
    QCoreApplication::instance()->installEventFilter(stopper);
    QTimer::singleShot(0, stopper, &QObject::deleteLater);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        if (stopped_) return false;
        stopped_ = true;
        return true;
      case QEvent::ContextMenu:
        return stopped_;
      default:
        return false;
    }
  }

 private:
  bool stopped_ = false;
};

}  // namespace

TDBEditLink::TDBEditLink(QLineEdit* edit, TDataSource* source, const QString& fieldName)
    : TDBControlLink(edit, source, fieldName), edit_(edit) {
  // Text set by the program counts as typed, as in the user's own edit; only the link's own display does not.
  connect(edit, &QLineEdit::textChanged, this, &TDBEditLink::Edited);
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

bool TDBEditLink::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edit_ || event->type() != QEvent::FocusOut || !invalid_) return false;
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  // The focus went to another window (a box the form shows, another program) or to a popup: the user
  // did not leave the edit.
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
  return RefuseLeaving(reason);
}

bool TDBEditLink::RefuseLeaving(Qt::FocusReason reason) {
  // Taking the focus back makes the control it went to lose it again: when that one is an edit holding
  // text that is no value too, it lets it go, or each would take the focus back from the other without
  // end. Its text stays for the operator to correct when he comes to it.
  static bool refusing = false;
  if (refusing) return false;
  const QScopedValueRollback<bool> oneRefusal(refusing, true);
  // As on the desktop's data controls: the focus comes back before the box, so the box returns it
  // here. A hidden edit (its page turned) cannot keep it; its text stays all the same.
  const bool keepsFocus = edit_->isVisible() && edit_->isEnabled();
  if (keepsFocus) edit_->setFocus(Qt::OtherFocusReason);
  try {
    ValueOf(edit_->text());
  } catch (const EConvertError& e) {
    Report(e);
  }
  // After the box: its own clicks go through.
  if (keepsFocus && reason == Qt::MouseFocusReason) TClickStopper::StopCurrentClick();
  return keepsFocus;
}

void TDBEditLink::UpdateRecord() {
  if (!invalid_) return;
  const QVariant value = ValueOf(edit_->text());  // the field's message; the text stays in the edit
  invalid_ = false;
  WriteValue(value);
}

QVariant TDBEditLink::ValueOf(const QString& text) const {
  // A typed amount is rounded as its column stores it, so the database holds what the edit shows;
  // one that no longer fits once rounded is no amount.
  const TFieldDef column = FieldDefinition();
  return FieldValueFromText(text, column.DataType, column.Decimals);
}
