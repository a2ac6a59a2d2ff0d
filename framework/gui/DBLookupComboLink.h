#pragma once

#include "framework/gui/DBControlLink.h"

class QComboBox;
class TDataSetModel;

/// Binds a combo box to a key field: its list shows one field of the rows of a list source, and the
/// row whose key field equals the bound field's value is the one shown; choosing a row writes its key.
class TDBLookupComboLink : public TDBControlLink {
  Q_OBJECT

 public:
  TDBLookupComboLink(QComboBox* combo, TDataSource* source, const QString& fieldName, TDataSource* listSource,
                     const QString& listField, const QString& keyField);

  /// Changes the list source (the rows offered).
  void SetListSource(TDataSource* listSource);

 protected:
  void ShowValue() override;

 private:
  void Chosen(int row);

  QComboBox* combo_;
  TDataSetModel* model_ = nullptr;
  QString listField_;
  QString keyField_;
};
