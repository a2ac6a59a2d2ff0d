#pragma once

#include <vector>

#include <QObject>

#include "platform/sql/DataSetEvents.h"

class TSQLQuery;

/// A control bound through a data source that may hold what the user typed before its field does:
/// it writes it into the row before the row is posted, or raises when it is no value of the field.
class TControlInput {
 public:
  virtual ~TControlInput() = default;
  virtual void UpdateRecord() = 0;
};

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
  /// AutoEdit put it in edit. The dataset's listeners hear of the change first (BeforeControlEdit).
  /// Errors of the dataset's edit and of its listeners (a refused edit) reach the caller.
  bool Edit();

  /// The controls asked to write what they hold before the dataset posts its row (not owned).
  void AddInput(TControlInput* input) { inputs_.push_back(input); }
  void RemoveInput(TControlInput* input) { std::erase(inputs_, input); }

 signals:
  void DataChanged(TDataEvent event);

 private:
  void DataEvent(TDataEvent event) override;
  void UpdateRecord() override;

  TSQLQuery* dataSet_ = nullptr;
  std::vector<TControlInput*> inputs_;
};
