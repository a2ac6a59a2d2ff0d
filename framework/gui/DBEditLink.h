#pragma once

#include "framework/gui/DBControlLink.h"

class QLineEdit;

/// Binds a line edit to a field: a text typed (or set by the program) is written into the field at once; a
/// text that is no value of the field is reported when the user leaves the edit, and the field's
/// value comes back.
class TDBEditLink : public TDBControlLink {
  Q_OBJECT

 public:
  TDBEditLink(QLineEdit* edit, TDataSource* source, const QString& fieldName);

 protected:
  void ShowValue() override;

 private:
  void Edited(const QString& text);
  void Finished();
  /// The field's value for a text, judged against the field's column; EConvertError when it is none.
  QVariant ValueOf(const QString& text) const;

  QLineEdit* edit_;
  bool invalid_ = false;
  bool showing_ = false;
};
