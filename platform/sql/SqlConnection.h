#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <map>
#include <mutex>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

/// Settings of one database connection: the Qt driver and what it needs to open a session.
struct TSQLConnectionSettings {
  QString Driver;  // Qt driver name: QIBASE, QSQLITE, QODBC, QPSQL, QMYSQL
  QString HostName;
  QString DatabaseName;
  QString UserName;
  QString Password;
  QString CharSet;
  QStringList Params;  // "name=value" lines, lower case
};

class TSQLConnection;

/// One physical database session, owned by the thread that opened it.
class TPhysicalConnection {
 public:
  TPhysicalConnection(QString name, uint64_t generation) : name_(std::move(name)), generation_(generation) {}
  QSqlDatabase Database() const { return QSqlDatabase::database(name_, false); }
  const QString& Name() const { return name_; }
  uint64_t Generation() const { return generation_; }
  bool busy = false;

 private:
  QString name_;
  uint64_t generation_;
};

/// A logical connection any thread may use: each thread gets physical sessions of its own from a
/// per-thread pool, and a transaction holds one of them from its start to its end.
class TSQLConnection {
 public:
  explicit TSQLConnection(TSQLConnectionSettings settings);
  ~TSQLConnection();
  TSQLConnection(const TSQLConnection&) = delete;
  TSQLConnection& operator=(const TSQLConnection&) = delete;

  /// A copy of the settings in force.
  TSQLConnectionSettings Settings() const;
  /// Replaces the settings; sessions opened with the old ones are dropped as they come free.
  void Reconfigure(TSQLConnectionSettings settings);

  /// Opens a session on the calling thread to check that the database answers; errors pass to the caller.
  void Open();
  /// Marks the connection closed: idle sessions of the calling thread are closed at once, those of
  /// other threads when those threads next use the connection. Sessions held by running
  /// transactions are dropped when their transaction ends.
  void Close();
  bool Connected() const { return connected_.load(); }

  /// A session of the calling thread for a transaction; opens the connection again when it was closed.
  TPhysicalConnection* Acquire();
  /// Gives the session back to the calling thread's pool (or drops it when the connection was closed since).
  void Release(TPhysicalConnection* session);
  /// Closes a session of the calling thread whose state is unknown instead of giving it back.
  void Discard(TPhysicalConnection* session);

  /// Primary key columns of a table, looked up once per table on the given session.
  QStringList PrimaryKey(const QSqlDatabase& db, const QString& table);

  /// The column names of a select, read from the executed statement the first time and then kept:
  /// some drivers ask the catalogue for every decimal column each time the names are read.
  QStringList ColumnNames(const QString& sql, const QSqlQuery& executed);
  /// Forgets what was kept about tables and statements, after a change of the schema.
  void ForgetSchema();

  uint64_t Serial() const { return serial_; }

 private:
  QSqlDatabase OpenSession(const QString& name);

  mutable std::mutex settingsMutex_;
  TSQLConnectionSettings settings_;
  const uint64_t serial_;
  std::atomic<bool> connected_{false};
  std::atomic<uint64_t> generation_{1};
  std::mutex keysMutex_;
  std::map<QString, QStringList> primaryKeys_;
  std::map<QString, QStringList> columnNames_;
};
