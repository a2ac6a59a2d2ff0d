#include "platform/sql/SqliteSession.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include "platform/Exception.h"

namespace SqliteSession {

namespace {
/// How long SQLite waits for a writer of another process.
constexpr int kBusyTimeoutMs = 10000;

QString TimeText(const QTime& time) { return time.toString(time.msec() == 0 ? "HH:mm:ss" : "HH:mm:ss.zzz"); }

void Exec(QSqlDatabase& db, const QString& sql) {
  QSqlQuery query(db);
  if (!query.exec(sql)) {
    const QString error = query.lastError().text().trimmed();
    throw EDatabaseError(error.isEmpty() ? sql + " failed" : error);
  }
}
}  // namespace

void BeforeOpen(QSqlDatabase& db, const QString& file) {
  if (!QFileInfo(file).isFile()) throw EDatabaseError("SQLite database file not found: " + file);
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
}

void AfterOpen(QSqlDatabase& db) { Exec(db, "PRAGMA journal_mode=WAL"); }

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
