/*
 * Creates a throwaway database with a unique name by running the source tree's db/create-database
 * script. A Firebird database goes in the data folder and an SQLite one in a temporary folder. The
 * connector configuration derived from it is what Connect, Exec and Scalar use, each opening a
 * fresh connection. TestApp becomes the application object over one such connection.
 */
#include "tests/support/TestDatabase.h"

#include <atomic>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include "platform/Exception.h"

namespace {
const QString kSourceDir = QStringLiteral(ZELVOR_SOURCE_DIR);
std::atomic<int> gCounter{0};

QString DataDir() {
  // Firebird files go in this folder, and the destructor deletes them there.
  const QString dir = qEnvironmentVariable("ZELVOR_FB_DATA", "/var/lib/zelvor-data");
  return dir;
}

/// Runs db/create-database for a kind; throws with its output when it fails.
void CreateDatabase(const QStringList& arguments, const QString& path) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(kSourceDir + "/db/create-database", arguments);
  // A run longer than 60 s, a crash or a nonzero exit all throw, carrying whatever output the
  // script gave.
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw Exception("cannot create database " + path + ": " + QString::fromUtf8(p.readAll()));
}
}  // namespace

QString TestDatabase::FirebirdPassword() {
  const QString env = qEnvironmentVariable("ZELVOR_FB_PASSWORD");
  if (!env.isEmpty()) return env;
  QFile f("/etc/firebird/3.0/SYSDBA.password");
  if (f.open(QIODevice::ReadOnly)) {
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
      // 13 is the length of "ISC_PASSWORD=": a line ISC_PASSWORD="abc" gives abc.
      if (line.startsWith("ISC_PASSWORD=")) return line.mid(13).remove('"').trimmed();
    }
  }
  return QString();
}

TestDatabase::TestDatabase(Kind kind, const QString& name, const QStringList& seeds) : kind_(kind) {
  // Name, process id and a per-process counter keep files apart across parallel processes and
  // suites: "Orders" in process 4242 gives Orders_4242_0, then Orders_4242_1.
  const QString unique = QStringLiteral("%1_%2_%3").arg(name).arg(QCoreApplication::applicationPid()).arg(gCounter++);
  if (kind == Kind::SQLite) {
    path_ = tempDir_.path() + "/" + unique + ".sqlite";
    CreateDatabase(QStringList{"sqlite", path_} + seeds, path_);
    return;
  }
  path_ = DataDir() + "/" + unique + ".fdb";
  // Throwaway databases need no forced writes: each commit then skips the wait for the disk.
  CreateDatabase(QStringList{"--async-writes", "firebird", path_} + seeds, path_);
}

TestDatabase::~TestDatabase() {
  // Only Firebird: the SQLite file lies in tempDir_, which QTemporaryDir removes along with the
  // folder.
  if (kind_ == Kind::Firebird) QFile::remove(path_);
}

QString TestDatabase::ConfigText(quint16 port) const {
  if (kind_ == Kind::SQLite) return "Driver=SQLite3\nDatabaseName=" + path_ + "\n";
  return "Driver=FB\nHostName=127.0.0.1\nDatabaseName=" + path_ + "\nUserName=SYSDBA\nPassword=" +
         FirebirdPassword() + "\nCharset=UTF8\nSQLDialect=3\nWireCompression=False\nPort=" + QString::number(port) +
         "\n";
}

QString TestDatabase::UnreachableConfigText() const {
  QString text = ConfigText();
  if (kind_ == Kind::SQLite) return text.replace("DatabaseName=" + path_, "DatabaseName=" + path_ + ".missing");
  // ConfigText() uses the default port 3050, so this finds "Port=3050" and points the connection
  // at port 1 instead.
  return text.replace("Port=3050", "Port=1");
}

std::unique_ptr<TVekDBConnection> TestDatabase::Connect() const {
  auto conn = std::make_unique<TVekDBConnection>(Type());
  conn->DefaultPKType = TFieldType::ftLargeint;
  conn->LoadConfig(ConfigText());
  conn->Connect();
  return conn;
}

void TestDatabase::Exec(const QString& script) const {
  auto conn = Connect();
  auto tr = conn->NewTransaction();
  tr->StartTransaction();
  auto q = conn->NewQuery(QString(), tr.get());
  // Splitting on ";" means no statement may contain a semicolon itself, as in a string literal or
  // a trigger body; the commit comes only after every statement has run.
  for (const QString& statement : script.split(';')) {
    if (statement.trimmed().isEmpty()) continue;
    q->SetSQL(statement);
    q->ExecSQL();
  }
  tr->Commit();
}

QString TestDatabase::Scalar(const QString& sql) const {
  auto conn = Connect();
  auto q = conn->NewQuery(sql);
  q->Open();
  return q->IsEmpty() ? QString() : q->Fields(0).AsString();
}

TestApp::TestApp(const TestDatabase& db) {
  ExecutablePath = dir.path() + "/bin/test";
  connection = db.Connect();
  Conexao = connection.get();
  SetApp(this);
}

TestApp::~TestApp() {
  // Clears the global only when it still points here, so an application set later is left in
  // place.
  if (App() == this) SetApp(nullptr);
}
