/*
 * Exercises the card and credential lookups of TZVRFuncoesAcesso against a seeded access database.
 * It covers cleaning and lookup of card numbers, credential validity by kind and state, a
 * customer's kind and balance, and the last-access write made inside a caller's transaction. The
 * first fixture builds one database per suite and shares it through B() with every test. Tests
 * therefore add rows with fresh card numbers instead of resetting anything. A second fixture drops
 * the access tables to check each function's failure result, its log row in SYS_LOG, and which
 * functions raise rather than return a default.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "domain/ZVRFuncoesAcesso.h"
#include "platform/Exception.h"
#include "tests/domain/AccessFixture.h"

using namespace access_fixture;

namespace {

class FuncoesAcessoCartaoTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite. The two extra cards are the inactive registered number and the
  // number containing a quote that the number cases below look up.
  static void SetUpTestSuite() {
    base = std::make_unique<AccessDatabase>("acesso_cartao");
    seed = base->SeedStandard();
    base->AddSmartcard("3000000002", false);
    base->AddSmartcard("30'00");
  }
  // Static members outlive every test object, so the shared database is released here, after the
  // suite's last test.
  static void TearDownTestSuite() { base.reset(); }
  // Shorthand for the suite-wide database, valid only between SetUpTestSuite and
  // TearDownTestSuite.
  static AccessDatabase& B() { return *base; }

  static std::unique_ptr<AccessDatabase> base;
  static AccessSeed seed;
};
std::unique_ptr<AccessDatabase> FuncoesAcessoCartaoTest::base;
AccessSeed FuncoesAcessoCartaoTest::seed;

// One card-number input and what both lookups must give for it. registrado names the stored number
// whose row ID is expected, so a padded input maps to the row of its clean form.
struct NumeroCase {
  const char* nome;
  QString numero;
  bool ativo;          // SmartcardAtivo
  QString registrado;  // the registered number GetSmartcardID finds; empty: none (-1)
};

// The number is trimmed only at its ends and then matched literally. A quote stays part of the
// number, statement-like text matches no row, and a blank in the middle makes the number unknown.
TEST_F(FuncoesAcessoCartaoTest, CardNumber_TrimmedAndQuotedLiterally_ActiveAndID) {
  const NumeroCase cases[] = {
      {"active card", "3000000001", true, "3000000001"},
      {"blanks and control characters around it", " \t3000000001\r\n", true, "3000000001"},
      {"inactive card: found by ID only", "3000000002", false, "3000000002"},
      {"unknown number", "3999999999", false, ""},
      {"quote inside the number", "30'00", true, "30'00"},
      {"quote and blanks", "  30'00 ", true, "30'00"},
      {"statement text in the number", "x' or '1'='1", false, ""},
      {"inner blank is kept", "3000 000001", false, ""},
      {"empty", "", false, ""},
  };
  for (const NumeroCase& c : cases) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(TZVRFuncoesAcesso::SmartcardAtivo(c.numero), c.ativo);
    // The expected ID is read from the database rather than fixed, because row IDs depend on
    // insertion order. -1 is GetSmartcardID's not-found result; both sides are compared as text.
    const QString esperado = c.registrado.isEmpty() ? QString("-1")
                                                    : B().Scalar("select ID from ACS_SMARTCARD where NU_SMARTCARD = :N",
                                                                 {{"N", c.registrado}});
    EXPECT_EQ(QString::number(TZVRFuncoesAcesso::GetSmartcardID(c.numero)), esperado);
  }
}

// Only the ends are stripped. In the first input, \x01, \x1f and the blank before 12 go, the inner
// blank stays, and the trailing tab and blank go, while \x7f (127, not below 33) stays at the end.
// A text made only of such codes becomes empty.
TEST_F(FuncoesAcessoCartaoTest, LimparNumero_RemovesCodesBelow33AtBothEndsOnly) {
  EXPECT_EQ(TZVRFuncoesAcesso::LimparNumero(QString("\x01\x1f 12 3\x7f\t ")), QString("12 3\x7f"));
  EXPECT_EQ(TZVRFuncoesAcesso::LimparNumero(" \r\n"), QString());
}

// One credential as stored and the six results expected for it. mensagem is what ValidarCredencial
// leaves after starting from the denial text, so an unchanged value means it wrote no reason.
struct CredencialCase {
  const char* nome;
  CredentialRow credencial;
  bool valido;
  QString mensagem;     // after ValidarCredencial, which starts with "Acesso negado"
  bool ativa;           // TemCredencialAtiva
  QString situacao;     // GetSituacaoCredSmartcard
  bool temCredenciado;  // GetCredenciadoID not empty
  qint32 fca;
  qint32 saldo;
};

// The case names give the meaning of the fca values used here: 2 is the balance kind, 3 the dated
// kind and 4 the agreement kind. A dated credential with no date counts as expired, and only an
// inactive binding hides the credential from TemCredencialAtiva, the situation and the customer
// lookup.
TEST_F(FuncoesAcessoCartaoTest, CredentialKindsAndStates_ValidityBalanceSituation) {
  // Dates are built from the fixture's Now(), so the today, tomorrow and yesterday cases keep
  // their meaning on whatever day the test runs.
  const QDate hoje = B().Now().ToQDate();
  const QString negado = "Acesso negado";
  const CredencialCase cases[] = {
      {"plain credential", {.fca = 1}, true, negado, true, "1", true, 1, 0},
      {"balance credential with balance 0", {.fca = 2, .saldo = 0}, true, negado, true, "1", true, 2, 0},
      {"balance credential below 0 is still valid", {.fca = 2, .saldo = -1}, true, negado, true, "1", true, 2, -1},
      {"balance credential with balance", {.fca = 2, .saldo = 7}, true, negado, true, "1", true, 2, 7},
      {"validity date today: valid the whole day", {.fca = 3, .validade = hoje}, true, negado, true, "1", true, 3, 0},
      {"validity date tomorrow", {.fca = 3, .validade = hoje.addDays(1)}, true, negado, true, "1", true, 3, 0},
      {"validity date yesterday",
       {.fca = 3, .validade = hoje.addDays(-1)},
       false,
       "VALIDADE VENCIDA",
       true,
       "1",
       true,
       3,
       0},
      {"validity credential without a date", {.fca = 3}, false, "VALIDADE VENCIDA", true, "1", true, 3, 0},
      {"other kinds ignore the date", {.fca = 1, .validade = hoje.addDays(-10)}, true, negado, true, "1", true, 1, 0},
      {"agreement credential", {.fca = 4}, true, negado, true, "1", true, 4, 0},
      {"contract inactive", {.contratoAtivo = false}, false, "CRED NAO LOCALIZADO", true, "1", true, 1, 0},
      {"person row missing", {.comPessoa = false}, false, "CRED NAO LOCALIZADO", true, "1", true, 1, 0},
      {"customer inactive", {.credenciadoAtivo = false}, false, "CRED NAO LOCALIZADO", true, "1", true, 1, 0},
      {"binding not used under a contract",
       {.comContratoVinculo = false},
       false,
       "CRED NAO LOCALIZADO",
       true,
       "1",
       true,
       1,
       0},
      {"binding inactive", {.vinculoAtivo = false}, false, "CRED NAO LOCALIZADO", false, "2", false, 1, 0},
  };
  int n = 0;
  // Each case is taken by copy so that its card number can be set without touching the array.
  for (CredencialCase c : cases) {
    SCOPED_TRACE(c.nome);
    // Each case gets its own card number, "41" followed by its index padded to four digits (the
    // first case gives 410001). The shared database keeps every row added by earlier cases and
    // tests.
    c.credencial.numero = QString("41%1").arg(++n, 4, 10, QChar('0'));
    const Credential cred = B().AddCredential(c.credencial);
    // Starting from the denial text lets the check tell an untouched message from one replaced by
    // a specific reason.
    QString mensagem = negado;
    EXPECT_EQ(TZVRFuncoesAcesso::ValidarCredencial(cred.SmartcardID(), mensagem), c.valido);
    EXPECT_EQ(mensagem, c.mensagem);
    EXPECT_EQ(TZVRFuncoesAcesso::TemCredencialAtiva(cred.SmartcardID()), c.ativa);
    EXPECT_EQ(TZVRFuncoesAcesso::GetSituacaoCredSmartcard(cred.SmartcardID()), c.situacao);
    const QString credenciado = TZVRFuncoesAcesso::GetCredenciadoID(cred.SmartcardID());
    EXPECT_EQ(credenciado, c.temCredenciado ? cred.credenciadoID : QString());
    // GetFCA and GetSaldoAcessos take the customer ID, not the card ID. They still report kind and
    // balance when the binding is inactive and the card-based lookups find nothing.
    EXPECT_EQ(TZVRFuncoesAcesso::GetFCA(cred.credenciadoID), c.fca);
    EXPECT_EQ(TZVRFuncoesAcesso::GetSaldoAcessos(cred.credenciadoID), c.saldo);
  }
}

// When one card has several credentials, only the one with the latest start date decides validity,
// in both directions.
TEST_F(FuncoesAcessoCartaoTest, SeveralCredentials_OnlyTheNewestStartIsValidated) {
  const QDate hoje = B().Now().ToQDate();
  // Newest is an expired validity credential: refused although an older plain one is fine.
  const Credential antiga = B().AddCredential({.numero = "4200", .fca = 1, .inicio = QDate(2021, 1, 1)});
  // Same card, later start: this row becomes the newest and decides the result.
  B().AddCredential(
      {.fca = 3, .inicio = QDate(2022, 1, 1), .validade = hoje.addDays(-1), .smartcardID = antiga.smartcardID});
  QString mensagem;
  EXPECT_FALSE(TZVRFuncoesAcesso::ValidarCredencial(antiga.SmartcardID(), mensagem));
  EXPECT_EQ(mensagem, "VALIDADE VENCIDA");

  // The other way round: the newest credential is valid.
  const Credential vencida =
      B().AddCredential({.numero = "4201", .fca = 3, .inicio = QDate(2021, 1, 1), .validade = hoje.addDays(-1)});
  B().AddCredential({.fca = 1, .inicio = QDate(2022, 1, 1), .smartcardID = vencida.smartcardID});
  // A sentinel value shows that a valid result leaves the message exactly as given.
  mensagem = "x";
  EXPECT_TRUE(TZVRFuncoesAcesso::ValidarCredencial(vencida.SmartcardID(), mensagem));
  EXPECT_EQ(mensagem, "x");
}

// A registered card with no credential bound to it: every credential lookup reports none, and
// validation writes the not-found reason.
TEST_F(FuncoesAcessoCartaoTest, CardWithoutBinding_NoCredentialResults) {
  const qint64 id = B().AddSmartcard("4300").toLongLong();
  QString mensagem = "Acesso negado";
  EXPECT_FALSE(TZVRFuncoesAcesso::TemCredencialAtiva(id));
  EXPECT_FALSE(TZVRFuncoesAcesso::ValidarCredencial(id, mensagem));
  EXPECT_EQ(mensagem, "CRED NAO LOCALIZADO");
  EXPECT_EQ(TZVRFuncoesAcesso::GetSituacaoCredSmartcard(id), QString());
  EXPECT_EQ(TZVRFuncoesAcesso::GetCredenciadoID(id), QString());
}

// An ID with no customer row, an empty ID and a blank ID all fall back to kind 1 and balance 0.
// Text that is not a number raises Exception instead of giving those defaults.
TEST_F(FuncoesAcessoCartaoTest, CustomerIDWithoutRowOrEmpty_DefaultKindAndBalance) {
  for (const QString& id : {QString("987654"), QString(), QString("  ")}) {
    SCOPED_TRACE(id.toStdString());
    EXPECT_EQ(TZVRFuncoesAcesso::GetFCA(id), 1);
    EXPECT_EQ(TZVRFuncoesAcesso::GetSaldoAcessos(id), 0);
  }
  EXPECT_THROW(TZVRFuncoesAcesso::GetFCA("1 or 1=1"), Exception);
  EXPECT_THROW(TZVRFuncoesAcesso::GetSaldoAcessos("abc"), Exception);
}

// AtualizarUltimoAcesso writes through the caller's transaction and never commits or ends it. An
// earlier update made in the same transaction is undone with it on rollback, and the timestamp
// appears only after the caller commits.
TEST_F(FuncoesAcessoCartaoTest, LastAccess_WrittenInCallersTransaction_CommittedOnlyByCaller) {
  const Credential cred = B().AddCredential({.numero = "4400"});
  const QString ultimo = "select DH_ULT_ACESSO from ACS_CREDENCIADO where ID = :ID";
  const std::vector<std::pair<QString, QVariant>> id{{"ID", cred.credenciadoID.toLongLong()}};
  const TDateTime quando = TDateTime::Encode(2024, 5, 6, 7, 8, 9);

  // Rolled back by the caller: the passage written before and the last access are both undone.
  {
    auto tr = B().Conn().NewTransaction();
    tr->StartTransaction();
    auto q = B().Conn().NewQuery("update PES_PESSOA set NM_PESSOA = 'passagem' where ID = :ID", tr.get());
    q->Options = {};
    q->ParamByName("ID").SetAsInteger(cred.pessoaID.toLongLong());
    q->ExecSQL();
    TZVRFuncoesAcesso::AtualizarUltimoAcesso(tr.get(), cred.SmartcardID(), quando);
    ASSERT_TRUE(tr->Active());
    EXPECT_EQ(B().Scalar(ultimo, id), QString());  // not visible before the commit
    tr->Rollback();
    EXPECT_EQ(B().Scalar(ultimo, id), QString());
    // The person's name still reads as seeded, which shows the rollback also undid the caller's
    // own update made before the call.
    EXPECT_EQ(B().Scalar("select NM_PESSOA from PES_PESSOA where ID = :ID", {{"ID", cred.pessoaID.toLongLong()}}),
              "Cliente 4400");
  }
  // Committed by the caller.
  {
    auto tr = B().Conn().NewTransaction();
    tr->StartTransaction();
    TZVRFuncoesAcesso::AtualizarUltimoAcesso(tr.get(), cred.SmartcardID(), quando);
    EXPECT_TRUE(tr->Active());
    tr->Commit();
    // Read back through a query so that the stored value compares as a TDateTime, exact to the
    // second.
    auto q = B().Conn().NewQuery(ultimo);
    q->ParamByName("ID").SetAsInteger(cred.credenciadoID.toLongLong());
    q->Open();
    EXPECT_EQ(q->Fields(0).AsDateTime(), quando);
  }
}

// A card with no binding has no customer row to update. The call must neither throw nor end the
// caller's transaction, which is still committed afterwards.
TEST_F(FuncoesAcessoCartaoTest, LastAccess_CardWithoutBinding_WritesNothingRaisesNothing) {
  const qint64 id = B().AddSmartcard("4500").toLongLong();
  auto tr = B().Conn().NewTransaction();
  tr->StartTransaction();
  EXPECT_NO_THROW(TZVRFuncoesAcesso::AtualizarUltimoAcesso(tr.get(), id, B().Now()));
  EXPECT_TRUE(tr->Active());
  tr->Commit();
}

// GravarUltimoAcesso takes the customer ID, not the card ID. With nullptr for the transaction it
// commits on its own, and the count is read outside any transaction, so 1 appears only if that
// commit happened.
TEST_F(FuncoesAcessoCartaoTest, GravarUltimoAcesso_WithoutTransaction_CommitsItsOwn) {
  const Credential cred = B().AddCredential({.numero = "4600"});
  const TDateTime quando = TDateTime::Encode(2024, 1, 2, 3, 4, 5);
  TZVRFuncoesAcesso::GravarUltimoAcesso(nullptr, cred.credenciadoID.toLongLong(), quando);
  EXPECT_EQ(B().Scalar("select count(*) from ACS_CREDENCIADO where ID = :ID and DH_ULT_ACESSO is not null",
                       {{"ID", cred.credenciadoID.toLongLong()}}),
            "1");
}

// Every lookup against a database whose access tables are gone: each gives its failure result and
// leaves a log row with the database's message.
class FuncoesAcessoFalhaTest : public ::testing::Test {
 protected:
  // With these four tables dropped, every lookup fails with a database error naming the missing
  // table, and the tests find that name in the log text.
  static void SetUpTestSuite() {
    base = std::make_unique<AccessDatabase>("acesso_falha");
    for (const char* t : {"ACS_CRED_SMARTCARD", "ACS_SMARTCARD", "ACS_CREDENCIADO", "VUVAV_MOVTO"})
      base->db.Exec(QString("drop table ") + t);
  }
  static void TearDownTestSuite() { base.reset(); }
  // Counts log rows whose text contains the table name. The suite shares one log, so later checks
  // compare with counts taken before.
  static int Logs(const QString& tabela) {
    return base->Scalar("select count(*) from SYS_LOG where TX_LOG containing :T", {{"T", tabela}}).toInt();
  }
  static std::unique_ptr<AccessDatabase> base;
};
std::unique_ptr<AccessDatabase> FuncoesAcessoFalhaTest::base;

// Each function returns its failure default: -1, false or empty text. ValidarCredencial keeps the
// message it was given, and several functions query the card-binding table, hence the at-least
// counts.
TEST_F(FuncoesAcessoFalhaTest, DatabaseFailure_EachFunctionsResultAndLog) {
  EXPECT_EQ(TZVRFuncoesAcesso::GetSmartcardID("1"), -1);
  EXPECT_FALSE(TZVRFuncoesAcesso::TemCredencialAtiva(1));
  QString mensagem = "Acesso negado";
  EXPECT_FALSE(TZVRFuncoesAcesso::ValidarCredencial(1, mensagem));
  EXPECT_EQ(mensagem, "Acesso negado");
  EXPECT_EQ(TZVRFuncoesAcesso::GetSituacaoCredSmartcard(1), QString());
  EXPECT_EQ(TZVRFuncoesAcesso::GetCredenciadoID(1), QString());
  EXPECT_FALSE(TZVRFuncoesAcesso::TemMovtoAberto("1"));
  EXPECT_EQ(Logs("ACS_SMARTCARD"), 1);
  EXPECT_GE(Logs("ACS_CRED_SMARTCARD"), 3);
  EXPECT_GE(Logs("ACS_CREDENCIADO"), 1);
  EXPECT_EQ(Logs("VUVAV_MOVTO"), 1);

  // The first card test raises the logged message again.
  try {
    // SmartcardAtivo logs the failure and then rethrows it, which raises the ACS_SMARTCARD log
    // count from 1 to 2.
    TZVRFuncoesAcesso::SmartcardAtivo("1");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains("ACS_SMARTCARD")) << e.Message().toStdString();
  }
  EXPECT_EQ(Logs("ACS_SMARTCARD"), 2);

  // Kind and balance are not caught.
  EXPECT_THROW(TZVRFuncoesAcesso::GetFCA("1"), Exception);
  EXPECT_THROW(TZVRFuncoesAcesso::GetSaldoAcessos("1"), Exception);

  // The last-access update logs and leaves the caller's transaction to the caller.
  auto tr = base->Conn().NewTransaction();
  tr->StartTransaction();
  // Both write functions log the failure and swallow it, and they leave the given transaction
  // active for the caller to end.
  EXPECT_NO_THROW(TZVRFuncoesAcesso::AtualizarUltimoAcesso(tr.get(), 1, base->Now()));
  EXPECT_NO_THROW(TZVRFuncoesAcesso::GravarUltimoAcesso(tr.get(), 1, base->Now()));
  EXPECT_TRUE(tr->Active());
  tr->Rollback();
}

// Each case reads its table's log count first and expects exactly one more after the throw. The
// ValidarCredencial lambda captures mensagem by reference, so the final check shows no reason was
// written before raising.
TEST_F(FuncoesAcessoFalhaTest, DatabaseFailure_GateDecisionsGetTheErrorAfterItIsLogged) {
  // The gate decisions ask for the failure itself: logged as before, then raised, never read as "none".
  using F = TZVRFalhaConsulta;
  struct Caso {
    const char* nome;
    std::function<void()> consulta;
    const char* tabela;  // named by the database's message
  };
  QString mensagem = "Acesso negado";
  const Caso casos[] = {
      {"GetSmartcardID", [] { TZVRFuncoesAcesso::GetSmartcardID("1", F::Erro); }, "ACS_SMARTCARD"},
      {"TemCredencialAtiva", [] { TZVRFuncoesAcesso::TemCredencialAtiva(1, F::Erro); }, "ACS_CRED_SMARTCARD"},
      {"ValidarCredencial", [&] { TZVRFuncoesAcesso::ValidarCredencial(1, mensagem, F::Erro); }, "ACS_CREDENCIADO"},
      {"GetSituacaoCredSmartcard", [] { TZVRFuncoesAcesso::GetSituacaoCredSmartcard(1, F::Erro); },
       "ACS_CRED_SMARTCARD"},
      {"GetCredenciadoID", [] { TZVRFuncoesAcesso::GetCredenciadoID(1, F::Erro); }, "ACS_CRED_SMARTCARD"},
      {"TemMovtoAberto", [] { TZVRFuncoesAcesso::TemMovtoAberto("1", F::Erro); }, "VUVAV_MOVTO"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const int antes = Logs(c.tabela);
    try {
      c.consulta();
      ADD_FAILURE() << "no exception";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(c.tabela)) << e.Message().toStdString();
    }
    EXPECT_EQ(Logs(c.tabela), antes + 1);
  }
  EXPECT_EQ(mensagem, "Acesso negado");
}

}  // namespace
