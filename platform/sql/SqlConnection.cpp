#include "platform/sql/SqlConnection.h"

#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include "platform/Exception.h"
#include "platform/sql/OdbcConnectionString.h"
#include "platform/sql/SqlConnectionOpen.h"
#include "platform/sql/SqliteSession.h"

namespace {

/// The port a Firebird server listens on unless the settings say otherwise.
constexpr quint16 kFirebirdPort = 3050;

std::atomic<uint64_t> gNextSerial{1};
std::atomic<uint64_t> gNextSessionName{1};

/// Closes a session. One that failed, or whose database was lost since it was opened, has its link
/// cut first, so closing it never waits on a server that may not answer; any other close is an
/// ordinary one, within the limit.
void CloseSession(TPhysicalConnection& session) {
  {
    QSqlDatabase db = session.Database();
    if (db.isValid()) {
      if (session.broken || session.Untrusted()) session.Cut();
      session.Run([&] {
        // Its prepared statements go first: none may outlive the session they were prepared on.
        session.statements.Clear();
        db.close();
        return true;
      });
    }
    session.statements.Clear();
  }
  QSqlDatabase::removeDatabase(session.Name());
}

/// The sessions one thread opened, per logical connection; closed when the thread ends.
struct ThreadSessions {
  std::map<uint64_t, std::vector<std::unique_ptr<TPhysicalConnection>>> bySerial;

  /// Closes the idle sessions of the connection, or only `only`.
  void Drop(uint64_t serial, TPhysicalConnection* only = nullptr) {
    auto it = bySerial.find(serial);
    if (it == bySerial.end()) return;
    auto& list = it->second;
    for (auto s = list.begin(); s != list.end();) {
      if ((only == nullptr && !(*s)->busy) || s->get() == only) {
        std::unique_ptr<TPhysicalConnection> session = std::move(*s);
        s = list.erase(s);
        CloseSession(*session);
      } else {
        ++s;
      }
    }
  }

  ~ThreadSessions() {
    for (auto& [serial, list] : bySerial)
      for (auto& s : list) CloseSession(*s);
  }
};

thread_local ThreadSessions tSessions;

/// One database as the process knows it, whichever logical connections reach it.
QString TargetOf(const TSQLConnectionSettings& s) {
  return s.Driver + '|' + s.HostName + '|' + ParamValue(s.Params, "port") + '|' + s.DatabaseName;
}

/// How many times a session to each database was lost.
std::shared_ptr<std::atomic<uint64_t>> LossesOf(const TSQLConnectionSettings& s) {
  static std::mutex mutex;
  static std::map<QString, std::shared_ptr<std::atomic<uint64_t>>> losses;
  std::lock_guard lock(mutex);
  auto& counter = losses[TargetOf(s)];
  if (!counter) counter = std::make_shared<std::atomic<uint64_t>>(0);
  return counter;
}

/// Whether a driver's error means the session is gone: the link was lost, the server shut down or
/// the session was ended on the server.
bool IsConnectionLost(const QSqlError& e, const QString& driver) {
  if (e.type() == QSqlError::ConnectionError) return true;
  const QString code = e.nativeErrorCode();
  // Firebird gives the SQL code of the error list it reports: -902 is its class for an unavailable
  // database (isc_network_error, isc_net_read_err, isc_net_write_err, isc_shutdown, isc_att_shutdown,
  // isc_lost_db_connection: lost link, server shut down, attachment killed).
  if (driver == "QIBASE") return code == "-902";
  // Server gone away, connection lost during the query.
  if (driver == "QMYSQL") return code == "2006" || code == "2013";
  // SQLSTATE class 08 (connection exception) and the server's shutdown codes.
  if (driver == "QPSQL" || driver == "QODBC") return code.startsWith("08") || code.startsWith("57P0");
  return false;
}

/// Whole seconds of a limit, at least 1 (drivers that take their time-outs in seconds).
int Seconds(std::chrono::milliseconds limit) {
  return std::max(1, static_cast<int>(std::ceil(limit.count() / 1000.0)));
}

/// Sets up Qt's registry of drivers, once per program, before any thread of it adds a session. Qt
/// sets it up at its first use without a lock: two threads that meet there register its clean-up at
/// exit twice, and that clean-up then registers itself again without end, so the program never ends.
/// The other threads wait here until the first one is done.
void PrepareDriverRegistry() {
  static std::once_flag prepared;
  std::call_once(prepared, [] { QSqlDatabase::drivers(); });
}

/// The server port whose link a session's calls are cut on: Firebird's, reached over TCP. The other
/// drivers get the time limit as their own time-outs instead (see AddSession).
quint16 LinkPort(const TSQLConnectionSettings& s) {
  if (s.Driver != "QIBASE" || s.HostName.isEmpty()) return 0;
  const QString port = ParamValue(s.Params, "port");
  return port.isEmpty() ? kFirebirdPort : port.toUShort();
}

/// A new session added and configured, not opened.
void AddSession(const QString& name, const TSQLConnectionSettings& s) {
  PrepareDriverRegistry();
  if (!QSqlDatabase::isDriverAvailable(s.Driver)) {
    throw EDatabaseError(QStringLiteral("Database driver \"%1\" could not be loaded (client library missing?)")
                             .arg(s.Driver));
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(s.Driver, name);
  if (s.Driver == "QODBC") {
    db.setDatabaseName(OdbcConnectionString(s));
  } else {
    db.setHostName(s.HostName);
    db.setDatabaseName(s.DatabaseName);
    db.setUserName(s.UserName);
    db.setPassword(s.Password);
    const QString port = ParamValue(s.Params, "port");
    if (!port.isEmpty()) db.setPort(port.toInt());
  }
  // Drivers the watchdog cannot cut wait no longer than the limit on their own.
  const QString seconds = QString::number(Seconds(s.TimeLimit));
  if (s.Driver == "QIBASE" && !s.CharSet.isEmpty()) db.setConnectOptions("ISC_DPB_LC_CTYPE=" + s.CharSet);
  if (s.Driver == SqliteSession::kDriver) {
    try {
      SqliteSession::BeforeOpen(db, s.DatabaseName);
    } catch (...) {
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name);
      throw;
    }
  }
  if (s.Driver == "QPSQL") db.setConnectOptions("connect_timeout=" + seconds);
  if (s.Driver == "QMYSQL") {
    db.setConnectOptions("MYSQL_OPT_CONNECT_TIMEOUT=" + seconds + ";MYSQL_OPT_READ_TIMEOUT=" + seconds +
                         ";MYSQL_OPT_WRITE_TIMEOUT=" + seconds);
  }
  if (s.Driver == "QODBC") {
    db.setConnectOptions("SQL_ATTR_LOGIN_TIMEOUT=" + seconds + ";SQL_ATTR_CONNECTION_TIMEOUT=" + seconds);
  }
}

}  // namespace

// ---------------------------------------------------------------- TPhysicalConnection

bool TPhysicalConnection::Run(const std::function<bool()>& call) {
  TSqlWatchdog::Call watch(limit_, cut_);
  const bool ok = call();
  lastCut_ = watch.Cut();
  return ok && !lastCut_;
}

void TPhysicalConnection::Cut() const {
  if (cut_) cut_();
}

// ---------------------------------------------------------------- TSqlFailure

void TSqlFailure::Raise() const {
  if (lost) throw EDatabaseConnectionLost(message);
  throw EDatabaseError(message);
}

// ---------------------------------------------------------------- TSQLConnection

TSQLConnection::TSQLConnection(TSQLConnectionSettings settings)
    : settings_(std::move(settings)), losses_(LossesOf(settings_)), serial_(gNextSerial++) {}

TSQLConnection::~TSQLConnection() {
  tSessions.Drop(serial_);
  tSessions.bySerial.erase(serial_);
}

TSQLConnectionSettings TSQLConnection::Settings() const {
  std::lock_guard lock(settingsMutex_);
  return settings_;
}

void TSQLConnection::Reconfigure(TSQLConnectionSettings settings) {
  {
    std::lock_guard lock(settingsMutex_);
    settings_ = std::move(settings);
    losses_ = LossesOf(settings_);
  }
  ++generation_;
  tSessions.Drop(serial_);
  ForgetSchema();
}

QStringList TSQLConnection::ColumnNames(const QString& sql, const QSqlQuery& executed) {
  {
    std::lock_guard lock(keysMutex_);
    auto it = columnNames_.find(sql);
    if (it != columnNames_.end()) return it->second;
  }
  const QSqlRecord rec = executed.record();
  QStringList names;
  for (int i = 0; i < rec.count(); ++i) names << rec.fieldName(i);
  std::lock_guard lock(keysMutex_);
  columnNames_[sql] = names;
  return names;
}

void TSQLConnection::ForgetSchema() {
  ++schemaGeneration_;
  std::lock_guard lock(keysMutex_);
  primaryKeys_.clear();
  columnNames_.clear();
}

void TSQLConnection::Open() { Release(Acquire()); }

void TSQLConnection::Close() {
  connected_ = false;
  ++generation_;
  tSessions.Drop(serial_);
}

int TSQLConnection::HangingOpens() { return HangingSessionOpens(); }

TPhysicalConnection* TSQLConnection::Acquire() {
  const uint64_t generation = generation_.load();
  auto& list = tSessions.bySerial[serial_];
  for (auto it = list.begin(); it != list.end();) {
    TPhysicalConnection* s = it->get();
    if (s->busy) {
      ++it;
      continue;
    }
    // Opened before its database was last lost (it may be dead or stalled), or with older settings:
    // closed unused.
    if (s->Untrusted() || s->Generation() != generation) {
      std::unique_ptr<TPhysicalConnection> session = std::move(*it);
      it = list.erase(it);
      CloseSession(*session);
      continue;
    }
    s->busy = true;
    connected_ = true;
    return s;
  }
  try {
    list.push_back(OpenSession(generation));
  } catch (...) {
    connected_ = false;
    throw;
  }
  list.back()->busy = true;
  connected_ = true;  // a statement on a closed connection opens it again
  return list.back().get();
}

void TSQLConnection::Release(TPhysicalConnection* session) {
  if (session == nullptr) return;
  session->busy = false;
  if (session->broken || session->Generation() != generation_.load()) tSessions.Drop(serial_, session);
}

void TSQLConnection::Discard(TPhysicalConnection* session) {
  if (session == nullptr) return;
  session->broken = true;
  tSessions.Drop(serial_, session);
}

TSqlFailure TSQLConnection::Failure(TPhysicalConnection* session, const QSqlError& error, const QString& fallback) {
  TSqlFailure failure;
  if (session != nullptr && session->WasCut()) {
    failure.message = TimeLimitMessage(session->Limit());
    failure.lost = failure.timedOut = true;
    NoteNotAnswering(TargetOf(Settings()));
  } else {
    const QString text = error.text().trimmed();
    failure.message = text.isEmpty() ? fallback : text;
    failure.lost = IsConnectionLost(error, Settings().Driver);
  }
  if (failure.lost) {
    if (session != nullptr) session->broken = true;
    std::lock_guard lock(settingsMutex_);
    ++*losses_;
    connected_ = false;
  }
  return failure;
}

std::unique_ptr<TPhysicalConnection> TSQLConnection::OpenSession(uint64_t generation) {
  const TSQLConnectionSettings s = Settings();
  std::shared_ptr<std::atomic<uint64_t>> losses;
  {
    std::lock_guard lock(settingsMutex_);
    losses = losses_;
  }
  const QString name = QStringLiteral("zelvor_%1_%2").arg(serial_).arg(gNextSessionName++);
  AddSession(name, s);
  const std::shared_ptr<TSessionLink> link = OpenSessionWithin(name, TargetOf(s), s.TimeLimit, LinkPort(s));
  QSqlDatabase db = QSqlDatabase::database(name, false);
  TSqlWatchdog::Cutter cut;
  if (link) cut = [link] { link->Cut(); };
  auto session = std::make_unique<TPhysicalConnection>(name, generation, losses, s.TimeLimit, std::move(cut));
  session->statementsOutliveTransactions = s.Driver != "QIBASE";
  // Readers must not block a writer of another session of the same process.
  if (s.Driver == SqliteSession::kDriver) {
    try {
      SqliteSession::AfterOpen(db);
    } catch (...) {
      // Opened but unusable: closed and taken out of the driver's registry, where it would
      // otherwise stay open until the program ends.
      db = QSqlDatabase();
      CloseSession(*session);
      throw;
    }
  }
  return session;
}

QStringList TSQLConnection::PrimaryKey(const QSqlDatabase& db, const QString& table) {
  const QString key = table.toUpper();
  {
    std::lock_guard lock(keysMutex_);
    auto it = primaryKeys_.find(key);
    if (it != primaryKeys_.end()) return it->second;
  }
  QSqlIndex index = db.primaryIndex(Settings().Driver == "QIBASE" ? key : table);
  QStringList columns;
  for (int i = 0; i < index.count(); ++i) columns << index.fieldName(i);
  // The driver reads a failed lookup as "no key": only a key found is kept.
  if (columns.isEmpty()) return columns;
  std::lock_guard lock(keysMutex_);
  primaryKeys_[key] = columns;
  return columns;
}
