#pragma once

#include <QObject>

#include "platform/sql/DataSetEvents.h"

class TSQLQuery;

/// Joins a dataset to the controls and item models that show it: it passes the dataset's changes
/// on as a signal, and puts the dataset in edit for a control that is about to change a field.
class TDataSource : public QObject, private TDataSetListener {
  Q_OBJECT

 public:
  explicit TDataSource(TSQLQuery* dataSet = nullptr, QObject* parent = nullptr);
  ~TDataSource() override;

  void SetDataSet(TSQLQuery* dataSet);
  TSQLQuery* DataSet() const { return dataSet_; }

  /// A control may put the dataset in edit when the user types into it.
  bool AutoEdit = true;

  /// Readies the dataset for a control's change: true when it is already in edit or insert, or when
  /// AutoEdit put it in edit. Errors of the dataset's edit (a refused edit) reach the caller.
  bool Edit();

 signals:
  void DataChanged(TDataEvent event);

 private:
  void DataEvent(TDataEvent event) override;

  TSQLQuery* dataSet_ = nullptr;
};
