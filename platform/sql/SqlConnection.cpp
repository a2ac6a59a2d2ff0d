#include "platform/sql/SqlConnection.h"

#include <map>
#include <vector>

#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include "platform/Exception.h"
#include "platform/sql/OdbcConnectionString.h"
#include "platform/sql/SqliteSession.h"

namespace {

std::atomic<uint64_t> gNextSerial{1};
std::atomic<uint64_t> gNextSessionName{1};

/// The sessions one thread opened, per logical connection; closed when the thread ends.
struct ThreadSessions {
  std::map<uint64_t, std::vector<std::unique_ptr<TPhysicalConnection>>> bySerial;

  void Drop(uint64_t serial, TPhysicalConnection* only = nullptr) {
    auto it = bySerial.find(serial);
    if (it == bySerial.end()) return;
    auto& list = it->second;
    for (auto s = list.begin(); s != list.end();) {
      if ((only == nullptr && !(*s)->busy) || s->get() == only) {
        const QString name = (*s)->Name();
        s = list.erase(s);
        CloseSession(name);
      } else {
        ++s;
      }
    }
  }

  static void CloseSession(const QString& name) {
    {
      QSqlDatabase db = QSqlDatabase::database(name, false);
      if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(name);
  }

  ~ThreadSessions() {
    for (auto& [serial, list] : bySerial)
      for (auto& s : list) CloseSession(s->Name());
  }
};

thread_local ThreadSessions tSessions;

}  // namespace

TSQLConnection::TSQLConnection(TSQLConnectionSettings settings)
    : settings_(std::move(settings)), serial_(gNextSerial++) {}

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
  std::lock_guard lock(keysMutex_);
  primaryKeys_.clear();
  columnNames_.clear();
}

void TSQLConnection::Open() {
  connected_ = true;
  try {
    Release(Acquire());
  } catch (...) {
    connected_ = false;
    throw;
  }
}

void TSQLConnection::Close() {
  connected_ = false;
  ++generation_;
  tSessions.Drop(serial_);
}

TPhysicalConnection* TSQLConnection::Acquire() {
  if (!connected_) connected_ = true;  // a statement on a closed connection opens it again
  const uint64_t generation = generation_.load();
  auto& list = tSessions.bySerial[serial_];
  for (auto it = list.begin(); it != list.end();) {
    TPhysicalConnection* s = it->get();
    if (!s->busy && s->Generation() != generation) {
      const QString name = s->Name();
      it = list.erase(it);
      ThreadSessions::CloseSession(name);
      continue;
    }
    if (!s->busy) {
      s->busy = true;
      return s;
    }
    ++it;
  }
  const QString name = QStringLiteral("zelvor_%1_%2").arg(serial_).arg(gNextSessionName++);
  OpenSession(name);
  list.push_back(std::make_unique<TPhysicalConnection>(name, generation));
  list.back()->busy = true;
  return list.back().get();
}

void TSQLConnection::Release(TPhysicalConnection* session) {
  if (session == nullptr) return;
  session->busy = false;
  if (session->Generation() != generation_.load()) tSessions.Drop(serial_, session);
}

void TSQLConnection::Discard(TPhysicalConnection* session) {
  if (session != nullptr) tSessions.Drop(serial_, session);
}

QSqlDatabase TSQLConnection::OpenSession(const QString& name) {
  const TSQLConnectionSettings s = Settings();
  if (!QSqlDatabase::isDriverAvailable(s.Driver)) {
    throw EDatabaseError(QStringLiteral("Database driver \"%1\" could not be loaded (client library missing?)")
                             .arg(s.Driver));
  }
  {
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
    if (s.Driver == "QIBASE" && !s.CharSet.isEmpty()) db.setConnectOptions("ISC_DPB_LC_CTYPE=" + s.CharSet);
    if (s.Driver == "QPSQL") db.setConnectOptions("connect_timeout=5");
    if (s.Driver == "QMYSQL") db.setConnectOptions("MYSQL_OPT_CONNECT_TIMEOUT=5");
    QString error;
    try {
      if (s.Driver == SqliteSession::kDriver) SqliteSession::BeforeOpen(db, s.DatabaseName);
      if (db.open()) {
        if (s.Driver == SqliteSession::kDriver) SqliteSession::AfterOpen(db);
        return db;
      }
      error = db.lastError().text();
    } catch (const EDatabaseError& e) {
      error = e.Message();
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    throw EDatabaseError(error.trimmed().isEmpty() ? QStringLiteral("Could not connect to the database") : error);
  }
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
  std::lock_guard lock(keysMutex_);
  primaryKeys_[key] = columns;
  return columns;
}
