#include "platform/sql/SqlTransaction.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <QSqlError>

#include "platform/Exception.h"
#include "platform/sql/SqlCounts.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqliteSession.h"

namespace {
std::atomic<uint64_t> gNextStamp{1};
}  // namespace

TSQLTransaction::TSQLTransaction(TSQLConnection* connection) : connection_(connection) {}

TSQLTransaction::~TSQLTransaction() {
  for (TSQLQuery* q : queries_) q->transaction_ = nullptr;
  queries_.clear();
  if (Active()) {
    try {
      End(false, false);
    } catch (...) {
    }
  }
}

void TSQLTransaction::SetDatabase(TSQLConnection* connection) {
  if (Active()) throw EDatabaseError("Operation cannot be performed on an active transaction");
  connection_ = connection;
}

void TSQLTransaction::StartTransaction() {
  if (Active()) throw EDatabaseError("Operation cannot be performed on an active transaction");
  if (connection_ == nullptr) throw EDatabaseError("Database not assigned to transaction");
  for (bool firstTry = true;; firstTry = false) {
    TPhysicalConnection* session = connection_->Acquire();
    const bool pooled = session->used;
    QSqlError error;
    {
      QSqlDatabase db = session->Database();
      bool started = false;
      try {
        started = sql_counts::Timed(sql_counts::Kind::Start, [&] { return Begin(session, db); });
      } catch (...) {  // an SQLite writer that could not have its turn
        db = QSqlDatabase();
        connection_->Release(session);
        throw;
      }
      if (started) {
        session->used = true;
        session_ = session;
        stamp_ = gNextStamp++;
        run_ = gNextStamp++;
        return;
      }
      error = db.lastError();
    }
    const TSqlFailure failure = connection_->Failure(session, error, "Could not start a transaction");
    // A session whose transaction did not start is in an unknown state: it is never pooled again.
    connection_->Discard(session);
    // A pooled session may have died while it lay idle; a fresh one tells whether the database answers.
    if (firstTry && pooled && failure.lost && !failure.timedOut) continue;
    failure.Raise();
  }
}

bool TSQLTransaction::Run(const std::function<bool()>& call) {
  if (!Active()) throw EDatabaseError("Operation cannot be performed on an inactive transaction");
  return session_->Run(call);
}

QSqlQuery& TSQLTransaction::Statement(const QString& sql, const QString& fallback) {
  QSqlDatabase db = Session();
  const uint64_t schema = connection_->SchemaGeneration();
  if (QSqlQuery* kept = session_->statements.Find(sql, schema)) return *kept;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  q.setNumericalPrecisionPolicy(QSql::HighPrecision);
  if (!sql_counts::Timed(sql_counts::Kind::Prepare, [&] { return Run([&] { return q.prepare(sql); }); }))
    Fail(q.lastError(), fallback);
  return session_->statements.Keep(sql, std::move(q), schema);
}

void TSQLTransaction::ForgetStatement(const QString& sql) {
  if (Active()) session_->statements.Forget(sql);
}

void TSQLTransaction::DropStatementsTiedToTransaction() {
  if (!session_->statementsOutliveTransactions) session_->statements.Clear();
}

void TSQLTransaction::Fail(const QSqlError& error, const QString& fallback) {
  connection_->Failure(session_, error, fallback).Raise();
}

bool TSQLTransaction::Begin(TPhysicalConnection* session, QSqlDatabase& db) {
  const TSQLConnectionSettings settings = connection_->Settings();
  sqlite_ = settings.Driver == SqliteSession::kDriver;
  const bool writer = !ReadOnlyUntilWrite || writeNext_;
  writeNext_ = false;
  if (sqlite_) {
    writer_ = SqliteSession::Begin(db, settings.DatabaseName, writer);
    return true;
  }
  return session->Run([&db] { return db.transaction(); });
}

bool TSQLTransaction::BeginAgain(QSqlDatabase& db) {
  if (sqlite_) {
    // One that writes only when it must goes on as a reader; the lock goes once the reader has begun.
    const bool writer = Writing() && !ReadOnlyUntilWrite;
    try {
      SqliteSession::BeginAgain(db, writer);
    } catch (const EDatabaseError&) {
      return false;
    }
    if (!writer) writer_.reset();
    return true;
  }
  if (sql_counts::Timed(sql_counts::Kind::Start, [&] { return Run([&db] { return db.transaction(); }); })) return true;
  connection_->Failure(session_, db.lastError(), "Could not start a transaction");
  return false;
}

void TSQLTransaction::EndReading() {
  if (Active() && sqlite_ && ReadOnlyUntilWrite && !Writing()) End(true, false);
}

void TSQLTransaction::BeginWriting() {
  if (!ReadOnlyUntilWrite) return;
  if (!Active()) {
    writeNext_ = true;
    return;
  }
  if (!sqlite_ || Writing()) return;
  // Rows already read stay in their queries; their statements are prepared again on the writer.
  End(true, false);
  writeNext_ = true;
  StartTransaction();
}

QSqlDatabase TSQLTransaction::Session() {
  if (!Active()) StartTransaction();
  return session_->Database();
}

void TSQLTransaction::Commit() { Finish(true, false); }
void TSQLTransaction::CommitRetaining() { Finish(true, true); }
void TSQLTransaction::Rollback() { Finish(false, false); }
void TSQLTransaction::RollbackRetaining() { Finish(false, true); }

void TSQLTransaction::Finish(bool commit, bool retain) {
  // Its queries close as on every kind, also where a reader already ended its transaction itself.
  if (!retain) {
    if (commit)
      CloseQueriesAfterCommit();
    else
      for (TSQLQuery* q : std::vector<TSQLQuery*>(queries_)) q->Close();
  }
  // When nothing runs nothing ends: the next use begins a fresh transaction.
  if (Active()) End(commit, retain);
}

void TSQLTransaction::End(bool commit, bool retain) {
  DropStatementsTiedToTransaction();
  if (session_->broken) {
    // The session failed at the connection level: the server rolls the transaction back when the
    // link goes, so there is nothing to roll back and nothing can be committed.
    LetGo(false);
    if (commit) throw EDatabaseConnectionLost("Commit failed: the connection to the database was lost");
    return;
  }
  bool ended = false;
  bool keepSession = false;
  TSqlFailure failure;
  {
    QSqlDatabase db = session_->Database();
    const auto endStart = std::chrono::steady_clock::now();
    ended = session_->Run([&] { return commit ? db.commit() : db.rollback(); });
    sql_counts::Add(sql_counts::Kind::End, endStart, false);
    if (ended) {
      if (retain && BeginAgain(db)) {
        run_ = gNextStamp++;
        return;
      }
      // Done as asked. A session whose next transaction did not begin is in an unknown state: it
      // goes, and the next use begins a fresh transaction on another.
      keepSession = !retain;
    } else {
      failure = connection_->Failure(session_, db.lastError(), commit ? "Commit failed" : "Rollback failed");
      // A transaction whose commit failed may still be open on the server, holding its locks (the
      // driver may have dropped its handle): it is rolled back where the session still works.
      keepSession = commit && !failure.lost && session_->Run([&db] { return db.rollback(); });
    }
  }
  // A session not kept is closed, which ends whatever it still ran on the server.
  LetGo(keepSession);
  if (ended || (failure.lost && !commit)) return;  // a rollback lost with its session: done by the server
  failure.Raise();
}

void TSQLTransaction::LetGo(bool keepSession) {
  // The writer lock goes last, once the session is back: what the thread left for after its write runs then.
  const std::unique_ptr<TSqliteWriterLock> writer = std::move(writer_);
  TPhysicalConnection* session = std::exchange(session_, nullptr);
  if (keepSession)
    connection_->Release(session);
  else
    connection_->Discard(session);
}

void TSQLTransaction::CloseQueriesAfterCommit() {
  for (TSQLQuery* q : std::vector<TSQLQuery*>(queries_))
    if (!q->Options.testFlag(TSQLQueryOption::sqoKeepOpenOnCommit)) q->Close();
}

void TSQLTransaction::Attach(TSQLQuery* query) {
  if (std::find(queries_.begin(), queries_.end(), query) == queries_.end()) queries_.push_back(query);
}

void TSQLTransaction::Detach(TSQLQuery* query) { std::erase(queries_, query); }
