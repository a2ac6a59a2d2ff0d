#pragma once

// The kiosk program's start-up run in-process against a fresh Firebird database reached through a
// TCP relay (so a test can take the database away), with its real main form shown offscreen.
//
//   class MyTest : public kiosk_fixture::KioskTest {};
//   TEST_F(MyTest, X) { StartKiosk(); Main().pnlBtnIniciar->click(); Type("250101120000\r"); ... }

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTest>
#include <memory>

#include "kiosk/App.h"
#include "kiosk/ZVRGUISenhaAdm.h"
#include "kiosk/ZVRMain.h"
#include "kiosk/ZelvorRuroDar.h"
#include "platform/Sleeper.h"
#include "tests/kiosk/support/Aguardar.h"
#include "tests/kiosk/support/KioskDatabase.h"
#include "tests/kiosk/support/KioskFolder.h"
#include "tools/sim/proxy/FaultProxy.h"
#include "tests/support/gui/MensagensRoteiro.h"

namespace kiosk_fixture {

class KioskTest : public testing::Test {
 protected:
  /// Time runs at a tenth of its pace: the 30-second rules take 3 s, the 10-second tap window 1 s.
  static constexpr double kTimeScale = 0.1;

  static void SetUpTestSuite() {
    base_ = new KioskDatabase("kiosk");
    seed_ = base_->SeedKiosk();
  }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }

  void SetUp() override {
    TClock::SetScale(kTimeScale);
    proxy_ = std::make_unique<FaultProxy>();
    proxy_->Start("127.0.0.1", 3050);
    folder_.WriteDatabaseIni(base_->db, proxy_->Port());
    folder_.SetConfig("VEVAZAV", "USUARIO", seed_.login);
    folder_.SetConfig("VEVAZAV", "SENHAUSUARIO", seed_.senha);
  }

  void TearDown() override {
    inicio_.Main.reset();
    inicio_.App.reset();
    TClock::SetScale(1.0);
    base_->Revoke(seed_.perfil);
    base_->Grant(seed_.perfil, seed_.funcaoAbrirCaixa);
  }

  /// Runs the kiosk's start-up and shows its main form at 1024 by 768 (none when the login fails).
  void StartKiosk() {
    inicio_ = IniciarQuiosque(folder_.ExecutablePath());
    if (!inicio_.Main) return;
    inicio_.Main->resize(1024, 768);
    inicio_.Main->show();
    inicio_.Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inicio_.Main.get()));
  }

  TZVR_Main& Main() { return *inicio_.Main; }
  TApp& Kiosk() { return *inicio_.App; }
  KioskDatabase& Base() { return *base_; }
  const KioskSeed& Seed() { return seed_; }
  QWidget* Page() { return Main().pgGeral->currentWidget(); }

  /// Handles events until `pagina` shows; the failure names the page shown instead.
  testing::AssertionResult AguardarPagina(QWidget* pagina, int prazoMs = 5000) {
    if (Aguardar([&] { return Page() == pagina; }, prazoMs)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << pagina->objectName().toStdString()
                                       << " not shown; page: " << Page()->objectName().toStdString();
  }

  /// Types as the barcode reader does: each character a key press, "\r" the Enter key.
  void Type(const QString& text) {
    for (const QChar c : text) {
      if (c == '\r')
        QTest::keyClick(&Main(), Qt::Key_Return);
      else
        QTest::keyClick(&Main(), c.toLatin1());
    }
  }

  /// An open movement of the ticket that entered `minutes` ago, priced by `table` (the car table when empty).
  QString AddTicket(const QString& number, int minutes, const QString& table = QString()) {
    return base_->AddMovto({.numero = number,
                            .entrada = base_->Now().AddMinutes(-minutes),
                            .tabelaID = table.isEmpty() ? seed_.acesso.tabelaCarro : table});
  }

  /// Five taps on the logo and the terminal user's password: the admin menu.
  void OpenAdminMenu() {
    for (int i = 0; i < 5; ++i) QTest::mouseClick(Main().Image1, Qt::LeftButton);
    auto* senha = Main().findChild<TZVRGUISenhaAdm*>();
    ASSERT_NE(senha, nullptr);
    QTest::keyClicks(senha->edtSenha, Seed().senha);
    QTest::mouseClick(senha->btnConfirmar, Qt::LeftButton);
    ASSERT_TRUE(AguardarPagina(Main().tabConfiguracao)) << "the admin menu did not open";
  }

  /// Takes the terminal's user's operator registers away and the right to open one.
  void WithoutOperatorRegister() {
    base_->Exec("update FIN_CAIXAOPERADOR set DH_FECHAMENTO = current_timestamp where DH_FECHAMENTO is null");
    base_->Revoke(seed_.perfil);
  }

  /// Real milliseconds of a nominal duration at the test's pace.
  static int Real(std::chrono::milliseconds nominal) { return TClock::ToRealMs(nominal); }

  static KioskDatabase* base_;
  static KioskSeed seed_;
  std::unique_ptr<FaultProxy> proxy_;
  KioskFolder folder_;
  /// The message boxes, answered without showing them.
  MensagensRoteiro messages_;
  TInicioQuiosque inicio_;
};

}  // namespace kiosk_fixture
