/*
 * Keeps prepared statements in a list ordered most recently used first, with a hash map from text
 * to list node; a new schema generation empties both.
 */
#include "platform/sql/SqlStatementCache.h"

QSqlQuery* TSqlStatementCache::Find(const QString& sql, uint64_t schema) {
  if (schema != schema_) {
    Clear();
    schema_ = schema;
    return nullptr;
  }
  auto it = index_.find(sql);
  if (it == index_.end()) return nullptr;
  // Splice moves the node to the front without invalidating iterators, so the index stays valid.
  entries_.splice(entries_.begin(), entries_, it->second);
  return entries_.front().statement.get();
}

QSqlQuery& TSqlStatementCache::Keep(const QString& sql, QSqlQuery statement, uint64_t schema) {
  if (schema != schema_) {
    Clear();
    schema_ = schema;
  }
  // Forgetting first keeps one node per text when a text is kept again.
  Forget(sql);
  entries_.push_front({sql, std::make_unique<QSqlQuery>(std::move(statement))});
  index_[sql] = entries_.begin();
  while (entries_.size() > kLimit) {
    index_.erase(entries_.back().sql);
    entries_.pop_back();
  }
  return *entries_.front().statement;
}

void TSqlStatementCache::Forget(const QString& sql) {
  auto it = index_.find(sql);
  if (it == index_.end()) return;
  entries_.erase(it->second);
  index_.erase(it);
}

void TSqlStatementCache::Clear() {
  index_.clear();
  entries_.clear();
}
