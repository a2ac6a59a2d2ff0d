/*
 * Tests TZVRApp, built from the path of the program inside a ServerFolder's bin folder.
 * Construction fills database.ini in conf with Firebird defaults and creates the objects without
 * connecting. Conectar then connects with that ini and opens Empresa. Company loading runs on
 * every database kind in kDatabaseKinds. Separate cases check SQLite paths relative to the
 * application folder, a missing SQLite file, and a server that does not answer.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "framework/BRX_FuncoesINI.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"
#include "platform/sql/SqlQuery.h"
#include "server/ZVRApp.h"
#include "tests/server/support/ServerFolder.h"
#include "tests/support/DatabaseKinds.h"

namespace {

TEST(ZVRAppTest, Create_CompletesDatabaseIniWithFirebirdDefaults_AndDoesNotConnect) {
  ServerFolder folder;
  TZVRApp app(folder.Root() + "/bin/ZelvorSRV");
  const QString ini = folder.Conf();
  ASSERT_TRUE(QFile::exists(ini));
  auto key = [&](const char* name) { return TBRX_FuncoesINI::LerIni(ini, "CONN_01", name, "<none>"); };
  EXPECT_EQ(key("driver"), "FB");
  EXPECT_EQ(key("server"), "127.0.0.1");
  // The database path comes from the folder root, e.g. root "/x" gives "/x/data/dados.fdb".
  EXPECT_EQ(key("database"), folder.Root() + "/data/dados.fdb");
  EXPECT_EQ(key("username"), "SYSDBA");
  EXPECT_EQ(key("port"), "3050");
  EXPECT_EQ(app.TipoBanco, dbtFirebird);
  EXPECT_EQ(app.DialetoSQL, dbnFirebird);
  ASSERT_NE(app.Conexao, nullptr);
  EXPECT_FALSE(app.Conexao->Connected());
  EXPECT_NE(app.ParametroGlobal, nullptr);
  EXPECT_NE(app.FinParametroGlobal, nullptr);
  EXPECT_EQ(app.Empresa, nullptr);
  EXPECT_TRUE(app.ConsoleProgram);
}

class ZVRAppDbTest : public testing::TestWithParam<TestDatabase::Kind> {};

// Company IDs 5 and 2 are inserted in that order. Empresa must hold only the lowest ID,
// "Primeira", which shows it is ordered by ID and not by insertion.
TEST_P(ZVRAppDbTest, Conectar_LoadsTheFirstCompanyById) {
  TestDatabase db(GetParam(), "zvrapp");
  db.Exec(
      "insert into SEG_EMPRESA (ID, NM_EMPRESA) values (5, 'Segunda');"
      "insert into SEG_EMPRESA (ID, NM_EMPRESA) values (2, 'Primeira')");
  ServerFolder folder;
  folder.DatabaseIni(&db);
  TZVRApp app(folder.Root() + "/bin/ZelvorSRV");
  app.Conectar();
  EXPECT_TRUE(app.Conexao->Connected());
  ASSERT_NE(app.Empresa, nullptr);
  EXPECT_TRUE(app.Empresa->Active());
  EXPECT_EQ(app.Empresa->RecordCount(), 1);
  EXPECT_EQ(app.Empresa->FieldByName("NM_EMPRESA").AsString(), "Primeira");
  EXPECT_EQ(app.PastaOpenSSL, folder.Root() + "/lib/OpenSSL");
  // Conectar also sets the OpenSSL folder under lib and leaves the lib folder in place.
  EXPECT_TRUE(QFileInfo(folder.Root() + "/lib").isDir());
}

// With no company row, Empresa still exists and is open, but it holds no record.
TEST_P(ZVRAppDbTest, Conectar_WithoutCompany_LeavesTheRecordOpenAndEmpty) {
  TestDatabase db(GetParam(), "zvrapp");
  ServerFolder folder;
  folder.DatabaseIni(&db);
  TZVRApp app(folder.Root() + "/bin/ZelvorSRV");
  app.Conectar();
  ASSERT_NE(app.Empresa, nullptr);
  EXPECT_TRUE(app.Empresa->Active());
  EXPECT_TRUE(app.Empresa->IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZVRAppDbTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

/// A SQLite database.ini naming `database` as written.
void SqliteIni(ServerFolder& folder, const QString& database) {
  // Creates conf first, because the ini file cannot be opened in a missing folder. Truncate
  // replaces any earlier ini.
  QDir().mkpath(folder.Root() + "/conf");
  QFile f(folder.Conf());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(("[CONN_01]\ndriver=sqlite3\ndatabase=" + database + "\n").toUtf8());
}

TEST(ZVRAppTest, SQLite_RelativePathIsTakenFromTheApplicationFolderWhereverItStarts) {
  TestDatabase db(TestDatabase::Kind::SQLite, "zvrapp_relativo");
  db.Exec("insert into SEG_EMPRESA (ID, NM_EMPRESA) values (1, 'Relativa')");
  ServerFolder folder;
  QDir().mkpath(folder.Root() + "/data");
  ASSERT_TRUE(QFile::copy(db.Path(), folder.Root() + "/data/carros.db"));
  // The path is relative and must resolve against the folder root, the parent of bin, and not
  // against the current directory.
  SqliteIni(folder, "data/carros.db");
  const QString before = QDir::currentPath();
  QTemporaryDir elsewhere;
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  TZVRApp app(folder.Root() + "/bin/ZelvorSRV");
  EXPECT_NO_THROW(app.Conectar());
  // The current directory is restored before the ASSERT below, so a failed assertion cannot leave
  // later tests running in the temporary directory.
  QDir::setCurrent(before);
  ASSERT_NE(app.Empresa, nullptr);
  EXPECT_EQ(app.Empresa->FieldByName("NM_EMPRESA").AsString(), "Relativa");
  EXPECT_FALSE(QFile::exists(elsewhere.path() + "/data/carros.db"));
}

// The error names the absolute path, resolved from the relative one. Neither Conectar nor a later
// statement on the connection may create the file.
TEST(ZVRAppTest, SQLite_MissingDatabaseFileIsAnErrorAndIsNotCreated) {
  ServerFolder folder;
  SqliteIni(folder, "data/dados.db");
  TZVRApp app(folder.Root() + "/bin/ZelvorSRV");
  try {
    app.Conectar();
    FAIL() << "connected to a database that does not exist";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "SQLite database file not found: " + folder.Root() + "/data/dados.db");
  }
  EXPECT_FALSE(QFile::exists(folder.Root() + "/data/dados.db"));
  // Nor does a later statement on the connection make it.
  EXPECT_ANY_THROW(app.Conexao->GetServerDateTime());
  EXPECT_FALSE(QFile::exists(folder.Root() + "/data/dados.db"));
}

TEST(ZVRAppTest, Conectar_DatabaseDown_Raises) {
  ServerFolder folder;
  // Port 1 is used because nothing listens there, so the connection fails. Empresa must stay null
  // after the throw.
  folder.DatabaseIni(nullptr, 1);  // nothing listens on port 1
  TZVRApp app(folder.Root() + "/bin/ZelvorSRV");
  EXPECT_ANY_THROW(app.Conectar());
  EXPECT_EQ(app.Empresa, nullptr);
}

}  // namespace
