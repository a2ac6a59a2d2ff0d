/*
 * Checks the kiosk application object against one Firebird database shared by the whole suite and
 * a fresh kiosk folder for each test. The tests cover what construction fills in while leaving the
 * database unconnected, how database.ini gets its defaults, what Conectar opens (the first company
 * and the receipt printer) and how GerarID builds keys. Each test first has SetUp write the
 * folder's database.ini and empty SEG_EMPRESA and SYS_GENERATOR, then builds a TApp through
 * NewApp. This way, company rows and generator counters from one test never reach the next.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <ostream>

#include "framework/BRX_FuncoesINI.h"
#include "framework/NV31FinParametroLocal.h"
#include "kiosk/App.h"
#include "platform/Exception.h"
#include "platform/printer/PosPrinter.h"
#include "platform/sql/SqlQuery.h"
#include "tests/kiosk/support/KioskFolder.h"
#include "tests/support/TestDatabase.h"

namespace {

using kiosk_fixture::KioskFolder;

class KioskAppTest : public testing::Test {
 protected:
  // The database is created once per suite because it is expensive; SetUp only clears the two
  // tables these tests fill.
  static void SetUpTestSuite() { db_ = new TestDatabase(TestDatabase::Kind::Firebird, "kiosk_app"); }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  // The ini must be written before NewApp because the constructor reads it: ParametrosConexao ends
  // up holding this database's path.
  void SetUp() override {
    folder_.WriteDatabaseIni(*db_);
    db_->Exec("delete from SEG_EMPRESA; delete from SYS_GENERATOR");
  }

  // The returned unique_ptr owns the app, and SetApp only gets its raw pointer, so the app must
  // stay alive for as long as the test relies on the registered one.
  std::unique_ptr<TApp> NewApp() {
    auto app = std::make_unique<TApp>(folder_.ExecutablePath());
    SetApp(app.get());
    return app;
  }

  static TestDatabase* db_;
  KioskFolder folder_;
};
TestDatabase* KioskAppTest::db_ = nullptr;

TEST_F(KioskAppTest, Create_FillsTheMembersTheKioskProvides_AndConnectsNothing) {
  auto app = NewApp();
  EXPECT_EQ(app->GetSistemaID(), 1);
  EXPECT_EQ(app->GetFuncoesINI(), nullptr) << "the kiosk reads its INI files without a helper object";
  EXPECT_EQ(app->GetAppPath(), folder_.dir.path());
  EXPECT_EQ(app->TipoBanco, dbtFirebird);
  EXPECT_EQ(app->DialetoSQL, dbnFirebird);
  EXPECT_TRUE(app->ParametrosConexao.contains("DatabaseName=" + db_->Path()));
  // Casting each member to const void* lets one initializer list hold all eight pointers of
  // different types.
  for (const void* member :
       {static_cast<const void*>(app->Conexao), static_cast<const void*>(app->ParametroGlobal),
        static_cast<const void*>(app->ParametroLocal), static_cast<const void*>(app->FinParametroGlobal),
        static_cast<const void*>(app->FinParametroLocal), static_cast<const void*>(app->Seguranca),
        static_cast<const void*>(app->FinFuncoes), static_cast<const void*>(app->FuncoesFaturamento)})
    EXPECT_NE(member, nullptr);
  EXPECT_FALSE(app->Conexao->Connected());
  EXPECT_EQ(app->Empresa, nullptr) << "the company record comes with Conectar";
  EXPECT_EQ(app->Impressora, nullptr) << "the printer comes with Conectar";
  EXPECT_TRUE(app->CaixaOperadorID.isEmpty());
}

TEST_F(KioskAppTest, Create_CompletesDatabaseIniWithItsDefaults) {
  // With database.ini removed, construction itself writes the defaults: driver FB, port 3050 and
  // data/dados.fdb under the folder.
  QFile::remove(folder_.Path("conf/database.ini"));
  auto app = NewApp();
  const QString ini = folder_.Path("conf/database.ini");
  EXPECT_EQ(TBRX_FuncoesINI::LerIni(ini, "CONN_01", "driver", "x"), "FB");
  EXPECT_EQ(TBRX_FuncoesINI::LerIni(ini, "CONN_01", "database", "x"), folder_.dir.path() + "/data/dados.fdb");
  EXPECT_EQ(TBRX_FuncoesINI::LerIni(ini, "CONN_01", "port", "x"), "3050");
}

TEST_F(KioskAppTest, Conectar_OpensTheFirstCompanyByID) {
  // The IDs are inserted as 5 and then 2, so the expected "Segunda" can only come from ordering by
  // ID, not from insertion order; RecordCount 1 shows a single row is loaded.
  db_->Exec(
      "insert into SEG_EMPRESA (ID, NM_EMPRESA) values (5, 'Quinta');"
      "insert into SEG_EMPRESA (ID, NM_EMPRESA) values (2, 'Segunda')");
  auto app = NewApp();
  app->Conectar();
  EXPECT_TRUE(app->Conexao->Connected());
  ASSERT_NE(app->Empresa, nullptr);
  ASSERT_TRUE(app->Empresa->Active());
  EXPECT_EQ(app->Empresa->RecordCount(), 1);
  EXPECT_EQ(app->Empresa->FieldByName("NM_EMPRESA").AsString(), "Segunda");
}

TEST_F(KioskAppTest, Conectar_WithNoCompany_LeavesAnOpenEmptyRecord) {
  auto app = NewApp();
  app->Conectar();
  ASSERT_NE(app->Empresa, nullptr);
  EXPECT_TRUE(app->Empresa->Active());
  EXPECT_TRUE(app->Empresa->IsEmpty());
}

TEST_F(KioskAppTest, Conectar_ToAMissingDatabase_Raises) {
  // Construction still succeeds with a database file that does not exist; the failure only shows
  // once Conectar tries to connect.
  TBRX_FuncoesINI::GravarIni(folder_.Path("conf/database.ini"), "CONN_01", "database",
                             folder_.Path("data/nao_existe.fdb"));
  auto app = NewApp();
  EXPECT_THROW(app->Conectar(), std::exception);
}

struct PrinterCase {
  const char* modelo;
  const char* porta;
  TPosPrinterModelo esperado;
  // When this is true, the expected port is the folder's log/log_impressora.txt instead of the
  // configured one.
  bool arquivoDeLog;  // the port becomes log/log_impressora.txt
};

// Lets gtest name each parameter by its model and port in failure output.
void PrintTo(const PrinterCase& c, std::ostream* os) { *os << c.modelo << " on \"" << c.porta << '"'; }

class KioskAppPrinterTest : public KioskAppTest, public testing::WithParamInterface<PrinterCase> {};

TEST_P(KioskAppPrinterTest, Conectar_CreatesTheReceiptPrinterInactive) {
  const PrinterCase& c = GetParam();
  folder_.SetConfig("PRINT", "MODELNAME", c.modelo);
  folder_.SetConfig("PRINT", "PORT", c.porta);
  auto app = NewApp();
  app->Conectar();
  ASSERT_NE(app->Impressora, nullptr);
  EXPECT_FALSE(app->Impressora->Ativo());
  EXPECT_EQ(app->Impressora->Modelo(), c.esperado);
  EXPECT_EQ(app->Impressora->Porta(),
            c.arquivoDeLog ? folder_.Path("log/log_impressora.txt") : QString::fromUtf8(c.porta));
}

// The exact "ppEscPosEpson" keeps its port. The lowercase spelling is not matched, so it falls
// back to ppTexto and the log file. ppEscBematech keeps its empty port.
INSTANTIATE_TEST_SUITE_P(Models, KioskAppPrinterTest,
                         testing::Values(PrinterCase{"ppTexto", "/dev/usb/lp0", TPosPrinterModelo::ppTexto, true},
                                         PrinterCase{"ppEscPosEpson", "/dev/usb/lp0", TPosPrinterModelo::ppEscPosEpson,
                                                     false},
                                         PrinterCase{"ppescposepson", "/dev/usb/lp0", TPosPrinterModelo::ppTexto, true},
                                         PrinterCase{"ppEscBematech", "", TPosPrinterModelo::ppEscBematech, false}));

TEST_F(KioskAppTest, GerarID_IsThePrefixAndTheNextNumberInTenDigits) {
  // With NU_ULTIMO at 6, the first key is the 15-character prefix followed by 7 padded to ten
  // digits, which gives 25 characters. The lowercase "teste" continues the TESTE row, while OUTRA
  // has no row and starts at 1 with the same prefix.
  db_->Exec(
      "insert into SYS_GENERATOR (CD_IDENTIFICADOR, NM_TABELA, NU_ULTIMO) values ('100000000000000', 'TESTE', 6)");
  auto app = NewApp();
  app->Conectar();
  const QString primeiro = app->GerarID("teste");
  EXPECT_EQ(primeiro, "1000000000000000000000007");
  EXPECT_EQ(primeiro.size(), 25);
  EXPECT_EQ(app->GerarID("teste"), "1000000000000000000000008");
  EXPECT_EQ(app->GerarID("OUTRA"), "1000000000000000000000001") << "each table counts on its own";
  // This is read through the test database's own connection, so it only sees what GerarID
  // committed.
  EXPECT_EQ(db_->Scalar("select NU_ULTIMO from SYS_GENERATOR where NM_TABELA = 'TESTE'"), "8")
      << "the numbers handed out are committed";
}

TEST(KioskAppSqlite, GerarID_WithoutTheProcedure_GivesAnEmptyKeyAndRaisesNothing) {
  TestDatabase db(TestDatabase::Kind::SQLite, "kiosk_app_gerarid");
  KioskFolder folder;
  // Two writes switch the kiosk folder to SQLite and point it at this test's own database.
  TBRX_FuncoesINI::GravarIni(folder.Path("conf/database.ini"), "CONN_01", "driver", "SQLite3");
  TBRX_FuncoesINI::GravarIni(folder.Path("conf/database.ini"), "CONN_01", "database", db.Path());
  TApp app(folder.ExecutablePath());
  SetApp(&app);
  app.Conectar();
  // Starting from "x" proves the empty result really came back from GerarID.
  QString id = "x";
  EXPECT_NO_THROW(id = app.GerarID("TESTE"));
  EXPECT_TRUE(id.isEmpty());
}

}  // namespace
