#pragma once

// The kiosk taking cash end to end: the payment fixture with the cash acceptor's driver on the
// pseudo-terminal of a simulated MDB adapter, where the test puts the notes and coins in.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>

#include "tests/kiosk/support/PagamentoFixture.h"
#include "tools/sim/mdb/MdbAdapterSim.h"

namespace dinheiro_fixture {

using kiosk_fixture::Aguardar;

// Note and coin types as ConfigurarDinheiro sets them (note A is 2 where a test sets it).
constexpr int kNota2 = 0;   // type A
constexpr int kNota5 = 1;   // type B
constexpr int kNota10 = 2;  // type C
constexpr int kMoeda1 = 4;  // type E

class KioskCashPaymentTest : public pagamento_fixture::PagamentoTest {
 protected:
  void SetUp() override {
    PagamentoTest::SetUp();
    sim_.Start({.periodoOcioso = std::chrono::milliseconds(200)});
    pagamento_fixture::ConfigurarDinheiro(folder_, sim_.Porta());
  }
  void TearDown() override {
    PagamentoTest::TearDown();
    sim_.Stop();
  }

  /// Chooses cash on the payment page and waits until both acceptors take money.
  void PayInCash() {
    QTest::mouseClick(Main().PnlBtnPagarDinheiro, Qt::LeftButton);
    EXPECT_EQ(Main().MemMensagemFormaPGTO->toPlainText(), " VALOR PAGO: 0,00");
    EXPECT_FALSE(Main().pnlBotoesFormaPGTO->isVisible());
    EXPECT_TRUE(Main().pnlFormaPGTOPBtnCancelar->isVisible());
    EXPECT_FALSE(Main().tmInoperante->isActive()) << "a cash payment has no time-out";
    EXPECT_TRUE(Aguardar([this] { return sim_.NoteiroLigado() && sim_.MoedeiroLigado(); }))
        << "the acceptors were not switched on";
  }

  /// Waits (handling the driver's events) until the kiosk is idle again.
  void WaitForIdle() {
    EXPECT_TRUE(
        Aguardar([this] { return Main().Estado == estado_kiosk::kOcioso && Page() == Main().tabInicio; }, 15000))
        << "the kiosk did not return to idle";
  }

  /// System log rows that name the ticket and contain `texto` (Firebird's CONTAINING, case-blind).
  int LinhasLog(const QString& ticket, const QString& texto) {
    return Base().Count("SYS_LOG", "TX_LOG containing '" + ticket + "' and TX_LOG containing '" + texto + "'");
  }

  TMdbAdapterSim sim_;
};

}  // namespace dinheiro_fixture
