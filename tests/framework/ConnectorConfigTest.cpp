/*
 * Tests for TVekDBConnection: how LoadConfig splits settings text into named settings and driver
 * parameters, how TimeLimit is derived, the per-kind statements in VekDBDialect, and the quoting
 * in OdbcConnectionString. The remaining tests make Connect, NewQuery and GetSequence fail on
 * purpose. Each failing connect must throw EDatabaseError, or Exception for kinds with no
 * connection class, and leave Connected() false.
 */
#include <gtest/gtest.h>

#include "framework/VekDBConnection.h"
#include "framework/VekDBDialect.h"
#include "platform/Exception.h"
#include "platform/sql/OdbcConnectionString.h"
#include "tests/support/TestDatabase.h"

namespace {

// Lines naming a known setting fill its field, and the value is split at the first "="
// ("UserName=a=b" gives "a=b"). Other lines, including lowercase "hostname" and the empty line, go
// lowercased into DriverParams. The password is trimmed and logged as eight asterisks.
// GetConfigText returns the text as given. A later LoadConfig changes only the settings it names.
TEST(ConnectorConfig, SettingLinesAndDriverParameters) {
  TVekDBConnection conn(dbtFirebird);
  QStringList logged;
  conn.OnLog = [&](const QString& line) { logged << line; };
  conn.LoadConfig(
      "hostname=lower\nHostName=db.local\nPassword=  segredo  \nUserName=a=b\nAUTOCOMMIT=TRUE\n\nCharset=WIN1252\n");
  EXPECT_EQ(conn.HostName, "db.local");
  EXPECT_EQ(conn.Password, "segredo");
  EXPECT_EQ(conn.UserName, "a=b");
  EXPECT_EQ(conn.Charset, "WIN1252");
  EXPECT_EQ(conn.DriverParams(), QStringList({"hostname=lower", "autocommit=true", ""}));
  EXPECT_TRUE(logged.contains("Carregando parâmetro: HostName=db.local"));
  EXPECT_TRUE(logged.contains("Carregando parâmetro: Password=********"));
  for (const QString& line : logged) EXPECT_FALSE(line.contains("segredo")) << "the password is never logged";
  EXPECT_EQ(conn.GetConfigText(),
            "hostname=lower\nHostName=db.local\nPassword=  segredo  \nUserName=a=b\nAUTOCOMMIT=TRUE\n\nCharset=WIN1252\n");
  conn.LoadConfig("Charset=UTF8\n");
  EXPECT_EQ(conn.HostName, "db.local") << "settings not named keep their values";
  EXPECT_FALSE(conn.Connected());
}

// Timeout is in seconds and may be fractional ("0.5" gives 500 ms), and its key matches in any
// case. A missing, non-numeric, zero or negative value gives 10000 ms.
TEST(ConnectorConfig, TimeLimit_FromTheTimeoutLine_TenSecondsOtherwise) {
  const std::pair<const char*, int> cases[] = {
      {"Timeout=2\n", 2000},  {"TIMEOUT=0.5\n", 500},  {"", 10000},
      {"Timeout=abc\n", 10000}, {"Timeout=0\n", 10000}, {"Timeout=-3\n", 10000},
  };
  for (const auto& [text, ms] : cases) {
    TVekDBConnection conn(dbtFirebird);
    conn.LoadConfig(QStringLiteral("HostName=h\n") + text);
    EXPECT_EQ(conn.TimeLimit(), std::chrono::milliseconds(ms)) << text;
  }
}

// Generator names are uppercased, and SQL Server adds the dbo. schema. A kind without a statement
// yields an empty string: PostgreSQL for sequences, Oracle for the server time.
TEST(ConnectorConfig, StatementsPerKind) {
  using namespace VekDBDialect;
  EXPECT_EQ(SequenceStatement(dbtFirebird, "gen_fin_movto_id"),
            "select gen_id(GEN_FIN_MOVTO_ID, 1) as seq from RDB$DATABASE");
  EXPECT_EQ(SequenceStatement(dbtMSSQLServer, "gen_x"), "SELECT NEXT VALUE FOR dbo.GEN_X as seq;");
  EXPECT_EQ(SequenceStatement(dbtPostgreSQL, "gen_x"), "");
  EXPECT_EQ(ServerDateTimeStatement(dbtFirebird), "select first 1 LOCALTIMESTAMP as datetime from RDB$DATABASE");
  EXPECT_EQ(ServerDateTimeStatement(dbtMSSQLServer), "select GETDATE()  as datetime");
  EXPECT_EQ(ServerDateTimeStatement(dbtPostgreSQL), "select CURRENT_TIMESTAMP as datetime");
  EXPECT_EQ(ServerDateTimeStatement(dbtSQLite3), "select DATETIME('now', 'localtime') as datetime");
  EXPECT_EQ(ServerDateTimeStatement(dbtOracle), "");
}

// Every value is wrapped in braces with "}" doubled, so ";" or "PWD=" inside a value stays part of
// it: "p}w;PWD=x" becomes "{p}}w;PWD=x}". The port comes from the "port=1433" parameter.
TEST(ConnectorConfig, SqlServerConnectionStringCannotBeInjected) {
  TSQLConnectionSettings s;
  s.HostName = "sql;DATABASE=master";
  s.DatabaseName = "zelvor";
  s.UserName = "sa";
  s.Password = "p}w;PWD=x";
  s.Params = {"port=1433"};
  EXPECT_EQ(OdbcConnectionString(s),
            "DRIVER={FreeTDS};SERVER={sql;DATABASE=master};PORT={1433};DATABASE={zelvor};UID={sa};"
            "PWD={p}}w;PWD=x};TDS_Version=7.4;");
}

// Connecting to port 1 must throw EDatabaseError and leave the connection closed.
TEST(ConnectorConfig, SqlServerWithoutServer_FailsCleanly) {
  TVekDBConnection conn(dbtMSSQLServer);
  conn.LoadConfig("HostName=127.0.0.1\nDatabaseName=zelvor\nUserName=sa\nPassword=x\nPort=1\n");
  EXPECT_THROW(conn.Connect(), EDatabaseError);
  EXPECT_FALSE(conn.Connected());
}

TEST(ConnectorConfig, PostgreSqlAndMySqlWithoutServer_FailCleanly) {
  for (TVekDBType kind : {dbtPostgreSQL, dbtMySQL51, dbtMySQL55, dbtMySQL80}) {
    TVekDBConnection conn(kind);
    conn.LoadConfig("HostName=127.0.0.1\nDatabaseName=zelvor\nUserName=u\nPassword=p\nport=1\n");
    EXPECT_THROW(conn.Connect(), EDatabaseError) << VekDBTypeName(kind).toStdString();
    EXPECT_FALSE(conn.Connected());
  }
}

// Oracle, ODBC and Sybase have no connection class. Connect throws Exception with message
// "TVekDBConnector.Error:0001", and FAIL is reached only if it returns.
TEST(ConnectorConfig, KindsWithoutConnectionClass_Fail0001) {
  for (TVekDBType kind : {dbtOracle, dbtODBC, dbtSybase}) {
    TVekDBConnection conn(kind);
    try {
      conn.Connect();
      FAIL() << VekDBTypeName(kind).toStdString();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "TVekDBConnector.Error:0001");
    }
    EXPECT_FALSE(conn.Connected());
  }
}

// Preparing the statement for an unknown generator fails. The message must not carry the "Error:
// CONN-0007" prefix, so the driver's own error is passed on as it is.
TEST(ConnectorConfig, GetSequence_UnknownGenerator_PreparingErrorPassesUnchanged) {
  TestDatabase db(TestDatabase::Kind::Firebird, "seqkind");
  auto conn = db.Connect();
  try {
    conn->GetSequence("GEN_DOES_NOT_EXIST");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_FALSE(e.Message().startsWith("Error: CONN-0007")) << "a preparing failure passes unchanged";
  }
}

// Three ways to fail against a real Firebird test database: a closed port, a wrong password and a
// missing file. Each throws EDatabaseError and leaves the connection closed.
TEST(ConnectorBadInput, UnreachableServerWrongPasswordMissingDatabase) {
  const QString password = TestDatabase::FirebirdPassword();
  TestDatabase db(TestDatabase::Kind::Firebird, "bad");
  struct Case {
    const char* what;
    QString config;
  };
  const Case cases[] = {
      {"unreachable server", "HostName=127.0.0.1\nDatabaseName=" + db.Path() + "\nUserName=SYSDBA\nPassword=" +
                                 password + "\nport=1\n"},
      {"wrong password", "HostName=127.0.0.1\nDatabaseName=" + db.Path() + "\nUserName=SYSDBA\nPassword=wrong\n"},
      {"missing database", "HostName=127.0.0.1\nDatabaseName=/nonexistent/x.fdb\nUserName=SYSDBA\nPassword=" +
                               password + "\n"},
  };
  for (const Case& c : cases) {
    TVekDBConnection conn(dbtFirebird);
    conn.LoadConfig(c.config);
    EXPECT_THROW(conn.Connect(), EDatabaseError) << c.what;
    EXPECT_FALSE(conn.Connected()) << c.what;
  }
}

// A LibraryName pointing at a client library that does not exist fails at Connect, not at
// LoadConfig.
TEST(ConnectorBadInput, MissingClientLibrary) {
  TVekDBConnection conn(dbtFirebird);
  conn.LoadConfig("LibraryName=/nonexistent/libfbclient.so\n");
  EXPECT_THROW(conn.Connect(), EDatabaseError);
}

// NewQuery on a connection that was never opened throws instead of returning a query.
TEST(ConnectorBadInput, QueryBeforeConnect) {
  TVekDBConnection conn(dbtSQLite3);
  EXPECT_THROW(conn.NewQuery("select 1"), EDatabaseError);
}

}  // namespace
