/*
 * Drives the kiosk's main window through the fixture to check how its idle page reacts when the
 * database or the operator register is missing. The fault proxy between the kiosk and the database
 * is switched to Cut or Pass, and WithoutOperatorRegister is called before start-up or in the
 * middle of a flow to see where the kiosk notices it. The tests expect Estado 1 with the register
 * open, 10 with the database gone and 0 with no register, and compare the start button's text for
 * each.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include "framework/VekDBConnection.h"
#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/KioskFixture.h"

namespace {

using namespace std::chrono_literals;
using kiosk_fixture::Aguardar;
using kiosk_fixture::KioskTest;

// The exact text the start button shows when there is no open register; it is compared whole.
const QString kSemCaixa =
    QStringLiteral("TERMINAL INOPERANTE.\n\nDIRIJASE A OUTRO TERMINAL POR FAVOR\n\nAGUARNDANDO ABERTURA DE CAIXA");

class KioskTerminalTest : public KioskTest {};

TEST_F(KioskTerminalTest, StartUp_OpensTheUsersOperatorRegister) {
  StartKiosk();
  EXPECT_EQ(Main().Estado, 1);
  // The register opened at start-up is found as the seed user's row with no closing time and an
  // opening amount of 0.
  const QString aberto = Base().Scalar(
      "select ID from FIN_CAIXAOPERADOR where SEG_USUARIO_ID = :U and DH_FECHAMENTO is null and VL_ABERTURA = 0",
      {{"U", Seed().usuario.toLongLong()}});
  ASSERT_FALSE(aberto.isEmpty());
  EXPECT_EQ(Kiosk().CaixaOperadorID, aberto);
  // Counted before a lookup so the test can show that starting a transaction inserts no new
  // register row.
  const int registros = Base().Count("FIN_CAIXAOPERADOR");
  QTest::mouseClick(Main().pnlBtnIniciar, Qt::LeftButton);
  // The carriage return submits the typed code.
  Type("1\r");
  EXPECT_EQ(Base().Count("FIN_CAIXAOPERADOR"), registros) << "an open register is used, not opened again";
}

TEST_F(KioskTerminalTest, DatabaseGone_TicketShowsInoperative_AndTheCheckRepeatsEveryThirtySeconds) {
  AddTicket("250101130001", 40);
  StartKiosk();
  // Cut only after start-up, so the loss shows up at the ticket lookup, not at start-up.
  proxy_->SetMode(FaultProxy::Mode::Cut);
  QTest::mouseClick(Main().pnlBtnIniciar, Qt::LeftButton);
  Type("250101130001\r");
  EXPECT_EQ(Main().Estado, 10);
  EXPECT_EQ(Page(), Main().tabInicio);
  EXPECT_EQ(Main().pnlBtnIniciar->text(), "TERMINAL INOPERANTE");
  EXPECT_TRUE(Main().tmInoperante->isActive());
  // The lost database is shown on the idle page only; no message is queued.
  EXPECT_TRUE(messages_.Textos().isEmpty()) << "a missing database is no error box";

  QTest::mouseClick(Main().pnlBtnIniciar, Qt::LeftButton);
  Type("250101130001\r");
  EXPECT_EQ(Page(), Main().tabInicio) << "touch and keys do nothing while inoperative";
  EXPECT_EQ(Main().Estado, 10);

  proxy_->SetMode(FaultProxy::Mode::Pass);
  EXPECT_FALSE(Kiosk().Conexao->Connected());
  // The wait covers one 30-second re-check as Real converts it to wall-clock time, plus 2000 of
  // slack.
  ASSERT_TRUE(Aguardar([this] { return Kiosk().Conexao->Connected(); }, Real(30000ms) + 2000))
      << "the check did not reconnect";
  EXPECT_EQ(Main().Estado, 10) << "the re-check reconnects; only a restart leaves the state";
  EXPECT_EQ(Main().pnlBtnIniciar->text(), "TERMINAL INOPERANTE");
  // After the restart the code is typed straight away, without touching the start button, and
  // reaches the payment page.
  Main().ReiniciarOperacao();
  EXPECT_EQ(Main().Estado, 1);
  EXPECT_EQ(Main().pnlBtnIniciar->text(), "TOQUE PARA INICIAR");
  Type("250101130001\r");
  EXPECT_EQ(Page(), Main().tabFormaPGTO);
}

TEST_F(KioskTerminalTest, NoOperatorRegister_ShowsTheLongText_AndTakesNoTicket) {
  AddTicket("250101130002", 40);
  // Taken away before StartKiosk, so start-up itself lands in state 0.
  WithoutOperatorRegister();
  StartKiosk();
  EXPECT_EQ(Main().Estado, 0);
  EXPECT_EQ(Page(), Main().tabInicio);
  EXPECT_EQ(Main().pnlBtnIniciar->text(), kSemCaixa);
  QTest::mouseClick(Main().pnlBtnIniciar, Qt::LeftButton);
  EXPECT_EQ(Page(), Main().tabInicio);
  Type("250101130002\r");
  EXPECT_EQ(Page(), Main().tabInicio);
  // No access is looked up, since the typed code is ignored.
  EXPECT_EQ(Main().Acesso, nullptr);
}

TEST_F(KioskTerminalTest, RegisterLostBeforeALookup_StopsTheLookupOnTheIdlePage) {
  AddTicket("250101130003", 40);
  StartKiosk();
  QTest::mouseClick(Main().pnlBtnIniciar, Qt::LeftButton);
  // Taken away after the touch but before the code is typed, so the missing register is found at
  // lookup time.
  WithoutOperatorRegister();
  Type("250101130003\r");
  EXPECT_EQ(Main().Estado, 0);
  EXPECT_EQ(Page(), Main().tabInicio) << "no payment page without an operator register";
  EXPECT_EQ(Main().pnlBtnIniciar->text(), kSemCaixa);
}

TEST_F(KioskTerminalTest, RestartWithoutRegister_FromThePaymentPage_ShowsTheIdlePageWithItsText) {
  AddTicket("250101130004", 40);
  StartKiosk();
  // Typed without touching the start button first; the payment page opens all the same.
  Type("250101130004\r");
  ASSERT_EQ(Page(), Main().tabFormaPGTO);
  WithoutOperatorRegister();
  // Cancel restarts the operation, and that restart is where the missing register is found.
  QTest::mouseClick(Main().pnlFormaPGTOPBtnCancelar, Qt::LeftButton);
  EXPECT_EQ(Main().Estado, 0);
  EXPECT_EQ(Page(), Main().tabInicio);
  EXPECT_EQ(Main().pnlBtnIniciar->text(), kSemCaixa);
}

}  // namespace
