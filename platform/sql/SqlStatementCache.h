#pragma once

#include <QSqlQuery>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

/// The statements prepared on one database session, kept by their text to be executed again with
/// new bound values instead of being prepared anew. It belongs to its session and goes with it.
///
/// Bounded: holding more than kLimit statements, it drops the one used least recently. The
/// programs run a fixed set of statements, a few dozen in all and about a dozen per gate decision,
/// so the limit keeps every statement of a busy session prepared; what it guards against is text
/// that varies (statements built around table names, scripts), each of which would otherwise keep
/// its server-side handle and buffers for the session's life.
class TSqlStatementCache {
 public:
  static constexpr size_t kLimit = 64;

  /// The statement kept for `sql`, or nullptr. `schema` is the connection's schema generation: a
  /// statement prepared before a change of the schema is not used again (the whole cache is dropped).
  QSqlQuery* Find(const QString& sql, uint64_t schema);
  /// Keeps a statement just prepared for `sql` as the most recently used, dropping the least recently
  /// used one past the limit; returns it.
  QSqlQuery& Keep(const QString& sql, QSqlQuery statement, uint64_t schema);
  /// Drops the statement kept for `sql` (one whose execution failed).
  void Forget(const QString& sql);
  /// Drops every statement.
  void Clear();
  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    QString sql;
    std::unique_ptr<QSqlQuery> statement;
  };
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<QString, std::list<Entry>::iterator> index_;
  uint64_t schema_ = 0;
};
