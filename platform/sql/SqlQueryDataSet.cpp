// The dataset operations that forms and their controls use: locating, refreshing, discarding
// pending changes, column definitions and row access for item models.
#include <algorithm>
#include <map>

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqlValue.h"

namespace {

TFieldType TypeOf(const QSqlField& field) {
  switch (field.metaType().id()) {
    case QMetaType::QString:
      return TFieldType::ftString;
    case QMetaType::Short:
      return TFieldType::ftSmallint;
    case QMetaType::Int:
      return TFieldType::ftInteger;
    case QMetaType::LongLong:
      return field.precision() > 0 ? TFieldType::ftBCD : TFieldType::ftLargeint;
    case QMetaType::Double:
      return field.precision() > 0 ? TFieldType::ftBCD : TFieldType::ftFloat;
    case QMetaType::Bool:
      return TFieldType::ftBoolean;
    case QMetaType::QDate:
      return TFieldType::ftDate;
    case QMetaType::QTime:
      return TFieldType::ftTime;
    case QMetaType::QDateTime:
      return TFieldType::ftDateTime;
    case QMetaType::QByteArray:
      return TFieldType::ftBlob;
    default:
      return TFieldType::ftUnknown;
  }
}

/// What an SQLite column's declared type says beyond what the driver describes.
struct TSqliteDeclared {
  TFieldType type = TFieldType::ftUnknown;  // a date type, else unknown: the driver's own description holds
  int decimals = -1;                        // declared decimals, else -1
};

/// The date types and decimals that the columns of an SQLite table declare ("datetime", "date",
/// "numeric(15,2)"), by upper-case name: SQLite keeps a declared type as text alone, and its driver
/// describes every date as a string and every number as a double.
std::map<QString, TSqliteDeclared> SqliteDeclaredTypes(const QSqlDatabase& db, const QString& table) {
  static const QRegularExpression kDecimal(QStringLiteral(R"(^\s*(numeric|decimal)\s*\(\s*\d+\s*,\s*(\d+)\s*\))"),
                                           QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kDate(QStringLiteral(R"(^\s*(datetime|timestamp|date|time)\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
  std::map<QString, TSqliteDeclared> declared;
  QSqlQuery q(db);
  if (!q.exec("PRAGMA table_info(" + table + ")")) return declared;
  while (q.next()) {
    const QString type = q.value(2).toString();
    TSqliteDeclared column;
    if (const QRegularExpressionMatch decimal = kDecimal.match(type); decimal.hasMatch())
      column.decimals = decimal.captured(2).toInt();
    if (const QRegularExpressionMatch date = kDate.match(type); date.hasMatch()) {
      const QString name = date.captured(1).toLower();
      column.type = name == "date" ? TFieldType::ftDate : name == "time" ? TFieldType::ftTime : TFieldType::ftDateTime;
    }
    if (column.type != TFieldType::ftUnknown || column.decimals >= 0)
      declared[q.value(1).toString().toUpper()] = column;
  }
  return declared;
}

bool SameValue(const QVariant& a, const QVariant& b) {
  const bool aNull = !a.isValid() || a.isNull();
  const bool bNull = !b.isValid() || b.isNull();
  if (aNull || bNull) return aNull == bNull;
  return SqlValue::ToString(a) == SqlValue::ToString(b);
}

}  // namespace

void TSQLQuery::Scrolled() {
  Raise(Events.AfterScroll);
  Links.Notify(TDataEvent::Scrolled);
}

void TSQLQuery::MoveTo(int row) {
  CheckBrowseMode();
  if (rows_.empty()) return;
  current_ = std::clamp(row, 0, static_cast<int>(rows_.size()) - 1);
  bof_ = current_ == 0;
  eofAfterLast_ = false;
  Scrolled();
}

QVariant TSQLQuery::RowValue(int row, int fieldIndex) const {
  // The row being inserted is not among the rows yet; the row being edited shows its edited values.
  const std::vector<QVariant>* values = nullptr;
  if (state_ == TDataSetState::dsEdit && row == current_)
    values = &editBuffer_.values;
  else if (row >= 0 && row < static_cast<int>(rows_.size()))
    values = &rows_[row].values;
  if (values == nullptr || fieldIndex < 0 || fieldIndex >= static_cast<int>(values->size())) return QVariant();
  return (*values)[fieldIndex];
}

bool TSQLQuery::Locate(const QString& fieldName, const QVariant& value) {
  const int index = FieldByName(fieldName).Index();
  CheckBrowseMode();
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    if (SameValue(rows_[i].values[index], value)) {
      MoveTo(i);
      return true;
    }
  }
  return false;
}

void TSQLQuery::Refresh() {
  if (!Active()) Fail("Operation cannot be performed on an inactive dataset");
  Post();
  if (HasPendingUpdates()) Fail("Cannot refresh a dataset whose changes were not applied");
  const int row = current_;
  {
    TControlsHeld held(Links);
    Close();
    Open();
    MoveTo(row);
  }
  Raise(Events.AfterRefresh);
}

void TSQLQuery::CancelUpdates() {
  Cancel();
  std::erase_if(rows_, [](const Row& r) { return r.status == RowStatus::Inserted; });
  for (Row& row : deleted_) rows_.push_back(std::move(row));
  deleted_.clear();
  for (Row& row : rows_) {
    row.values = row.original;
    row.changed.assign(row.values.size(), false);
    row.status = RowStatus::Unmodified;
  }
  current_ = std::min(current_, static_cast<int>(rows_.size()) - 1);
  if (current_ < 0 && !rows_.empty()) current_ = 0;
  eofAfterLast_ = rows_.empty();
  Links.Notify(TDataEvent::DataSetChanged);
}

const std::vector<TFieldDef>& TSQLQuery::FieldDefs() {
  if (fieldDefs_.empty()) UpdateFieldDefs();
  return fieldDefs_;
}

void TSQLQuery::UpdateFieldDefs() {
  // The columns are described by the catalogue of the statement's table; a column it does not
  // describe (an expression, a join) keeps an unknown type.
  const QString table = SelectTableName(sql_);
  QSqlRecord described;
  std::map<QString, TSqliteDeclared> declaredTypes;
  if (!table.isEmpty()) {
    TSQLTransaction& tr = RequireTransaction();
    {
      QSqlDatabase db = tr.Session();
      if (!tr.Run([&] {
            described = db.record(table);
            if (db.driver()->dbmsType() == QSqlDriver::SQLite) declaredTypes = SqliteDeclaredTypes(db, table);
            return true;
          }))
        tr.Fail(QSqlError(), QStringLiteral("Could not read the columns of table \"%1\"").arg(table));
    }
    // Like the rows, the description is read and done with: no read stays open behind the controls.
    tr.EndReading();
  }
  std::vector<TFieldDef> defs;
  for (const auto& field : fields_) {
    TFieldDef def;
    def.Name = field->FieldName();
    def.FieldNo = field->Index() + 1;
    const int i = described.indexOf(def.Name);
    if (i >= 0) {
      const QSqlField column = described.field(i);
      def.DataType = TypeOf(column);
      def.Size = std::max(0, column.length());
      def.Required = column.requiredStatus() == QSqlField::Required;
      // Firebird's driver gives a decimal column's scale as its precision.
      if (def.DataType == TFieldType::ftBCD) def.Decimals = column.precision();
      if (const auto declared = declaredTypes.find(def.Name.toUpper()); declared != declaredTypes.end()) {
        if (declared->second.type != TFieldType::ftUnknown) def.DataType = declared->second.type;
        if (declared->second.decimals >= 0) def.Decimals = declared->second.decimals;
      }
    }
    defs.push_back(def);
  }
  fieldDefs_ = std::move(defs);
}

TSQLQuery::TSnapshot TSQLQuery::Snapshot() const {
  TSnapshot snapshot;
  if (!Active()) return snapshot;
  snapshot.state = state_;
  snapshot.opening = openings_;
  snapshot.rows = rows_;
  snapshot.deleted = deleted_;
  snapshot.edit = editBuffer_;
  snapshot.current = current_;
  snapshot.bof = bof_;
  snapshot.eofAfterLast = eofAfterLast_;
  return snapshot;
}

void TSQLQuery::Restore(const TSnapshot& snapshot) {
  if (!Active() || snapshot.state == TDataSetState::dsInactive || snapshot.opening != openings_) return;
  rows_ = snapshot.rows;
  deleted_ = snapshot.deleted;
  editBuffer_ = snapshot.edit;
  current_ = snapshot.current;
  bof_ = snapshot.bof;
  eofAfterLast_ = snapshot.eofAfterLast;
  state_ = snapshot.state;
  Links.Notify(TDataEvent::StateChanged);
  Links.Notify(TDataEvent::DataSetChanged);
}
