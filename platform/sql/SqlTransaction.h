#pragma once

#include <vector>

#include <QSqlDatabase>

#include "platform/sql/SqlConnection.h"

class TSQLQuery;

/// A database transaction. While active it holds one session of the thread that started it, and
/// every query bound to it runs on that session; commit and rollback belong to the same thread.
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

  /// The session of the running transaction (starts the transaction when needed).
  QSqlDatabase Session();
  /// Changes each time the transaction moves to another session, so queries know to prepare again.
  uint64_t SessionStamp() const { return stamp_; }

 private:
  friend class TSQLQuery;
  void Attach(TSQLQuery* query);
  void Detach(TSQLQuery* query);
  void End(bool commit);
  void Finish(bool commit, bool retain);
  void CloseQueriesAfterCommit();

  TSQLConnection* connection_ = nullptr;
  TPhysicalConnection* session_ = nullptr;
  uint64_t stamp_ = 0;
  std::vector<TSQLQuery*> queries_;
};
