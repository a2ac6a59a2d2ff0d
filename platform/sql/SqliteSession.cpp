#include "platform/sql/SqliteSession.h"

#include <chrono>
#include <thread>

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include "platform/Exception.h"

namespace SqliteSession {

namespace {
/// How long SQLite waits for a writer of another process.
constexpr int kBusyTimeoutMs = 10000;
/// SQLite's result code for a file that another session holds (extended codes keep it in the low byte).
constexpr int kSqliteBusy = 5;
/// The pause between two tries of a session that SQLite answered "locked" without waiting.
constexpr std::chrono::milliseconds kBusyPause{5};

QString TimeText(const QTime& time) { return time.toString(time.msec() == 0 ? "HH:mm:ss" : "HH:mm:ss.zzz"); }

[[noreturn]] void Fail(const QSqlQuery& query, const QString& sql) {
  const QString error = query.lastError().text().trimmed();
  throw EDatabaseError(error.isEmpty() ? sql + " failed" : error);
}

void Exec(QSqlDatabase& db, const QString& sql) {
  QSqlQuery query(db);
  if (!query.exec(sql)) Fail(query, sql);
}

bool IsBusy(const QSqlError& error) { return (error.nativeErrorCode().toInt() & 0xff) == kSqliteBusy; }
}  // namespace

void BeforeOpen(QSqlDatabase& db, const QString& file) {
  if (!QFileInfo(file).isFile()) throw EDatabaseError("SQLite database file not found: " + file);
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
}

void AfterOpen(QSqlDatabase& db) {
  // A file still in rollback-journal mode (empty, or made by another tool) is turned to write-ahead
  // logging by the first session that opens it, which needs the file to itself for a moment. While
  // another session reads or writes it, SQLite answers "locked" at once instead of waiting its busy
  // time, as it does for a read turned into a write: so the session waits its turn here, as long as
  // SQLite would. On a file in write-ahead mode already the statement only reads.
  static const QString sql = QStringLiteral("PRAGMA journal_mode=WAL");
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    QSqlQuery query(db);
    if (query.exec(sql)) return;
    if (!IsBusy(query.lastError()) || std::chrono::steady_clock::now() >= end) Fail(query, sql);
    query = QSqlQuery();
    std::this_thread::sleep_for(kBusyPause);
  }
}

std::unique_ptr<TSqliteWriterLock> Begin(QSqlDatabase& db, const QString& file, bool writer) {
  std::unique_ptr<TSqliteWriterLock> lock;
  if (writer) lock = std::make_unique<TSqliteWriterLock>(file);
  BeginAgain(db, writer);
  return lock;
}

void BeginAgain(QSqlDatabase& db, bool writer) { Exec(db, writer ? "BEGIN IMMEDIATE" : "BEGIN"); }

QString DateTimeText(const QDateTime& dateTime) {
  // The wall-clock time as the value holds it: the domain's date-times are local times already.
  return dateTime.date().toString("yyyy-MM-dd") + ' ' + TimeText(dateTime.time());
}

QVariant ForBinding(const QSqlQuery& query, const QVariant& value) {
  if (query.driver() == nullptr || query.driver()->dbmsType() != QSqlDriver::SQLite) return value;
  if (!value.isValid() || value.isNull()) return value;
  switch (value.typeId()) {
    case QMetaType::QDateTime: return DateTimeText(value.toDateTime());
    case QMetaType::QDate: return value.toDate().toString("yyyy-MM-dd");
    case QMetaType::QTime: return TimeText(value.toTime());
    default: return value;
  }
}

}  // namespace SqliteSession
