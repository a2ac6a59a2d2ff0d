#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include "platform/sql/SqlConnectionWatchdog.h"
#include "platform/sql/SqlStatementCache.h"

/// Settings of one database connection: the Qt driver and what it needs to open a session.
struct TSQLConnectionSettings {
  /// How long any one call on the database may take when the settings do not say.
  static constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};

  QString Driver;  // Qt driver name: QIBASE, QSQLITE, QODBC, QPSQL, QMYSQL
  QString HostName;
  QString DatabaseName;
  QString UserName;
  QString Password;
  QString CharSet;
  QStringList Params;  // "name=value" lines, lower case
  /// The time limit of every call: opening a session, starting and ending a transaction, preparing,
  /// executing and fetching. A call that outlasts it fails like a lost connection.
  std::chrono::milliseconds TimeLimit = kDefaultTimeLimit;
};

/// One physical database session, owned by the thread that opened it.
class TPhysicalConnection {
 public:
  /// `losses`: how many times a session to the database was lost, shared by all its sessions.
  TPhysicalConnection(QString name, uint64_t generation, std::shared_ptr<const std::atomic<uint64_t>> losses,
                      std::chrono::milliseconds limit, TSqlWatchdog::Cutter cut)
      : name_(std::move(name)),
        generation_(generation),
        losses_(std::move(losses)),
        lossEpoch_(losses_->load()),
        limit_(limit),
        cut_(std::move(cut)) {}
  QSqlDatabase Database() const { return QSqlDatabase::database(name_, false); }
  const QString& Name() const { return name_; }
  uint64_t Generation() const { return generation_; }
  /// Its database was lost since it was opened: it may be dead or stalled too.
  bool Untrusted() const { return losses_->load() != lossEpoch_; }
  std::chrono::milliseconds Limit() const { return limit_; }

  /// Runs one blocking call of the driver on this session within the time limit. False when the call
  /// failed or outlasted the limit; WasCut() then tells the second case (the link was cut).
  bool Run(const std::function<bool()>& call);
  bool WasCut() const { return lastCut_; }
  /// Shuts the session's link down at once, without a word to the server (see TSessionLink).
  void Cut() const;

  bool busy = false;
  /// Has served a transaction.
  bool used = false;
  /// Failed at the connection level: closed when its transaction ends, never pooled again.
  bool broken = false;
  /// The statements prepared on this session; dropped when it closes.
  TSqlStatementCache statements;
  /// Whether a statement prepared in one transaction can be executed in the next. Qt's Firebird
  /// driver ties a prepared statement to the transaction it was prepared in ("invalid transaction
  /// handle" in any other), so its sessions keep their statements for one transaction only.
  bool statementsOutliveTransactions = true;

 private:
  QString name_;
  uint64_t generation_;
  std::shared_ptr<const std::atomic<uint64_t>> losses_;
  uint64_t lossEpoch_;
  std::chrono::milliseconds limit_;
  TSqlWatchdog::Cutter cut_;
  bool lastCut_ = false;
};

/// A failed call, as the layer reports it.
struct TSqlFailure {
  QString message;
  /// At the connection level (lost link, server shut down, session ended, time limit passed).
  bool lost = false;
  /// The time limit passed: the database did not answer at all.
  bool timedOut = false;
  /// EDatabaseConnectionLost when lost, EDatabaseError otherwise.
  [[noreturn]] void Raise() const;
};

/// A logical connection any thread may use: each thread gets physical sessions of its own from a
/// per-thread pool, and a transaction holds one of them from its start to its end.
///
/// Recovery: a session whose call failed at the connection level (or outlasted the time limit) is
/// closed and never handed out again, and the sessions to the same database that were opened before
/// are not trusted either: each is closed at its next use instead of being used. The next use opens
/// a fresh session. Every blocking call is bounded by the settings' time limit (see TSqlWatchdog):
/// a Firebird session's calls are cut on the session's own link to the server (TSessionLink, found
/// as the session opens); drivers that the watchdog cannot cut get the limit as their own time-outs
/// (SQLite's busy wait, PostgreSQL's and MySQL's connect and read time-outs).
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
  /// True after a session was opened, until Close or a failure at the connection level.
  bool Connected() const { return connected_.load(); }

  /// A session of the calling thread for a transaction; opens one (within the time limit) when the
  /// thread has none idle. Throws EDatabaseConnectionLost when the database cannot be reached.
  TPhysicalConnection* Acquire();
  /// Gives the session back to the calling thread's pool (or drops it when the connection was
  /// closed since, or it failed at the connection level).
  void Release(TPhysicalConnection* session);
  /// Closes a session of the calling thread whose state is unknown instead of giving it back; its
  /// link is cut first, so closing never waits on the server.
  void Discard(TPhysicalConnection* session);
  /// What a failed call on `session` means. A failure at the connection level marks the session
  /// broken and makes every session opened earlier to the same database untrusted.
  TSqlFailure Failure(TPhysicalConnection* session, const QSqlError& error, const QString& fallback);

  /// Primary key columns of a table, looked up once per table on the given session.
  QStringList PrimaryKey(const QSqlDatabase& db, const QString& table);

  /// The column names of a select, read from the executed statement the first time and then kept:
  /// some drivers ask the catalogue for every decimal column each time the names are read.
  QStringList ColumnNames(const QString& sql, const QSqlQuery& executed);
  /// Forgets what was kept about tables and statements, after a change of the schema: also the
  /// statements every session of the connection keeps prepared, each at its session's next use.
  void ForgetSchema();
  /// Changes with every ForgetSchema: a session's statements prepared under another are dropped.
  uint64_t SchemaGeneration() const { return schemaGeneration_.load(); }

  uint64_t Serial() const { return serial_; }

  /// The programs' stop: every database call of the process, running or started later, ends within
  /// `grace`, however the database behaves.
  static void StopCalls(std::chrono::milliseconds grace) { TSqlWatchdog::Stop(grace); }
  /// Session opens given up on (at their time limit or at the stop) whose attach still waits inside
  /// the client library. Such a wait cannot be cut, and the library's clean-up at exit waits for it.
  static int HangingOpens();

 private:
  std::unique_ptr<TPhysicalConnection> OpenSession(uint64_t generation);

  mutable std::mutex settingsMutex_;
  TSQLConnectionSettings settings_;
  /// How many times a session to the settings' database was lost, shared by every connection to it.
  std::shared_ptr<std::atomic<uint64_t>> losses_;
  const uint64_t serial_;
  std::atomic<bool> connected_{false};
  std::atomic<uint64_t> generation_{1};
  std::atomic<uint64_t> schemaGeneration_{1};
  std::mutex keysMutex_;
  std::map<QString, QStringList> primaryKeys_;
  std::map<QString, QStringList> columnNames_;
};
