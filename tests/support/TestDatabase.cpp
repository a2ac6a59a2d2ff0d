#include "tests/support/TestDatabase.h"

#include <atomic>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "platform/Exception.h"

namespace {
const QString kSourceDir = QStringLiteral(ZELVOR_SOURCE_DIR);
std::atomic<int> gCounter{0};

QString DataDir() {
  const QString dir = qEnvironmentVariable("ZELVOR_FB_DATA", "/var/lib/zelvor-data");
  return dir;
}

void CreateSqlite(const QString& path) {
  const QString name = "create_" + QUuid::createUuid().toString(QUuid::Id128);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
    db.setDatabaseName(path);
    if (!db.open()) throw Exception("cannot create SQLite database " + path + ": " + db.lastError().text());
    const QDir dir(kSourceDir + "/db/sqlite");
    for (const QString& file : dir.entryList({"*.sql"}, QDir::Files, QDir::Name)) {
      QFile f(dir.filePath(file));
      if (!f.open(QIODevice::ReadOnly)) throw Exception("cannot read " + f.fileName());
      QString text = QString::fromUtf8(f.readAll());
      // Strip line comments before cutting at semicolons.
      QStringList lines;
      for (const QString& line : text.split('\n'))
        if (!line.trimmed().startsWith("--")) lines << line;
      for (const QString& statement : lines.join('\n').split(';')) {
        if (statement.trimmed().isEmpty()) continue;
        QSqlQuery q(db);
        if (!q.exec(statement))
          throw Exception(file + ": " + q.lastError().text() + "\n" + statement);
      }
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
}
}  // namespace

QString TestDatabase::FirebirdPassword() {
  const QString env = qEnvironmentVariable("ZELVOR_FB_PASSWORD");
  if (!env.isEmpty()) return env;
  QFile f("/etc/firebird/3.0/SYSDBA.password");
  if (f.open(QIODevice::ReadOnly)) {
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
      if (line.startsWith("ISC_PASSWORD=")) return line.mid(13).remove('"').trimmed();
    }
  }
  return QString();
}

TestDatabase::TestDatabase(Kind kind, const QString& name) : kind_(kind) {
  const QString unique = QStringLiteral("%1_%2_%3").arg(name).arg(QCoreApplication::applicationPid()).arg(gCounter++);
  if (kind == Kind::SQLite) {
    path_ = tempDir_.path() + "/" + unique + ".sqlite";
    CreateSqlite(path_);
    return;
  }
  path_ = DataDir() + "/" + unique + ".fdb";
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  // Throwaway databases need no forced writes: each commit then skips the wait for the disk.
  p.start(kSourceDir + "/db/create-database", {"--async-writes", "firebird", path_});
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    throw Exception("cannot create Firebird database " + path_ + ": " + QString::fromUtf8(p.readAll()));
}

TestDatabase::~TestDatabase() {
  if (kind_ == Kind::Firebird) QFile::remove(path_);
}

QString TestDatabase::ConfigText(quint16 port) const {
  if (kind_ == Kind::SQLite) return "Driver=SQLite3\nDatabaseName=" + path_ + "\n";
  return "Driver=FB\nHostName=127.0.0.1\nDatabaseName=" + path_ + "\nUserName=SYSDBA\nPassword=" +
         FirebirdPassword() + "\nCharset=UTF8\nSQLDialect=3\nWireCompression=False\nPort=" + QString::number(port) +
         "\n";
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
  if (App() == this) SetApp(nullptr);
}
