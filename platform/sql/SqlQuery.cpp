/*
 * Implements a dataset over one SQL statement. TSQLQuery parses named parameters out of the text,
 * takes the statement its transaction's session keeps prepared, and binds values by position. Open
 * fetches every row into memory, so navigation and editing never reach the driver. Edits go to a
 * single edit buffer in dsEdit or dsInsert and are merged into the row list on Post, while deleted
 * rows are set aside. ApplyUpdates then writes the deletions, then the inserted and changed rows,
 * with statements built on the table's key. TField reads and writes through its owner's current
 * values.
 */
#include "platform/sql/SqlQuery.h"

#include <algorithm>

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include "platform/Exception.h"
#include "platform/sql/SqlCounts.h"
#include "platform/sql/SqlValue.h"
#include "platform/sql/SqliteSession.h"

// ---------------------------------------------------------------- TParam

void TParam::SetAsDateTime(const TDateTime& v) { value_ = SqlValue::FromDateTime(v); }
void TParam::SetAsMoney(const TMoney& v) { value_ = SqlValue::FromMoney(v); }
QString TParam::AsString() const { return SqlValue::ToString(value_); }
qint64 TParam::AsInteger() const { return SqlValue::ToInt64(value_); }

// ---------------------------------------------------------------- TField

QVariant TField::Value() const { return owner_->FieldValue(index_); }
// A QVariant that is not valid, as FieldValue returns when there is no current row or no such
// column, counts as null just like a typed null.
bool TField::IsNull() const {
  const QVariant v = Value();
  return !v.isValid() || v.isNull();
}
QString TField::AsString() const { return SqlValue::ToString(Value()); }
qint32 TField::AsInteger() const { return SqlValue::ToInt32(Value()); }
qint64 TField::AsLargeInt() const { return SqlValue::ToInt64(Value()); }
double TField::AsFloat() const { return SqlValue::ToDouble(Value()); }
bool TField::AsBoolean() const { return SqlValue::ToBool(Value()); }
TDateTime TField::AsDateTime() const { return SqlValue::ToDateTime(Value()); }
TMoney TField::AsMoney() const { return SqlValue::ToMoney(Value()); }
void TField::SetValue(const QVariant& v) { owner_->SetFieldValue(index_, v); }
void TField::SetAsDateTime(const TDateTime& v) { SetValue(SqlValue::FromDateTime(v)); }
void TField::SetAsMoney(const TMoney& v) { SetValue(SqlValue::FromMoney(v)); }

// ---------------------------------------------------------------- TSQLQuery

TSQLQuery::TSQLQuery(TSQLConnection* connection, TSQLTransaction* transaction) : connection_(connection) {
  // Goes through SetTransaction, so the query is attached to the transaction from the start.
  SetTransaction(transaction);
}

TSQLQuery::~TSQLQuery() {
  // Detached before ownTransaction_ is reset, because transaction_ may point into it and must
  // still be alive for Detach.
  if (transaction_ != nullptr) transaction_->Detach(this);
  transaction_ = nullptr;
  ownTransaction_.reset();
}

void TSQLQuery::SetTransaction(TSQLTransaction* transaction) {
  if (transaction_ == transaction) return;
  if (transaction_ != nullptr) transaction_->Detach(this);
  // A statement prepared under the previous transaction's session no longer counts as prepared.
  preparedStamp_ = 0;
  transaction_ = transaction;
  if (transaction_ != nullptr) transaction_->Attach(this);
}

void TSQLQuery::AdoptTransaction(std::unique_ptr<TSQLTransaction> transaction) {
  // Attached first, then owned: transaction_ points at the owned object, so the destructor
  // detaches it before it is freed.
  SetTransaction(transaction.get());
  ownTransaction_ = std::move(transaction);
}

void TSQLQuery::SetSQL(const QString& sql) {
  // Changing the text closes the dataset and drops its rows, fields and any unposted edit.
  Close();
  preparedStamp_ = 0;
  sql_ = sql;
  fieldDefs_.clear();
  parsed_ = ParseNamedParams(sql);
  std::vector<std::unique_ptr<TParam>> params;
  // Parameters are rebuilt from the new text's names. A value whose name also appears in the new
  // text is carried over, matched without regard to case: old ID = 5 with new text using :id keeps
  // 5. Parameters the new text no longer uses are dropped.
  for (const QString& name : parsed_.UniqueNames) {
    auto p = std::make_unique<TParam>(name);
    // FindParam still searches the old list here, since params_ is replaced only after the loop.
    if (TParam* old = FindParam(name)) p->SetValue(old->Value());
    params.push_back(std::move(p));
  }
  params_ = std::move(params);
}

TParam* TSQLQuery::FindParam(const QString& name) {
  // Names match without regard to case; the first match wins.
  for (auto& p : params_)
    if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
  return nullptr;
}

TParam& TSQLQuery::ParamByName(const QString& name) {
  if (TParam* p = FindParam(name)) return *p;
  // Fail always throws, so no value is returned after it.
  Fail(QStringLiteral("Parameter \"%1\" not found").arg(name));
}

void TSQLQuery::Fail(const QString& message) const { throw EDatabaseError(message); }

TSQLTransaction& TSQLQuery::RequireTransaction() {
  if (transaction_ == nullptr) Fail("Transaction not set");
  // A transaction with no database yet is given this query's connection on first use.
  if (transaction_->Database() == nullptr) transaction_->SetDatabase(connection_);
  return *transaction_;
}

void TSQLQuery::Prepare() { PreparedStatement(); }

QSqlQuery& TSQLQuery::PreparedStatement() {
  if (sql_.trimmed().isEmpty()) Fail("No SQL statement to execute");
  TSQLTransaction& tr = RequireTransaction();
  // The session keeps the statement prepared: several queries of one text share it, each using it
  // whole (bind, execute, fetch every row) before the next.
  QSqlQuery& q = tr.Statement(parsed_.Sql, "Could not prepare: " + sql_);
  // The stamp records which session the statement was taken on; Prepared compares it with the
  // transaction's current one.
  preparedStamp_ = tr.SessionStamp();
  return q;
}

bool TSQLQuery::Prepared() const {
  // Prepared only while the transaction is active and still on the session the statement was taken
  // on; a stamp of 0 means never prepared since the text or transaction changed.
  return preparedStamp_ != 0 && transaction_ != nullptr && transaction_->Active() &&
         preparedStamp_ == transaction_->SessionStamp();
}

void TSQLQuery::BindParams(QSqlQuery& q) {
  // ParamOrder holds each occurrence in the text, so a name used twice is bound twice: "a = :x or
  // b = :x" binds the value of x at positions 0 and 1.
  for (int i = 0; i < parsed_.ParamOrder.size(); ++i) {
    TParam* p = FindParam(parsed_.ParamOrder[i]);
    q.bindValue(i, SqliteSession::ForBinding(q, p->Value()));
  }
}

void TSQLQuery::Execute(QSqlQuery& q) {
  BindParams(q);
  TSQLTransaction& tr = RequireTransaction();
  // The exec runs inside tr.Run, so it is bounded by the time limit, and its time and one call are
  // counted as Execute.
  if (!sql_counts::Timed(sql_counts::Kind::Execute, [&] { return tr.Run([&q] { return q.exec(); }); })) {
    // The error is copied before ForgetStatement, since q refers to the statement the session
    // keeps.
    const QSqlError error = q.lastError();
    tr.ForgetStatement(parsed_.Sql);
    tr.Fail(error, "Statement failed: " + sql_);
  }
}

void TSQLQuery::Open() {
  // Opening an open query does nothing; Close it first to read the rows again.
  if (Active()) return;
  Raise(Events.BeforeOpen);
  QSqlQuery& q = PreparedStatement();
  Execute(q);
  fields_.clear();
  rows_.clear();
  deleted_.clear();
  TSQLTransaction& tr = RequireTransaction();
  QStringList names;
  // The names come from the connection, which keeps them per SQL text; the first read may go to
  // the driver, so it runs under the time limit.
  if (!tr.Run([&] {
        names = tr.Database()->ColumnNames(sql_, q);
        return true;
      })) {
    tr.Fail(q.lastError(), "Could not read the columns of: " + sql_);
  }
  const int count = static_cast<int>(names.size());
  for (int i = 0; i < count; ++i) fields_.push_back(std::make_unique<TField>(this, i, names[i]));
  // Every row or an error: a fetch that fails never passes for the end of the rows.
  const auto fetchStart = std::chrono::steady_clock::now();
  const bool fetched = tr.Run([&] {
    // The whole fetch runs as one call under the time limit. next() returns false both at the end
    // and on a failure, so lastError tells the two apart.
    while (q.next()) {
      Row row;
      row.values.reserve(count);
      for (int i = 0; i < count; ++i) row.values.push_back(q.value(i));
      // original keeps the fetched values, so updates and deletes can find the stored row even
      // after its key columns are edited.
      row.original = row.values;
      row.changed.assign(count, false);
      rows_.push_back(std::move(row));
    }
    return !q.lastError().isValid();
  });
  // Fetching time is added to Execute without counting a second call.
  sql_counts::Add(sql_counts::Kind::Execute, fetchStart, false);
  if (!fetched) {
    const QSqlError error = q.lastError();
    // A failed fetch leaves no partial fields or rows behind.
    fields_.clear();
    rows_.clear();
    tr.ForgetStatement(parsed_.Sql);
    tr.Fail(error, "Could not fetch the rows of: " + sql_);
  }
  // Finishing releases the statement's results, so another query of the same text can use the
  // shared statement.
  q.finish();
  RequireTransaction().EndReading();
  ++openings_;
  state_ = TDataSetState::dsBrowse;
  // State is already dsBrowse here, so the CheckBrowseMode inside First posts nothing.
  First();
  Raise(Events.AfterOpen);
  Links.Notify(TDataEvent::ActiveChanged);
}

void TSQLQuery::Close() {
  // Close discards an unposted edit and any updates not yet applied, without writing them; the
  // close events fire only when the query was active.
  const bool wasActive = Active();
  state_ = TDataSetState::dsInactive;
  fields_.clear();
  rows_.clear();
  deleted_.clear();
  current_ = -1;
  bof_ = true;
  eofAfterLast_ = true;
  if (!wasActive) return;
  Raise(Events.AfterClose);
  Links.Notify(TDataEvent::ActiveChanged);
}

void TSQLQuery::ExecSQL() {
  // The transaction is told it will write before the statement is prepared and run.
  RequireTransaction().BeginWriting();
  QSqlQuery& q = PreparedStatement();
  Execute(q);
  q.finish();
  // After a schema change the connection forgets the kept keys, column names and prepared
  // statements.
  if (ChangesSchema(sql_)) RequireTransaction().Database()->ForgetSchema();
  if (Options.testFlag(TSQLQueryOption::sqoAutoCommit)) transaction_->Commit();
}

// Empty, or Next was called on the last row.
bool TSQLQuery::Eof() const { return rows_.empty() || eofAfterLast_; }

void TSQLQuery::First() {
  CheckBrowseMode();
  current_ = rows_.empty() ? -1 : 0;
  bof_ = true;
  eofAfterLast_ = rows_.empty();
  Scrolled();
}

void TSQLQuery::Next() {
  CheckBrowseMode();
  if (rows_.empty()) return;
  bof_ = false;
  // Next on the last row stays there and sets Eof: with 3 rows and current_ 2, current_ stays 2.
  if (current_ + 1 < static_cast<int>(rows_.size())) ++current_;
  else eofAfterLast_ = true;
  Scrolled();
}

void TSQLQuery::Prior() {
  CheckBrowseMode();
  eofAfterLast_ = false;
  // Prior on the first row stays there and sets Bof; on an empty set current_ stays -1.
  if (current_ > 0) --current_;
  else bof_ = true;
  Scrolled();
}

void TSQLQuery::Last() {
  CheckBrowseMode();
  // An empty set leaves current_ at -1, with Bof and Eof both true.
  current_ = static_cast<int>(rows_.size()) - 1;
  bof_ = rows_.empty();
  eofAfterLast_ = rows_.empty();
  Scrolled();
}

TField* TSQLQuery::FindField(const QString& name) {
  for (auto& f : fields_)
    if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
  return nullptr;
}

TField& TSQLQuery::FieldByName(const QString& name) {
  if (!Active()) Fail(QStringLiteral("Field \"%1\" read on a closed query").arg(name));
  if (TField* f = FindField(name)) return *f;
  Fail(QStringLiteral("Field not found : \"%1\"").arg(name));
}

const std::vector<QVariant>& TSQLQuery::CurrentValues() const {
  static const std::vector<QVariant> kNone;
  // While editing or inserting, fields read the edit buffer, not the stored row.
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return editBuffer_.values;
  // With no current row, an empty list makes FieldValue return an invalid QVariant.
  if (current_ < 0 || current_ >= static_cast<int>(rows_.size())) return kNone;
  return rows_[current_].values;
}

QVariant TSQLQuery::FieldValue(int index) const {
  const auto& values = CurrentValues();
  return index < static_cast<int>(values.size()) ? values[index] : QVariant();
}

void TSQLQuery::SetFieldValue(int index, const QVariant& value) {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
    Fail(QStringLiteral("Not in insert or edit mode: field \"%1\"").arg(fields_.at(index)->FieldName()));
  // Writes go only to the edit buffer. The per-column changed flag decides which columns ApplyRow
  // writes later.
  editBuffer_.values[index] = value;
  editBuffer_.changed[index] = true;
  editBuffer_.modified = true;
  Links.Notify(TDataEvent::RecordChanged);
}

void TSQLQuery::Append() {
  if (!Active()) Fail("Operation cannot be performed on an inactive dataset");
  if (ReadOnly) Fail("Dataset is read-only");
  // Any pending edit is posted, or an untouched new row dropped, before the new row starts.
  CheckBrowseMode();
  editBuffer_ = Row();
  editBuffer_.values.assign(fields_.size(), QVariant());
  editBuffer_.original = editBuffer_.values;
  editBuffer_.changed.assign(fields_.size(), false);
  editBuffer_.status = RowStatus::Inserted;
  state_ = TDataSetState::dsInsert;
  Links.Notify(TDataEvent::StateChanged);
  try {
    Raise(Events.OnNewRecord);
  } catch (...) {
    // A failing new-row event leaves no half-made row: the insert is cancelled before the
    // exception passes on.
    Cancel();
    throw;
  }
  // What the new-row event set are the row's defaults: a row left with them alone was not filled in.
  editBuffer_.modified = false;
  Raise(Events.AfterInsert);
}

void TSQLQuery::Edit() {
  if (!Active()) Fail("Operation cannot be performed on an inactive dataset");
  if (ReadOnly) Fail("Dataset is read-only");
  // Already editing or inserting: the current buffer is kept as it is.
  if (state_ != TDataSetState::dsBrowse) return;
  // Editing an empty dataset starts a new row instead.
  if (rows_.empty() || current_ < 0) {
    Append();
    return;
  }
  Raise(Events.BeforeEdit);
  editBuffer_ = rows_[current_];
  editBuffer_.modified = false;
  state_ = TDataSetState::dsEdit;
  Links.Notify(TDataEvent::StateChanged);
  Raise(Events.AfterEdit);
}

void TSQLQuery::CheckBrowseMode() {
  // In dsInsert a row with nothing set since Append is cancelled; otherwise Post merges the
  // buffer, and in dsBrowse it does nothing.
  if (state_ == TDataSetState::dsInsert) {
    UpdateRecord();
    // A new row nothing was typed into is dropped when the user moves on from it: no blank row is stored.
    if (!editBuffer_.modified) {
      Cancel();
      return;
    }
  }
  Post();
}

bool TSQLQuery::Modified() const {
  return (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) && editBuffer_.modified;
}

bool TSQLQuery::EditTyped() const {
  // Unlike Modified, this counts columns set by the new-row event too.
  return std::find(editBuffer_.changed.begin(), editBuffer_.changed.end(), true) != editBuffer_.changed.end();
}

void TSQLQuery::Cancel() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  // The buffer never entered rows_, so switching state is enough to drop it.
  state_ = TDataSetState::dsBrowse;
  Raise(Events.AfterCancel);
  Links.Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::Post() {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
    UpdateRecord();
    Raise(Events.BeforePost);
  }
  if (state_ == TDataSetState::dsInsert) {
    // A new row is added at the end, not at the cursor, and the cursor moves to it.
    rows_.push_back(std::move(editBuffer_));
    current_ = static_cast<int>(rows_.size()) - 1;
  } else if (state_ == TDataSetState::dsEdit) {
    Row& row = rows_[current_];
    bool any = false;
    for (size_t i = 0; i < row.values.size(); ++i) {
      // Only the cells set during the edit are copied, and their changed flags stay set until the
      // row is applied.
      if (editBuffer_.changed[i]) {
        row.values[i] = editBuffer_.values[i];
        row.changed[i] = true;
        any = true;
      }
    }
    // A row still marked Inserted stays Inserted, so ApplyRow inserts it with its edited values.
    if (any && row.status == RowStatus::Unmodified) row.status = RowStatus::Modified;
  } else {
    return;
  }
  state_ = TDataSetState::dsBrowse;
  bof_ = false;
  eofAfterLast_ = false;
  // With sqoAutoApplyUpdates the change is written, and maybe committed, before the after-post
  // event.
  AfterChange();
  Raise(Events.AfterPost);
  Links.Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::Delete() {
  if (!Active()) Fail("Operation cannot be performed on an inactive dataset");
  // Deleting an unposted new row only cancels it.
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (rows_.empty() || current_ < 0) Fail("Cannot perform this operation on an empty dataset");
  Raise(Events.BeforeDelete);
  state_ = TDataSetState::dsBrowse;
  Row row = std::move(rows_[current_]);
  rows_.erase(rows_.begin() + current_);
  // A row never written is just dropped; any other row is kept, so ApplyUpdates can delete it by
  // its original key.
  if (row.status != RowStatus::Inserted) deleted_.push_back(std::move(row));
  // The cursor stays in range: deleting index 2 of 3 rows leaves it on index 1.
  if (current_ >= static_cast<int>(rows_.size())) current_ = static_cast<int>(rows_.size()) - 1;
  eofAfterLast_ = rows_.empty();
  AfterChange();
  Raise(Events.AfterDelete);
  Links.Notify(TDataEvent::DataSetChanged);
}

void TSQLQuery::AfterChange() {
  if (!Options.testFlag(TSQLQueryOption::sqoAutoApplyUpdates)) return;
  ApplyUpdates();
  if (Options.testFlag(TSQLQueryOption::sqoAutoCommit)) transaction_->Commit();
}

bool TSQLQuery::HasPendingUpdates() const {
  // Anything deleted, inserted or changed and not yet written counts.
  if (!deleted_.empty()) return true;
  for (const Row& r : rows_)
    if (r.status != RowStatus::Unmodified) return true;
  return false;
}

TUpdateStatus TSQLQuery::UpdateStatus() const {
  if (state_ == TDataSetState::dsInsert) return TUpdateStatus::usInserted;
  if (current_ < 0 || current_ >= static_cast<int>(rows_.size())) return TUpdateStatus::usUnmodified;
  switch (rows_[current_].status) {
    case RowStatus::Inserted:
      return TUpdateStatus::usInserted;
    case RowStatus::Modified:
      return TUpdateStatus::usModified;
    default:
      return TUpdateStatus::usUnmodified;
  }
}

QStringList TSQLQuery::KeyColumns(QSqlDatabase& db, const QString& table) {
  const QStringList key = KnownKeyColumns(db, table);
  // Writing needs a key to find the stored row, so a table without one fails here.
  if (key.isEmpty()) Fail(QStringLiteral("No key to write changes to table \"%1\"").arg(table));
  return key;
}

QStringList TSQLQuery::KnownKeyColumns(QSqlDatabase& db, const QString& table) {
  TSQLTransaction& tr = RequireTransaction();
  QStringList key;
  if (!tr.Run([&] {
        key = tr.Database()->PrimaryKey(db, table);
        return true;
      })) {
    // The key lookup gives no driver error, so an empty QSqlError is passed.
    tr.Fail(QSqlError(), QStringLiteral("Could not read the key of table \"%1\"").arg(table));
  }
  // With no primary key found, a column named ID in the query is taken as the key.
  if (key.isEmpty() && FindField("ID") != nullptr) key << "ID";
  return key;
}

QString TSQLQuery::KeyWhere(QSqlDatabase& db, const QString& table, const std::vector<QVariant>& row,
                            QVariantList& values) {
  QStringList parts;
  // Key values are appended after any already in values, matching the order of the marks. An
  // update gives "update T set NAME = ? where ID = ?" with values [name, id].
  for (const QString& k : KeyColumns(db, table)) {
    TField* f = FindField(k);
    if (f == nullptr) Fail(QStringLiteral("Key column \"%1\" is not in the query of table \"%2\"").arg(k, table));
    parts << k + " = ?";
    values << row[f->Index()];
  }
  return " where " + parts.join(" and ");
}

void TSQLQuery::ApplyRow(QSqlDatabase& db, const QString& table, const Row& row, bool deleting) {
  QString sql;
  QVariantList values;
  if (deleting) {
    // Deletes and updates match on the original values, so a row whose key was edited is still
    // found.
    sql = "delete from " + table + KeyWhere(db, table, row.original, values);
  } else if (row.status == RowStatus::Inserted) {
    QStringList cols, marks;
    for (size_t i = 0; i < fields_.size(); ++i) {
      // An insert names only the columns that were set; the rest are left to the database.
      if (!row.changed[i]) continue;
      cols << fields_[i]->FieldName();
      marks << "?";
      values << row.values[i];
    }
    if (cols.isEmpty()) Fail(QStringLiteral("No field set in the new row of table \"%1\"").arg(table));
    sql = "insert into " + table + " (" + cols.join(", ") + ") values (" + marks.join(", ") + ")";
  } else {
    QStringList sets;
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (!row.changed[i]) continue;
      sets << fields_[i]->FieldName() + " = ?";
      values << row.values[i];
    }
    // A changed row with no column set writes nothing.
    if (sets.isEmpty()) return;
    sql = "update " + table + " set " + sets.join(", ") + KeyWhere(db, table, row.original, values);
  }
  TSQLTransaction& tr = RequireTransaction();
  const QString fallback = "Could not write to table " + table;
  // The statement is taken from the session's cache by its text, so rows of the same shape share
  // one prepared statement.
  QSqlQuery& q = tr.Statement(sql, fallback);
  int affected = -1;
  const bool written = tr.Run([&] {
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, SqliteSession::ForBinding(q, values[i]));
    if (!sql_counts::Timed(sql_counts::Kind::Execute, [&] { return q.exec(); })) return false;
    // Only updates check the affected count; 0 means no stored row matched the key.
    if (!deleting && row.status == RowStatus::Modified) affected = q.numRowsAffected();
    return true;
  });
  if (!written) {
    // The error is copied before the statement is forgotten. Under upWhereAll, a write conflict
    // with another transaction becomes ERecordChanged instead of a database error.
    const QSqlError error = q.lastError();
    tr.ForgetStatement(sql);
    // Firebird refuses an update of a row that another transaction changed after this one began.
    if (UpdateMode == TUpdateMode::upWhereAll && error.text().contains("update conflicts with concurrent update"))
      throw ERecordChanged();
    tr.Fail(error, fallback);
  }
  q.finish();
  // An update that matched no row fails instead of passing silently.
  if (!deleting && row.status == RowStatus::Modified && affected == 0)
    Fail(QStringLiteral("Record to update not found in table \"%1\"").arg(table));
}

void TSQLQuery::ApplyUpdates() {
  // Nothing pending means no table name is needed and nothing is written.
  if (!HasPendingUpdates()) return;
  const QString table = SelectTableName(sql_);
  if (table.isEmpty()) Fail("Cannot write changes: the statement names no table");
  TSQLTransaction& tr = RequireTransaction();
  // The transaction is told it will write before the key lookups and writes.
  tr.BeginWriting();
  QSqlDatabase db = tr.Session();
  // Every row is checked before any is written: writing one (its triggers) may change another.
  CheckStoredRows();
  // Deletions are written before inserts and updates.
  for (const Row& row : deleted_) ApplyRow(db, table, row, true);
  deleted_.clear();
  std::vector<Row*> written;
  for (Row& row : rows_) {
    if (row.status == RowStatus::Unmodified) continue;
    // Each row is marked unmodified only after it is written, so a failure leaves that row and the
    // ones after it pending.
    ApplyRow(db, table, row, false);
    row.status = RowStatus::Unmodified;
    row.original = row.values;
    row.changed.assign(row.values.size(), false);
    // The pointers stay valid: rows_ is not resized while the rows are written and read back.
    written.push_back(&row);
  }
  // Read once all are written, so each holds also what writing the others did to it.
  if (UpdateMode == TUpdateMode::upWhereAll)
    for (Row* row : written) TakeStoredRow(db, table, *row);
}
