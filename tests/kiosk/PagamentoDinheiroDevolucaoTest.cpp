// Cash the kiosk gives back on its own, end to end through the real main form and the MDB adapter
// simulator: money offered after the amount was reached, a payback the adapter could not write, and a
// note whose stacking the validator never reports.

#include <gtest/gtest.h>

#include <QStackedWidget>
#include <QTest>
#include <vector>

#include "kiosk/cashflow/MdbWaferLife.h"
#include "kiosk/cashflow/NV31DeviceCashFlowMDB2RS232WaferLife.h"
#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/DinheiroFixture.h"
#include "tools/sim/mdb/MdbAdapterSim.h"

namespace {

using namespace std::chrono_literals;
using namespace estado_kiosk;
using namespace dinheiro_fixture;

const QString kFalhaTroco = QStringLiteral("NÃO FOI POSSÍVEL LIBERAR O TROCO.\rPROCURE O ATENDIMENTO.");
const QByteArray kNota5Empilhada = "30 81 09";

TEST_F(KioskCashPaymentTest, MoneyOfferedAfterTheAmountWasReached_IsGivenBackOnce_AndTheExitRecordedWithTheFee) {
  // Real pace: the window between the line that reaches the amount and the acceptors going off is
  // the driver's own, as a customer feeding money quickly meets it.
  TClock::SetScale(1.0);
  struct Caso {
    const char* nome;
    TMdbAdapterSim::Oferta oferta;
    int atrasoMs;  // after the validator reported the 5,00 note that pays the fee stacked
  };
  std::vector<Caso> casos;
  for (const int atraso : {0, 100, 300}) {
    casos.push_back({"a coin of 1,00", {false, kMoeda1}, atraso});
    casos.push_back({"a note of 10,00", {true, kNota10}, atraso});
  }
  StartKiosk();
  QStringList desfechos;
  int n = 0;
  for (const Caso& c : casos) {
    const std::string nome = std::string(c.nome) + ", " + std::to_string(c.atrasoMs) + " ms";
    const QString ticket = QString("2501011500%1").arg(++n, 2, 10, QLatin1Char('0'));
    const QString id = LookUp(ticket, 40);  // 5,00
    const std::int64_t pagas = sim_.MoedasPagas();
    const std::int64_t empilhadas = sim_.NotasEmpilhadas();
    const std::int64_t devolvidas = sim_.NotasDevolvidas();
    sim_.OferecerAposLinha(kNota5Empilhada, std::chrono::milliseconds(c.atrasoMs), c.oferta);
    PayInCash();
    ASSERT_TRUE(sim_.InserirNota(kNota5)) << nome;
    WaitForIdle();
    ASSERT_TRUE(Aguardar([this] { return sim_.OfertaAceita().has_value(); }))
        << nome << ": the late money was never offered";
    const bool aceita = *sim_.OfertaAceita();
    // Taken: the fee's note, the coin when the changer took it, any note stacked besides.
    const TMoney tomado = TMoney::FromCents(500) + TMoney::FromCents(aceita && !c.oferta.nota ? 100 : 0) +
                          TMoney::FromCents(1000) * (sim_.NotasEmpilhadas() - empilhadas - 1);
    if (aceita) {
      // The late money settles once the worker has read it, after the restart.
      ASSERT_TRUE(Aguardar(
          [&] { return c.oferta.nota ? sim_.NotasDevolvidas() == devolvidas + 1 : sim_.MoedasPagas() > pagas; }, 5000))
          << nome << ": the late money was not given back; notes given back: " << sim_.NotasDevolvidas() - devolvidas
          << ", coins paid: " << sim_.MoedasPagas() - pagas;
    }
    QTest::qWait(500);  // nothing more goes out

    const TMoney pago = TMoney::FromCents(50) * (sim_.MoedasPagas() - pagas);
    EXPECT_EQ(pago, tomado - TMoney::FromCents(500)) << nome << ": paid out after the amount was reached";
    EXPECT_FALSE(sim_.NotaEmEscrow().has_value()) << nome;
    EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4") << nome;
    EXPECT_EQ(Baixa(id), std::make_pair(QString("1"), TMoney::FromCents(500))) << nome << ": recorded once, the fee";
    EXPECT_EQ(LinhasLog(ticket, FormatMoneyBR(c.oferta.nota ? TMoney::FromCents(1000) : TMoney::FromCents(100))),
              aceita ? 1 : 0)
        << nome << ": the money given back is in the system log with its ticket";
    desfechos << QString::fromStdString(nome) + (aceita ? ": taken, given back" : ": refused, acceptor off");
  }
  RecordProperty("desfechos", desfechos.join("; ").toStdString());
}

struct CasoDevolucao {
  const char* nome;
  bool saidaRecusada;   // the exit cannot be recorded (a table without a product): the payment fails
  QByteArray desligar;  // the adapter is pulled out right after this command (empty: at "GRAVANDO LIBERAÇÃO")
  int moedasPagas;      // coins of 0,01 written
  const char* naoPago;  // "X de Y" of the log row
  friend void PrintTo(const CasoDevolucao& c, std::ostream* os) { *os << c.nome; }
};

class KioskCashPaybackTest : public KioskCashPaymentTest, public testing::WithParamInterface<CasoDevolucao> {};

TEST_P(KioskCashPaybackTest, AdapterUnplugged_ShowsTheFailure_LogsWhatWasNotPaidBack_CountsOnlyTheCoinsWritten) {
  const CasoDevolucao& c = GetParam();
  // Coins of 4,50 paid back in coins of 0,01: 450 coins, two payout commands (255 and 195).
  folder_.SetConfig("CASHFLOW", "MENORVALOR", "0,01");
  folder_.SetConfig("CASHFLOW", "VALORMOEDA_E", "4,50");
  StartKiosk();
  const QString ticket = c.saidaRecusada ? "250101150101" : "250101150102";
  const QString id = LookUp(ticket, 40, c.saidaRecusada ? pagamento_.tabelaSemProduto : QString());
  const int linhasAntes = LinhasFinanceiras();
  PayInCash();
  ASSERT_TRUE(sim_.InserirMoeda(kMoeda1));
  ASSERT_TRUE(Aguardar([this] { return mensagens_.contains(QString("VALOR PAGO: 4,50")); }))
      << "the coin was not counted: " << mensagens_.join(" | ").toStdString();
  if (c.desligar.isEmpty()) {
    QObject::connect(&Main(), &TZVR_Main::MensagemExibida, [this](const QString& texto) {
      if (texto == "GRAVANDO LIBERAÇÃO") sim_.Desconectar();
    });
    ASSERT_TRUE(sim_.InserirMoeda(kMoeda1));  // 9,00 of 7,00: the payment completes
  } else {
    sim_.DesconectarAoReceber(c.desligar);
    QTest::mouseClick(Main().pnlFormaPGTOPBtnCancelar, Qt::LeftButton);
  }
  WaitForIdle();

  EXPECT_EQ(sim_.MoedasPagas(), c.moedasPagas);
  EXPECT_TRUE(mensagens_.contains(kFalhaTroco)) << mensagens_.join(" | ").toStdString();
  EXPECT_TRUE(mensagens_.filter("RETIRE O DINHEIRO DEVOLVIDO").isEmpty()) << "nothing says it was all given back";
  // CONTAINING with the text after "não", so the accent is not compared.
  EXPECT_EQ(LinhasLog(ticket, QString("paga: ") + c.naoPago), 1);
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "1");
  EXPECT_EQ(LinhasFinanceiras(), linhasAntes);
  EXPECT_TRUE(Recibo().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Payback, KioskCashPaybackTest,
    testing::Values(CasoDevolucao{"Cancel_UnpluggedBeforeThePayback", false, mdb::TiposNota(false), 0, "4,50 de 4,50"},
                    CasoDevolucao{"Cancel_UnpluggedBetweenTwoPayoutCommands", false, mdb::PagarMoedas(255), 255,
                                  "1,95 de 4,50"},
                    CasoDevolucao{"ExitNotRecorded_UnpluggedBeforeThePayback", true, {}, 0, "9,00 de 9,00"}),
    [](const testing::TestParamInfo<CasoDevolucao>& info) { return std::string(info.param.nome); });

TEST_F(KioskCashPaymentTest, StackNeverReported_GivesThePaymentUp_LogsTheNote_AndRecordsNoExit) {
  struct Caso {
    const char* nome;
    int moedas;  // coins of 1,00 before the note
  };
  const Caso casos[] = {{"a note alone", 0}, {"a coin, then a note", 1}};
  StartKiosk();
  sim_.SetIgnorarEmpilhar(true);  // a jammed validator: the stack command is taken, nothing is reported
  int n = 0;
  for (const Caso& c : casos) {
    const QString ticket = QString("2501011502%1").arg(++n, 2, 10, QLatin1Char('0'));
    const QString id = LookUp(ticket, 40);
    const int linhasAntes = LinhasFinanceiras();
    const std::int64_t pagas = sim_.MoedasPagas();
    const std::int64_t devolvidas = sim_.NotasDevolvidas();
    mensagens_.clear();
    PayInCash();
    for (int i = 0; i < c.moedas; ++i) ASSERT_TRUE(sim_.InserirMoeda(kMoeda1)) << c.nome;
    ASSERT_TRUE(Aguardar([&] { return Main().CashFlow->ValorMoedas() == TMoney::FromCents(100 * c.moedas); }))
        << c.nome << ": coins counted: " << FormatMoneyBR(Main().CashFlow->ValorMoedas()).toStdString();
    ASSERT_TRUE(sim_.InserirNota(kNota10)) << c.nome;
    WaitForIdle();
    QTest::qWait(Real(1000ms));

    EXPECT_TRUE(mensagens_.contains(kFalhaTroco)) << c.nome << ": " << mensagens_.join(" | ").toStdString();
    EXPECT_EQ(LinhasLog(ticket, "recebida: 10,00"), 1) << c.nome;
    EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "1") << c.nome << ": no exit for money not seen";
    EXPECT_EQ(LinhasFinanceiras(), linhasAntes) << c.nome;
    EXPECT_EQ(sim_.MoedasPagas() - pagas, 2 * c.moedas) << c.nome << ": the coins taken went back, the note not paid";
    EXPECT_EQ(sim_.NotasDevolvidas(), devolvidas + 1) << c.nome << ": still in escrow, it was handed back";
    EXPECT_EQ(sim_.NotasEmpilhadas(), 0) << c.nome;
    EXPECT_FALSE(sim_.NotaEmEscrow().has_value()) << c.nome;
    EXPECT_TRUE(Recibo().isEmpty()) << c.nome;
  }
}

}  // namespace
