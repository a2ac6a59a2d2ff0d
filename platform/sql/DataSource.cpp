/*
 * Registers the source in its dataset's Links and passes the dataset's events on as the
 * DataChanged signal. When the dataset calls UpdateRecord, each registered TControlInput writes
 * what it holds into the record.
 */
#include "platform/sql/DataSource.h"

#include "platform/sql/SqlQuery.h"

TDataSource::TDataSource(TSQLQuery* dataSet, QObject* parent) : QObject(parent) { SetDataSet(dataSet); }

TDataSource::~TDataSource() {
  if (dataSet_ != nullptr) dataSet_->Links.Remove(this);
}

void TDataSource::SetDataSet(TSQLQuery* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_ != nullptr) dataSet_->Links.Remove(this);
  dataSet_ = dataSet;
  if (dataSet_ != nullptr) dataSet_->Links.Add(this);
  emit DataChanged(TDataEvent::ActiveChanged);
}

bool TDataSource::Edit() {
  if (dataSet_ == nullptr || !dataSet_->Active()) return false;
  const auto editing = [this] {
    return dataSet_->State() == TDataSetState::dsEdit || dataSet_->State() == TDataSetState::dsInsert;
  };
  if (!editing() && !AutoEdit) return false;
  dataSet_->Links.BeforeControlEdit();
  if (!editing()) dataSet_->Edit();
  return editing();
}

void TDataSource::DataEvent(TDataEvent event) {
  // Dropping the pointer keeps the destructor and SetDataSet away from a destroyed dataset's
  // links.
  if (event == TDataEvent::Destroyed) dataSet_ = nullptr;
  emit DataChanged(event);
}

void TDataSource::UpdateRecord() {
  // Looping over a copy lets an input add or remove inputs during its UpdateRecord.
  for (TControlInput* input : std::vector<TControlInput*>(inputs_)) input->UpdateRecord();
}
