/*
 * These tests cover the hidden admin menu. Five touches on `Image1` on the idle page bring up the
 * password dialog, and the seeded password opens the configuration page. Further tests check the
 * tap window and counter reset, three wrong passwords, Cancel, the on-screen keypad, and leaving
 * the menu from the inoperative state. They also cover opening a register through a confirmation
 * and the register form, the cash test page, and ending the program. The fixture's helpers tap,
 * find the visible dialog and type into it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include "domain/gui/ZVRGUICadCaixaOperador.h"
#include "kiosk/ZVRGUISenhaAdm.h"
#include "platform/printer/PosPrinter.h"
#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/KioskFixture.h"

namespace {

using namespace std::chrono_literals;
using kiosk_fixture::Aguardar;
using kiosk_fixture::KioskTest;

class KioskAdminMenuTest : public KioskTest {
 protected:
  void Tap(int times) {
    for (int i = 0; i < times; ++i) QTest::mouseClick(Main().Image1, Qt::LeftButton);
  }
  // `findChild` can return a dialog that has closed but still exists, so only a visible one counts
  // as open.
  TZVRGUISenhaAdm* PasswordDialog() {
    TZVRGUISenhaAdm* d = Main().findChild<TZVRGUISenhaAdm*>();
    return d != nullptr && d->isVisible() ? d : nullptr;
  }
  // An `ASSERT` here returns only from this helper; the calling test goes on unless it checks for
  // a fatal failure.
  void GivePassword(const QString& senha) {
    TZVRGUISenhaAdm* d = PasswordDialog();
    ASSERT_NE(d, nullptr);
    QTest::keyClicks(d->edtSenha, senha);
    QTest::mouseClick(d->btnConfirmar, Qt::LeftButton);
  }
  void OpenMenu() {
    Tap(5);
    GivePassword(Seed().senha);
    ASSERT_TRUE(AguardarPagina(Main().tabConfiguracao)) << "the admin menu did not open";
  }
};

// The correct password closes the dialog, opens the configuration page and resets the tap count.
// Open Register is disabled because the user's register is already open, admin functions are
// disabled with no card payments, and the printer is turned on.
TEST_F(KioskAdminMenuTest, FiveTapsAndThePassword_OpenTheMenu) {
  StartKiosk();
  Tap(5);
  ASSERT_NE(PasswordDialog(), nullptr);
  EXPECT_EQ(Page(), Main().tabInicio) << "the menu waits for the password";
  EXPECT_EQ(PasswordDialog()->edtSenha->echoMode(), QLineEdit::Password);
  GivePassword(Seed().senha);
  ASSERT_TRUE(AguardarPagina(Main().tabConfiguracao)) << "the admin menu did not open";
  EXPECT_EQ(PasswordDialog(), nullptr);
  EXPECT_EQ(Main().ContadorToques, 0);
  EXPECT_FALSE(Main().pnlBtnAbrirCaixa->isEnabled()) << "the user's register is open";
  EXPECT_FALSE(Main().pnlBtnFuncoesADM->isEnabled()) << "no card payments on this terminal";
  EXPECT_TRUE(Kiosk().Impressora->Ativo());
}

// A pause of 10 real-scaled seconds plus 300 ms resets four taps to 0. The next four taps open
// nothing, and the fifth opens the dialog.
TEST_F(KioskAdminMenuTest, FourTapsThenAPause_StartTheCountAgain) {
  StartKiosk();
  Tap(4);
  QTest::qWait(Real(10000ms) + 300);
  EXPECT_EQ(Main().ContadorToques, 0);
  Tap(1);
  EXPECT_EQ(PasswordDialog(), nullptr);
  Tap(3);
  EXPECT_EQ(PasswordDialog(), nullptr);
  Tap(1);
  EXPECT_NE(PasswordDialog(), nullptr) << "five taps inside the window";
}

// Once the kiosk has left the idle page for the reading page, taps on the image are not counted.
TEST_F(KioskAdminMenuTest, TapsOffTheIdlePage_AreNotCounted) {
  StartKiosk();
  QTest::mouseClick(Main().pnlBtnIniciar, Qt::LeftButton);
  Tap(5);
  EXPECT_EQ(Main().ContadorToques, 0);
  EXPECT_EQ(PasswordDialog(), nullptr);
}

// The first wrong password shows "SENHA INVÁLIDA" and clears the field. After the third wrong
// password the dialog goes away, polled by `Aguardar`, and the kiosk is idle.
TEST_F(KioskAdminMenuTest, ThreeWrongPasswords_LeaveTheKioskIdle) {
  StartKiosk();
  Tap(5);
  GivePassword("errada");
  ASSERT_NE(PasswordDialog(), nullptr);
  EXPECT_EQ(PasswordDialog()->lblMensagem->text(), QStringLiteral("SENHA INVÁLIDA"));
  EXPECT_TRUE(PasswordDialog()->edtSenha->text().isEmpty());
  GivePassword(Seed().senha.left(3));
  GivePassword(Seed().senha + "x");
  EXPECT_TRUE(Aguardar([this] { return PasswordDialog() == nullptr; }))
      << "the third wrong password left the dialog open";
  EXPECT_EQ(Page(), Main().tabInicio);
  EXPECT_EQ(Main().Estado, 1);
}

TEST_F(KioskAdminMenuTest, Cancel_LeavesTheKioskIdle) {
  StartKiosk();
  Tap(5);
  ASSERT_NE(PasswordDialog(), nullptr);
  QTest::mouseClick(PasswordDialog()->btnCancelar, Qt::LeftButton);
  EXPECT_TRUE(Aguardar([this] { return PasswordDialog() == nullptr; })) << "cancel left the dialog open";
  EXPECT_EQ(Page(), Main().tabInicio);
}

TEST_F(KioskAdminMenuTest, Keypad_TypesThePassword) {
  StartKiosk();
  Tap(5);
  TZVRGUISenhaAdm* d = PasswordDialog();
  ASSERT_NE(d, nullptr);
  // This clicks every keypad button named `btnTecla` whose caption matches. "a" then "b", Delete
  // removes the "b", and Capitals makes the "C" caption exist, so the field ends as "aC@".
  auto press = [d](const QString& tecla) {
    for (QPushButton* b : d->findChildren<QPushButton*>("btnTecla"))
      if (b->text() == tecla) QTest::mouseClick(b, Qt::LeftButton);
  };
  press("a");
  press("b");
  QTest::mouseClick(d->btnApagar, Qt::LeftButton);
  QTest::mouseClick(d->btnMaiusculas, Qt::LeftButton);
  press("C");
  press("@");
  EXPECT_EQ(d->edtSenha->text(), "aC@");
}

// With the database cut, a typed ticket puts the kiosk in state 10. The database is restored
// before the menu opens, and leaving the menu restarts the kiosk at idle.
TEST_F(KioskAdminMenuTest, OpenedFromTheInoperativeState_AndLeft_RestartsTheKiosk) {
  StartKiosk();
  proxy_->SetMode(FaultProxy::Mode::Cut);
  Type("1\r");
  ASSERT_EQ(Main().Estado, 10);
  proxy_->SetMode(FaultProxy::Mode::Pass);
  OpenMenu();
  QTest::mouseClick(Main().pnlBtnSairMenuConfig, Qt::LeftButton);
  EXPECT_EQ(Main().Estado, 1);
  EXPECT_EQ(Page(), Main().tabInicio);
  EXPECT_EQ(Main().pnlBtnIniciar->text(), "TOQUE PARA INICIAR");
}

// Without an operator register, start-up stops at state 0, and the menu offers to open one.
TEST_F(KioskAdminMenuTest, WithoutARegister_OffersToOpenOne) {
  WithoutOperatorRegister();
  StartKiosk();
  ASSERT_EQ(Main().Estado, 0);
  OpenMenu();
  EXPECT_TRUE(Main().pnlBtnAbrirCaixa->isEnabled());
}

TEST_F(KioskAdminMenuTest, OpenRegister_AskedAndConfirmed_OpensTheUsersRegister) {
  StartKiosk();
  // All open registers are closed after start-up, so the menu enables Open Register.
  Base().Exec("update FIN_CAIXAOPERADOR set DH_FECHAMENTO = current_timestamp where DH_FECHAMENTO is null");
  OpenMenu();
  ASSERT_TRUE(Main().pnlBtnAbrirCaixa->isEnabled());

  // `mrNo` answers the question, which is the only message, and nothing opens.
  messages_.Respostas = {mrNo};
  QTest::mouseClick(Main().pnlBtnAbrirCaixa, Qt::LeftButton);
  EXPECT_EQ(messages_.Textos(),
            QStringList{QStringLiteral("É necessário fazer a abertura do caixa.\rDeseja fazer agora?")});
  EXPECT_TRUE(Main().pnlBtnAbrirCaixa->isEnabled()) << "declined: nothing opened";

  messages_.Limpar();
  messages_.Respostas = {mrYes};
  // The zero-delay timer runs inside the modal loop of the register form that the next click
  // opens, and confirms that form. Its `ASSERT` leaves only the lambda.
  QTimer::singleShot(0, [] {
    auto* form = qobject_cast<TZVRGUICADCAIXAOPERADOR*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(form->btnConfirmarTelaSimples, Qt::LeftButton);
  });
  QTest::mouseClick(Main().pnlBtnAbrirCaixa, Qt::LeftButton);
  EXPECT_EQ(messages_.Textos().last(), "Caixa aberto com sucesso...");
  EXPECT_FALSE(Main().pnlBtnAbrirCaixa->isEnabled());
  // Exactly one open register remains, and it belongs to the seeded user.
  EXPECT_EQ(Base().Count("FIN_CAIXAOPERADOR", "DH_FECHAMENTO is null and SEG_USUARIO_ID = " + Seed().usuario), 1);
}

// On the cash test page Esc leaves the kiosk running, and Back returns to the configuration page.
TEST_F(KioskAdminMenuTest, CashTestPage_OpensFromTheMenuAndGoesBack) {
  StartKiosk();
  OpenMenu();
  QTest::mouseClick(Main().pnlBtnConfigCashFlow, Qt::LeftButton);
  EXPECT_EQ(Page(), Main().tabConfigCashFlow);
  QTest::keyClick(&Main(), Qt::Key_Escape);
  EXPECT_TRUE(Main().isVisible()) << "Esc ends the program from the idle page only";
  QTest::mouseClick(Main().btnVoltarMenuAdm, Qt::LeftButton);
  EXPECT_EQ(Page(), Main().tabConfiguracao);
}

TEST_F(KioskAdminMenuTest, EndSystem_ClosesTheKiosk) {
  StartKiosk();
  OpenMenu();
  // End System hides the main form.
  QTest::mouseClick(Main().pnlBtnSair, Qt::LeftButton);
  EXPECT_FALSE(Main().isVisible());
}

}  // namespace
