/*
 * Presents the active result of a data source's TSQLQuery as a flat Qt table. Reload takes a
 * snapshot of the row count, the field names and the catalogue's field definitions inside a model
 * reset. data reads each cell from the dataset only when asked, and formats it with
 * FieldDisplayText using the type and decimals from that snapshot. The source's DataChanged signal
 * drives refreshes: a scroll is ignored, a changed record repaints one row, and every other event
 * takes a new snapshot.
 */
#include "platform/sql/DataSetModel.h"

#include "platform/sql/FieldText.h"
#include "platform/sql/SqlQuery.h"

TDataSetModel::TDataSetModel(TDataSource* source, QObject* parent) : QAbstractTableModel(parent), source_(source) {
  connect(source, &TDataSource::DataChanged, this, &TDataSetModel::DataChanged);
  // Loading at construction makes a dataset that is already open show at once.
  Reload();
}

void TDataSetModel::Reload() {
  beginResetModel();
  names_.clear();
  columns_.clear();
  rows_ = 0;
  TSQLQuery* dataSet = source_ ? source_->DataSet() : nullptr;
  // An absent or inactive dataset leaves zero rows and no columns.
  if (dataSet != nullptr && dataSet->Active()) {
    rows_ = dataSet->RecordCount();
    for (int i = 0; i < dataSet->FieldCount(); ++i) names_ << dataSet->Fields(i).FieldName();
    // Every column gets a definition first, so values still show when FieldDefs is shorter or
    // throws; the default has ftUnknown and Decimals -1, which FieldDisplayText shows as plain
    // text.
    columns_.assign(names_.size(), TFieldDef());
    try {
      const auto& defs = dataSet->FieldDefs();
      // Definitions are matched to fields by position; any beyond the field count are ignored.
      for (size_t i = 0; i < defs.size() && i < columns_.size(); ++i) columns_[i] = defs[i];
    } catch (const std::exception&) {
      // Without the catalogue's description the values are shown as they come.
    }
  }
  endResetModel();
}

void TDataSetModel::DataChanged(TDataEvent event) {
  switch (event) {
    case TDataEvent::Scrolled:
      return;
    case TDataEvent::RecordChanged: {
      TSQLQuery* dataSet = source_ ? source_->DataSet() : nullptr;
      // With RowIndex 3 and 10 rows, cells (3,0) to (3, last column) are repainted; a row outside
      // 0 to rows_-1, or -1 without a dataset, repaints nothing.
      const int row = dataSet != nullptr ? dataSet->RowIndex() : -1;
      if (row >= 0 && row < rows_) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
      return;
    }
    default:
      // Other events, such as ActiveChanged from SetDataSet, may change rows or fields, so the
      // snapshot is rebuilt.
      Reload();
  }
}

int TDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TDataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return QVariant();
  TSQLQuery* dataSet = source_ ? source_->DataSet() : nullptr;
  // rows_ is the count from the last Reload, so rows added since then stay hidden until the next
  // reset.
  if (dataSet == nullptr || index.row() >= rows_) return QVariant();
  const TFieldDef& column = columns_[index.column()];
  return FieldDisplayText(dataSet->RowValue(index.row(), index.column()), column.DataType, column.Decimals);
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Vertical) return QString();
  return section >= 0 && section < names_.size() ? QVariant(names_[section]) : QVariant();
}

int TDataSetModel::ColumnOf(const QString& fieldName) const {
  for (int i = 0; i < names_.size(); ++i)
    if (names_[i].compare(fieldName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QVariant TDataSetModel::Value(int row, const QString& fieldName) const {
  TSQLQuery* dataSet = source_ ? source_->DataSet() : nullptr;
  const int column = ColumnOf(fieldName);
  if (dataSet == nullptr || column < 0) return QVariant();
  return dataSet->RowValue(row, column);
}
