/*
 * Registers itself with the dataset's links when built and unregisters when destroyed, unless the
 * dataset announced Destroyed first, which clears dataSet_.
 */
#include "platform/sql/ControlEditListener.h"

#include "platform/sql/SqlQuery.h"

TControlEditListener::TControlEditListener(TSQLQuery& dataSet, std::function<void()> step)
    : dataSet_(&dataSet), step_(std::move(step)) {
  dataSet_->Links.Add(this);
}

TControlEditListener::~TControlEditListener() {
  if (dataSet_ != nullptr) dataSet_->Links.Remove(this);
}

void TControlEditListener::DataEvent(TDataEvent event) {
  if (event == TDataEvent::Destroyed) dataSet_ = nullptr;
}
