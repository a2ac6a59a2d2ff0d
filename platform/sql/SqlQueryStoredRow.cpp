// Writing a change only over the row as it was read (upWhereAll): before anything is written, each
// row that an update or a delete writes is read again in the writing transaction and compared with
// what the query read; once written, rows are read back, so that the next check compares against what
// the database stored. Both readings come through the same driver, so an unchanged column compares
// equal whatever its type. A row inserted is never checked: it was not read.
#include <algorithm>

#include <QSqlError>

#include "platform/sql/SqlCounts.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqlValue.h"
#include "platform/sql/SqliteSession.h"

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
    if (!SqlValue::Same(value, row.original[index])) throw ERecordChanged();
}

void TSQLQuery::CheckStoredRows() {
  if (UpdateMode != TUpdateMode::upWhereAll || !Active()) return;
  // The row being edited counts once something was typed in it: an edit left as read writes nothing.
  const bool typed = state_ == TDataSetState::dsEdit && EditTyped();
  std::vector<Row*> rows;
  for (Row& row : deleted_) rows.push_back(&row);
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    Row& row = rows_[r];
    if (row.status == RowStatus::Modified || (typed && r == current_ && row.status != RowStatus::Inserted))
      rows.push_back(&row);
  }
  if (rows.empty()) return;
  const QString table = SelectTableName(sql_);
  if (table.isEmpty()) Fail("Cannot write changes: the statement names no table");
  TSQLTransaction& tr = RequireTransaction();
  tr.BeginWriting();
  QSqlDatabase db = tr.Session();
  const uint64_t run = tr.RunStamp();
  for (Row* row : rows) {
    if (row->checkedIn == run) continue;
    CheckStoredRow(db, table, *row);
    row->checkedIn = run;
  }
}

void TSQLQuery::TakeStoredRow(QSqlDatabase& db, const QString& table, Row& row) {
  // A row whose key the query lacks (a table without one, a statement that leaves it out) cannot be
  // found again: it keeps the values written.
  if (!FindsRowsAgain(db, table)) return;
  for (const auto& [index, value] : ReadStoredRow(db, table, row.values))
    row.values[index] = row.original[index] = value;
}

bool TSQLQuery::FindsRowsAgain(QSqlDatabase& db, const QString& table) {
  const QStringList key = KnownKeyColumns(db, table);
  return !key.isEmpty() &&
         std::all_of(key.begin(), key.end(), [this](const QString& column) { return FindField(column) != nullptr; });
}

void TSQLQuery::TakeStoredRows() {
  if (UpdateMode == TUpdateMode::upWhereAll) ReadRowsAgain(false);
}

bool TSQLQuery::RereadStoredRows() { return ReadRowsAgain(true); }

bool TSQLQuery::ReadRowsAgain(bool pendingToo) {
  if (!Active()) return true;
  const QString table = SelectTableName(sql_);
  if (table.isEmpty()) return true;
  TSQLTransaction& tr = RequireTransaction();
  QSqlDatabase db = tr.Session();
  if (!FindsRowsAgain(db, table)) return true;
  const auto take = [](Row& into, int index, const QVariant& value) {
    into.original[index] = value;
    if (!into.changed[index]) into.values[index] = value;
  };
  bool allStored = true;
  if (pendingToo) {
    // A row deleted meanwhile by another user needs no deletion of ours.
    std::erase_if(deleted_, [&](Row& row) {
      const auto stored = ReadStoredRow(db, table, row.original);
      for (const auto& [index, value] : stored) take(row, index, value);
      allStored = allStored && !stored.empty();
      return stored.empty();
    });
  }
  for (int r = 0; r < static_cast<int>(rows_.size());) {
    Row& row = rows_[r];
    const bool editing = state_ == TDataSetState::dsEdit && r == current_;
    if (row.status == RowStatus::Inserted || (!pendingToo && (row.status != RowStatus::Unmodified || editing))) {
      ++r;
      continue;
    }
    const auto stored = ReadStoredRow(db, table, row.original);
    if (stored.empty() && pendingToo) {
      // Deleted meanwhile by another user: the row leaves the query, and an edit of it goes with it.
      allStored = false;
      if (editing) state_ = TDataSetState::dsBrowse;
      rows_.erase(rows_.begin() + r);
      if (current_ > r) --current_;
      continue;
    }
    for (const auto& [index, value] : stored) {
      take(row, index, value);
      if (editing) take(editBuffer_, index, value);
    }
    ++r;
  }
  if (!allStored) {
    current_ = std::min(current_, static_cast<int>(rows_.size()) - 1);
    if (current_ < 0 && !rows_.empty()) current_ = 0;
    eofAfterLast_ = rows_.empty();
  }
  tr.EndReading();
  Links.Notify(TDataEvent::StateChanged);
  Links.Notify(TDataEvent::DataSetChanged);
  return allStored;
}
