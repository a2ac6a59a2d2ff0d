// An operation whose exit is recorded is closed for good: whatever the terminal check finds when the
// kiosk restarts after it, no later time-out gives its cash back or undoes its card transaction. And a
// cash payment of nothing completes at once. The real main form offscreen, a fresh Firebird database
// behind the fault proxy, the MDB adapter simulator on a pseudo-terminal and the simulated card network.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "kiosk/ZVRGUIExibirMensagem.h"
#include "kiosk/cashflow/MdbWaferLife.h"
#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/PagamentoFixture.h"
#include "tools/sim/mdb/MdbAdapterSim.h"

namespace {

using namespace std::chrono_literals;
using kiosk_fixture::Aguardar;
using pagamento_fixture::PagamentoTest;
using namespace estado_kiosk;

constexpr int kNota10 = 2;  // type C

/// A kiosk that takes cash on the simulated adapter and cards on the simulated network.
class KioskCashAndCardTest : public PagamentoTest {
 protected:
  void SetUp() override {
    PagamentoTest::SetUp();
    sim_.Start({.periodoOcioso = 200ms});
    pagamento_fixture::ConfigurarDinheiro(folder_, sim_.Porta());
    ComCartao("approve-debit.txt");
  }
  void TearDown() override {
    PagamentoTest::TearDown();
    sim_.Stop();
  }

  /// Coin payout commands (0F 02 n) the adapter got since its commands were last cleared.
  int ComandosPagamento() const {
    const QByteArray pagar = mdb::PagarMoedas(0).left(2);
    const auto comandos = sim_.Comandos();
    return static_cast<int>(
        std::count_if(comandos.begin(), comandos.end(), [&](const QByteArray& c) { return c.startsWith(pagar); }));
  }

  /// Waits for one tick of the inactivity timer and what it runs.
  static void AguardarTick() { QTest::qWait(Real(30000ms) + 1000); }

  TMdbAdapterSim sim_;
};

enum class Forma { Dinheiro, Cartao };

struct CasoEncerrado {
  const char* nome;
  Forma forma;
  int estado;  // what the terminal check finds after the completion
  friend void PrintTo(const CasoEncerrado& c, std::ostream* os) { *os << c.nome; }
};

class KioskClosedOperationTest : public KioskCashAndCardTest, public testing::WithParamInterface<CasoEncerrado> {};

TEST_P(KioskClosedOperationTest, LaterTicks_GiveNothingBack_UndoNothing_AndLeaveTheRowsAlone) {
  const CasoEncerrado& c = GetParam();
  StartKiosk();
  const QString id = LookUp("250101140001", 40);
  ASSERT_EQ(Main().lblValorFormaPGTO->text(), "5,00");

  // The completion's last message: the change is paid, the receipt printed, the restart next. From
  // here on, nothing may touch the money again.
  int linhasFinanceiras = -1;
  QObject::connect(&Main(), &TZVR_Main::MensagemExibida, [&](const QString& texto) {
    if (texto != "OPERAÇÃO FINALIZADA") return;
    linhasFinanceiras = LinhasFinanceiras();
    sim_.LimparComandos();
    if (c.estado != kOcioso) proxy_->SetMode(FaultProxy::Mode::Cut);
  });
  if (c.forma == Forma::Dinheiro) {
    QTest::mouseClick(Main().PnlBtnPagarDinheiro, Qt::LeftButton);
    ASSERT_TRUE(Aguardar([this] { return sim_.NoteiroLigado() && sim_.MoedeiroLigado(); }))
        << "the acceptors were not switched on";
    ASSERT_TRUE(sim_.InserirNota(kNota10));
  } else {
    QTest::mouseClick(Main().PnlBtnPagarCartaoDebito, Qt::LeftButton);
  }
  ASSERT_TRUE(Aguardar([&] { return linhasFinanceiras >= 0 && Main().Estado != kOperacaoFinalizada; }, 15000))
      << "the payment did not complete and restart; state: " << Main().Estado;
  const int moedasTroco = sim_.MoedasPagas();
  ASSERT_EQ(moedasTroco, c.forma == Forma::Dinheiro ? 10 : 0) << "5,00 of change in coins of 0,50";

  switch (c.estado) {
    case kOcioso:
      // The next driver walks away from the reading page: the time-out cancels and restarts.
      ASSERT_EQ(Main().Estado, kOcioso);
      QTest::mouseClick(Main().pnlBtnIniciar, Qt::LeftButton);
      ASSERT_EQ(Main().Estado, kLendoTicket);
      EXPECT_TRUE(Aguardar([this] { return Main().Estado == kOcioso; }, Real(30000ms) + 2000))
          << "the time-out did not cancel the reading; state: " << Main().Estado;
      break;
    case kSemCaixa:
      // The database comes back without an open operator register: a tick finds state 0, and the
      // next one times the operation out.
      ASSERT_EQ(Main().Estado, kSemBanco);
      WithoutOperatorRegister();
      proxy_->SetMode(FaultProxy::Mode::Pass);
      EXPECT_TRUE(Aguardar([this] { return Main().Estado == kSemCaixa; }, Real(30000ms) + 2000))
          << "the check did not find the register missing; state: " << Main().Estado;
      EXPECT_TRUE(Aguardar([this] { return !Main().tmInoperante->isActive(); }, Real(30000ms) + 2000))
          << "the operation was not timed out";
      break;
    case kSemBanco:
      ASSERT_EQ(Main().Estado, kSemBanco);
      AguardarTick();
      EXPECT_EQ(Main().Estado, kSemBanco);
      break;
  }
  QTest::qWait(Real(1000ms));

  EXPECT_EQ(Main().Estado, c.estado);
  EXPECT_EQ(sim_.MoedasPagas(), moedasTroco) << "no coin beyond the change";
  EXPECT_EQ(ComandosPagamento(), 0);
  if (c.forma == Forma::Cartao) {
    EXPECT_EQ(Diario().count("CONFIRM"), 1);
  }
  EXPECT_FALSE(Diario().contains("UNDO"));
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4");
  EXPECT_EQ(MovtoMoney(id, "VL_PAGO"), TMoney::FromCents(500));
  EXPECT_EQ(LinhasFinanceiras(), linhasFinanceiras);
}

INSTANTIATE_TEST_SUITE_P(WhatTheCheckFinds, KioskClosedOperationTest,
                         testing::Values(CasoEncerrado{"Cash_Idle", Forma::Dinheiro, kOcioso},
                                         CasoEncerrado{"Cash_NoRegister", Forma::Dinheiro, kSemCaixa},
                                         CasoEncerrado{"Cash_NoDatabase", Forma::Dinheiro, kSemBanco},
                                         CasoEncerrado{"Card_Idle", Forma::Cartao, kOcioso},
                                         CasoEncerrado{"Card_NoRegister", Forma::Cartao, kSemCaixa},
                                         CasoEncerrado{"Card_NoDatabase", Forma::Cartao, kSemBanco}),
                         [](const testing::TestParamInfo<CasoEncerrado>& info) {
                           return std::string(info.param.nome);
                         });

struct CasoNadaAPagar {
  const char* nome;
  bool pergunta;  // PERGUNTAIMPRIMIRRECIBO, answered NÃO
  bool impresso;
  friend void PrintTo(const CasoNadaAPagar& c, std::ostream* os) { *os << c.nome; }
};

class KioskNothingToPayTest : public KioskCashAndCardTest, public testing::WithParamInterface<CasoNadaAPagar> {};

TEST_P(KioskNothingToPayTest, CashOfNothing_RecordsTheExitAtOnce_WithoutTakingOrGivingMoney) {
  const CasoNadaAPagar& c = GetParam();
  folder_.SetConfig("VEVAZAV", "PERGUNTAIMPRIMIRRECIBO", c.pergunta ? "TRUE" : "FALSE");
  StartKiosk();
  const QString id = LookUp("250101140010", 5);  // within the car table's 15 free minutes
  ASSERT_EQ(Main().lblValorFormaPGTO->text(), "0,00");
  const int linhasAntes = LinhasFinanceiras();
  if (c.pergunta)
    AoAbrir<TZVRGUIExibirMensagem>([](TZVRGUIExibirMensagem& d) { QTest::mouseClick(d.btnCancelar, Qt::LeftButton); });
  sim_.LimparComandos();
  QTest::mouseClick(Main().PnlBtnPagarDinheiro, Qt::LeftButton);

  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4");
  EXPECT_EQ(MovtoMoney(id, "VL_PAGO"), TMoney());
  EXPECT_EQ(LinhasFinanceiras(), linhasAntes) << "no money, no financial movement";
  QStringList fim = mensagens_.mid(mensagens_.indexOf("GRAVANDO LIBERAÇÃO"));
  QStringList esperado{"GRAVANDO LIBERAÇÃO", "AGUARDE A IMPRESSESSAO DO RECIBO", "FINALIZANDO OPERAÇÃO"};
  if (c.impresso) esperado << "IMPRMINDO RECIBO";
  esperado << "OPERAÇÃO FINALIZADA";
  EXPECT_EQ(fim, esperado) << "no change";
  EXPECT_EQ(Recibo().contains("Recibo Nr: " + id), c.impresso) << Recibo().toStdString();
  EXPECT_EQ(Page(), Main().tabInicio);
  EXPECT_EQ(Main().Estado, kOcioso);

  QTest::qWait(Real(1000ms));
  const auto comandos = sim_.Comandos();
  for (const QByteArray& ligar : {mdb::TiposMoeda(true), mdb::TiposNota(true)})
    EXPECT_EQ(std::find(comandos.begin(), comandos.end(), ligar), comandos.end()) << "the acceptors stay off";
  EXPECT_EQ(ComandosPagamento(), 0);
  EXPECT_EQ(sim_.MoedasPagas(), 0);
}

INSTANTIATE_TEST_SUITE_P(Receipt, KioskNothingToPayTest,
                         testing::Values(CasoNadaAPagar{"Printed", false, true},
                                         CasoNadaAPagar{"AskedAndRefused", true, false}),
                         [](const testing::TestParamInfo<CasoNadaAPagar>& info) {
                           return std::string(info.param.nome);
                         });

}  // namespace
