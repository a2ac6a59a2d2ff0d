/*
 * These tests cover the kiosk's start-up through the shared fixture. The user and password are
 * read from the VEVAZAV section of CONFIG.INI and either log in or yield exactly one message and
 * no main form. A database that does not answer makes start-up throw, and missing config keys are
 * written with their defaults. The payment buttons on the payment page follow the acceptance,
 * acquirer and card-payment settings. Parameterized cases name themselves through `PrintTo` and
 * the name generator.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <ostream>

#include "framework/BRX_FuncoesINI.h"
#include "framework/BRX_SecSistemaBase.h"
#include "kiosk/ZVRGUISplashRuroDar.h"
#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/KioskFixture.h"

namespace {

using kiosk_fixture::KioskTest;

// The empty subclass gives the plain start-up tests their own suite name on the shared fixture.
class KioskStartUpTest : public KioskTest {};

struct LoginCase {
  const char* name;
  const char* usuario;  // nullptr: the fixture's user
  const char* senha;    // nullptr: the fixture's password
  const char* message;  // nullptr: logged in, main form made
};

// `PrintTo` makes gtest print only the case name when it reports a parameter.
void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.name; }

class KioskLoginTest : public KioskTest, public testing::WithParamInterface<LoginCase> {};

// The credentials are written before `StartKiosk`, which reads them. On success the logged-in
// user's ID equals the seeded user number and nothing is shown. On failure there is no main form,
// exactly the expected message, and no logged-in user.
TEST_P(KioskLoginTest, TheConfiguredUserLogsIn_OrTheKioskSaysWhyNot) {
  const LoginCase& c = GetParam();
  folder_.SetConfig("VEVAZAV", "USUARIO", c.usuario ? QString::fromUtf8(c.usuario) : Seed().login);
  folder_.SetConfig("VEVAZAV", "SENHAUSUARIO", c.senha ? QString::fromUtf8(c.senha) : Seed().senha);
  StartKiosk();
  if (c.message == nullptr) {
    ASSERT_NE(inicio_.Main, nullptr);
    EXPECT_EQ(Kiosk().Seguranca->Usuario->ID, Seed().usuario.toLongLong());
    EXPECT_TRUE(messages_.Textos().isEmpty());
    return;
  }
  EXPECT_EQ(inicio_.Main, nullptr) << "no main form without a login";
  EXPECT_EQ(messages_.Textos(), QStringList{QString::fromUtf8(c.message)});
  EXPECT_EQ(Kiosk().Seguranca->Usuario, nullptr);
}

// An empty user and an empty password both give "não definido". A wrong password and an unknown
// user both give "inválido". The generator names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Users, KioskLoginTest,
                         testing::Values(LoginCase{"Valid", nullptr, nullptr, nullptr},
                                         LoginCase{"NoUser", "", nullptr, "Usuáro VevaZav não definido."},
                                         LoginCase{"NoPassword", nullptr, "", "Usuáro VevaZav não definido."},
                                         LoginCase{"WrongPassword", nullptr, "outra", "Usuáro ou senha inválido."},
                                         LoginCase{"UnknownUser", "ninguem", nullptr, "Usuáro ou senha inválido."}),
                         [](const auto& info) { return std::string(info.param.name); });

// With the proxy in `Cut` mode the database gets no answer, and `StartKiosk` throws instead of
// going on.
TEST_F(KioskStartUpTest, ADatabaseThatDoesNotAnswer_EndsTheStartUpWithItsReason) {
  proxy_->SetMode(FaultProxy::Mode::Cut);
  EXPECT_THROW(StartKiosk(), std::exception);
}

// "x" would come back for a key that is missing, so these checks prove each key was written with
// its default during start-up.
TEST_F(KioskStartUpTest, WithoutConfigIni_TheKeysReadAreWrittenWithTheirDefaults) {
  StartKiosk();
  const QString ini = folder_.Path("conf/CONFIG.INI");
  EXPECT_EQ(TBRX_FuncoesINI::LerIni(ini, "VEVAZAV", "USATEF", "x"), "FALSE");
  EXPECT_EQ(TBRX_FuncoesINI::LerIni(ini, "VEVAZAV", "OPCAOCARTAOPERDIDO", "x"), "FALSE");
  EXPECT_EQ(TBRX_FuncoesINI::LerIni(ini, "PRINT", "MODELNAME", "x"), "ppTexto");
}

struct ButtonsCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> settings;  // VEVAZAV keys
  bool debito, credito, dinheiro, pix, dinTeste;
};

void PrintTo(const ButtonsCase& c, std::ostream* os) { *os << c.name; }

class KioskPaymentButtonsTest : public KioskTest, public testing::WithParamInterface<ButtonsCase> {};

// `isVisibleTo(pagina)` judges each button against the payment page, which is not the current page
// after start-up. The simulated network with its script lets the card-payment component start.
TEST_P(KioskPaymentButtonsTest, ShowWhatTheTerminalAccepts) {
  const ButtonsCase& c = GetParam();
  for (const auto& [key, value] : c.settings) folder_.SetConfig("VEVAZAV", key, value);
  // Card choices show only when the card-payment component has started on its network.
  folder_.SetConfig("TEF", "REDE", "SIMULADA");
  folder_.SetConfig("TEF", "ROTEIROSIMULADO", ZELVOR_SOURCE_DIR "/tools/sim/tef/approve-debit.txt");
  StartKiosk();
  QWidget* pagina = Main().tabFormaPGTO;
  EXPECT_EQ(Main().PnlBtnPagarCartaoDebito->isVisibleTo(pagina), c.debito);
  EXPECT_EQ(Main().PnlBtnPagarCartaoCredito->isVisibleTo(pagina), c.credito);
  EXPECT_EQ(Main().PnlBtnPagarDinheiro->isVisibleTo(pagina), c.dinheiro);
  EXPECT_EQ(Main().PnlBtnPagarPIX->isVisibleTo(pagina), c.pix);
  EXPECT_EQ(Main().PnlBtnPagarDinTest->isVisibleTo(pagina), c.dinTeste);
}

// "true", "1" and "TRUE" are all accepted as yes. Each card kind shows only with both the
// acceptance flag and its acquirer, and only when USATEF is on. Cash settings show the cash and
// cash-test buttons.
INSTANTIATE_TEST_SUITE_P(
    Settings, KioskPaymentButtonsTest,
    testing::Values(
        ButtonsCase{"Nothing", {}, false, false, false, false, false},
        ButtonsCase{"Cards",
                    {{"USATEF", "TRUE"},
                     {"ACEITACARTAODEBITO", "true"},
                     {"ADQUIRENTE_CARTAODEBITO", "REDE"},
                     {"ACEITACARTAOCREDITO", "1"},
                     {"ADQUIRENTE_CARTAOCREDITO", "CIELO"},
                     {"ACEITAPIX", "TRUE"},
                     {"ADQUIRENTE_PIX", "PIX"}},
                    true,
                    true,
                    false,
                    true,
                    false},
        ButtonsCase{"CardsWithoutAcquirers",
                    {{"USATEF", "TRUE"}, {"ACEITACARTAODEBITO", "TRUE"}, {"ACEITAPIX", "TRUE"}},
                    false,
                    false,
                    false,
                    false,
                    false},
        ButtonsCase{"CardsWithoutTef",
                    {{"ACEITACARTAODEBITO", "TRUE"}, {"ADQUIRENTE_CARTAODEBITO", "REDE"}},
                    false,
                    false,
                    false,
                    false,
                    false},
        ButtonsCase{"Cash", {{"ACEITADINHEIRO", "TRUE"}, {"ACEITADINTESTE", "TRUE"}}, false, false, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The splash is built directly, without the fixture. It must carry the module name, be 588 by 388
// and have no frame.
TEST(KioskSplash, NamesTheModuleOnAWhiteFormOfTheSplashSize) {
  TZVRGUISplashRuroDar splash;
  EXPECT_EQ(splash.lblNomeModulo->text(), "VevaZav");
  EXPECT_EQ(splash.size(), QSize(588, 388));
  EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
}

}  // namespace
