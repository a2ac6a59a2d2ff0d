// Lookups given a transaction run in it: a gate decision reads what its own transaction wrote,
// while a lookup without one still sees only committed rows.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "domain/ZVRAcesso.h"
#include "domain/ZVRFuncoesAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "tests/domain/AccessFixture.h"
#include "tests/domain/QStringPrint.h"

using namespace access_fixture;

namespace {

// Fixture whose database is created and seeded once for the whole suite, while each test works
// inside its own transaction, so rows a test writes never reach the other tests.
class ConsultasNaTransacaoTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test; the returned seed keeps the committed values that
  // lookups made outside the transaction must report, such as seed.toleranciaSaida.
  static void SetUpTestSuite() {
    base = std::make_unique<AccessDatabase>("consultas_transacao");
    seed = base->SeedStandard();
  }
  static void TearDownTestSuite() { base.reset(); }
  static AccessDatabase& B() { return *base; }

  // A fresh transaction is started before every test, so everything Gravar writes stays
  // uncommitted and can only be seen through tr.
  void SetUp() override {
    tr = B().Conn().NewTransaction();
    tr->StartTransaction();
  }
  // Tests may roll the transaction back themselves (the sequence test does), so rollback happens
  // only while it is still active.
  void TearDown() override {
    if (tr->Active()) tr->Rollback();
  }

  /// Runs a statement in the test's transaction, left uncommitted.
  void Gravar(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params) {
    // Binding the query to tr puts the write inside the test's uncommitted transaction instead of
    // a committed one.
    auto q = B().Conn().NewQuery(sql, tr.get());
    q->Options = {};
    // Each pair binds the named parameter (without the colon) to its value, so one helper serves
    // every insert and update below.
    for (const auto& [name, value] : params) q->ParamByName(name).SetValue(value);
    q->ExecSQL();
  }

  static std::unique_ptr<AccessDatabase> base;
  static AccessSeed seed;
  std::unique_ptr<TSQLTransaction> tr;
};
std::unique_ptr<AccessDatabase> ConsultasNaTransacaoTest::base;
AccessSeed ConsultasNaTransacaoTest::seed;

// One lookup run twice with the same arguments: once given the test's transaction and once given
// nullptr, each with its own expected text.
struct ConsultaCase {
  const char* nome;
  std::function<QString(TSQLTransaction*)> consulta;
  QString naTransacao;  // what it answers in the transaction that wrote the rows
  QString fora;         // what it answers in a transaction of its own
};

TEST_F(ConsultasNaTransacaoTest, CardCredentialMovementAndSettings_SeeTheirTransactionsRowsOnly) {
  // A card with an access-balance credential under a contract, an open released movement of its
  // number and a changed exit tolerance, all written and not committed.
  const QString numero = "7100000001";
  // Every ID is drawn before any insert so that the rows can reference each other and the expected
  // answers can name the same values.
  const QString cartao = B().NextID("GEN_ACS_SMARTCARD_ID");
  const QString pessoa = B().NextID("GEN_PES_PESSOA_ID");
  const QString contrato = B().NextID("GEN_FAT_CONTRATO_ID");
  const QString credenciado = B().NextID("GEN_ACS_CREDENCIADO_ID");
  const QString vinculo = B().NextID("GEN_ACS_CRED_SMARTCARD_ID");
  const TDateTime agora = B().Now();
  Gravar("insert into ACS_SMARTCARD (ID, NU_SMARTCARD, GEN_SITUACAO_ID) values (:ID, :N, 1)",
         {{"ID", cartao.toLongLong()}, {"N", numero}});
  Gravar("insert into PES_PESSOA (ID, NM_PESSOA, GEN_SITUACAO_ID) values (:ID, 'Cliente', 1)",
         {{"ID", pessoa.toLongLong()}});
  Gravar("insert into FAT_CONTRATO (ID, DE_CONTRATO, PES_PESSOA_ID, GEN_SITUACAO_ID) values (:ID, 'C', :P, 1)",
         {{"ID", contrato.toLongLong()}, {"P", pessoa.toLongLong()}});
  // FCA 2 and balance -1 are what GetFCA and GetSaldoAcessos must read back inside the
  // transaction; outside it no row exists and they answer 1 and 0.
  Gravar(
      "insert into ACS_CREDENCIADO (ID, ACS_FCA_ID, VL_SALDOACESSOS, DT_INICIO, NU_ACESSOSSIMULTANEOS, "
      "PES_PESSOA_ID, FAT_CONTRATO_ID, GEN_SITUACAO_ID) values (:ID, 2, -1, '2020-01-01', 1, :P, :C, 1)",
      {{"ID", credenciado.toLongLong()}, {"P", pessoa.toLongLong()}, {"C", contrato.toLongLong()}});
  Gravar(
      "insert into ACS_CRED_SMARTCARD (ID, ACS_SMARTCARD_ID, ACS_CREDENCIADO_ID, GEN_SITUACAO_ID) "
      "values (:ID, :S, :C, 1)",
      {{"ID", vinculo.toLongLong()}, {"S", cartao.toLongLong()}, {"C", credenciado.toLongLong()}});
  Gravar(
      "insert into VUVAV_CONTRATO_SMARTCARD (ID, ACS_CRED_SMARTCARD_ID, FAT_CONTRATO_ID, GEN_SITUACAO_ID) "
      "values (:ID, :V, :C, 1)",
      {{"ID", B().NextID("GEN_VUVAV_CONTRATO_SMARTCARD_ID").toLongLong()},
       {"V", vinculo.toLongLong()},
       {"C", contrato.toLongLong()}});
  // Entry 30 minutes ago and release 30 minutes ahead, with no exit time, make this an open
  // movement still within its released period for TemMovtoAberto and GetMovtoLiberado.
  Gravar(
      "insert into VUVAV_MOVTO (ID, DE_PLACA, NU_SMARTCARD, DH_ENTRADA, DH_LIBERADO, FL_STATUS_ACESSO, "
      "GEN_SITUACAO_ID, SEG_USUARIO_ID_ENTRADA, FL_TOLERANCIA, FK_EMPRESA) "
      "values (:ID, 'SEMPLACA', :N, :E, :L, 1, 1, 1, 0, 'i000000000000000000000001')",
      {{"ID", B().NextID("GEN_VUVAV_MOVTO_ID").toLongLong()},
       {"N", numero},
       {"E", SqlValue::FromDateTime(agora.AddMinutes(-30))},
       {"L", SqlValue::FromDateTime(agora.AddMinutes(30))}});
  // Changing the stored value to 42 lets GetToleranciaSaida show which transaction it read: 42
  // inside, the seeded value outside.
  Gravar("update SYS_PARAMS set PR_BIGINT = 42 where MM_PARAM = :K", {{"K", TZVRParametroGlobal::kParam85E1BC48}});

  using F = TZVRFuncoesAcesso;
  constexpr TZVRFalhaConsulta kNeutra = TZVRFalhaConsulta::Neutra;
  const qint64 id = cartao.toLongLong();
  // Booleans become "true" or "false" so that every case compares a QString.
  auto texto = [](bool b) { return QString(b ? "true" : "false"); };
  const ConsultaCase cases[] = {
      {"SmartcardAtivo", [&](TSQLTransaction* t) { return texto(F::SmartcardAtivo(numero, t)); }, "true", "false"},
      {"GetSmartcardID", [&](TSQLTransaction* t) { return QString::number(F::GetSmartcardID(numero, kNeutra, t)); },
       cartao, "-1"},
      {"TemCredencialAtiva", [&](TSQLTransaction* t) { return texto(F::TemCredencialAtiva(id, kNeutra, t)); }, "true",
       "false"},
      {"ValidarCredencial",
       [&](TSQLTransaction* t) {
         // The message starts as "Acesso negado": inside the transaction the credential validates
         // and the text stays as it was, while outside it is replaced with "CRED NAO LOCALIZADO".
         QString mensagem = "Acesso negado";
         return texto(F::ValidarCredencial(id, mensagem, kNeutra, t)) + " " + mensagem;
       },
       "true Acesso negado", "false CRED NAO LOCALIZADO"},
      {"GetSituacaoCredSmartcard", [&](TSQLTransaction* t) { return F::GetSituacaoCredSmartcard(id, kNeutra, t); }, "1",
       ""},
      {"GetCredenciadoID", [&](TSQLTransaction* t) { return F::GetCredenciadoID(id, kNeutra, t); }, credenciado, ""},
      {"GetFCA", [&](TSQLTransaction* t) { return QString::number(F::GetFCA(credenciado, t)); }, "2", "1"},
      {"GetSaldoAcessos", [&](TSQLTransaction* t) { return QString::number(F::GetSaldoAcessos(credenciado, t)); }, "-1",
       "0"},
      {"TemMovtoAberto", [&](TSQLTransaction* t) { return texto(F::TemMovtoAberto(numero, kNeutra, t)); }, "true",
       "false"},
      {"GetMovtoLiberado",
       [&](TSQLTransaction* t) { return texto(!F::GetMovtoLiberado(numero.toLongLong(), t)->IsEmpty()); }, "true",
       "false"},
      {"GetToleranciaSaida", [&](TSQLTransaction* t) { return QString::number(B().parametros->GetToleranciaSaida(t)); },
       "42", QString::number(seed.toleranciaSaida)},
  };
  // Each lookup is called with tr first and then with nullptr, so the second call shows that the
  // uncommitted rows stay invisible even after the transaction has used them.
  for (const ConsultaCase& c : cases) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(c.consulta(tr.get()), c.naTransacao);
    EXPECT_EQ(c.consulta(nullptr), c.fora);
  }
  // All 22 calls share tr, and none of them may commit or roll it back.
  EXPECT_TRUE(tr->Active()) << "a lookup never ends the transaction it is given";
}

TEST_F(ConsultasNaTransacaoTest, CalcularValor_BandsOfItsTransaction_FinalBandFromTheSameRows) {
  const QString tabela = B().AddPriceTable({});
  // The transaction sees what was committed before it started: started again after the table.
  tr->Rollback();
  tr->StartTransaction();
  // A single active band from 00:00 to 23:59 at 7.5 exists only inside tr, on a table that was
  // committed before tr started.
  const QString faixa = B().NextID("GEN_VUVAV_TABPRECOHORARIO_ID");
  Gravar(
      "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO, "
      "FL_TOLERANCIA, GEN_SITUACAO_ID) values (:ID, :T, '00:00:00', '23:59:00', 7.5, 0, 1)",
      {{"ID", faixa.toLongLong()}, {"T", tabela.toLongLong()}});
  // The entry at 08:00 is charged 90 minutes later, which falls inside the single band, so its
  // price of 7.5 becomes the fee.
  TZVRAcesso acesso;
  acesso.DhEntrada = TDateTime::Encode(2024, 1, 10, 8, 0, 0);
  acesso.SetTabelaPrecoID(tabela.toLongLong());
  acesso.SetDhCalculo(acesso.DhEntrada.AddMinutes(90));

  // Without a transaction the band is invisible: the fee stays at its initial 0.0 and no final
  // band is set.
  TZVRFuncoesCaixa::CalcularValor(acesso, 0);
  EXPECT_EQ(acesso.Valor, 0.0) << "without the transaction the table has no bands: the movement stays as it was";
  EXPECT_EQ(acesso.GetTabPrecoHorario(), nullptr);

  TZVRFuncoesCaixa::CalcularValor(acesso, 0, tr.get());
  EXPECT_EQ(acesso.Valor, 7.5);
  ASSERT_NE(acesso.GetTabPrecoHorario(), nullptr);
  EXPECT_EQ(acesso.GetTabPrecoHorario()->ID, faixa);
  EXPECT_EQ(acesso.GetTabPrecoHorario()->VUVAV_TABELAPRECO_ID, tabela);
  EXPECT_EQ(acesso.GetTabPrecoHorario()->VL_TABPRECOHORARIO, 7.5);
  EXPECT_EQ(acesso.GetTabPrecoHorario()->HR_FIM.ToQTime(), QTime(23, 59));
}

TEST_F(ConsultasNaTransacaoTest, GetSequence_InATransactionThatRollsBack_ValueStaysTaken) {
  // Read outside any transaction, as the baseline for the two reads that follow.
  const qint64 antes = B().Conn().GetSequence("GEN_SYS_LOG_ID").toLongLong();
  const qint64 naTransacao = B().Conn().GetSequence("GEN_SYS_LOG_ID", tr.get()).toLongLong();
  tr->Rollback();
  // The rollback does not give the value back: with a baseline of 10, the transaction takes 11 and
  // the next read outside gets 12.
  EXPECT_EQ(naTransacao, antes + 1);
  EXPECT_EQ(B().Conn().GetSequence("GEN_SYS_LOG_ID").toLongLong(), antes + 2);
}

}  // namespace
