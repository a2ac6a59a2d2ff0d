#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QFlags>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Money.h"
#include "platform/sql/DataSetEvents.h"
#include "platform/sql/FieldDef.h"
#include "platform/sql/SqlStatement.h"
#include "platform/sql/SqlTransaction.h"

enum class TSQLQueryOption {
  sqoKeepOpenOnCommit = 1,
  sqoAutoApplyUpdates = 2,
  sqoAutoCommit = 4,
};
Q_DECLARE_FLAGS(TSQLQueryOptions, TSQLQueryOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSQLQueryOptions)

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

/// What the current row is among the posted changes not yet applied.
enum class TUpdateStatus { usUnmodified, usModified, usInserted };

/// How a posted change finds its row when it is written: by its key alone, or only while the row
/// still holds every value the query read (another user's change in between refuses it).
enum class TUpdateMode { upWhereKeyOnly, upWhereAll };

/// A change refused because its row no longer holds what was read: another user changed or deleted
/// it since.
class ERecordChanged : public EDatabaseError {
 public:
  ERecordChanged();
};

class TSQLQuery;

/// A named parameter of a statement.
class TParam {
 public:
  explicit TParam(QString name) : name_(std::move(name)) {}
  const QString& Name() const { return name_; }
  const QVariant& Value() const { return value_; }
  bool IsNull() const { return !value_.isValid() || value_.isNull(); }

  void SetValue(const QVariant& v) { value_ = v; }
  void SetAsString(const QString& v) { value_ = v; }
  void SetAsInteger(qint64 v) { value_ = v; }
  void SetAsFloat(double v) { value_ = v; }
  void SetAsBoolean(bool v) { value_ = v ? 1 : 0; }
  void SetAsDateTime(const TDateTime& v);
  void SetAsMoney(const TMoney& v);
  void Clear() { value_ = QVariant(); }

  QString AsString() const;
  qint64 AsInteger() const;

 private:
  QString name_;
  QVariant value_;
};

/// A column of the current row of a query.
class TField {
 public:
  TField(TSQLQuery* owner, int index, QString name) : owner_(owner), index_(index), name_(std::move(name)) {}
  const QString& FieldName() const { return name_; }
  int Index() const { return index_; }

  QVariant Value() const;
  bool IsNull() const;
  QString AsString() const;
  qint32 AsInteger() const;
  qint64 AsLargeInt() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  TMoney AsMoney() const;

  void SetValue(const QVariant& v);
  void SetAsString(const QString& v) { SetValue(v); }
  void SetAsInteger(qint64 v) { SetValue(v); }
  void SetAsFloat(double v) { SetValue(v); }
  void SetAsBoolean(bool v) { SetValue(v ? 1 : 0); }
  void SetAsDateTime(const TDateTime& v);
  void SetAsMoney(const TMoney& v);
  void Clear() { SetValue(QVariant()); }

 private:
  TSQLQuery* owner_;
  int index_;
  QString name_;
};

/// A statement with named parameters and, for a select, its rows held in memory: open, close,
/// navigation, fields by name, append/edit/post/delete written back by ApplyUpdates, execute.
/// Used by one thread at a time: the thread of its transaction.
class TSQLQuery {
 public:
  explicit TSQLQuery(TSQLConnection* connection = nullptr, TSQLTransaction* transaction = nullptr);
  ~TSQLQuery();
  TSQLQuery(const TSQLQuery&) = delete;
  TSQLQuery& operator=(const TSQLQuery&) = delete;

  void SetDatabase(TSQLConnection* connection) { connection_ = connection; }
  TSQLConnection* Database() const { return connection_; }
  void SetTransaction(TSQLTransaction* transaction);
  TSQLTransaction* Transaction() const { return transaction_; }
  /// The query owns this transaction and releases it with itself.
  void AdoptTransaction(std::unique_ptr<TSQLTransaction> transaction);

  /// Replaces the statement; closes the query and unprepares it. Parameter values of the same name are kept.
  void SetSQL(const QString& sql);
  const QString& SQL() const { return sql_; }

  TParam& ParamByName(const QString& name);
  TParam* FindParam(const QString& name);
  int ParamCount() const { return static_cast<int>(params_.size()); }

  /// Prepares the statement on its transaction's session (starting the transaction when needed),
  /// where it stays prepared for the session's later uses of the same text.
  void Prepare();
  /// Forgets that the query was prepared; the session keeps the statement for its next use.
  void Unprepare() { preparedStamp_ = 0; }
  /// Prepared on the session its transaction holds now.
  bool Prepared() const;

  void Open();
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  TDataSetState State() const { return state_; }
  /// Executes a statement that returns no rows; with sqoAutoCommit the transaction is committed after it.
  void ExecSQL();

  bool Eof() const;
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return rows_.empty(); }
  int RecordCount() const { return static_cast<int>(rows_.size()); }
  void First();
  void Next();
  void Prior();
  void Last();

  TField& FieldByName(const QString& name);
  TField* FindField(const QString& name);
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int index) { return *fields_.at(index); }

  void Append();
  void Insert() { Append(); }
  void Edit();
  /// Writes what the bound controls hold into the row being edited (see TDataSetListener); raises
  /// what a control holds that is no value of its field, leaving it there for correction.
  void UpdateRecord() { Links.UpdateRecord(); }
  /// Posts the row being edited or inserted, once its controls wrote what they hold (UpdateRecord).
  void Post();
  /// Posts the row being edited or inserted, but drops a new row nothing was set in beyond what its
  /// new-row event set: what the dataset does before the current row changes (another row chosen,
  /// the first or last, a row added).
  void CheckBrowseMode();
  void Cancel();
  void Delete();
  /// Writes the posted inserts, changes and deletions to the database in the query's transaction.
  void ApplyUpdates();
  bool HasPendingUpdates() const;
  /// Whether the current row was inserted or changed since it was read, and not yet applied.
  TUpdateStatus UpdateStatus() const;
  /// Whether a field of the row being edited or inserted was set since it went into edit, or for a
  /// new row since its new-row event filled it: the program's defaults are no change of the user's.
  bool Modified() const;

  // For forms and their controls (SqlQueryDataSet.cpp).
  /// Makes the first row whose field equals the value (compared as text, exactly) the current one.
  bool Locate(const QString& fieldName, const QVariant& value);
  /// Runs the statement again and keeps the current row's position; refused with pending updates.
  void Refresh();
  /// Discards the posted changes not yet applied, and the row being edited.
  void CancelUpdates();
  /// The definitions of the columns, read from the database at the first call and by UpdateFieldDefs.
  const std::vector<TFieldDef>& FieldDefs();
  void UpdateFieldDefs();
  int RowIndex() const { return current_; }
  void MoveTo(int row);
  QVariant RowValue(int row, int fieldIndex) const;

  /// What the query holds in memory: its rows, the changes not yet applied, the row being edited
  /// and its state (browse, edit or insert).
  class TSnapshot;
  TSnapshot Snapshot() const;
  /// Puts back what Snapshot took, so that a save whose writing failed or was rolled back returns to
  /// the rows as typed, still in insert or edit. Does nothing when the query was closed or opened
  /// again since: there is nothing of the old rows left to return to.
  void Restore(const TSnapshot& snapshot);
  /// Reads the stored rows again after a change was refused with ERecordChanged, the rows deleted
  /// and not yet applied included: what the query read becomes what is stored now, the columns not
  /// changed show it, and what was typed stays on top, so that confirming again writes it over the
  /// other user's change knowingly. A row no longer stored leaves the query, with its edit or its
  /// deletion: there is nothing left to change. False when some row had gone.
  bool RereadStoredRows();
  /// In upWhereAll, before anything of a save is written: raises ERecordChanged when a row that the
  /// pending changes (or the row being edited, once typed in) update or delete no longer holds what
  /// was read. Begins writing, so nobody else writes in between; a row found unchanged is not checked
  /// again by a write in the same running transaction, where what changes it since is the save's own
  /// doing (a trigger of another row, a step of the form).
  void CheckStoredRows();
  /// In upWhereAll, once a save has written all it writes, before it commits: every row without
  /// pending changes holds what is stored now, so the next save compares against the rows as this
  /// one left them, with what its own triggers and steps changed in them.
  void TakeStoredRows();

  TDataSetEvents Events;
  TDataSetLinks Links;
  TSQLQueryOptions Options;
  TUpdateMode UpdateMode = TUpdateMode::upWhereKeyOnly;
  int PacketRecords = 10;
  bool ReadOnly = false;

 private:
  friend class TField;
  friend class TSQLTransaction;

  enum class RowStatus { Unmodified, Modified, Inserted };
  struct Row {
    std::vector<QVariant> values;
    std::vector<QVariant> original;
    std::vector<bool> changed;
    RowStatus status = RowStatus::Unmodified;
    /// The running transaction (RunStamp) in which the row was found still as read; 0 for none.
    uint64_t checkedIn = 0;
    /// While the row is edited or inserted: see Modified.
    bool modified = false;
  };

  TSQLTransaction& RequireTransaction();
  QSqlQuery& PreparedStatement();
  void BindParams(QSqlQuery& q);
  void Execute(QSqlQuery& q);
  const std::vector<QVariant>& CurrentValues() const;
  QVariant FieldValue(int index) const;
  void SetFieldValue(int index, const QVariant& value);
  void AfterChange();
  void ApplyRow(QSqlDatabase& db, const QString& table, const Row& row, bool deleting);
  QStringList KeyColumns(QSqlDatabase& db, const QString& table);
  /// The table's primary key, or the query's ID column; empty when there is neither.
  QStringList KnownKeyColumns(QSqlDatabase& db, const QString& table);
  /// " where K1 = ? and K2 = ?" over the table's key, its values taken from `row` into `values`.
  QString KeyWhere(QSqlDatabase& db, const QString& table, const std::vector<QVariant>& row, QVariantList& values);
  /// The row of `table` whose key columns hold the key values of `row`, as stored: each column of the
  /// query that the table has, by field index. Empty when no such row is stored.
  std::vector<std::pair<int, QVariant>> ReadStoredRow(QSqlDatabase& db, const QString& table,
                                                      const std::vector<QVariant>& row);
  /// Raises ERecordChanged when the row no longer holds what was read.
  void CheckStoredRow(QSqlDatabase& db, const QString& table, const Row& row);
  /// After a write in upWhereAll: the row holds the values as stored, so the next check compares
  /// like with like (the database may round or pad what was written, a trigger stamp it).
  void TakeStoredRow(QSqlDatabase& db, const QString& table, Row& row);
  /// Whether the query holds every key column of the table, so that its rows can be found again.
  bool FindsRowsAgain(QSqlDatabase& db, const QString& table);
  /// Reads the rows (not those inserted) again as stored: what was read becomes the stored row, and
  /// the columns not changed show it. Rows with pending changes, the one being edited and those
  /// deleted, only when `pendingToo`; then a row no longer stored leaves the query. False when a row
  /// had gone.
  bool ReadRowsAgain(bool pendingToo);
  [[noreturn]] void Fail(const QString& message) const;
  void Raise(const TDataSetEvents::THandler& handler) { if (handler) handler(*this); }
  void Scrolled();
  /// Whether the row being edited or inserted has a field to write.
  bool EditTyped() const;

  TSQLConnection* connection_ = nullptr;
  TSQLTransaction* transaction_ = nullptr;
  std::unique_ptr<TSQLTransaction> ownTransaction_;
  QString sql_;
  TParsedStatement parsed_;
  std::vector<std::unique_ptr<TParam>> params_;
  /// The session (SessionStamp) the statement was last prepared on; 0 for none.
  uint64_t preparedStamp_ = 0;

  TDataSetState state_ = TDataSetState::dsInactive;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<Row> rows_;
  std::vector<Row> deleted_;
  Row editBuffer_;
  int current_ = -1;
  bool bof_ = true;
  bool eofAfterLast_ = true;
  std::vector<TFieldDef> fieldDefs_;
  /// Counts the openings, so that a snapshot knows the rows it holds are still the query's.
  uint64_t openings_ = 0;
};

class TSQLQuery::TSnapshot {
 private:
  friend class TSQLQuery;
  TDataSetState state = TDataSetState::dsInactive;
  uint64_t opening = 0;  // the query's opening the rows belong to
  std::vector<Row> rows;
  std::vector<Row> deleted;
  Row edit;
  int current = -1;
  bool bof = true;
  bool eofAfterLast = true;
};
