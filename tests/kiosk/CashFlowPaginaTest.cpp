/*
 * Runs the kiosk with its cash acceptor enabled against TMdbAdapterSim, whose port SetUp puts in
 * the CASHFLOW settings. The tests check the MDB commands the driver sends at start-up, on restart
 * and from each button of the cash test page, and their effect on the simulated note escrow and
 * coin payout. Commands arrive asynchronously, so every check polls through Aguardar. Two
 * configurations are also checked: a zero MENORVALOR stops start-up, and without an acceptor the
 * page's buttons are disabled.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "kiosk/ZVRGUISenhaAdm.h"
#include "kiosk/cashflow/MdbWaferLife.h"
#include "kiosk/cashflow/NV31DeviceCashFlowMDB2RS232WaferLife.h"
#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/KioskFixture.h"
#include "tools/sim/mdb/MdbAdapterSim.h"

namespace {

using namespace std::chrono_literals;
using kiosk_fixture::Aguardar;
using kiosk_fixture::KioskTest;

/// The kiosk with its cash acceptor: the driver on the port of a simulated adapter. The driver hands
/// its events to the GUI thread and waits, so the test waits on the adapter while processing events.
class KioskCashTestPageTest : public KioskTest {
 protected:
  void SetUp() override {
    KioskTest::SetUp();
    // The simulator starts first because its port is written into the configuration the kiosk
    // reads at start-up.
    sim_.Start({.periodoOcioso = 200ms});
    folder_.SetConfig("CASHFLOW", "USACASHFLOW", "TRUE");
    folder_.SetConfig("CASHFLOW", "PORTA", sim_.Porta());
    folder_.SetConfig("CASHFLOW", "MENORVALOR", "0,25");
    folder_.SetConfig("CASHFLOW", "VALORNOTA_B", "5");
    // Debug mode is what fills MemLogCashFlow with the driver's log, which is checked at the end
    // of the button test.
    folder_.SetConfig("USER", "MODODEBUGER", "TRUE");
  }
  void TearDown() override {
    KioskTest::TearDown();
    sim_.Stop();
  }

  void OpenCashPage() {
    OpenAdminMenu();
    QTest::mouseClick(Main().pnlBtnConfigCashFlow, Qt::LeftButton);
    ASSERT_EQ(Page(), Main().tabConfigCashFlow);
  }

  /// Clicks a button and waits until the adapter got the command.
  void Send(QPushButton* button, const QByteArray& command) {
    // Clearing first means only commands caused by this click are seen. The first one is compared
    // as spaced hex so that a mismatch prints readable bytes.
    sim_.LimparComandos();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(Aguardar([this] { return !sim_.Comandos().empty(); }))
        << button->objectName().toStdString() << " sent no command";
    const auto received = sim_.Comandos();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front().toHex(' '), command.toHex(' ')) << button->objectName().toStdString();
  }

  TMdbAdapterSim sim_;
};

// Turns each command into spaced hex so whole vectors compare and print readably.
std::vector<QByteArray> Hex(const std::vector<QByteArray>& commands) {
  std::vector<QByteArray> out;
  for (const QByteArray& c : commands) out.push_back(c.toHex(' '));
  return out;
}

TEST_F(KioskCashTestPageTest, StartUpStacksANoteLeftInEscrow_AndEachRestartResetsBothAcceptors) {
  StartKiosk();
  const auto partida = Hex(sim_.Comandos());
  // Start-up must send an accept-escrow command somewhere among its commands, not necessarily
  // first.
  EXPECT_NE(std::find(partida.begin(), partida.end(), mdb::Escrow(true).toHex(' ')), partida.end());
  sim_.LimparComandos();
  Main().ReiniciarOperacao();
  // A restart must send exactly two commands, the note reset and then the coin reset, in that
  // order.
  EXPECT_TRUE(Aguardar([this] { return sim_.Comandos().size() == 2; }))
      << "the restart did not send two commands; commands: " << sim_.Comandos().size();
  EXPECT_EQ(Hex(sim_.Comandos()), Hex({mdb::ResetNoteiro(), mdb::ResetMoedeiro()}));
}

TEST_F(KioskCashTestPageTest, EachButtonSendsItsCommand) {
  StartKiosk();
  ASSERT_NE(Main().CashFlow, nullptr);
  OpenCashPage();
  Send(Main().btnResetMoedeiro, mdb::ResetMoedeiro());
  Send(Main().btnAtivarMoedeiro, mdb::TiposMoeda(true));
  Send(Main().btnDesativarMoedeiro, mdb::TiposMoeda(false));
  Send(Main().btnResetNoteiro, mdb::ResetNoteiro());
  Send(Main().btnAtivarNoteiro, mdb::TiposNota(true));
  Send(Main().btnDesativarNoteiro, mdb::TiposNota(false));
  Send(Main().btnAceitarNota, mdb::Escrow(true));
  Send(Main().btnDevolverNota, mdb::Escrow(false));
}

TEST_F(KioskCashTestPageTest, NotesAndCoinsFollowTheButtons_AndTheSwitchesAndLogFollowTheDriver) {
  StartKiosk();
  OpenCashPage();
  // The connection gets a longer 3000 ms wait than the other steps.
  ASSERT_TRUE(Aguardar([this] { return Main().swConexao->isChecked(); }, 3000)) << "the driver did not connect";
  QTest::mouseClick(Main().btnAtivarNoteiro, Qt::LeftButton);
  EXPECT_TRUE(Aguardar([this] { return Main().swConexaoNoteiro->isChecked(); })) << "the validator's switch stayed off";
  EXPECT_FALSE(Main().swConexaoMoedeiro->isChecked());
  ASSERT_TRUE(Aguardar([this] { return sim_.NoteiroLigado(); })) << "the validator was not switched on";

  // A note is inserted twice: the first is given back and the second is stacked, and each step
  // waits until the escrow is empty.
  ASSERT_TRUE(sim_.InserirNota(1));
  QTest::mouseClick(Main().btnDevolverNota, Qt::LeftButton);
  ASSERT_TRUE(Aguardar([this] { return !sim_.NotaEmEscrow().has_value(); })) << "the note was not given back";
  ASSERT_TRUE(sim_.InserirNota(1));
  QTest::mouseClick(Main().btnAceitarNota, Qt::LeftButton);
  EXPECT_TRUE(Aguardar([this] { return !sim_.NotaEmEscrow().has_value(); })) << "the note was not stacked";

  Main().edtQtdeMoedas->setText("3");
  QTest::mouseClick(Main().btnLiberarMoedas, Qt::LeftButton);
  EXPECT_TRUE(Aguardar([this] { return sim_.MoedasPagas() == 3; })) << "coins paid: " << sim_.MoedasPagas();
  EXPECT_FALSE(Main().MemLogCashFlow->toPlainText().isEmpty()) << "the debug mode logs the driver";
}

TEST_F(KioskCashTestPageTest, ACoinCountThatIsNoNumber_IsRefused) {
  StartKiosk();
  OpenCashPage();
  // A count that is not a number must raise exactly one message and pay no coins.
  Main().edtQtdeMoedas->setText("três");
  QTest::mouseClick(Main().btnLiberarMoedas, Qt::LeftButton);
  ASSERT_EQ(messages_.Textos().size(), 1);
  EXPECT_TRUE(messages_.Textos().front().startsWith(QStringLiteral("Quantidade de moedas inválida")));
  EXPECT_EQ(sim_.MoedasPagas(), 0);
}

TEST_F(KioskCashTestPageTest, WithoutTheChangeCoin_TheKioskDoesNotStart) {
  // A smallest value of zero makes StartKiosk throw instead of starting the kiosk.
  folder_.SetConfig("CASHFLOW", "MENORVALOR", "0");
  EXPECT_THROW(StartKiosk(), std::exception);
}

TEST_F(KioskCashTestPageTest, WithoutACashAcceptor_TheTestPageSendsNothing) {
  folder_.SetConfig("CASHFLOW", "USACASHFLOW", "FALSE");
  StartKiosk();
  EXPECT_EQ(Main().CashFlow, nullptr);
  OpenCashPage();
  // The cash page still opens without an acceptor, but these sample buttons are disabled.
  for (QPushButton* b : {Main().btnResetMoedeiro, Main().btnAtivarNoteiro, Main().btnLiberarMoedas})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

}  // namespace
