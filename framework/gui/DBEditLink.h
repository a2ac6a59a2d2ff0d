#pragma once

#include <QVariant>

#include "framework/gui/DBControlLink.h"

class QLineEdit;

/// Binds a line edit to a field: a text typed (or set by the program) is written into the field at
/// once. A text that is no value of the field leaves the field as it was before the typing; it is
/// reported when the user leaves the edit, and the field's value comes back; a post of the row (a
/// save) refuses it with the field's message, the text kept for correction.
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
  void Finished();
  /// The field's value for a text, judged against the field's column; EConvertError when it is none.
  QVariant ValueOf(const QString& text) const;

  QLineEdit* edit_;
  /// The field's value when the edit last showed it: what the field holds while the text is no value.
  QVariant beforeTyping_;
  bool invalid_ = false;
  bool showing_ = false;
  bool lostToAnotherWindow_ = false;
};
