#include "framework/VekDBConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>

#include "framework/SqliteSequenceTables.h"
#include "framework/VekDBDialect.h"
#include "platform/Exception.h"
#include "platform/sql/OdbcConnectionString.h"
#include "platform/sql/SqlStatement.h"
#include "platform/sql/SqliteWriterLock.h"

namespace {

const char* const kSettingPrefixes[] = {"HostName=", "DatabaseName=", "UserName=",
                                        "Password=", "Charset=",      "LibraryName="};

/// Strips leading and trailing blanks and control characters.
QString StripBlanks(const QString& s) {
  int b = 0, e = s.size();
  while (b < e && s[b].unicode() <= ' ') ++b;
  while (e > b && s[e - 1].unicode() <= ' ') --e;
  return s.mid(b, e - b);
}

QString AsciiLower(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + 32);
  return out;
}

using VekDBDialect::AsciiUpper;

}  // namespace

QString VekDBTypeName(TVekDBType kind) {
  switch (kind) {
    case dbtFirebird: return "dbtFirebird";
    case dbtMSSQLServer: return "dbtMSSQLServer";
    case dbtOracle: return "dbtOracle";
    case dbtPostgreSQL: return "dbtPostgreSQL";
    case dbtSQLite3: return "dbtSQLite3";
    case dbtODBC: return "dbtODBC";
    case dbtSybase: return "dbtSybase";
    case dbtMySQL51: return "dbtMySQL51";
    case dbtMySQL55: return "dbtMySQL55";
    case dbtMySQL80: return "dbtMySQL80";
  }
  return QString();
}

TVekDBConnection::TVekDBConnection(TVekDBType kind) : dbType_(kind) {}

TVekDBConnection::~TVekDBConnection() {
  defaultTransaction_.reset();
  connection_.reset();
}

void TVekDBConnection::Log(const QString& msg) {
  if (OnLog) OnLog(msg);
}

bool TVekDBConnection::Connected() { return connection_ != nullptr && connection_->Connected(); }

void TVekDBConnection::LoadConfig(const QString& text) {
  configLines_ = text.split(QRegularExpression("\r\n|\n|\r"));
  // A text that ends with a line break has no further line after it.
  if (!configLines_.isEmpty() && configLines_.last().isEmpty() && (text.endsWith('\n') || text.endsWith('\r')))
    configLines_.removeLast();
  driverParams_.clear();
  for (const QString& line : configLines_) {
    bool setting = false;
    for (int i = 0; i < 6 && !setting; ++i) {
      if (!line.startsWith(QLatin1String(kSettingPrefixes[i]))) continue;
      setting = true;
      const QString value = StripBlanks(line.mid(line.indexOf('=') + 1));
      switch (i) {
        case 0: HostName = value; break;
        case 1: DatabaseName = value; break;
        case 2: UserName = value; break;
        case 3: Password = value; break;
        case 4: Charset = value; break;
        case 5: LibraryName = value; break;
      }
    }
    if (!setting) driverParams_ << StripBlanks(AsciiLower(line));
    // The password never reaches a log.
    Log("Carregando parâmetro: " + (line.startsWith("Password=") ? QStringLiteral("Password=********") : line));
  }
}

QString TVekDBConnection::GetConfigText() const {
  QString text;
  for (const QString& line : configLines_) text += line + '\n';
  return text;
}

QString TVekDBConnection::QtDriverName() const { return VekDBDialect::QtDriverName(dbType_); }

std::chrono::milliseconds TVekDBConnection::TimeLimit() const {
  const QString text = ParamValue(driverParams_, "timeout");
  bool ok = false;
  const double seconds = text.toDouble(&ok);
  if (!ok || seconds <= 0) return TSQLConnectionSettings::kDefaultTimeLimit;
  return std::chrono::milliseconds(static_cast<qint64>(seconds * 1000));
}

TSQLConnectionSettings TVekDBConnection::CurrentSettings() const {
  TSQLConnectionSettings s;
  s.TimeLimit = TimeLimit();
  s.Driver = QtDriverName();
  s.HostName = HostName;
  s.DatabaseName = DatabaseName;
  s.UserName = UserName;
  s.Password = Password;
  s.CharSet = Charset;
  s.Params = driverParams_;
  return s;
}

bool TVekDBConnection::Connect() {
  std::lock_guard lock(connectMutex_);
  Log("Inicio TVekDBConnection.Connect");
  if (!LibraryName.isEmpty()) {
    QLibrary library(LibraryName);
    if (!library.load())
      throw EDatabaseError(QStringLiteral("Can not load client library \"%1\": %2").arg(LibraryName, library.errorString()));
  }
  if (QtDriverName().isEmpty()) throw EDatabaseError("TVekDBConnector.Error:0001");
  // One connection object serves every Connect: it takes the new settings and drops the old sessions,
  // so reconnecting never piles up connection objects.
  if (connection_ == nullptr) connection_ = std::make_unique<TSQLConnection>(CurrentSettings());
  else connection_->Reconfigure(CurrentSettings());
  if (defaultTransaction_ == nullptr) defaultTransaction_ = NewTransaction();
  connection_->Close();
  connection_->Open();
  Log("Depois de conectar TVekDBConnection.Connect");
  return connection_->Connected();
}

void TVekDBConnection::Disconnect() {
  if (connection_ != nullptr) connection_->Close();
}

std::unique_ptr<TSQLTransaction> TVekDBConnection::NewTransaction() {
  return std::make_unique<TSQLTransaction>(connection_.get());
}

std::unique_ptr<TSQLQuery> TVekDBConnection::NewQuery(const QString& sql, TSQLTransaction* transaction) {
  if (connection_ == nullptr) throw EDatabaseError("Database not assigned: the connection was never opened");
  auto query = std::make_unique<TSQLQuery>(connection_.get());
  if (transaction == nullptr) {
    // A lookup's transaction of its own reads without holding up writers until it writes itself.
    auto own = NewTransaction();
    own->ReadOnlyUntilWrite = ReturnsRows(sql);
    query->AdoptTransaction(std::move(own));
  } else {
    query->SetTransaction(transaction);
  }
  query->ReadOnly = false;
  if (!sql.isEmpty()) {
    query->Close();
    query->SetSQL(sql);
    query->Prepare();
    query->Options = TSQLQueryOption::sqoAutoApplyUpdates | TSQLQueryOption::sqoAutoCommit;
  }
  return query;
}

std::unique_ptr<TSQLQuery> TVekDBConnection::OpenTable(const QString& tableName, bool doOpen, int packetRecords,
                                                       TSQLTransaction* transaction) {
  auto query = NewQuery("select * from " + AsciiUpper(tableName), transaction);
  query->PacketRecords = packetRecords;
  if (doOpen) query->Open();
  return query;
}

QString TVekDBConnection::GetSequence(const QString& name, TSQLTransaction* transaction) {
  if (dbType_ == dbtSQLite3) return SqliteSequence(name);
  auto query = NewQuery(VekDBDialect::SequenceStatement(dbType_, name), transaction);
  try {
    query->Open();
    if (query->IsEmpty()) throw EDatabaseError("Error: CONN-0006");
    QString value = query->FieldByName("seq").AsString();
    query->Close();
    return value;
  } catch (const std::exception& e) {
    throw EDatabaseError("Error: CONN-0007\r" + ExceptionMessage(e));
  }
}

// SQLite has no generators: a row per name in SYS_SEQUENCE, advanced and committed in a writing
// transaction of its own, so a value is never handed out twice, also when the caller rolls back.
// SQLite lets one session write a database at a time, and the caller's transaction may already be
// writing, so the sequences live in a companion file beside the database ("<database>-seq"), made
// empty at the first read when it is missing (never made, or lost from a copy or a restore of the
// database). A sequence the file does not hold yet starts after the highest ID of the table it
// numbers, so it never hands out a key that the table already holds.
QString TVekDBConnection::SqliteSequence(const QString& name) {
  const QString key = AsciiUpper(name);
  {
    std::lock_guard lock(connectMutex_);
    if (sequenceConnection_ == nullptr) {
      TSQLConnectionSettings settings = CurrentSettings();
      settings.DatabaseName += "-seq";
      sequenceConnection_ = std::make_unique<TSQLConnection>(settings);
    }
  }
  const QString file = sequenceConnection_->Settings().DatabaseName;
  if (!QFileInfo::exists(file)) QFile(file).open(QIODevice::WriteOnly | QIODevice::Append);
  TSQLTransaction transaction(sequenceConnection_.get());
  auto upsert = std::make_unique<TSQLQuery>(sequenceConnection_.get(), &transaction);
  try {
    transaction.StartTransaction();
    upsert->SetSQL("create table if not exists SYS_SEQUENCE (NM_SEQUENCE varchar(63) not null primary key, "
                   "NU_VALUE bigint not null)");
    upsert->ExecSQL();
    upsert->SetSQL("select NU_VALUE from SYS_SEQUENCE where NM_SEQUENCE = :NAME");
    upsert->ParamByName("NAME").SetAsString(key);
    upsert->Open();
    const bool held = !upsert->IsEmpty();
    upsert->Close();
    if (!held) {
      upsert->SetSQL("insert into SYS_SEQUENCE (NM_SEQUENCE, NU_VALUE) values (:NAME, :VALUE)");
      upsert->ParamByName("NAME").SetAsString(key);
      upsert->ParamByName("VALUE").SetAsString(HighestKey(SqliteSequenceTable(key)));
      upsert->ExecSQL();
    }
    upsert->SetSQL("update SYS_SEQUENCE set NU_VALUE = NU_VALUE + 1 where NM_SEQUENCE = :NAME");
    upsert->ParamByName("NAME").SetAsString(key);
    upsert->ExecSQL();
    upsert->SetSQL("select NU_VALUE as seq from SYS_SEQUENCE where NM_SEQUENCE = :NAME");
    upsert->ParamByName("NAME").SetAsString(key);
    upsert->Open();
    if (upsert->IsEmpty()) throw EDatabaseError("Error: CONN-0006");
    const QString value = upsert->FieldByName("seq").AsString();
    upsert->Close();
    transaction.Commit();
    return value;
  } catch (const std::exception& e) {
    throw EDatabaseError("Error: CONN-0007\r" + ExceptionMessage(e));
  }
}

// Read on the database itself, in a reading transaction of its own: it waits for no writer.
QString TVekDBConnection::HighestKey(const QString& table) {
  if (table.isEmpty()) return "0";
  auto highest = NewQuery("select coalesce(max(ID), 0) as ID from " + table);
  highest->Open();
  return highest->FieldByName("ID").AsString();
}

void TVekDBConnection::AfterOwnWrite(std::function<void()> work, const QString& lostNote) {
  if (dbType_ != dbtSQLite3) {
    work();
    return;
  }
  TSqliteWriterLock::AfterThisThreadWrites(DatabaseName, std::move(work), lostNote);
}

TDateTime TVekDBConnection::GetServerDateTime(TSQLTransaction* transaction) {
  const QString sql = VekDBDialect::ServerDateTimeStatement(dbType_);
  if (sql.isEmpty()) return TDateTime();
  auto query = NewQuery(sql, transaction);
  query->Open();
  TDateTime result;
  if (!query->IsEmpty()) result = query->FieldByName("datetime").AsDateTime();
  query->Close();
  return result;
}

TDateTime TVekDBConnection::GetServerDate() { return GetServerDateTime().DateOnly(); }

TDateTime TVekDBConnection::GetServerTime() { return GetServerDateTime().TimeOnly(); }

void TVekDBConnection::ExecuteScript(const QString& script, TSQLTransaction* transaction) {
  auto query = NewQuery(QString(), transaction);
  try {
    // Every semicolon ends a statement, also one inside a literal or a comment.
    const QStringList pieces = script.split(';');
    query->Options = {};
    TSQLTransaction* tr = query->Transaction();
    if (!tr->Active()) tr->StartTransaction();
    for (const QString& piece : pieces) {
      if (StripBlanks(piece).isEmpty()) continue;
      query->SetSQL(piece);
      query->ExecSQL();
    }
    tr->Commit();
  } catch (const std::exception& e) {
    throw EDatabaseError("Error: CONN-0004\r" + ExceptionMessage(e));
  }
}

std::unique_ptr<TVekDBConnection> TVekDBConnection::CloneConnection() {
  auto clone = std::make_unique<TVekDBConnection>(dbType_);
  clone->LoadConfig(GetConfigText());
  clone->Connect();
  return clone;
}
