// Cash registers and financial movement inserts against a real Firebird database.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "domain/NV31FinFuncoes.h"
#include "framework/NV31FinParametroGlobal.h"
#include "platform/Exception.h"
#include "tests/domain/FinCaixaFixture.h"
#include "tests/domain/QStringPrint.h"

namespace {

using fin_fixture::CaixaDatabase;

// One CaixaDatabase serves every test of this suite and of FinFuncoesDia, which derives from it;
// rows are wiped before each test, but the database and its generators live on, so IDs keep
// growing from test to test.
class FinFuncoes : public testing::Test {
 protected:
  // Built once, so the constructor's wiring of finance routines, user and settings into the
  // application object holds for the whole suite; destroying it in TearDownTestSuite nulls those
  // pointers again.
  static void SetUpTestSuite() { base_ = std::make_unique<CaixaDatabase>("finfuncoes"); }
  static void TearDownTestSuite() { base_.reset(); }
  // Limpar also deletes SYS_PARAMS, so a flag set by SetFlag in one test never reaches the next.
  void SetUp() override { base_->Limpar(); }

  CaixaDatabase& B() { return *base_; }
  TNV31FinFuncoes& Fin() { return base_->finFuncoes; }
  // Reads one column of a general register as text; the tests compare a null column with the empty
  // string.
  QString Caixa(const QString& id, const QString& col) {
    return B().Scalar("select " + col + " from FIN_CAIXA where ID = :ID", {{"ID", id.toLongLong()}});
  }
  QString Operador(const QString& id, const QString& col) {
    return B().Scalar("select " + col + " from FIN_CAIXAOPERADOR where ID = :ID", {{"ID", id.toLongLong()}});
  }
  QString Movto(const QString& id, const QString& col) {
    return B().Scalar("select " + col + " from FIN_MOVTO where ID = :ID", {{"ID", id.toLongLong()}});
  }

  static inline std::unique_ptr<CaixaDatabase> base_;
};

// On an empty FIN_CAIXA the first call inserts a register for the logged-in user (UsuarioID 7)
// with situation 1 and no closing time, and a second call reuses it instead of opening another.
TEST_F(FinFuncoes, GetCaixaAberto_EmptyTable_OpensOneWithUserServerTimeAndActiveStatus) {
  const TDateTime antes = B().Now();
  QString id;
  Fin().GetCaixaAberto(id);
  ASSERT_FALSE(id.isEmpty());
  EXPECT_EQ(B().Count("FIN_CAIXA"), 1);
  EXPECT_EQ(Caixa(id, "SEG_USUARIO_ID_ABERTURA"), QString::number(CaixaDatabase::UsuarioID));
  EXPECT_EQ(Caixa(id, "GEN_SITUACAO_ID"), "1");
  EXPECT_EQ(Caixa(id, "DH_FECHAMENTO"), "");
  auto q = B().Conn().NewQuery("select DH_ABERTURA from FIN_CAIXA where ID = :ID");
  q->ParamByName("ID").SetAsInteger(id.toLongLong());
  q->Open();
  const TDateTime abertura = q->Fields(0).AsDateTime();
  // The opening time must fall between the clock read before the call and the clock read after it,
  // each bound widened by one second.
  EXPECT_GE(abertura.AddSeconds(1), antes);
  EXPECT_LE(abertura, B().Now().AddSeconds(1));

  QString denovo;
  Fin().GetCaixaAberto(denovo);
  EXPECT_EQ(denovo, id) << "the same day's register stays in use";
  EXPECT_EQ(B().Count("FIN_CAIXA"), 1);
}

// The newest open register was opened on another day than the server's. Flag: the finance setting that
// closes it (missing row = default true).
struct DiaCase {
  const char* nome;
  // Passed to AddDays for the register's opening: -1 yesterday, 0 today, 1 tomorrow.
  double dias;  // opening day relative to today
  // std::nullopt makes SetFlag delete the row so the default applies.
  std::optional<bool> flag;
  // Expected outcome: the old register is closed and a new one opened.
  bool fecha;
};

// Adds parameters to FinFuncoes, so each case shares base_ and runs SetUp's Limpar first.
class FinFuncoesDia : public FinFuncoes, public testing::WithParamInterface<DiaCase> {};

TEST_P(FinFuncoesDia, GetCaixaAberto_RegisterOfAnotherDay_ClosedAndRenewedOnlyWhenSettingIsOn) {
  const DiaCase& c = GetParam();
  B().SetFlag(TNV31FinParametroGlobal::kFecharCaixaDiaAnterior, c.flag);
  const QString antigo = B().AddCaixa(B().Now().AddDays(c.dias));
  // Three operator registers in the old register: the user's open one, another user's open one and
  // user 98's already closed one, whose closing time is kept to prove it is not rewritten.
  const QString meu = B().AddCaixaOperador(antigo, CaixaDatabase::UsuarioID);
  const QString outro = B().AddCaixaOperador(antigo, 99);
  const QString jaFechado = B().AddCaixaOperador(antigo, 98, false);
  const QString fechadoAntes = Operador(jaFechado, "DH_FECHAMENTO");

  QString operador;
  // Looked up before GetCaixaAberto: in closing cases it comes back empty although meu was open,
  // so this lookup already treats the old day's register as closed.
  Fin().GetCaixaOperadorAberto(operador, CaixaDatabase::UsuarioID);

  QString usado;
  Fin().GetCaixaAberto(usado);
  // Closing cases end with exactly two general registers: the old one, closed under the logged-in
  // user's ID, and a fresh open one in use.
  if (c.fecha) {
    EXPECT_NE(usado, antigo);
    EXPECT_EQ(B().Count("FIN_CAIXA"), 2);
    EXPECT_NE(Caixa(antigo, "DH_FECHAMENTO"), "");
    EXPECT_EQ(Caixa(antigo, "SEG_USUARIO_ID_FECHAMENTO"), QString::number(CaixaDatabase::UsuarioID));
    EXPECT_NE(Operador(meu, "DH_FECHAMENTO"), "") << "every open operator register of it closes";
    EXPECT_NE(Operador(outro, "DH_FECHAMENTO"), "") << "whatever its user";
    EXPECT_EQ(Caixa(usado, "DH_FECHAMENTO"), "");
    EXPECT_EQ(operador, "") << "the user's register went with the old day";
    EXPECT_FALSE(Fin().TemCaixaOperadorAberto(CaixaDatabase::UsuarioID));
  } else {
    EXPECT_EQ(usado, antigo);
    EXPECT_EQ(B().Count("FIN_CAIXA"), 1);
    EXPECT_EQ(Caixa(antigo, "DH_FECHAMENTO"), "");
    EXPECT_EQ(Operador(meu, "DH_FECHAMENTO"), "");
    EXPECT_EQ(Operador(outro, "DH_FECHAMENTO"), "");
    EXPECT_EQ(operador, meu);
    EXPECT_TRUE(Fin().TemCaixaOperadorAberto(CaixaDatabase::UsuarioID));
  }
  EXPECT_EQ(Operador(jaFechado, "DH_FECHAMENTO"), fechadoAntes) << "a closed register keeps its closing time";
}

// Tomorrow closes as well as yesterday, so any day other than today counts, while today stays open
// even with the flag on. The lambda names each case after its nome field.
INSTANTIATE_TEST_SUITE_P(Cases, FinFuncoesDia,
                         testing::Values(DiaCase{"Yesterday_FlagOn", -1, true, true},
                                         DiaCase{"Yesterday_FlagMissing_DefaultOn", -1, std::nullopt, true},
                                         DiaCase{"Yesterday_FlagOff", -1, false, false},
                                         DiaCase{"Tomorrow_FlagOn", 1, true, true},
                                         DiaCase{"Today_FlagOn", 0, true, false}),
                         [](const auto& info) { return std::string(info.param.nome); });

// Only the newest open register is checked against the day: with today's one newest, yesterday's
// is left alone even though the closing flag is on.
TEST_F(FinFuncoes, GetCaixaAberto_TwoOpenRegisters_NewestUsedOlderLeftOpen) {
  B().SetFlag(TNV31FinParametroGlobal::kFecharCaixaDiaAnterior, true);
  const QString ontem = B().AddCaixa(B().Now().AddDays(-1));
  const QString hoje = B().AddCaixa(B().Now().AddSeconds(-60));
  QString usado;
  Fin().GetCaixaAberto(usado);
  EXPECT_EQ(usado, hoje);
  EXPECT_EQ(Caixa(ontem, "DH_FECHAMENTO"), "") << "registers below the newest are neither used nor closed";
  EXPECT_EQ(B().Count("FIN_CAIXA"), 2);
}

// None of the three operator registers qualifies: wrong general register, closed, or another
// user's. operador starts as "lixo" to show a miss overwrites it with the empty string.
TEST_F(FinFuncoes, GetCaixaOperadorAberto_FindsOnlyTheUsersOpenRegisterInTheRegisterInUse) {
  const QString velho = B().AddCaixa(B().Now().AddSeconds(-120));
  const QString atual = B().AddCaixa(B().Now().AddSeconds(-60));
  B().AddCaixaOperador(velho, CaixaDatabase::UsuarioID);         // in an older general register
  B().AddCaixaOperador(atual, CaixaDatabase::UsuarioID, false);  // closed
  B().AddCaixaOperador(atual, 99);                               // another user's
  QString operador = "lixo";
  Fin().GetCaixaOperadorAberto(operador, CaixaDatabase::UsuarioID);
  EXPECT_EQ(operador, "");
  EXPECT_FALSE(Fin().TemCaixaOperadorAberto(CaixaDatabase::UsuarioID));

  // An open register of this user in the newest general register is the one returned.
  const QString meu = B().AddCaixaOperador(atual, CaixaDatabase::UsuarioID);
  Fin().GetCaixaOperadorAberto(operador, CaixaDatabase::UsuarioID);
  EXPECT_EQ(operador, meu);
  EXPECT_TRUE(Fin().TemCaixaOperadorAberto(CaixaDatabase::UsuarioID));
}

// TemCaixaOperadorAberto has a side effect: with no general register it opens one before answering
// false.
TEST_F(FinFuncoes, TemCaixaOperadorAberto_NoGeneralRegister_OpensOneAndAnswersFalse) {
  EXPECT_FALSE(Fin().TemCaixaOperadorAberto(CaixaDatabase::UsuarioID));
  EXPECT_EQ(B().Count("FIN_CAIXA"), 1) << "the general register is opened anyway";
}

// Both operator registers belong to user 5, so closing is scoped by general register, not by user.
TEST_F(FinFuncoes, FecharCaixa_ClosesOnlyThatRegisterAndItsOperatorRegisters) {
  const QString a = B().AddCaixa(B().Now());
  const QString b = B().AddCaixa(B().Now());
  const QString opA = B().AddCaixaOperador(a, 5);
  const QString opB = B().AddCaixaOperador(b, 5);
  Fin().FecharCaixa(a);
  EXPECT_NE(Caixa(a, "DH_FECHAMENTO"), "");
  EXPECT_NE(Operador(opA, "DH_FECHAMENTO"), "");
  EXPECT_EQ(Caixa(b, "DH_FECHAMENTO"), "");
  EXPECT_EQ(Operador(opB, "DH_FECHAMENTO"), "");
}

TEST_F(FinFuncoes, OpeningOrClosing_WithoutLoggedInUser_FailsClearlyAndWritesNothing) {
  const QString aberto = B().AddCaixa(B().Now());
  const QString operador = B().AddCaixaOperador(aberto, 5);
  // Moving the user out leaves seguranca.Usuario null for the calls below; it has to be put back
  // before the test ends, since the shared fixture serves later tests.
  auto usuario = std::move(B().seguranca.Usuario);
  QString id;
  try {
    Fin().AbrirCaixa(id);
    ADD_FAILURE() << "AbrirCaixa without a user";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains("usuário")) << e.Message().toStdString();
  }
  EXPECT_THROW(Fin().FecharCaixa(aberto), Exception);
  B().seguranca.Usuario = std::move(usuario);
  // With the user restored, the checks show no register was inserted and neither the general
  // register nor its operator register was closed.
  EXPECT_EQ(B().Count("FIN_CAIXA"), 1);
  EXPECT_EQ(Caixa(aberto, "DH_FECHAMENTO"), "");
  EXPECT_EQ(Operador(operador, "DH_FECHAMENTO"), "") << "nothing is half-closed";
}

// With a null transaction the insert commits on its own, so the row is readable through another
// query right away.
TEST_F(FinFuncoes, InserirFinMovto_WithoutTransaction_CommitsAllColumns) {
  const QString historico150 = QString(150, 'h');
  QString id;
  // Arguments map to columns: type 3 to TP_LANCAMENTO, "42" to the operator register, "77" to the
  // person, true to FL_VINCULADO with its message, and the final false to GEN_SIT_LANC 101 (true
  // gives 102, see the next test).
  Fin().InserirFinMovto(id, nullptr, 3, "42", "77", TMoney::FromRaw(123456), TDateTime::Encode(2024, 5, 6, 7, 8, 9),
                        true, "vinculo", historico150, false);
  ASSERT_FALSE(id.isEmpty());
  EXPECT_EQ(Movto(id, "FIN_CAIXAOPERADOR_ID"), "42");
  EXPECT_EQ(Movto(id, "PES_PESSOA_ID"), "77");
  // FromRaw(123456) is read back as 1235 cents, that is 12.35.
  EXPECT_EQ(B().Money("select VL_MOVTO from FIN_MOVTO where ID = :ID", {{"ID", id.toLongLong()}}),
            TMoney::FromCents(1235));
  EXPECT_EQ(Movto(id, "DE_HISTORICO"), QString(100, 'h')) << "the history keeps its first 100 bytes";
  EXPECT_EQ(Movto(id, "TP_LANCAMENTO"), "3");
  EXPECT_EQ(Movto(id, "FL_VINCULADO"), "1");
  EXPECT_EQ(Movto(id, "DE_MSG_VINCULADO"), "vinculo");
  EXPECT_EQ(Movto(id, "GEN_SIT_LANC"), "101");
  EXPECT_EQ(Movto(id, "GEN_SITUACAO_ID"), "1");
  auto q = B().Conn().NewQuery("select DH_MOVTO from FIN_MOVTO where ID = :ID");
  q->ParamByName("ID").SetAsInteger(id.toLongLong());
  q->Open();
  EXPECT_EQ(q->Fields(0).AsDateTime().Format("yyyy-mm-dd hh:nn:ss"), "2024-05-06 07:08:09");
}

TEST_F(FinFuncoes, LancarMovto_SettledFlagAndBlankPerson) {
  QString id;
  // A person ID of only spaces and a tab counts as blank and is stored as null.
  Fin().InserirFinMovto(id, nullptr, 1, "42", " \t ", TMoney::FromCents(800), B().Now(), false, "", "h", true);
  EXPECT_EQ(Movto(id, "PES_PESSOA_ID"), "") << "a blank person is left null";
  EXPECT_EQ(Movto(id, "GEN_SIT_LANC"), "102");
  EXPECT_EQ(Movto(id, "FL_VINCULADO"), "0");
  QString lancado;
  // LancarMovto takes one string fewer than InserirFinMovto; with an empty operator register
  // string both that column and the person come out null.
  Fin().LancarMovto(lancado, nullptr, 1, "", TMoney::FromCents(800), B().Now(), true, "m", "h", true);
  EXPECT_EQ(Movto(lancado, "PES_PESSOA_ID"), "");
  EXPECT_EQ(Movto(lancado, "FIN_CAIXAOPERADOR_ID"), "") << "no operator register is written as null";
}

TEST_F(FinFuncoes, History_CutAtHundredBytesNeverInsideACharacter) {
  // 99 one-byte characters and a two-byte one: the cut falls inside it, so it is left out.
  const QString texto = QString(99, 'a') + QString::fromUtf8("ção");
  EXPECT_EQ(TNV31FinFuncoes::CortarBytesUtf8(texto, 100), QString(99, 'a'));
  EXPECT_EQ(TNV31FinFuncoes::CortarBytesUtf8(QString::fromUtf8("Saída"), 100), QString::fromUtf8("Saída"));
  // The emoji is one four-byte UTF-8 character (two UTF-16 units in QString), so 97 + 4 = 101
  // bytes and the cut at 100 drops it whole.
  const QString emoji = QString(97, 'a') + QString::fromUtf8("\U0001F697");  // 4 bytes: 101 in all
  EXPECT_EQ(TNV31FinFuncoes::CortarBytesUtf8(emoji, 100), QString(97, 'a'));

  QString id;
  // LancarMovto applies the same 100-byte cut to DE_HISTORICO.
  Fin().LancarMovto(id, nullptr, 1, "1", TMoney(), B().Now(), true, "", QString(99, 'a') + QString::fromUtf8("ção"),
                    true);
  EXPECT_EQ(Movto(id, "DE_HISTORICO"), QString(99, 'a'));
}

TEST_F(FinFuncoes, Inserts_InCallersTransaction_RolledBackWithItAndGeneratorNotReused) {
  // Baseline rows made outside any transaction give the generator values that the later inserts
  // must exceed.
  QString antesID;
  Fin().InserirRateio(antesID, nullptr, "1", TMoney::FromCents(100), "2");
  const qint64 antesBaixa = Fin().InserirBaixa(nullptr, 1, 2, TMoney::FromCents(100));

  auto tr = B().Conn().NewTransaction();
  tr->StartTransaction();
  QString movto;
  Fin().LancarMovto(movto, tr.get(), 1, "1", TMoney::FromCents(800), B().Now(), true, "m", "h", true);
  const qint64 baixa = Fin().InserirBaixa(tr.get(), movto.toLongLong(), 2, TMoney::FromCents(800));
  QString rateio;
  Fin().InserirRateio(rateio, tr.get(), movto, TMoney::FromCents(800), "3");
  EXPECT_GT(baixa, antesBaixa);
  EXPECT_GT(rateio.toLongLong(), antesID.toLongLong());
  // Count runs outside tr and does not see its uncommitted insert.
  EXPECT_EQ(B().Count("FIN_MOVTO"), 0) << "not committed yet";
  tr->Rollback();

  EXPECT_EQ(B().Count("FIN_MOVTO"), 0);
  EXPECT_EQ(B().Count("FIN_MOVTO_BAIXA"), 1);
  EXPECT_EQ(B().Count("FIN_MOVTO_RATEIO"), 1);
  // Firebird generators are not rolled back, so the next value after the rollback is still above
  // the rolled-back settlement's ID.
  EXPECT_GT(Fin().InserirBaixa(nullptr, 1, 2, TMoney::FromCents(100)), baixa) << "generator values are not reused";
}

TEST_F(FinFuncoes, InserirBaixaAndRateio_WriteTheirColumns) {
  const qint64 baixa = Fin().InserirBaixa(nullptr, 50, 3, TMoney::FromCents(350));
  // Three columns are joined into one string so a single Scalar checks them all: movement 50, form
  // 3, situation 1.
  EXPECT_EQ(B().Scalar("select FIN_MOVTO_ID || '/' || FIN_FORMA_PGTO_ID || '/' || GEN_SITUACAO_ID from "
                       "FIN_MOVTO_BAIXA where ID = :ID",
                       {{"ID", baixa}}),
            "50/3/1");
  EXPECT_EQ(B().Money("select VL_BAIXA from FIN_MOVTO_BAIXA where ID = :ID", {{"ID", baixa}}), TMoney::FromCents(350));
  QString rateio;
  Fin().InserirRateio(rateio, nullptr, "50", TMoney::FromCents(800), "9");
  EXPECT_EQ(B().Scalar("select FIN_MOVTO_ID || '/' || FIN_PLCONTA_ID || '/' || GEN_SITUACAO_ID from "
                       "FIN_MOVTO_RATEIO where ID = :ID",
                       {{"ID", rateio.toLongLong()}}),
            "50/9/1");
  EXPECT_EQ(B().Money("select VL_RATEIO from FIN_MOVTO_RATEIO where ID = :ID", {{"ID", rateio.toLongLong()}}),
            TMoney::FromCents(800));
}

}  // namespace
