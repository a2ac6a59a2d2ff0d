#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QSqlDatabase>

#include "platform/sql/SqlConnection.h"

class TSQLQuery;
class TSqliteWriterLock;

/// A database transaction. While active it holds one session of the thread that started it, and
/// every query bound to it runs on that session; commit and rollback belong to the same thread.
///
/// When the session fails at the connection level, the transaction is lost with it: the server rolls
/// it back. Its queries raise EDatabaseConnectionLost, a commit raises it too, and a rollback just
/// lets the session go. A start that finds its pooled session lost (the server restarted, the link
/// was reset while it lay idle) starts once more on a fresh session.
///
/// A commit or rollback, retaining or not, that fails ends the transaction all the same: it is rolled
/// back, or its session closed (which ends it on the server), the SQLite writer lock is given back,
/// and the error is raised; the next use begins a fresh transaction. When a retaining one went
/// through and only the next transaction could not begin, nothing is raised: what was asked for is
/// done, the session goes, and the next use begins afresh (raising then what the database still
/// refuses). Ending a transaction that does not run ends nothing; a commit or rollback still closes
/// the queries as it would.
class TSQLTransaction {
 public:
  explicit TSQLTransaction(TSQLConnection* connection = nullptr);
  ~TSQLTransaction();
  TSQLTransaction(const TSQLTransaction&) = delete;
  TSQLTransaction& operator=(const TSQLTransaction&) = delete;

  void SetDatabase(TSQLConnection* connection);
  TSQLConnection* Database() const { return connection_; }

  void StartTransaction();
  /// Commits and ends the transaction; the queries bound to it that do not keep open are closed.
  void Commit();
  /// Commits and goes on in a new transaction on the same session; queries stay open.
  void CommitRetaining();
  void Rollback();
  void RollbackRetaining();
  bool Active() const { return session_ != nullptr; }

  /// Set on a transaction that mostly reads (a lookup's own, a form's): on SQLite each of its
  /// transactions begins as a reader, taking no writer lock, and becomes a writer only when a query
  /// of it is about to write (BeginWriting); its commit or rollback, retaining or not, gives the
  /// writer lock back, so other writers of the file never wait for it while it only reads.
  bool ReadOnlyUntilWrite = false;
  /// Called before a query of the transaction writes. A SQLite transaction that has only read so
  /// far ends its reads (committing nothing) and goes on as a writer; elsewhere nothing changes.
  void BeginWriting();
  /// Called once a query of the transaction has fetched all its rows. A SQLite transaction that has
  /// only read ends there: a read left open (a company record kept for the life of the program)
  /// would keep SQLite from folding its write-ahead log back into the database.
  void EndReading();
  /// True while the running transaction holds the SQLite file's writer lock.
  bool Writing() const { return writer_ != nullptr; }

  /// The session of the running transaction (starts the transaction when needed).
  QSqlDatabase Session();
  /// Changes each time the transaction moves to another session, so queries know to prepare again.
  uint64_t SessionStamp() const { return stamp_; }
  /// Changes each time a transaction begins, also the one that goes on after a retaining commit or
  /// rollback: what a query found within one running transaction holds only while this stays.
  uint64_t RunStamp() const { return run_; }

  /// The statement `sql` (positional parameters) prepared on the running transaction's session,
  /// started when needed: the one the session keeps, or prepared now, within the time limit, and
  /// kept. Valid until the session is next asked for a statement. Raises what the database refuses.
  QSqlQuery& Statement(const QString& sql, const QString& fallback);
  /// Drops the session's prepared `sql`, whose execution failed.
  void ForgetStatement(const QString& sql);

  /// Runs one blocking driver call on the running transaction's session, within the time limit.
  /// False when it failed or outlasted the limit; then Fail reports it.
  bool Run(const std::function<bool()>& call);
  /// Raises the failure of the last call on the session (EDatabaseConnectionLost at the connection
  /// level, which also marks the session lost).
  [[noreturn]] void Fail(const QSqlError& error, const QString& fallback);

 private:
  friend class TSQLQuery;
  void Attach(TSQLQuery* query);
  void Detach(TSQLQuery* query);
  /// Starts the transaction on `session`; false when the database refused (its error is on `db`).
  bool Begin(TPhysicalConnection* session, QSqlDatabase& db);
  /// Begins the next transaction on the session after a retaining end; false when it could not.
  bool BeginAgain(QSqlDatabase& db);
  /// Before its transaction ends: the statements that cannot serve the session's next transaction go.
  void DropStatementsTiedToTransaction();
  /// Ends the running transaction; see the commit and rollback operations for what a failure does.
  void End(bool commit, bool retain);
  /// Gives the session back (or closes it when it cannot serve again) and then the writer lock.
  void LetGo(bool keepSession);
  void Finish(bool commit, bool retain);
  void CloseQueriesAfterCommit();

  TSQLConnection* connection_ = nullptr;
  TPhysicalConnection* session_ = nullptr;
  uint64_t stamp_ = 0;
  uint64_t run_ = 0;
  bool sqlite_ = false;
  std::unique_ptr<TSqliteWriterLock> writer_;  // held by a SQLite writer from its start to its end
  bool writeNext_ = false;  // BeginWriting came while no transaction ran: the next one begins as a writer
  std::vector<TSQLQuery*> queries_;
};
