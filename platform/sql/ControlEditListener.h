#pragma once

#include <functional>

#include "platform/sql/DataSetEvents.h"

class TSQLQuery;

/// Runs a step before a data control changes a dataset (its user typed into it), for as long as both
/// live; the step may raise to refuse the change. An editing form puts its record in edit this way
/// before one of its child datasets is changed.
class TControlEditListener : public TDataSetListener {
 public:
  TControlEditListener(TSQLQuery& dataSet, std::function<void()> step);
  ~TControlEditListener() override;
  TControlEditListener(const TControlEditListener&) = delete;
  TControlEditListener& operator=(const TControlEditListener&) = delete;

  void DataEvent(TDataEvent event) override;
  void BeforeControlEdit() override { step_(); }

 private:
  TSQLQuery* dataSet_;
  std::function<void()> step_;
};
