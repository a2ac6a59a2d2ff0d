#pragma once

#include <QVariant>

#include "framework/gui/DBControlLink.h"

class QLineEdit;

/// Binds a line edit to a field: a text typed (or set by the program) is written into the field at
/// once. While the text is no value of the field, the field holds what it held before the typing and
/// the text stays for correction: the user who leaves the edit for another control of its window is
/// told the field's message and kept in the edit (a click that tried to leave it does nothing more),
/// and a post of the row (a save) refuses it with that message. One edit refuses at a time: another
/// holding text that is no value lets the focus go while one takes it back.
class TDBEditLink : public TDBControlLink {
  Q_OBJECT

 public:
  TDBEditLink(QLineEdit* edit, TDataSource* source, const QString& fieldName);

  /// Raises the field's message while the text is no value of the field.
  void UpdateRecord() override;

 protected:
  void ShowValue() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Edited(const QString& text);
  /// The user leaves the edit while its text is no value: the message is shown, and the edit keeps the
  /// focus when it can (true: it never lost it).
  bool RefuseLeaving(Qt::FocusReason reason);
  /// The field's value for a text, judged against the field's column; EConvertError when it is none.
  QVariant ValueOf(const QString& text) const;

  QLineEdit* edit_;
  /// The field's value when the edit last showed it: what the field holds while the text is no value.
  QVariant beforeTyping_;
  bool invalid_ = false;
  bool showing_ = false;
};
