/*
 * Exercises TBRXSecSistemaBase against a seeded database, once on Firebird and once on SQLite.
 * Each kind's database is made and seeded by the first test that needs it and then shared from a
 * static map until the suite tears down. Every test gets a fresh TestApp on that database with
 * system 1, and a new security object as a fixture member. The tests cover login and its refusals
 * with quotes, screen and function ids that come back -1 when absent, grants that count only when
 * active and released, and a transaction whose uncommitted rows the lookups read once it is set.
 * Unreachable repoints the application at a missing database to show which calls swallow that
 * failure and which raise it.
 */
#include <gtest/gtest.h>

#include <map>

#include "framework/BRX_SecSistemaBase.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"
#include "tests/support/TestDatabase.h"

namespace {

// Profiles 10 (cashier) and 20 (supervisor); users; the screen FRMCAIXA in systems 1 and 2; its
// functions and the grants of profile 10: one granted, one not released, one inactive.
const char* kSeed =
    "insert into SEG_PERFIL (ID, NM_PERFIL) values (10, 'CAIXA');"
    "insert into SEG_PERFIL (ID, NM_PERFIL) values (20, 'SUPERVISOR');"
    "insert into SEG_USUARIO (ID, NM_LOGIN, DE_SENHA, SEG_PERFIL_ID) values (1, 'caixa', 's3nha', 10);"
    "insert into SEG_USUARIO (ID, NM_LOGIN, DE_SENHA, SEG_PERFIL_ID) values (2, 'd''avila', 'a''b', 20);"
    "insert into SEG_USUARIO (ID, NM_LOGIN, DE_SENHA, SEG_PERFIL_ID, GEN_SITUACAO_ID) "
    "  values (3, 'antigo', 'velha', 20, 2);"
    "insert into SEG_TELA (ID, NM_SIGLA_TELA, SEG_SISTEMA_ID) values (100, 'FRMCAIXA', 1);"
    "insert into SEG_TELA (ID, NM_SIGLA_TELA, SEG_SISTEMA_ID) values (101, 'FRMCAIXA', 2);"
    "insert into SEG_TELA_FUNCAO (ID, NM_SIGLA_FUNCAO, SEG_TELA_ID) values (200, 'ABRIR', 100);"
    "insert into SEG_TELA_FUNCAO (ID, NM_SIGLA_FUNCAO, SEG_TELA_ID) values (201, 'FECHAR', 100);"
    "insert into SEG_TELA_FUNCAO (ID, NM_SIGLA_FUNCAO, SEG_TELA_ID) values (202, 'ESTORNAR', 100);"
    "insert into SEG_TELA_FUNCAO (ID, NM_SIGLA_FUNCAO, SEG_TELA_ID) values (203, 'ABRIR', 101);"
    "insert into SEG_PERFIL_TELA_FUNCAO (ID, SEG_PERFIL_ID, SEG_TELA_FUNCAO_ID, GEN_SITUACAO_ID, FL_LIBERADO) "
    "  values (1, 10, 200, 1, 1);"
    "insert into SEG_PERFIL_TELA_FUNCAO (ID, SEG_PERFIL_ID, SEG_TELA_FUNCAO_ID, GEN_SITUACAO_ID, FL_LIBERADO) "
    "  values (2, 10, 201, 1, 0);"
    "insert into SEG_PERFIL_TELA_FUNCAO (ID, SEG_PERFIL_ID, SEG_TELA_FUNCAO_ID, GEN_SITUACAO_ID, FL_LIBERADO) "
    "  values (3, 10, 202, 2, 1);"
    "insert into SEG_PERFIL_TELA_FUNCAO (ID, SEG_PERFIL_ID, SEG_TELA_FUNCAO_ID, GEN_SITUACAO_ID, FL_LIBERADO) "
    "  values (4, 20, 203, 1, 1)";

class SegurancaTest : public testing::TestWithParam<TestDatabase::Kind> {
 protected:
  // The seeded database is shared by the suite's tests of one kind: they only read it, and the one
  // test that changes a row does so in a transaction it rolls back.
  static void TearDownTestSuite() { Databases().clear(); }
  // A function-local static, so one database per kind outlives the single tests; TearDownTestSuite
  // clears it, which destroys both databases.
  static std::map<TestDatabase::Kind, std::unique_ptr<TestDatabase>>& Databases() {
    static std::map<TestDatabase::Kind, std::unique_ptr<TestDatabase>> databases;
    return databases;
  }

  void SetUp() override {
    // operator[] inserts an empty pointer for a kind not seen yet; that empty pointer is what
    // triggers the one-time creation and seeding.
    auto& db = Databases()[GetParam()];
    if (db == nullptr) {
      db = std::make_unique<TestDatabase>(GetParam(), "seguranca");
      db->Exec(kSeed);
    }
    db_ = db.get();
    app_ = std::make_unique<TestApp>(*db_);
    // System 1 makes FRMCAIXA resolve to screen 100 rather than screen 101, which belongs to
    // system 2.
    app_->SistemaID = 1;
  }

  /// Points the application object at a database that does not exist.
  std::unique_ptr<TVekDBConnection> Unreachable() {
    // The connection has the same type but a config naming a path that does not exist. Connect is
    // expected to throw, and that exception is swallowed, so an unconnected connection ends up
    // installed on the application.
    auto conn = std::make_unique<TVekDBConnection>(db_->Type());
    conn->LoadConfig(db_->kind() == TestDatabase::Kind::Firebird
                         ? "Driver=FB\nHostName=127.0.0.1\nDatabaseName=/nonexistent/zelvor.fdb\nUserName=SYSDBA\n"
                           "Password=x\nPort=3050\n"
                         : "Driver=SQLite3\nDatabaseName=/nonexistent/folder/zelvor.sqlite\n");
    try {
      conn->Connect();
    } catch (const std::exception&) {
      // Expected: nothing answers there.
    }
    // app_->Conexao keeps a raw pointer, so the test must hold the returned connection alive for
    // as long as the application uses it.
    app_->Conexao = conn.get();
    return conn;
  }

  TestDatabase* db_ = nullptr;
  std::unique_ptr<TestApp> app_;
  TBRXSecSistemaBase seg_;
};

TEST_P(SegurancaTest, NewObject_HasNoUserAndSecurityOn) {
  EXPECT_EQ(seg_.Usuario, nullptr);
  EXPECT_TRUE(seg_.SegurancaAtiva);
  EXPECT_EQ(seg_.Transacao, nullptr);
}

// The seed gives login "caixa" ID 1 and profile 10; LoginInformado and Senha keep what was typed.
TEST_P(SegurancaTest, Login_RightPassword_FillsUserAndProfile) {
  ASSERT_TRUE(seg_.Login("caixa", "s3nha"));
  ASSERT_NE(seg_.Usuario, nullptr);
  EXPECT_EQ(seg_.Usuario->ID, 1);
  EXPECT_EQ(seg_.Usuario->NM_LOGIN, "caixa");
  EXPECT_EQ(seg_.Usuario->LoginInformado, "caixa");
  EXPECT_EQ(seg_.Usuario->Senha, "s3nha");
  ASSERT_NE(seg_.Usuario->Perfil, nullptr);
  EXPECT_EQ(seg_.Usuario->Perfil->ID, 10);
}

// The seed doubles quotes inside SQL literals, so the stored login is d'avila and the stored
// password is a'b; Login must match them as typed.
TEST_P(SegurancaTest, Login_QuoteInLoginAndPassword_MatchesTheStoredValue) {
  ASSERT_TRUE(seg_.Login("d'avila", "a'b"));
  EXPECT_EQ(seg_.Usuario->ID, 2);
  EXPECT_EQ(seg_.Usuario->NM_LOGIN, "d'avila");
  EXPECT_EQ(seg_.Usuario->Perfil->ID, 20);
}

// Each refused attempt must leave the earlier user untouched in every field, not just keep the
// pointer.
TEST_P(SegurancaTest, Login_Refused_KeepsTheEarlierUserWhole) {
  ASSERT_TRUE(seg_.Login("caixa", "s3nha"));
  const std::vector<std::pair<QString, QString>> refused = {
      {"caixa", "errada"},   // wrong password
      {"caixa", ""},         // no password
      {"ninguem", "s3nha"},  // unknown login
      {"d'avila", "a''b"},   // the quote is not doubled twice
      {"caixa' --", "x"},    // a quote cannot end the login
      {"x' or '1'='1", "x' or '1'='1"},
  };
  for (const auto& [login, senha] : refused) {
    EXPECT_FALSE(seg_.Login(login, senha)) << login.toStdString() << " / " << senha.toStdString();
    ASSERT_NE(seg_.Usuario, nullptr);
    EXPECT_EQ(seg_.Usuario->ID, 1);
    EXPECT_EQ(seg_.Usuario->LoginInformado, "caixa");
    EXPECT_EQ(seg_.Usuario->Senha, "s3nha");
    EXPECT_EQ(seg_.Usuario->Perfil->ID, 10);
  }
}

TEST_P(SegurancaTest, Login_WithoutEarlierUser_RefusedLeavesNoUser) {
  EXPECT_FALSE(seg_.Login("caixa", "errada"));
  EXPECT_EQ(seg_.Usuario, nullptr);
}

// User 3 has GEN_SITUACAO_ID 2 in the seed, and Login refuses it even with the right password.
TEST_P(SegurancaTest, Login_InactiveUser_IsRefusedAndTheEarlierUserKept) {
  ASSERT_TRUE(seg_.Login("caixa", "s3nha"));
  EXPECT_FALSE(seg_.Login("antigo", "velha"));
  EXPECT_EQ(seg_.Usuario->ID, 1);
}

TEST_P(SegurancaTest, Login_LaterSuccess_ReplacesTheUser) {
  ASSERT_TRUE(seg_.Login("caixa", "s3nha"));
  ASSERT_TRUE(seg_.Login("d'avila", "a'b"));
  EXPECT_EQ(seg_.Usuario->ID, 2);
  EXPECT_EQ(seg_.Usuario->Perfil->ID, 20);
}

TEST_P(SegurancaTest, Login_DatabaseUnreachable_FalseWithoutRaisingAndUserKept) {
  ASSERT_TRUE(seg_.Login("caixa", "s3nha"));
  auto conn = Unreachable();
  bool ok = true;
  // ok starts as true, so if the call threw and never assigned it, the next check still fails.
  EXPECT_NO_THROW(ok = seg_.Login("caixa", "s3nha"));
  EXPECT_FALSE(ok);
  ASSERT_NE(seg_.Usuario, nullptr);
  EXPECT_EQ(seg_.Usuario->ID, 1);
}

// The screen name is trimmed of spaces, tabs, CR and LF before the lookup. A wrong system, an
// unknown name, a quoted name, or a function under screen -1 all give -1.
TEST_P(SegurancaTest, ScreenAndFunctionLookups) {
  EXPECT_EQ(seg_.GetTelaID(1, "FRMCAIXA"), 100);
  EXPECT_EQ(seg_.GetTelaID(2, "FRMCAIXA"), 101);
  EXPECT_EQ(seg_.GetTelaID(1, "  FRMCAIXA \t\r\n"), 100);
  EXPECT_EQ(seg_.GetTelaID(3, "FRMCAIXA"), -1);
  EXPECT_EQ(seg_.GetTelaID(1, "FRMNADA"), -1);
  EXPECT_EQ(seg_.GetTelaID(1, "FRMCAIXA' or '1'='1"), -1);

  EXPECT_EQ(seg_.GetTelaFuncaoID(100, "ABRIR"), 200);
  EXPECT_EQ(seg_.GetTelaFuncaoID(101, "ABRIR"), 203);
  EXPECT_EQ(seg_.GetTelaFuncaoID(100, " FECHAR "), 201);
  EXPECT_EQ(seg_.GetTelaFuncaoID(100, "NADA"), -1);
  EXPECT_EQ(seg_.GetTelaFuncaoID(-1, "ABRIR"), -1);
}

// The cases mirror the seed's grant rows. Only a row of that profile with GEN_SITUACAO_ID 1 and
// FL_LIBERADO 1 grants access.
TEST_P(SegurancaTest, TemPermissao_OnlyAnActiveReleasedGrantOfTheProfile) {
  struct Case {
    qint64 perfil;
    qint64 funcao;
    bool granted;
    const char* why;
  };
  const std::vector<Case> cases = {
      {10, 200, true, "active and released"},
      {10, 201, false, "not released (FL_LIBERADO 0)"},
      {10, 202, false, "inactive grant (GEN_SITUACAO_ID 2)"},
      {20, 200, false, "granted to another profile"},
      {10, 203, false, "no grant row"},
      {20, 203, true, "the other profile's own grant"},
      {10, -1, false, "function not found"},
  };
  for (const Case& c : cases) EXPECT_EQ(seg_.TemPermissao(c.perfil, c.funcao), c.granted) << c.why;

  // With security off every case is granted, even function -1, so the seed is never consulted.
  seg_.SegurancaAtiva = false;
  for (const Case& c : cases) EXPECT_TRUE(seg_.TemPermissao(c.perfil, c.funcao)) << c.why;
}

// This is the chain a form follows: system id to screen id to function id to permission, all under
// the profile of the logged-in user.
TEST_P(SegurancaTest, FormChain_LoggedInCashierMayOpenButNotClose) {
  ASSERT_TRUE(seg_.Login("caixa", "s3nha"));
  const qint64 tela = seg_.GetTelaID(app_->GetSistemaID(), "FRMCAIXA");
  EXPECT_TRUE(seg_.TemPermissao(seg_.Usuario->Perfil->ID, seg_.GetTelaFuncaoID(tela, "ABRIR")));
  EXPECT_FALSE(seg_.TemPermissao(seg_.Usuario->Perfil->ID, seg_.GetTelaFuncaoID(tela, "FECHAR")));
  EXPECT_FALSE(seg_.TemPermissao(seg_.Usuario->Perfil->ID, seg_.GetTelaFuncaoID(tela, "INEXISTENTE")));
}

// The update releases grant 2 (profile 10, function 201) inside tr. The lookups see it only while
// seg_.Transacao points at tr; after the rollback and reset to null, the shared seed is back as it
// was for the other tests.
TEST_P(SegurancaTest, Transacao_WhenSetLookupsSeeItsUncommittedRows) {
  auto tr = app_->Conexao->NewTransaction();
  tr->StartTransaction();
  auto insert = app_->Conexao->NewQuery("update SEG_PERFIL_TELA_FUNCAO set FL_LIBERADO = 1 where ID = 2", tr.get());
  insert->Options = {};
  insert->ExecSQL();

  if (db_->kind() == TestDatabase::Kind::Firebird) {
    // Another transaction does not see the uncommitted grant (SQLite would wait on the writer's lock).
    EXPECT_FALSE(seg_.TemPermissao(10, 201));
  }
  seg_.Transacao = tr.get();
  EXPECT_TRUE(seg_.TemPermissao(10, 201));
  EXPECT_EQ(seg_.GetTelaID(1, "FRMCAIXA"), 100);
  tr->Rollback();
  seg_.Transacao = nullptr;
  EXPECT_FALSE(seg_.TemPermissao(10, 201));
}

// Unlike Login, the lookups let the database error reach the caller as an Exception.
TEST_P(SegurancaTest, Lookups_DatabaseErrorReachesTheCaller) {
  auto conn = Unreachable();
  EXPECT_THROW(seg_.GetTelaID(1, "FRMCAIXA"), Exception);
  EXPECT_THROW(seg_.GetTelaFuncaoID(100, "ABRIR"), Exception);
  EXPECT_THROW(seg_.TemPermissao(10, 200), Exception);
}

// Logoff returns true even with no user; after it, a new login works normally.
TEST_P(SegurancaTest, Logoff_ReleasesTheUser) {
  EXPECT_TRUE(seg_.Logoff()) << "without a user";
  ASSERT_TRUE(seg_.Login("caixa", "s3nha"));
  EXPECT_TRUE(seg_.Logoff());
  EXPECT_EQ(seg_.Usuario, nullptr);
  ASSERT_TRUE(seg_.Login("d'avila", "a'b"));
  EXPECT_EQ(seg_.Usuario->ID, 2);
}

// This test uses a separate database, so the shared seeded one is left untouched. User 9's
// SEG_PERFIL_ID holds 'abc', so the failure happens only after the login row matches.
TEST(SegurancaLoginFailure, ErrorAfterTheRowIsFound_FalseAndEarlierUserWhole) {
  // SQLite keeps a text in an integer column: this user's profile cannot be read as a number, so the
  // login fails after its row is found.
  TestDatabase db(TestDatabase::Kind::SQLite, "seguranca_falha");
  db.Exec(kSeed);
  db.Exec("insert into SEG_USUARIO (ID, NM_LOGIN, DE_SENHA, SEG_PERFIL_ID) values (9, 'quebrado', 'x', 'abc')");
  TestApp app(db);
  TBRXSecSistemaBase seg;
  ASSERT_TRUE(seg.Login("caixa", "s3nha"));
  EXPECT_FALSE(seg.Login("quebrado", "x"));
  ASSERT_NE(seg.Usuario, nullptr);
  EXPECT_EQ(seg.Usuario->ID, 1);
  EXPECT_EQ(seg.Usuario->NM_LOGIN, "caixa");
  EXPECT_EQ(seg.Usuario->LoginInformado, "caixa");
  EXPECT_EQ(seg.Usuario->Perfil->ID, 10);
}

// The name generator gives each kind a readable suffix in the test names.
INSTANTIATE_TEST_SUITE_P(Kinds, SegurancaTest,
                         testing::Values(TestDatabase::Kind::Firebird, TestDatabase::Kind::SQLite),
                         [](const auto& info) {
                           return info.param == TestDatabase::Kind::Firebird ? "Firebird" : "SQLite";
                         });

}  // namespace
