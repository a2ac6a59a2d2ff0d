#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>

#include "kiosk/ZVRGUISenhaAdm.h"
#include "tests/kiosk/support/KioskFixture.h"

// Pictures of the kiosk's screens for review, taken only when ZELVOR_SCREENSHOTS names a folder;
// run on a real display server, e.g. (README, developer section):
//   xvfb-run -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb ZELVOR_SCREENSHOTS=/tmp/telas
//     build/tests/test_kiosk --gtest_filter=KioskScreens.*

namespace {

using kiosk_fixture::KioskTest;

class KioskScreens : public KioskTest {
 protected:
  void SetUp() override {
    pictures_ = qEnvironmentVariable("ZELVOR_SCREENSHOTS");
    if (pictures_.isEmpty()) GTEST_SKIP() << "ZELVOR_SCREENSHOTS names no folder";
    KioskTest::SetUp();
    QDir().mkpath(pictures_);
  }

  /// The whole screen as the display server shows it, named after the page and the screen's size.
  void Take(const QString& name) {
    QTest::qWait(300);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen->size();
    const QString file = QString("%1/%2-%3x%4.png").arg(pictures_, name).arg(size.width()).arg(size.height());
    ASSERT_TRUE(screen->grabWindow(0).save(file)) << file.toStdString();
  }

  QString pictures_;
};

TEST_F(KioskScreens, IdleFeeAndAdminPages) {
  folder_.SetConfig("VEVAZAV", "OPCAOCARTAOPERDIDO", "TRUE");
  folder_.SetConfig("VEVAZAV", "ACEITADINHEIRO", "TRUE");
  folder_.SetConfig("VEVAZAV", "USATEF", "TRUE");
  folder_.SetConfig("VEVAZAV", "ACEITACARTAODEBITO", "TRUE");
  folder_.SetConfig("VEVAZAV", "ADQUIRENTE_CARTAODEBITO", "REDE");
  folder_.SetConfig("VEVAZAV", "ACEITACARTAOCREDITO", "TRUE");
  folder_.SetConfig("VEVAZAV", "ADQUIRENTE_CARTAOCREDITO", "REDE");
  folder_.SetConfig("VEVAZAV", "ACEITAPIX", "TRUE");
  folder_.SetConfig("VEVAZAV", "ADQUIRENTE_PIX", "REDE");
  const QString table = Base().AddPriceTable({{QTime(0, 0), QTime(23, 59), TMoney::FromCents(123450)}});
  AddTicket("250101160001", 95, table);
  StartKiosk();
  TClock::SetScale(1.0);  // nothing times out while the pictures are taken
  Main().ExibirTelaCheia();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  Take("inicio");
  QTest::mouseClick(Main().pnlBtnIniciar, Qt::LeftButton);
  Take("ler-ticket");
  Type("250101160001\r");
  ASSERT_EQ(Page(), Main().tabFormaPGTO);
  Take("forma-pagamento");
  QTest::mouseClick(Main().pnlFormaPGTOPBtnCancelar, Qt::LeftButton);
  for (int i = 0; i < 5; ++i) QTest::mouseClick(Main().Image1, Qt::LeftButton);
  auto* senha = Main().findChild<TZVRGUISenhaAdm*>();
  ASSERT_NE(senha, nullptr);
  QTest::keyClicks(senha->edtSenha, "1234");
  Take("senha-adm");
  senha->edtSenha->clear();
  QTest::keyClicks(senha->edtSenha, Seed().senha);
  QTest::mouseClick(senha->btnConfirmar, Qt::LeftButton);
  ASSERT_TRUE(AguardarPagina(Main().tabConfiguracao)) << "the admin menu did not open";
  Take("menu-adm");
  QTest::mouseClick(Main().pnlBtnConfigCashFlow, Qt::LeftButton);
  Take("teste-cashflow");
  WithoutOperatorRegister();
  Main().ReiniciarOperacao();
  Take("sem-caixa");
  proxy_->SetMode(FaultProxy::Mode::Cut);
  Main().ReiniciarOperacao();
  Take("inoperante");
}

}  // namespace
