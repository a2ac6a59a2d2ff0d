// Writing a change only over the row as it was read (upWhereAll): the stored row is read again in
// the writing transaction and compared with what the query read. Both readings come through the same
// driver, so an unchanged column compares equal whatever its type.
#include <QSqlError>

#include "platform/sql/SqlCounts.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqliteSession.h"

namespace {

bool SameStored(const QVariant& a, const QVariant& b) {
  const bool aNull = !a.isValid() || a.isNull();
  const bool bNull = !b.isValid() || b.isNull();
  if (aNull || bNull) return aNull == bNull;
  return a == b;
}

}  // namespace

ERecordChanged::ERecordChanged()
    : EDatabaseError(
          QStringLiteral("O registro foi alterado ou excluído por outro usuário depois de lido; nada foi gravado.")) {}

std::vector<std::pair<int, QVariant>> TSQLQuery::ReadStoredRow(QSqlDatabase& db, const QString& table,
                                                               const std::vector<QVariant>& row) {
  QVariantList values;
  const QString sql = "select * from " + table + KeyWhere(db, table, row, values);
  TSQLTransaction& tr = RequireTransaction();
  const QString fallback = "Could not read the stored row of table " + table;
  QSqlQuery& q = tr.Statement(sql, fallback);
  std::vector<std::pair<int, QVariant>> stored;
  QStringList names;
  const bool read = tr.Run([&] {
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, SqliteSession::ForBinding(q, values[i]));
    if (!sql_counts::Timed(sql_counts::Kind::Execute, [&] { return q.exec(); })) return false;
    names = tr.Database()->ColumnNames(sql, q);
    if (q.next()) {
      for (int i = 0; i < names.size(); ++i)
        if (TField* f = FindField(names[i])) stored.emplace_back(f->Index(), q.value(i));
    }
    return !q.lastError().isValid();
  });
  if (!read) {
    const QSqlError error = q.lastError();
    tr.ForgetStatement(sql);
    tr.Fail(error, fallback);
  }
  q.finish();
  return stored;
}

void TSQLQuery::CheckStoredRow(QSqlDatabase& db, const QString& table, const Row& row) {
  const auto stored = ReadStoredRow(db, table, row.original);
  if (stored.empty()) throw ERecordChanged();
  for (const auto& [index, value] : stored)
    if (!SameStored(value, row.original[index])) throw ERecordChanged();
}

void TSQLQuery::TakeStoredRow(QSqlDatabase& db, const QString& table, Row& row) {
  // A row of a table without a key cannot be found again: it keeps the values written.
  if (KnownKeyColumns(db, table).isEmpty()) return;
  for (const auto& [index, value] : ReadStoredRow(db, table, row.values))
    row.values[index] = row.original[index] = value;
}

void TSQLQuery::RereadStoredRows() {
  if (!Active()) return;
  const QString table = SelectTableName(sql_);
  if (table.isEmpty()) return;
  TSQLTransaction& tr = RequireTransaction();
  QSqlDatabase db = tr.Session();
  const auto take = [](Row& into, int index, const QVariant& value) {
    into.original[index] = value;
    if (!into.changed[index]) into.values[index] = value;
  };
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    Row& row = rows_[r];
    if (row.status == RowStatus::Inserted) continue;
    const auto stored = ReadStoredRow(db, table, row.original);
    for (const auto& [index, value] : stored) {
      take(row, index, value);
      if (state_ == TDataSetState::dsEdit && r == current_) take(editBuffer_, index, value);
    }
  }
  tr.EndReading();
  Links.Notify(TDataEvent::DataSetChanged);
}
