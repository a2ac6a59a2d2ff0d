#include "platform/sql/SqlTransaction.h"

#include <algorithm>
#include <atomic>

#include <QSqlError>

#include "platform/Exception.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqliteSession.h"

namespace {
std::atomic<uint64_t> gNextStamp{1};

QString ErrorText(const QSqlError& e, const char* what) {
  const QString text = e.text().trimmed();
  return text.isEmpty() ? QString::fromLatin1(what) : text;
}
}  // namespace

TSQLTransaction::TSQLTransaction(TSQLConnection* connection) : connection_(connection) {}

TSQLTransaction::~TSQLTransaction() {
  for (TSQLQuery* q : queries_) q->transaction_ = nullptr;
  queries_.clear();
  if (Active()) {
    try {
      End(false);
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
  TPhysicalConnection* session = connection_->Acquire();
  QSqlDatabase db = session->Database();
  try {
    Begin(db);
  } catch (...) {
    connection_->Release(session);
    throw;
  }
  session_ = session;
  stamp_ = gNextStamp++;
}

void TSQLTransaction::Begin(QSqlDatabase& db) {
  const TSQLConnectionSettings settings = connection_->Settings();
  sqlite_ = settings.Driver == SqliteSession::kDriver;
  if (sqlite_) {
    writer_ = SqliteSession::Begin(db, settings.DatabaseName, !ReadOnlyUntilWrite);
    return;
  }
  if (!db.transaction()) throw EDatabaseError(ErrorText(db.lastError(), "Could not start a transaction"));
}

void TSQLTransaction::BeginAgain(QSqlDatabase& db) {
  if (sqlite_) {
    SqliteSession::BeginAgain(db, writer_ != nullptr);
    return;
  }
  if (!db.transaction()) throw EDatabaseError(ErrorText(db.lastError(), "Could not start a transaction"));
}

void TSQLTransaction::EndReading() {
  if (Active() && sqlite_ && ReadOnlyUntilWrite) End(true);
}

void TSQLTransaction::BeginWriting() {
  if (!ReadOnlyUntilWrite) return;
  ReadOnlyUntilWrite = false;
  if (!Active() || !sqlite_) return;
  // Rows already read stay in their queries; their statements are prepared again on the writer.
  End(true);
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
  if (!Active()) {
    if (retain) StartTransaction();
    return;
  }
  if (!retain) {
    if (commit) CloseQueriesAfterCommit();
    else
      for (TSQLQuery* q : std::vector<TSQLQuery*>(queries_)) q->Close();
    End(commit);
    return;
  }
  QSqlDatabase db = session_->Database();
  // Fetch what open queries still need before their statements end with the transaction.
  for (TSQLQuery* q : queries_) q->DetachStatement();
  const bool ok = commit ? db.commit() : db.rollback();
  if (!ok) throw EDatabaseError(ErrorText(db.lastError(), commit ? "Commit failed" : "Rollback failed"));
  BeginAgain(db);
}

void TSQLTransaction::End(bool commit) {
  // Let go of last, once the session is back: what the thread left for after its write runs then.
  const std::unique_ptr<TSqliteWriterLock> writer = std::move(writer_);
  TPhysicalConnection* session = session_;
  QSqlDatabase db = session->Database();
  for (TSQLQuery* q : queries_) q->DetachStatement();
  const bool ok = commit ? db.commit() : db.rollback();
  session_ = nullptr;
  if (ok) {
    connection_->Release(session);
    return;
  }
  const QString error = ErrorText(db.lastError(), commit ? "Commit failed" : "Rollback failed");
  // A transaction whose end failed may still be open on the server, holding its locks (the driver may
  // have dropped its handle). Roll it back where possible; otherwise close the session, which ends it.
  if (!commit || !db.rollback()) connection_->Discard(session);
  else connection_->Release(session);
  throw EDatabaseError(error);
}

void TSQLTransaction::CloseQueriesAfterCommit() {
  for (TSQLQuery* q : std::vector<TSQLQuery*>(queries_))
    if (!q->Options.testFlag(TSQLQueryOption::sqoKeepOpenOnCommit)) q->Close();
}

void TSQLTransaction::Attach(TSQLQuery* query) {
  if (std::find(queries_.begin(), queries_.end(), query) == queries_.end()) queries_.push_back(query);
}

void TSQLTransaction::Detach(TSQLQuery* query) { std::erase(queries_, query); }
