// Exit with payment against a real Firebird database: the rows one paid exit writes, and that a
// failure anywhere leaves none of them and is reported.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "domain/NV31FinMovto.h"
#include "domain/ZVRAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "framework/ZVRParametroGlobal.h"
#include "tests/domain/FinCaixaFixture.h"
#include "tests/domain/QStringPrint.h"

namespace {

using fin_fixture::CaixaDatabase;
using fin_fixture::CaixaSeed;

// Format with no fractional seconds, so timestamps compare to the second and sub-second
// differences between a stored value and agora_ do not fail the comparisons.
constexpr const char* kFmt = "yyyy-mm-dd hh:nn:ss";

// Pagar maps each value to the seeded dinheiro or debito form ID. The settlement check maps it
// back the same way, so a case names a form without holding IDs.
enum class Forma { Dinheiro, Debito };

// The database and seed are static and shared by the whole suite, while agora_ and pagamentos_
// belong to one test. Helpers build a calculated movement and payments the way the kiosk would.
// Others read back the rows RegistrarSaidaPagamento is expected to write.
class SaidaPagamento : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Created once for the suite. seed_ keeps the IDs of the seeded table, bands, payment forms,
    // chart of accounts and product that every check compares against.
    base_ = std::make_unique<CaixaDatabase>("saida");
    seed_ = base_->SeedSaida();
  }
  static void TearDownTestSuite() { base_.reset(); }
  void SetUp() override {
    // Runs before every test. Each expectation of zero finance, billing or receivable rows relies
    // on Limpar having run first. agora_ comes from the database object's Now, not the local
    // clock, so expected times line up with what the database stores.
    base_->Limpar();
    agora_ = B().Now();
  }

  CaixaDatabase& B() { return *base_; }
  const CaixaSeed& S() { return seed_; }

  /// An open movement of the seeded table that entered an hour ago.
  QString NovoMovto(const QString& tabela = QString()) {
    // Entry an hour before agora_. An empty tabela means the seeded table; only the
    // missing-product case passes another one.
    return B().AddMovto({.numero = "250101120000",
                         .entrada = agora_.AddMinutes(-60),
                         .tabelaID = tabela.isEmpty() ? S().tabela : tabela});
  }

  /// The movement as the kiosk holds it after the fee calculation.
  std::unique_ptr<TZVRAcesso> Calculado(const QString& id, qint64 taxaCentavos, qint64 convenioCentavos,
                                        const QString& faixa = QString()) {
    // Loads the stored row and overlays what the fee calculation sets: calculation and exit at
    // agora_, release 15 minutes later, and fee and share converted from cents (800 becomes 8.00).
    // Without faixa, the band is the tolerance band for a zero fee and the paid band otherwise.
    // The case test expects these exact values to come back in the movement row.
    auto a = TZVRAcesso::Carregar(id);
    a->SetDhCalculo(agora_);
    a->SetDhSaida(agora_);
    a->SetDhLiberado(agora_.AddMinutes(15));
    a->Valor = static_cast<double>(taxaCentavos) / 100.0;
    a->ValorConvenio = static_cast<double>(convenioCentavos) / 100.0;
    // Tolerance follows only the fee. A zero fee with a 5.00 share (the ShareOnly case) is still
    // tolerance, and FL_TOLERANCIA "1" is expected for it.
    a->Tolerancia = taxaCentavos == 0;
    const QString band = !faixa.isEmpty() ? faixa : (taxaCentavos == 0 ? S().faixaTolerancia : S().faixaPaga);
    a->SetTabPrecoHorario(TZVRTabPrecoHorario::Carregar(band));
    return a;
  }

  /// A payment as the kiosk builds it: the form object and the amount, no stored form ID.
  void Pagar(Forma forma, qint64 centavos) {
    // Each call appends one settlement with only FormaPgto and VL_BAIXA set. pagamentos_ owns it
    // for the whole test, so the raw pointers handed out by Pagamentos stay valid through the call
    // and any repeat call.
    auto b = std::make_unique<TZVRFinMovtoBaixa>();
    b->FormaPgto = TZVRFinFormaPGTO::Carregar(forma == Forma::Dinheiro ? S().dinheiro : S().debito);
    b->VL_BAIXA = static_cast<double>(centavos) / 100.0;
    pagamentos_.push_back(std::move(b));
  }
  std::vector<TZVRFinMovtoBaixa*> Pagamentos() {
    // A non-owning list in insertion order, the order the settlement check expects the
    // FIN_MOVTO_BAIXA IDs to follow.
    std::vector<TZVRFinMovtoBaixa*> lista;
    for (auto& p : pagamentos_) lista.push_back(p.get());
    return lista;
  }

  TMoney MovtoMoney(const QString& id, const QString& col) {
    // col is spliced into the SQL text, so only column names written in this file go there; only
    // the ID is bound as a parameter.
    return B().Money("select " + col + " from VUVAV_MOVTO where ID = :ID", {{"ID", id.toLongLong()}});
  }
  int FinanceRows() {
    // Total rows across the six finance and billing tables. Zero means no piece of a financial or
    // billing movement was left behind, and comparing two totals shows whether a later call added
    // any row.
    return B().Count("FIN_MOVTO") + B().Count("FIN_MOVTO_RATEIO") + B().Count("FIN_MOVTO_BAIXA") +
           B().Count("FAT_MOVTO") + B().Count("FAT_MOVTO_ITEM") + B().Count("FAT_MOVTO_FIN");
  }

  /// Nothing of the exit stored: the row still open and untouched, no finance, billing or receivable rows.
  void ExpectNadaGravado(const QString& id) {
    EXPECT_EQ(FinanceRows(), 0);
    EXPECT_EQ(B().Count("VUVAV_CONVENIORECEBER"), 0);
    // "1" is the open status that a recorded exit replaces with "4". An empty string here stands
    // for a column the exit would have filled.
    EXPECT_EQ(B().Movto(id, "FL_STATUS_ACESSO"), "1");
    EXPECT_EQ(B().Movto(id, "DH_SAIDA"), "");
    EXPECT_EQ(B().Movto(id, "VL_PAGO"), "");
    EXPECT_EQ(B().Movto(id, "SEG_USUARIO_ID_SAIDA"), "");
    EXPECT_EQ(B().Movto(id, "FIN_MOVTO_ID"), "");
  }
  /// The failure was logged with the routine's name and its cause.
  void ExpectLogado(const QString& trecho) {
    // Only the newest SYS_LOG row (highest ID) is read, so the check sees the entry written by the
    // call under test. It must start with the routine name followed by a carriage return.
    const QString log = B().Scalar("select TX_LOG from SYS_LOG order by ID desc");
    EXPECT_TRUE(log.startsWith("RegistrarSaidaPagamento\r")) << log.toStdString();
    EXPECT_TRUE(log.contains(trecho)) << log.toStdString();
  }

  // Static inline, so one database serves every test and every parameter case of both suites
  // derived from this fixture.
  static inline std::unique_ptr<CaixaDatabase> base_;
  static inline CaixaSeed seed_;
  TDateTime agora_;
  std::vector<std::unique_ptr<TZVRFinMovtoBaixa>> pagamentos_;
};

// ---------------------------------------------------------------- table of exits

struct SaidaCase {
  // Also becomes the gtest instance name through the naming lambda, so it must stay a valid test
  // name made of letters, digits and underscores.
  const char* nome;
  qint64 taxa;      // cents
  qint64 convenio;  // cents
  std::vector<std::pair<Forma, qint64>> pagamentos{};
  // value_or(true) in the test makes an absent row behave like an explicit true.
  std::optional<bool> flagSaida{};  // SYS_PARAMS "354E470A-..."; nullopt: no row (default on)
  // When false no operator register is opened, and the movement's FIN_CAIXAOPERADOR_ID is expected
  // to stay empty.
  bool operadorAberto = true;
  // Expected return of RegistrarSaidaPagamento. When false, erro is the text that both the
  // returned message and the log must contain.
  bool grava = true;
  const char* erro = "";
};

class SaidaPagamentoCasos : public SaidaPagamento, public testing::WithParamInterface<SaidaCase> {};

// Sets the flag, optionally opens a register, creates and calculates one movement, adds the case's
// payments and calls RegistrarSaidaPagamento once. A refused case must leave nothing and log the
// cause. A recorded case is checked row by row: the movement, the receivable, then the finance and
// billing rows unless the fee is zero.
TEST_P(SaidaPagamentoCasos, RecordsTheExitAndItsMovements) {
  const SaidaCase& c = GetParam();
  B().SetFlag(TZVRParametroGlobal::kParam354E470A, c.flagSaida);
  const QString operador = c.operadorAberto ? B().AbrirOperador(CaixaDatabase::UsuarioID) : QString();
  const QString id = NovoMovto();
  auto acesso = Calculado(id, c.taxa, c.convenio);
  for (const auto& [forma, valor] : c.pagamentos) Pagar(forma, valor);

  QString erro;
  const bool gravou = TZVRFuncoesCaixa::RegistrarSaidaPagamento(*acesso, Pagamentos(), &erro);

  // ASSERT stops here, because a wrong outcome would make every row check below fail along with
  // it.
  ASSERT_EQ(gravou, c.grava) << erro.toStdString();
  if (!c.grava) {
    EXPECT_TRUE(erro.contains(c.erro)) << erro.toStdString();
    ExpectNadaGravado(id);
    ExpectLogado(c.erro);
    return;
  }
  EXPECT_EQ(erro, "");

  // The movement's row.
  const TMoney taxa = TMoney::FromCents(c.taxa), convenio = TMoney::FromCents(c.convenio);
  EXPECT_EQ(B().Movto(id, "FL_STATUS_ACESSO"), "4");
  // Only an explicit false leaves DH_SAIDA null. DH_LIBERADO, status and amounts are written
  // either way.
  if (c.flagSaida.value_or(true))
    EXPECT_EQ(B().MovtoDateTime(id, "DH_SAIDA").Format(kFmt), agora_.Format(kFmt));
  else
    EXPECT_EQ(B().Movto(id, "DH_SAIDA"), "") << "with the setting off the vehicle leaves through the devices";
  EXPECT_EQ(B().MovtoDateTime(id, "DH_LIBERADO").Format(kFmt), agora_.AddMinutes(15).Format(kFmt));
  EXPECT_EQ(B().Movto(id, "VUVAV_TABELAPRECO_ID"), S().tabela);
  EXPECT_EQ(B().Movto(id, "VUVAV_TABPRECOHORARIO_ID"), c.taxa == 0 ? S().faixaTolerancia : S().faixaPaga);
  EXPECT_EQ(B().Movto(id, "FL_TOLERANCIA"), c.taxa == 0 ? "1" : "0");
  EXPECT_EQ(MovtoMoney(id, "VL_TABELAPRECO"), taxa + convenio);
  EXPECT_EQ(MovtoMoney(id, "VL_TOTAL"), taxa + convenio);
  EXPECT_EQ(MovtoMoney(id, "VL_CCP"), TMoney());
  EXPECT_EQ(MovtoMoney(id, "VL_DESCONTO"), TMoney());
  EXPECT_EQ(MovtoMoney(id, "VL_CP"), convenio);
  EXPECT_EQ(MovtoMoney(id, "VL_AVULSO"), taxa);
  EXPECT_EQ(MovtoMoney(id, "VL_PAGO"), taxa);
  EXPECT_EQ(B().Movto(id, "SEG_USUARIO_ID_SAIDA"), QString::number(CaixaDatabase::UsuarioID));
  EXPECT_EQ(B().Movto(id, "DE_PLACA"), "SEMPLACA");

  // The receivable of the agreement share.
  EXPECT_EQ(B().Count("VUVAV_CONVENIORECEBER"), c.convenio > 0 ? 1 : 0);
  if (c.convenio > 0) {
    EXPECT_EQ(B().Money("select VL_RECEBER from VUVAV_CONVENIORECEBER"), convenio);
    EXPECT_EQ(B().Scalar("select VUVAV_MOVTO_ID from VUVAV_CONVENIORECEBER"), id);
  }

  // A zero fee writes no finance or billing rows and no links, and acesso gets no FinMovtoID.
  // NoOperatorRegister_Fee0_Recorded expects this to succeed with no open register, so a register
  // is required only when money is taken.
  if (c.taxa == 0) {
    EXPECT_EQ(FinanceRows(), 0);
    EXPECT_EQ(B().Movto(id, "FIN_CAIXAOPERADOR_ID"), "");
    EXPECT_EQ(B().Movto(id, "FIN_MOVTO_ID"), "");
    EXPECT_EQ(B().Movto(id, "FAT_MOVTO_ID"), "");
    EXPECT_EQ(acesso->FinMovtoID, "");
    return;
  }

  // The financial movement, its apportionment and settlements; the billing movement and its link.
  const QString fin = B().Movto(id, "FIN_MOVTO_ID");
  const QString fat = B().Movto(id, "FAT_MOVTO_ID");
  ASSERT_FALSE(fin.isEmpty());
  ASSERT_FALSE(fat.isEmpty());
  EXPECT_EQ(B().Movto(id, "FIN_CAIXAOPERADOR_ID"), operador);
  EXPECT_EQ(B().Count("FIN_MOVTO"), 1);
  // These selects have no WHERE and rely on the single FIN_MOVTO row asserted just above.
  const auto finCol = [&](const QString& col) { return B().Scalar("select " + col + " from FIN_MOVTO"); };
  EXPECT_EQ(finCol("ID"), fin);
  EXPECT_EQ(finCol("FIN_CAIXAOPERADOR_ID"), operador);
  // The financial movement carries the fee only; the share goes to the receivable. In the Fee10
  // case VL_MOVTO is 10.00 while VL_TOTAL is 15.00.
  EXPECT_EQ(B().Money("select VL_MOVTO from FIN_MOVTO"), taxa);
  EXPECT_EQ(finCol("TP_LANCAMENTO"), "1");
  EXPECT_EQ(finCol("FL_VINCULADO"), "1");
  EXPECT_EQ(finCol("DE_MSG_VINCULADO"), "Movimento de acesso(SEMPLACA)");
  EXPECT_EQ(finCol("DE_HISTORICO"), QString::fromUtf8("Movimento de Saída(Estacionamento Rotativo)"));
  EXPECT_EQ(finCol("GEN_SIT_LANC"), "102");
  EXPECT_EQ(finCol("PES_PESSOA_ID"), "");
  EXPECT_EQ(B().Scalar("select FIN_MOVTO_ID || '/' || FIN_PLCONTA_ID from FIN_MOVTO_RATEIO"),
            fin + "/" + S().planoConta);
  EXPECT_EQ(B().Count("FIN_MOVTO_RATEIO"), 1);
  EXPECT_EQ(B().Money("select VL_RATEIO from FIN_MOVTO_RATEIO"), taxa);
  EXPECT_EQ(B().Count("FAT_MOVTO"), 1);
  // coalesce turns null person and contract into 0, so one string checks the ID, GEN_SIT_FAT 4 and
  // that neither is set.
  EXPECT_EQ(B().Scalar("select ID || '/' || GEN_SIT_FAT || '/' || coalesce(PES_PESSOA_ID, 0) || '/' || "
                       "coalesce(FAT_CONTRATO_ID, 0) from FAT_MOVTO"),
            fat + "/4/0/0");
  EXPECT_EQ(B().Count("FAT_MOVTO_ITEM"), 1);
  EXPECT_EQ(B().Scalar("select FAT_MOVTO_ID || '/' || FAT_PRODUTO_ID from FAT_MOVTO_ITEM"), fat + "/" + S().produto);
  EXPECT_EQ(B().Money("select VL_ITEM from FAT_MOVTO_ITEM"), taxa);
  // QT_ITEM is read through AsMoney, so FromCents(100) means a quantity of 1.
  EXPECT_EQ(B().Money("select QT_ITEM from FAT_MOVTO_ITEM"), TMoney::FromCents(100));
  EXPECT_EQ(B().Scalar("select FAT_MOVTO_ID || '/' || FIN_MOVTO_ID from FAT_MOVTO_FIN"), fat + "/" + fin);
  // Both movements are dated at the exit time agora_, compared to the second.
  for (const char* sql : {"select DH_MOVTO from FIN_MOVTO", "select DH_MOVTO from FAT_MOVTO"}) {
    auto q = B().Conn().NewQuery(sql);
    q->Open();
    EXPECT_EQ(q->Fields(0).AsDateTime().Format(kFmt), agora_.Format(kFmt)) << sql << ": the exit time";
  }

  // One settlement per payment, in list order.
  auto q = B().Conn().NewQuery("select FIN_MOVTO_ID, FIN_FORMA_PGTO_ID, VL_BAIXA from FIN_MOVTO_BAIXA order by ID");
  q->Open();
  for (const auto& [forma, valor] : c.pagamentos) {
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName("FIN_MOVTO_ID").AsString(), fin);
    EXPECT_EQ(q->FieldByName("FIN_FORMA_PGTO_ID").AsString(), forma == Forma::Dinheiro ? S().dinheiro : S().debito);
    EXPECT_EQ(q->FieldByName("VL_BAIXA").AsMoney(), TMoney::FromCents(valor));
    q->Next();
  }
  // No settlement beyond the payments given.
  EXPECT_TRUE(q->Eof());

  // The movement now holds its financial movement with this exit's payments, for the receipt.
  EXPECT_EQ(acesso->FinMovtoID, fin);
  ASSERT_NE(acesso->GetFinMovto(), nullptr);
  EXPECT_EQ(acesso->GetFinMovto()->CarregarBaixas().size(), c.pagamentos.size());
}

// Matched against both the returned error and the newest log entry when a fee is due and no
// register is open.
const char* kSemOperador = "Nenhum caixa de operador aberto";

// Covers tolerance, one and split payments, a share with and without a fee, the flag explicitly
// off and on, a refusal without a register, and a zero fee that needs none.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaidaPagamentoCasos,
    testing::Values(
        SaidaCase{.nome = "Fee0_WithinTolerance_NoFinanceRows", .taxa = 0, .convenio = 0},
        SaidaCase{.nome = "Fee8_OnePayment", .taxa = 800, .convenio = 0, .pagamentos = {{Forma::Dinheiro, 800}}},
        SaidaCase{.nome = "Fee8_SplitPayment_TwoSettlementsInOrder",
                  .taxa = 800,
                  .convenio = 0,
                  .pagamentos = {{Forma::Debito, 500}, {Forma::Dinheiro, 300}}},
        SaidaCase{.nome = "Fee10_AgreementShare5_Receivable",
                  .taxa = 1000,
                  .convenio = 500,
                  .pagamentos = {{Forma::Debito, 1000}}},
        SaidaCase{.nome = "ShareOnly_NoFinanceRows_Receivable", .taxa = 0, .convenio = 500},
        SaidaCase{.nome = "ExitFlagOff_NoExitTime",
                  .taxa = 800,
                  .convenio = 0,
                  .pagamentos = {{Forma::Dinheiro, 800}},
                  .flagSaida = false},
        SaidaCase{.nome = "ExitFlagOn_ExitTime",
                  .taxa = 800,
                  .convenio = 0,
                  .pagamentos = {{Forma::Dinheiro, 800}},
                  .flagSaida = true},
        SaidaCase{.nome = "NoOperatorRegister_Fee8_Refused",
                  .taxa = 800,
                  .convenio = 0,
                  .pagamentos = {{Forma::Dinheiro, 800}},
                  .operadorAberto = false,
                  .grava = false,
                  .erro = kSemOperador},
        SaidaCase{.nome = "NoOperatorRegister_Fee0_Recorded", .taxa = 0, .convenio = 0, .operadorAberto = false}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------- missing records

struct FaltaCase {
  // Chooses which required record the test breaks before the call.
  const char* nome;
  // A UTF-8 fragment expected in both the returned error and the log.
  const char* erro;
};

class SaidaPagamentoFalta : public SaidaPagamento, public testing::WithParamInterface<FaltaCase> {};

TEST_P(SaidaPagamentoFalta, FailsWithClearMessage_NothingWritten) {
  // Each case starts from a valid paid exit (fee 8.00, share 5.00, one cash payment, open
  // register) and breaks exactly one thing. The call must then fail with the case's message, write
  // nothing and log it.
  const FaltaCase& c = GetParam();
  B().AbrirOperador(CaixaDatabase::UsuarioID);
  const std::string nome = c.nome;
  // Only this case swaps in the seeded table and band that have no product; every other case uses
  // the defaults.
  const QString id = NovoMovto(nome == "PriceTableWithoutProduct" ? S().tabelaSemProduto : QString());
  auto acesso = Calculado(id, 800, 500, nome == "PriceTableWithoutProduct" ? S().faixaSemProduto : QString());
  Pagar(Forma::Dinheiro, 800);
  std::unique_ptr<TBRXUsuario> usuario;
  if (nome == "BandWithoutChartOfAccounts")
    acesso->SetTabPrecoHorario(TZVRTabPrecoHorario::Carregar(S().faixaSemPlano));
  if (nome == "NoFinalBand") acesso->SetTabPrecoHorario(nullptr);
  // Points the movement at a price-table ID for which the case expects "não encontrada".
  if (nome == "PriceTableGone") acesso->SetTabelaPrecoID(987654);
  if (nome == "PaymentWithoutForm") pagamentos_.back()->FormaPgto.reset();
  // The logged-in user is moved out for the call only.
  if (nome == "NoUserLoggedIn") usuario = std::move(B().seguranca.Usuario);

  QString erro;
  const bool gravou = TZVRFuncoesCaixa::RegistrarSaidaPagamento(*acesso, Pagamentos(), &erro);
  // Put back right after the call, before any expectation, so later tests on the shared database
  // object have a user again.
  if (usuario) B().seguranca.Usuario = std::move(usuario);

  EXPECT_FALSE(gravou);
  EXPECT_TRUE(erro.contains(QString::fromUtf8(c.erro))) << erro.toStdString();
  ExpectNadaGravado(id);
  ExpectLogado(QString::fromUtf8(c.erro));
}

INSTANTIATE_TEST_SUITE_P(Cases, SaidaPagamentoFalta,
                         testing::Values(FaltaCase{"PriceTableWithoutProduct", "sem produto"},
                                         FaltaCase{"BandWithoutChartOfAccounts", "sem plano de contas"},
                                         FaltaCase{"NoFinalBand", "sem faixa horária"},
                                         FaltaCase{"PriceTableGone", "não encontrada"},
                                         FaltaCase{"PaymentWithoutForm", "Pagamento sem forma de pagamento"},
                                         FaltaCase{"NoUserLoggedIn", "Nenhum usuário logado"}),
                         [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------- failures and repeats

TEST_F(SaidaPagamento, DatabaseErrorOnTheLastWrite_EveryRowRolledBackAndReported) {
  // With a fee of 10.00, a share of 5.00 and two payments, the finance, billing, settlement and
  // receivable rows all come before the failing movement update, and all of them must vanish.
  B().AbrirOperador(CaixaDatabase::UsuarioID);
  const QString id = NovoMovto();
  auto acesso = Calculado(id, 1000, 500);
  Pagar(Forma::Debito, 600);
  Pagar(Forma::Dinheiro, 400);
  // Longer than DE_PLACA holds: the row's update, written after every other row, is refused.
  acesso->Placa = QString(40, 'X');

  QString erro;
  EXPECT_FALSE(TZVRFuncoesCaixa::RegistrarSaidaPagamento(*acesso, Pagamentos(), &erro));
  EXPECT_FALSE(erro.isEmpty());
  ExpectNadaGravado(id);
  // The unchanged plate shows the failing update itself left no trace.
  EXPECT_EQ(B().Movto(id, "DE_PLACA"), "SEMPLACA");
  // The log must contain the whole returned error text.
  ExpectLogado(erro);
  EXPECT_EQ(acesso->FinMovtoID, "") << "the movement does not point at a movement that was never stored";
}

TEST_F(SaidaPagamento, SecondRun_ExitAlreadyRecorded_WritesNothingAndReportsFalse) {
  B().AbrirOperador(CaixaDatabase::UsuarioID);
  const QString id = NovoMovto();
  auto acesso = Calculado(id, 800, 0);
  Pagar(Forma::Dinheiro, 800);
  // The first run must succeed; linhas records its rows so the second run can be shown to add
  // none.
  ASSERT_TRUE(TZVRFuncoesCaixa::RegistrarSaidaPagamento(*acesso, Pagamentos()));
  const int linhas = FinanceRows();

  // A fresh calculation of the same movement, now exited, reusing the same payment list.
  auto outra = Calculado(id, 800, 0);
  QString erro;
  EXPECT_FALSE(TZVRFuncoesCaixa::RegistrarSaidaPagamento(*outra, Pagamentos(), &erro));
  EXPECT_TRUE(erro.contains(QString::fromUtf8("saída já registrada"))) << erro.toStdString();
  EXPECT_EQ(FinanceRows(), linhas);

  // NextID takes a new generator value, so no movement row has this ID. With no payments the call
  // must still return false.
  EXPECT_FALSE(TZVRFuncoesCaixa::RegistrarSaidaPagamento(*Calculado(B().NextID("GEN_VUVAV_MOVTO_ID"), 0, 0), {}))
      << "no movement with that ID";
}

TEST_F(SaidaPagamento, Plate_RewrittenOnlyWhenItDiffersApartFromBlanks) {
  const QString igual = NovoMovto();
  auto a = Calculado(igual, 0, 0);
  // Differs only by surrounding blanks, so the stored plate stays as it was. The zero-fee calls in
  // this test pass no payments and open no register.
  a->Placa = "  SEMPLACA ";
  ASSERT_TRUE(TZVRFuncoesCaixa::RegistrarSaidaPagamento(*a, {}));
  EXPECT_EQ(B().Movto(igual, "DE_PLACA"), "SEMPLACA");

  const QString outra = NovoMovto();
  auto b = Calculado(outra, 0, 0);
  // A real difference is written as given.
  b->Placa = "ABC1D23";
  ASSERT_TRUE(TZVRFuncoesCaixa::RegistrarSaidaPagamento(*b, {}));
  EXPECT_EQ(B().Movto(outra, "DE_PLACA"), "ABC1D23");
}

TEST_F(SaidaPagamento, MovementWithoutExitTime_GetsTheServerTime) {
  B().AbrirOperador(CaixaDatabase::UsuarioID);
  const QString id = NovoMovto();
  auto acesso = Calculado(id, 800, 0);
  // A default TDateTime means no exit time. The call must fill it from the server clock and copy
  // it back into acesso, as checked below.
  acesso->SetDhSaida(TDateTime());
  Pagar(Forma::Dinheiro, 800);
  const TDateTime antes = B().Now();
  ASSERT_TRUE(TZVRFuncoesCaixa::RegistrarSaidaPagamento(*acesso, Pagamentos()));
  const TDateTime saida = B().MovtoDateTime(id, "DH_SAIDA");
  // One second of slack on each side, bracketed by reads of B().Now() around the call.
  EXPECT_GE(saida.AddSeconds(1), antes) << "not the empty date of 1899";
  EXPECT_LE(saida, B().Now().AddSeconds(1));
  EXPECT_EQ(acesso->GetDhSaida().Format(kFmt), saida.Format(kFmt));
}

}  // namespace
