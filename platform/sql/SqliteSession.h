#pragma once

#include <memory>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "platform/sql/SqliteWriterLock.h"

/// What a session of the SQLite driver needs beyond the other kinds: the database file must exist,
/// writers take the file's writer lock and SQLite's write lock when they begin, and date-times are
/// written in the text form SQLite's own date functions give.
namespace SqliteSession {

inline constexpr const char* kDriver = "QSQLITE";

/// Before a session opens. The file must exist: SQLite would make an empty database of a missing
/// one, and the server would then fail on its first table. Another process's writer is waited for.
void BeforeOpen(QSqlDatabase& db, const QString& file);
/// After a session opened: write-ahead logging, so that readers and the writer never block each other.
/// A file in another journal mode is turned once its other sessions let it; the wait is SQLite's
/// busy time, then the error passes (EDatabaseError).
void AfterOpen(QSqlDatabase& db);

/// Begins a transaction on the session. A writer first takes the file's writer lock (held by the
/// result until the transaction ends), then BEGIN IMMEDIATE: SQLite's write lock is taken at the
/// start, since a read turned into a write later gets no busy wait. A reader begins deferred and
/// takes no lock (the result is empty). Throws EDatabaseError.
std::unique_ptr<TSqliteWriterLock> Begin(QSqlDatabase& db, const QString& file, bool writer);
/// Begins the next transaction on a session whose writer lock, if any, is still held (commit or
/// rollback retaining).
void BeginAgain(QSqlDatabase& db, bool writer);

/// A date-time as written to SQLite: its wall-clock (local) time, "YYYY-MM-DD HH:MM:SS", with ".SSS" when it has
/// milliseconds. The form of datetime() and strftime('%Y-%m-%d %H:%M:%f'), so that the values sort
/// and compare as text beside the ones SQL writes.
QString DateTimeText(const QDateTime& dateTime);
/// The value as bound to a statement of the session's driver: on SQLite date-times, dates and times
/// become text of the form above; other values and other drivers are left as they are.
QVariant ForBinding(const QSqlQuery& query, const QVariant& value);

}  // namespace SqliteSession
