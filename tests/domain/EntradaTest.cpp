/*
 * Tests addEntradaVuvavMovto, which records a vehicle entry in VUVAV_MOVTO, against one database
 * seeded for the suite; InserirConvenioReceber is tested as well. Most tests record through
 * Entrar, which commits each entry in its own transaction so that B().Movto can read it back. The
 * cases cover how the price table is chosen from the entry kind, the lost-ticket flag, the
 * settings and a registered card, and how the release deadline and the tolerance flag follow from
 * it. Other tests check that the function starts an idle transaction without committing it, writes
 * the image, and reports a failed post. Tests that change settings or the schema restore them
 * before they end, because later tests share the same database.
 */
#include <gtest/gtest.h>

#include <memory>

#include "domain/ZVRFuncoesCaixa.h"
#include "platform/Exception.h"
#include "tests/domain/AccessFixture.h"

using namespace access_fixture;

namespace {

// Shares one seeded database across the suite; only the test that changes settings and the test
// that adds a constraint alter what later tests see, and both undo it.
class EntradaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base = std::make_unique<AccessDatabase>("entrada");
    seed = base->SeedStandard();
  }
  static void TearDownTestSuite() { base.reset(); }
  static AccessDatabase& B() { return *base; }

  /// Records an entry in a transaction of the test's own and commits it.
  static QString Entrar(const QString& numero, qint32 tipo, bool perdido = false,
                        TDateTime entrada = TDateTime::Encode(2024, 3, 4, 10, 0, 0)) {
    auto tr = B().Conn().NewTransaction();
    QString id;
    // No image is passed; the image case calls the routine directly.
    TZVRFuncoesCaixa::addEntradaVuvavMovto(tr.get(), id, numero, entrada, nullptr, tipo, perdido);
    tr->Commit();
    return id;
  }

  static std::unique_ptr<AccessDatabase> base;
  static AccessSeed seed;
};
std::unique_ptr<AccessDatabase> EntradaTest::base;
AccessSeed EntradaTest::seed;

struct TipoCase {
  const char* nome;
  qint32 tipo;
  bool perdido;
  QString tabela;   // expected VUVAV_TABELAPRECO_ID
  bool tolerancia;  // the table has an active tolerance band
};

// Each kind, plus a lost ticket, is checked for its table, fixed column values, deadline and
// tolerance flag.
TEST_F(EntradaTest, EntryKinds_PriceTableDeadlineAndToleranceFlag) {
  const TipoCase cases[] = {
      {"kind 1: motorcycle table, no tolerance", 1, false, seed.tabelaMoto, false},
      {"kind 2: car table with a 15-minute tolerance", 2, false, seed.tabelaCarro, true},
      {"kind 3", 3, false, seed.tabelaTipo3, false},
      {"other kind: no table", 9, false, "", false},
      {"lost ticket replaces the kind's table", 2, true, seed.tabelaPerdido, false},
  };
  int n = 0;
  for (const TipoCase& c : cases) {
    SCOPED_TRACE(c.nome);
    const TDateTime entrada = TDateTime::Encode(2024, 3, 4, 10, 0, 0);
    // Distinct numbers per case: the first is "240304100001", the second "240304100002".
    const QString numero = QString("2403041000%1").arg(++n, 2, 10, QChar('0'));
    // The clock is read just before and after recording, because a tolerance deadline depends on
    // when the entry is recorded.
    const TDateTime antes = B().Now();
    // The leading space and trailing CR LF are added to the number, while NU_SMARTCARD is expected
    // to equal the bare number, so the routine trims its input.
    const QString id = Entrar(" " + numero + "\r\n", c.tipo, c.perdido, entrada);
    const TDateTime depois = B().Now();

    EXPECT_EQ(B().Movto(id, "VUVAV_TABELAPRECO_ID"), c.tabela);
    // A lost ticket stores "88" and the movement ID padded to ten digits, e.g. ID 57 gives
    // "880000000057", instead of the number that was read.
    EXPECT_EQ(B().Movto(id, "NU_SMARTCARD"), c.perdido ? "88" + id.rightJustified(10, '0') : numero);
    EXPECT_EQ(B().Movto(id, "DE_PLACA"), "SEMPLACA");
    EXPECT_EQ(B().Movto(id, "FL_STATUS_ACESSO"), "1");
    EXPECT_EQ(B().Movto(id, "GEN_SITUACAO_ID"), "1");
    EXPECT_EQ(B().Movto(id, "SEG_USUARIO_ID_ENTRADA"), "1");
    EXPECT_EQ(B().Movto(id, "FK_EMPRESA"), "i000000000000000000000001");
    EXPECT_EQ(B().Movto(id, "DH_SAIDA"), QString());
    EXPECT_EQ(B().Movto(id, "ACS_CRED_SMARTCARD_ID"), QString());
    EXPECT_EQ(B().MovtoDateTime(id, "DH_ENTRADA"), entrada);
    const TDateTime liberado = B().MovtoDateTime(id, "DH_LIBERADO");
    if (c.tolerancia) {
      // The free time runs from the moment of recording, not from the entry time given.
      EXPECT_GE(liberado, antes.AddMinutes(15).AddSeconds(-0.001));
      EXPECT_LE(liberado, depois.AddMinutes(15).AddSeconds(0.001));
      EXPECT_EQ(B().Movto(id, "FL_TOLERANCIA"), "1");
    } else {
      // Without a tolerance band the release deadline is the entry time that was given, not the
      // clock.
      EXPECT_EQ(liberado, entrada);
      EXPECT_EQ(B().Movto(id, "FL_TOLERANCIA"), "0");
    }
  }
}

TEST_F(EntradaTest, SettingsAbsent_DefaultTables) {
  // With these four settings removed, entries fall back to fixed table IDs: kind 1 gives 2, kind 2
  // gives 1, kind 3 gives 3 and a lost ticket gives 1.
  B().RemoveParam(TZVRParametroGlobal::kParam33D277C0);
  B().RemoveParam(TZVRParametroGlobal::kParam43C0D69E);
  B().RemoveParam(TZVRParametroGlobal::kParam43C1F6B5);
  B().RemoveParam(TZVRParametroGlobal::kCodCartaoPerdido);
  EXPECT_EQ(B().Movto(Entrar("500001", 1), "VUVAV_TABELAPRECO_ID"), "2");
  EXPECT_EQ(B().Movto(Entrar("500002", 2), "VUVAV_TABELAPRECO_ID"), "1");
  EXPECT_EQ(B().Movto(Entrar("500003", 3), "VUVAV_TABELAPRECO_ID"), "3");
  // A lost ticket is recorded even with an empty number, since the number read is not used.
  EXPECT_EQ(B().Movto(Entrar("", 1, true), "VUVAV_TABELAPRECO_ID"), "1");
  // Restores the seeded settings for the tests that follow; a failed EXPECT above does not stop
  // the test, so this line still runs.
  B().ApplySettings(seed);
}

TEST_F(EntradaTest, LostTicket_NumberIs88AndPaddedID_NotLookedUpAsCard) {
  // The number read is ignored: the registered card 3000000001 does not make it a credential entry.
  const QString proximo =
      QString::number(B().Scalar("select gen_id(GEN_VUVAV_MOVTO_ID, 0) from RDB$DATABASE").toLongLong() + 1);
  const QString numero = "88" + proximo.rightJustified(10, '0');
  const QString id = Entrar("3000000001", 2, true);
  // ASSERT, because the expected number was built from the predicted ID.
  ASSERT_EQ(id, proximo);
  EXPECT_EQ(B().Movto(id, "NU_SMARTCARD"), numero);
  // "88" plus ten padded digits gives 12 characters.
  EXPECT_EQ(numero.size(), 12);
  EXPECT_EQ(B().Movto(id, "VUVAV_TABELAPRECO_ID"), seed.tabelaPerdido);
  EXPECT_EQ(B().Movto(id, "ACS_CRED_SMARTCARD_ID"), QString());
}

struct CartaoCase {
  const char* nome;
  CredentialRow credencial;
  bool comProduto;   // the contract's product has a price table
  bool credenciado;  // recorded as a credential entry (links written)
  QString tabela;
};

// Each case registers a card under a credential built from its flags, then records a kind-1 entry
// of that card.
TEST_F(EntradaTest, CredentialedCard_TableAndLinks) {
  const CartaoCase cases[] = {
      {"plain credential: car table", {.fca = 1}, true, true, seed.tabelaCarro},
      {"agreement credential with a product table", {.fca = 4}, true, true, seed.tabelaConvenio},
      {"agreement credential without a product table", {.fca = 4}, false, true, seed.tabelaCarro},
      {"balance credential: balance unchanged", {.fca = 2, .saldo = 3}, false, true, seed.tabelaCarro},
      {"contract inactive: a plain ticket", {.fca = 4, .contratoAtivo = false}, true, false, seed.tabelaMoto},
      {"card inactive: a plain ticket", {.fca = 4, .cartaoAtivo = false}, true, false, seed.tabelaMoto},
      {"binding without contract: a plain ticket",
       {.fca = 4, .comContratoVinculo = false},
       true,
       false,
       seed.tabelaMoto},
  };
  int n = 0;
  // Taken by value because the number and product are filled in for each case.
  for (CartaoCase c : cases) {
    SCOPED_TRACE(c.nome);
    // Gives each card its own number: "510001", "510002" and so on.
    c.credencial.numero = QString("51%1").arg(++n, 4, 10, QChar('0'));
    if (c.comProduto) c.credencial.produtoID = seed.produtoConvenio;
    const Credential cred = B().AddCredential(c.credencial);
    // Kind 1 (motorcycle, no tolerance) tells the kind's table apart from the credential's.
    const QString id = Entrar(c.credencial.numero, 1);
    EXPECT_EQ(B().Movto(id, "VUVAV_TABELAPRECO_ID"), c.tabela);
    // The card binding and the contract are written only for a credential entry; a plain ticket
    // leaves both columns null.
    EXPECT_EQ(B().Movto(id, "ACS_CRED_SMARTCARD_ID"), c.credenciado ? cred.credSmartcardID : QString());
    EXPECT_EQ(B().Movto(id, "FAT_CONTRATO_ID"), c.credenciado ? cred.contratoID : QString());
    // The deadline stays the one of the kind's table (no tolerance band: the entry time).
    EXPECT_EQ(B().Movto(id, "FL_TOLERANCIA"), "0");
    // Recording an entry never changes the credential's balance; the balance case keeps 3.
    EXPECT_EQ(B().Scalar("select VL_SALDOACESSOS from ACS_CREDENCIADO where ID = :ID",
                         {{"ID", cred.credenciadoID.toLongLong()}}),
              QString::number(c.credencial.saldo));
  }
}

// An idle transaction is started by the routine and left active and uncommitted, so only the
// caller's commit or rollback decides the row's fate.
TEST_F(EntradaTest, Transaction_StartedWhenIdle_NotCommitted_CallersRollbackUndoes) {
  auto tr = B().Conn().NewTransaction();
  ASSERT_FALSE(tr->Active());
  // The sentinel shows that the routine overwrites the ID on success.
  QString id = "antes";
  TZVRFuncoesCaixa::addEntradaVuvavMovto(tr.get(), id, "600001", B().Now(), nullptr, 2, false);
  EXPECT_NE(id, "antes");
  EXPECT_TRUE(tr->Active());
  EXPECT_EQ(B().Movto(id, "ID"), QString());  // not visible to others before the caller commits
  tr->Rollback();
  EXPECT_EQ(B().Movto(id, "ID"), QString());

  // A transaction already started by the caller is used as it is, and the caller's commit makes
  // the row visible.
  auto tr2 = B().Conn().NewTransaction();
  tr2->StartTransaction();
  QString id2;
  TZVRFuncoesCaixa::addEntradaVuvavMovto(tr2.get(), id2, "600002", B().Now(), nullptr, 2, false);
  tr2->Commit();
  EXPECT_EQ(B().Movto(id2, "NU_SMARTCARD"), "600002");
}

TEST_F(EntradaTest, Image_WrittenWhenGiven) {
  // The bytes include a NUL, so the length 7 is given explicitly; the stored BLOB must come back
  // byte for byte.
  const QByteArray imagem("\x89PNG\x00\x01\x02", 7);
  auto tr = B().Conn().NewTransaction();
  QString id;
  TZVRFuncoesCaixa::addEntradaVuvavMovto(tr.get(), id, "610001", B().Now(), &imagem, 2, false);
  tr->Commit();
  auto q = B().Conn().NewQuery("select BL_IMAGE_01 from VUVAV_MOVTO where ID = :ID");
  q->ParamByName("ID").SetAsInteger(id.toLongLong());
  q->Open();
  EXPECT_EQ(q->Fields(0).Value().toByteArray(), imagem);
}

TEST_F(EntradaTest, PostFails_MessageNamesTheRoutine_IDUnchanged) {
  // The check constraint makes the insert of number 999999 fail inside the routine, and the
  // failure reaches the caller as an Exception.
  B().db.Exec("alter table VUVAV_MOVTO add constraint CK_TESTE_ENTRADA check (NU_SMARTCARD <> '999999')");
  auto tr = B().Conn().NewTransaction();
  QString id = "antigo";
  try {
    TZVRFuncoesCaixa::addEntradaVuvavMovto(tr.get(), id, "999999", B().Now(), nullptr, 2, false);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    // The message starts with the routine name and "\r" and keeps the database error, which names
    // the constraint.
    EXPECT_TRUE(e.Message().startsWith("addEntradaVuvavMovto\r")) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains("CK_TESTE_ENTRADA")) << e.Message().toStdString();
  }
  // On failure the caller's ID is left as it was.
  EXPECT_EQ(id, "antigo");
  // The failed transaction is rolled back before the constraint is dropped, restoring the schema
  // for the suite's later tests.
  tr->Rollback();
  B().db.Exec("alter table VUVAV_MOVTO drop constraint CK_TESTE_ENTRADA");
}

TEST_F(EntradaTest, Receivable_InCallersTransactionOrItsOwn) {
  const TDateTime quando = TDateTime::Encode(2024, 2, 3, 4, 5, 6);
  const QString conta = "select count(*) from VUVAV_CONVENIORECEBER where VUVAV_MOVTO_ID = :M";

  auto tr = B().Conn().NewTransaction();
  tr->StartTransaction();
  // Given the caller's started transaction, the routine inserts without committing: the count read
  // outside stays 0 until Commit.
  TZVRFuncoesCaixa::InserirConvenioReceber(tr.get(), "70001", quando, TMoney::FromCents(1234));
  EXPECT_TRUE(tr->Active());
  EXPECT_EQ(B().Scalar(conta, {{"M", 70001}}), "0");
  tr->Commit();
  EXPECT_EQ(B().Scalar(conta, {{"M", 70001}}), "1");
  auto q = B().Conn().NewQuery(
      "select VL_RECEBER, DH_LANC, FL_STATUS_RECEB, GEN_SITUACAO_ID from VUVAV_CONVENIORECEBER where VUVAV_MOVTO_ID = "
      "70001");
  q->Open();
  EXPECT_EQ(q->FieldByName("VL_RECEBER").AsMoney(), TMoney::FromCents(1234));
  EXPECT_EQ(q->FieldByName("DH_LANC").AsDateTime(), quando);
  // The status 101 and situation 1 are written by the routine, not passed in by the caller.
  EXPECT_EQ(q->FieldByName("FL_STATUS_RECEB").AsInteger(), 101);
  EXPECT_EQ(q->FieldByName("GEN_SITUACAO_ID").AsInteger(), 1);

  // Given nullptr, the routine commits on its own, so the row counts at once; a zero amount is
  // still inserted.
  TZVRFuncoesCaixa::InserirConvenioReceber(nullptr, "70002", quando, TMoney());
  EXPECT_EQ(B().Scalar(conta, {{"M", 70002}}), "1");
}

}  // namespace
