/*
 * Tests for TDatabaseIni::Ler, which reads section CONN_01 of conf/database.ini under the
 * application folder. It writes back missing or empty keys with defaults that depend on the
 * driver, maps the driver name to a TVekDBType and a TDBName, and builds ParametrosConexao.
 * CriarConexao turns those parameters into a TVekDBConnection that is not yet connected. The
 * fixture points the application at a temporary folder, so each test starts with no settings file.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "framework/BRX_App.h"
#include "framework/DatabaseIni.h"
#include "platform/Exception.h"

namespace {

class DatabaseIniTest : public testing::Test {
 protected:
  // This runs before any folder is requested, because the application computes its folders only
  // once.
  void SetUp() override { app.ExecutablePath = dir.path() + "/Zelvor/bin/ZelvorSRV"; }
  QString iniPath() { return dir.path() + "/Zelvor/conf/database.ini"; }
  // GetConfPath is called first so the conf folder exists before the file is opened.
  void WriteIni(const QByteArray& text) {
    app.GetConfPath();
    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QString ReadIni() {
    QFile f(iniPath());
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
  }
  QTemporaryDir dir;
  TBRX_App app;
};

// With no file, Ler writes the Firebird defaults in this order. It maps the file's keys to
// connection names (server to HostName, database to DatabaseName and so on). Only keys the
// connection does not know reach DriverParams, lowercased.
TEST_F(DatabaseIniTest, FirstStart_WritesTheFirebirdDefaultsInOrder) {
  const TDatabaseIni ini = TDatabaseIni::Ler(app, TDatabaseIniProgram::Server);
  const QString appPath = dir.path() + "/Zelvor";
  EXPECT_EQ(ReadIni(), "[CONN_01]\ndriver=FB\nserver=127.0.0.1\ndatabase=" + appPath +
                           "/data/dados.fdb\nusername=SYSDBA\npassword=plovender\nCharset=UTF8\nSQLDialect=3\n"
                           "WireCompression=False\nport=3050\n");
  EXPECT_EQ(ini.TipoBanco, dbtFirebird);
  EXPECT_EQ(ini.DialetoSQL, dbnFirebird);
  EXPECT_EQ(ini.ParametrosConexao,
            QStringList({"Driver=FB", "HostName=127.0.0.1", "DatabaseName=" + appPath + "/data/dados.fdb",
                         "UserName=SYSDBA", "Password=plovender", "Charset=UTF8", "SQLDialect=3",
                         "WireCompression=False", "Port=3050"}));
  auto conn = ini.CriarConexao();
  EXPECT_EQ(conn->HostName, "127.0.0.1");
  EXPECT_EQ(conn->DatabaseName, appPath + "/data/dados.fdb");
  EXPECT_EQ(conn->DefaultPKType, TFieldType::ftLargeint);
  EXPECT_EQ(conn->DriverParams(),
            QStringList({"driver=fb", "sqldialect=3", "wirecompression=false", "port=3050"}));
  EXPECT_FALSE(conn->Connected());
}

// Driver names match in any case and with spaces trimmed (" Fb "). mid(6) skips the first six
// parameters and leaves the kind-specific ones. For SQL Server the Server program adds
// "ApplicationName=" and spells AutoCommit differently from Kiosk. The default port written back
// is 3050 for Firebird and 1433 for SQL Server.
TEST_F(DatabaseIniTest, DriverNamesInAnyCase) {
  struct Case {
    const char* driver;
    TDatabaseIniProgram program;
    TVekDBType kind;
    TDBName dialect;
    QStringList extra;
  };
  const QStringList firebird = {"SQLDialect=3", "WireCompression=False", "Port=3050"};
  const Case cases[] = {
      {"MSSQLServer", TDatabaseIniProgram::Server, dbtMSSQLServer, dbnMSSQL,
       {"AUTOCOMMIT=TRUE", "ApplicationName=", "Port=1433", ""}},
      {"mssqlserver", TDatabaseIniProgram::Kiosk, dbtMSSQLServer, dbnMSSQL, {"AutoCommit=true", "Port=1433", ""}},
      {"fb", TDatabaseIniProgram::Server, dbtFirebird, dbnFirebird, firebird},
      {" Fb ", TDatabaseIniProgram::Kiosk, dbtFirebird, dbnFirebird, firebird},
  };
  for (const Case& c : cases) {
    QFile::remove(iniPath());
    WriteIni(QByteArray("[CONN_01]\ndriver=") + c.driver + "\n");
    const TDatabaseIni ini = TDatabaseIni::Ler(app, c.program);
    EXPECT_EQ(ini.TipoBanco, c.kind) << c.driver;
    EXPECT_EQ(ini.DialetoSQL, c.dialect) << c.driver;
    EXPECT_EQ(ini.ParametrosConexao.mid(6), c.extra) << c.driver;
    EXPECT_EQ(ReadIni().contains("port=3050"), c.kind == dbtFirebird) << c.driver;
    EXPECT_EQ(ReadIni().contains("port=1433"), c.kind == dbtMSSQLServer) << c.driver;
  }
}

// Only FB, MSSQLServer and SQLite3 are accepted, in any case; "Firebird" and "SQLite" are refused.
// The message quotes the driver, names the file and lists the accepted names, and the file is left
// as it was.
TEST_F(DatabaseIniTest, UnknownDriver_StopsTheStartNamingTheAcceptedOnes) {
  for (const char* driver : {"SQLite", "Oracle", "Firebird"}) {
    QFile::remove(iniPath());
    WriteIni(QByteArray("[CONN_01]\ndriver=") + driver + "\n");
    try {
      TDatabaseIni::Ler(app, TDatabaseIniProgram::Server);
      ADD_FAILURE() << driver << " was accepted";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("\"%1\"").arg(driver))) << e.what();
      EXPECT_TRUE(e.Message().contains(iniPath())) << e.what();
      EXPECT_TRUE(e.Message().endsWith("accepted: FB, MSSQLServer, SQLite3")) << e.what();
    }
    EXPECT_EQ(ReadIni(), QStringLiteral("[CONN_01]\ndriver=%1\n").arg(driver)) << "nothing written back";
  }
}

// SQLite gets only Driver and DatabaseName. A relative path is resolved against the application
// folder ("../compartilhado/carros.db" gives <temp>/compartilhado/carros.db), and an absolute one
// is kept.
TEST_F(DatabaseIniTest, SQLite_OnlyItsFileAndNothingElseWrittenBack) {
  const QString appPath = dir.path() + "/Zelvor";
  struct Case {
    QString driver;
    QString database;  // as written in the file; empty: missing
    QString file;      // the file the connection opens
  };
  const Case cases[] = {
      {"SQLite3", "", appPath + "/data/dados.fdb"},
      {"sqlite3", "data/carros.db", appPath + "/data/carros.db"},
      {"SQLITE3", "../compartilhado/carros.db", dir.path() + "/compartilhado/carros.db"},
      {"SQLite3", "/srv/zelvor/carros.db", "/srv/zelvor/carros.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver.toStdString() + " " + c.database.toStdString());
    QFile::remove(iniPath());
    QString text = "[CONN_01]\ndriver=" + c.driver + "\n";
    if (!c.database.isEmpty()) text += "database=" + c.database + "\n";
    WriteIni(text.toUtf8());
    const TDatabaseIni ini = TDatabaseIni::Ler(app, TDatabaseIniProgram::Server);
    EXPECT_EQ(ini.TipoBanco, dbtSQLite3);
    EXPECT_EQ(ini.DialetoSQL, dbnSQLite);
    EXPECT_EQ(ini.ParametrosConexao, QStringList({"Driver=SQLite3", "DatabaseName=" + c.file}));
    // The file keeps what it had; only a missing database key gets its default.
    EXPECT_EQ(ReadIni(), c.database.isEmpty() ? text + "database=" + appPath + "/data/dados.fdb\n" : text);
    EXPECT_EQ(ini.CriarConexao()->DatabaseName, c.file);
  }
}

// An existing port is kept even when it is Firebird's default number. An empty password takes its
// default. The empty last parameter reaches DriverParams as "".
TEST_F(DatabaseIniTest, SqlServerKeepsAnExistingPortAndTheEmptyLineReachesTheDriver) {
  WriteIni("[CONN_01]\ndriver=MSSQLServer\nport=3050\npassword=\n");
  const TDatabaseIni ini = TDatabaseIni::Ler(app, TDatabaseIniProgram::Server);
  EXPECT_TRUE(ini.ParametrosConexao.contains("Port=3050"));
  EXPECT_TRUE(ini.ParametrosConexao.contains("Password=plovender")) << "an empty key takes its default";
  auto conn = ini.CriarConexao();
  EXPECT_EQ(conn->DriverParams(),
            QStringList({"driver=mssqlserver", "autocommit=true", "applicationname=", "port=3050", ""}));
}

// Timeout is passed on as the last parameter, and 2.5 gives 2500 ms. The count of one shows it is
// not written back a second time. A file without the key gets none added, and the connection falls
// back to 10 seconds.
TEST_F(DatabaseIniTest, TimeoutKey_IsTheTimeLimitOfEveryDatabaseCall_ReadAsItIsNeverWrittenBack) {
  for (const char* driver : {"FB", "SQLite3"}) {
    QFile::remove(iniPath());
    WriteIni(QByteArray("[CONN_01]\ndriver=") + driver + "\nTimeout=2.5\n");
    const TDatabaseIni ini = TDatabaseIni::Ler(app, TDatabaseIniProgram::Server);
    EXPECT_EQ(ini.ParametrosConexao.last(), "Timeout=2.5") << driver;
    EXPECT_EQ(ini.CriarConexao()->TimeLimit(), std::chrono::milliseconds(2500)) << driver;
    EXPECT_EQ(ReadIni().count("Timeout="), 1) << driver;
  }
  // A file without the key keeps only its own keys; the connector takes its default.
  QFile::remove(iniPath());
  const TDatabaseIni ini = TDatabaseIni::Ler(app, TDatabaseIniProgram::Server);
  EXPECT_FALSE(ReadIni().contains("Timeout"));
  EXPECT_EQ(ini.CriarConexao()->TimeLimit(), std::chrono::seconds(10));
}

}  // namespace
