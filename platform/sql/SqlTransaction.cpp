#include "platform/sql/SqlTransaction.h"

#include <algorithm>
#include <atomic>

#include <QSqlError>

#include "platform/Exception.h"
#include "platform/sql/SqlCounts.h"
#include "platform/sql/SqlQuery.h"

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
  const auto since = std::chrono::steady_clock::now();
  const bool started = db.transaction();
  sql_counts::Count(sql_counts::Kind::Start, since);
  if (!started) {
    const QString error = ErrorText(db.lastError(), "Could not start a transaction");
    connection_->Release(session);
    throw EDatabaseError(error);
  }
  session_ = session;
  stamp_ = gNextStamp++;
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
  auto since = std::chrono::steady_clock::now();
  const bool ok = commit ? db.commit() : db.rollback();
  sql_counts::AddTime(sql_counts::Kind::End, since);
  if (!ok) throw EDatabaseError(ErrorText(db.lastError(), commit ? "Commit failed" : "Rollback failed"));
  since = std::chrono::steady_clock::now();
  const bool started = db.transaction();
  sql_counts::Count(sql_counts::Kind::Start, since);
  if (!started) throw EDatabaseError(ErrorText(db.lastError(), "Could not start a transaction"));
}

void TSQLTransaction::End(bool commit) {
  TPhysicalConnection* session = session_;
  QSqlDatabase db = session->Database();
  for (TSQLQuery* q : queries_) q->DetachStatement();
  const auto since = std::chrono::steady_clock::now();
  const bool ok = commit ? db.commit() : db.rollback();
  sql_counts::AddTime(sql_counts::Kind::End, since);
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
