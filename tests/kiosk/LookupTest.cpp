/*
 * These tests cover the ticket lookup on the main form. The kiosk moves from the idle page
 * (`Estado` 1) to the reading page (2) and then to the payment page (3), where it shows the fee,
 * ticket number and entry time. Reader input arrives as typed keys ending in Enter. Other tests
 * check fee formatting, unknown or departed tickets, EAN13 check-digit handling, Cancel, Esc, and
 * the inactivity timeout back to idle. The scaled clock converts nominal waits into real ones
 * through `Real`.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <ostream>

#include "domain/ZVRAcesso.h"
#include "platform/printer/PosPrinter.h"
#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/KioskFixture.h"

namespace {

using namespace std::chrono_literals;
using kiosk_fixture::KioskTest;

class KioskLookupTest : public KioskTest {};

TEST_F(KioskLookupTest, TouchThenTicket_ShowsTheFeePageWithTheMovementsValues) {
  // The ticket is added as a movement that entered 40 minutes ago on the seeded car table. Its id
  // is kept to compare against `Acesso`.
  const QString id = AddTicket("250101120001", 40);
  StartKiosk();
  ASSERT_EQ(Page(), Main().tabInicio);
  EXPECT_EQ(Main().pnlBtnIniciar->text(), "TOQUE PARA INICIAR");
  EXPECT_EQ(Main().Estado, 1);

  // A touch moves the kiosk to the reading page and starts the inactivity timer.
  QTest::mouseClick(Main().pnlBtnIniciar, Qt::LeftButton);
  ASSERT_EQ(Page(), Main().tabLerTicket);
  EXPECT_EQ(Main().Estado, 2);
  EXPECT_EQ(Main().pnlMensagemLerTicket->text(), "APROXIME O TICKET DO LEITOR");
  EXPECT_TRUE(Main().tmInoperante->isActive());

  Type("250101120001\r");
  ASSERT_EQ(Page(), Main().tabFormaPGTO);
  EXPECT_EQ(Main().Estado, 3);
  EXPECT_EQ(Main().lblValorFormaPGTO->text(), "5,00") << "40 minutes reach the 5.00 band of the car table";
  EXPECT_EQ(Main().lblValorNumTicketFormaPGTO->text(), "250101120001");
  // The entry time is read back from the database, so the expected text uses the stored value and
  // the `dd/mm/yyyy hh:nn` format.
  const TDateTime entrada = Base().MovtoDateTime(id, "DH_ENTRADA");
  EXPECT_EQ(Main().lblDataHoraEntrada->text(), entrada.Format("dd/mm/yyyy hh:nn"));
  ASSERT_NE(Main().Acesso, nullptr);
  EXPECT_EQ(Main().Acesso->ID, id);
  EXPECT_TRUE(Main().MemMensagemFormaPGTO->toPlainText().isEmpty());
  EXPECT_TRUE(Main().tmInoperante->isActive()) << "the payment page times out too";
  EXPECT_TRUE(Kiosk().Impressora->Ativo()) << "a ticket found readies the receipt printer";
  EXPECT_TRUE(messages_.Textos().isEmpty()) << messages_.Textos().join('\n').toStdString();
}

struct FeeCase {
  qint64 cents;      // price of the table's one band, 00:00 to 23:59
  int minutes;       // stay
  const char* text;  // what the page shows
};

void PrintTo(const FeeCase& c, std::ostream* os) { *os << c.cents << " cents a band, " << c.minutes << " minutes"; }

class KioskFeeTextTest : public KioskTest, public testing::WithParamInterface<FeeCase> {};

TEST_P(KioskFeeTextTest, FeeIsShownWithCommaDecimalsAndPointThousands) {
  const FeeCase& c = GetParam();
  // A single all-day band prices each stay. The ticket number is "7700" followed by the cents
  // padded to 8 digits, so 123450 cents gives 770000123450, one number per case.
  const QString table = Base().AddPriceTable({{QTime(0, 0), QTime(23, 59), TMoney::FromCents(c.cents)}});
  const QString number = QString("7700%1").arg(c.cents, 8, 10, QChar('0'));
  AddTicket(number, c.minutes, table);
  StartKiosk();
  Type(number + "\r");
  ASSERT_EQ(Page(), Main().tabFormaPGTO);
  EXPECT_EQ(Main().lblValorFormaPGTO->text(), c.text);
}

// 1000 cents a band over 2 × 1439 + 1 = 2879 minutes is charged three times, which gives 30,00.
INSTANTIATE_TEST_SUITE_P(Amounts, KioskFeeTextTest,
                         testing::Values(FeeCase{123450, 30, "1.234,50"}, FeeCase{50, 30, "0,50"},
                                         FeeCase{123456789, 30, "1.234.567,89"},
                                         FeeCase{1000, 2 * 1439 + 1, "30,00"}));  // two walks and a third

// On the idle page the reader's keys start a lookup with no touch first.
TEST_F(KioskLookupTest, TicketTypedOnTheIdlePage_IsLookedUpWithoutATouch) {
  AddTicket("250101120002", 40);
  StartKiosk();
  Type("250101120002\r");
  EXPECT_EQ(Page(), Main().tabFormaPGTO);
  EXPECT_EQ(Main().lblValorNumTicketFormaPGTO->text(), "250101120002");
}

// While "not found" shows, the Cancel button is hidden, `Estado` reads 3, and a valid ticket typed
// then is ignored. At 1.2 s the page has not changed. The wait for idle allows 1.5 s plus one real
// second of slack, after which the state, number and Cancel button are back.
TEST_F(KioskLookupTest, UnknownTicket_SaysNotFoundThenReturnsToIdleAfterOneAndAHalfSeconds) {
  AddTicket("250101120003", 40);
  StartKiosk();
  QTest::mouseClick(Main().pnlBtnIniciar, Qt::LeftButton);
  Type("999999999999\r");
  ASSERT_EQ(Page(), Main().tabLerTicket);
  EXPECT_EQ(Main().pnlMensagemLerTicket->text(), QStringLiteral("TICKET NÃO LOCALIZADO"));
  EXPECT_FALSE(Main().pnlLerTicketBtnCancelar->isVisible());
  EXPECT_EQ(Main().Estado, 3) << "no ticket is taken while the message shows";
  Type("250101120003\r");
  EXPECT_EQ(Page(), Main().tabLerTicket);

  QTest::qWait(Real(1200ms));
  EXPECT_EQ(Page(), Main().tabLerTicket) << "the message stays 1.5 s";
  ASSERT_TRUE(AguardarPagina(Main().tabInicio, Real(1500ms) + 1000)) << "the message did not give way to idle";
  EXPECT_EQ(Main().Estado, 1);
  EXPECT_EQ(Main().pnlBtnIniciar->text(), "TOQUE PARA INICIAR");
  EXPECT_TRUE(Main().NumeroTicket.isEmpty());
  EXPECT_TRUE(Main().pnlLerTicketBtnCancelar->isVisibleTo(Main().tabLerTicket)) << "restored for the next ticket";
}

// A movement that already has an exit time is treated like an unknown ticket.
TEST_F(KioskLookupTest, ATicketThatHasLeft_IsNotFound) {
  Base().AddMovto({.numero = "250101120004",
                   .entrada = Base().Now().AddMinutes(-90),
                   .saida = Base().Now().AddMinutes(-10),
                   .tabelaID = Seed().acesso.tabelaCarro});
  StartKiosk();
  Type("250101120004\r");
  EXPECT_EQ(Main().pnlMensagemLerTicket->text(), QStringLiteral("TICKET NÃO LOCALIZADO"));
}

struct BarcodeCase {
  const char* tipo;
  const char* ignorarDV;
  const char* lido;
  bool found;
};

void PrintTo(const BarcodeCase& c, std::ostream* os) {
  *os << c.tipo << ", check digit ignored " << c.ignorarDV << ", read " << c.lido;
}

class KioskBarcodeTest : public KioskTest, public testing::WithParamInterface<BarcodeCase> {};

// TIPOCODBAR and IGUINORADVCODBAR are read from the CODBAR section before start-up.
TEST_P(KioskBarcodeTest, Ean13ReadLosesItsCheckDigitOnlyWhenTheSettingsSaySo) {
  const BarcodeCase& c = GetParam();
  AddTicket("250101120005", 40);
  folder_.SetConfig("CODBAR", "TIPOCODBAR", c.tipo);
  folder_.SetConfig("CODBAR", "IGUINORADVCODBAR", c.ignorarDV);
  StartKiosk();
  QTest::mouseClick(Main().pnlBtnIniciar, Qt::LeftButton);
  Type(QString(c.lido) + "\r");
  if (c.found) {
    EXPECT_EQ(Page(), Main().tabFormaPGTO);
    EXPECT_EQ(Main().lblValorNumTicketFormaPGTO->text(), "250101120005");
  } else {
    EXPECT_EQ(Main().pnlMensagemLerTicket->text(), QStringLiteral("TICKET NÃO LOCALIZADO"));
  }
}

// With EAN13 and the ignore flag on, the 13-digit read is found, and so is the bare 12-digit
// number. The flag off, lower-case "ean13", or CODE25 leave the 13 digits unmatched.
INSTANTIATE_TEST_SUITE_P(Reads, KioskBarcodeTest,
                         testing::Values(BarcodeCase{"EAN13", "TRUE", "2501011200057", true},
                                         BarcodeCase{"EAN13", "TRUE", "250101120005", true},
                                         BarcodeCase{"EAN13", "FALSE", "2501011200057", false},
                                         BarcodeCase{"ean13", "TRUE", "2501011200057", false},
                                         BarcodeCase{"CODE25", "TRUE", "2501011200057", false}));

// Cancel on the reading page returns to idle, clears the partly typed number and stops the
// inactivity timer.
TEST_F(KioskLookupTest, CancelOnTheReadingPage_ReturnsToIdle) {
  StartKiosk();
  QTest::mouseClick(Main().pnlBtnIniciar, Qt::LeftButton);
  Type("123");
  QTest::mouseClick(Main().pnlLerTicketBtnCancelar, Qt::LeftButton);
  EXPECT_EQ(Page(), Main().tabInicio);
  EXPECT_EQ(Main().Estado, 1);
  EXPECT_TRUE(Main().NumeroTicket.isEmpty());
  EXPECT_FALSE(Main().tmInoperante->isActive());
}

// Cancel on the fee page also turns the receipt printer off, which the lookup had turned on.
TEST_F(KioskLookupTest, CancelOnTheFeePage_ReturnsToIdle) {
  AddTicket("250101120006", 40);
  StartKiosk();
  Type("250101120006\r");
  ASSERT_EQ(Page(), Main().tabFormaPGTO);
  QTest::mouseClick(Main().pnlFormaPGTOPBtnCancelar, Qt::LeftButton);
  EXPECT_EQ(Page(), Main().tabInicio);
  EXPECT_EQ(Main().Estado, 1);
  EXPECT_FALSE(Kiosk().Impressora->Ativo());
}

// On the payment page Esc keeps the kiosk open, and typed keys leave the ticket number alone.
// After Cancel returns to idle, Esc hides the main form.
TEST_F(KioskLookupTest, EscOnTheFeePage_IsIgnored_AndOnTheIdlePage_ClosesTheKiosk) {
  AddTicket("250101120007", 40);
  StartKiosk();
  Type("250101120007\r");
  QTest::keyClick(&Main(), Qt::Key_Escape);
  EXPECT_TRUE(Main().isVisible()) << "a ticket being paid is never abandoned by Esc";
  Type("99\r");
  EXPECT_TRUE(Main().NumeroTicket.endsWith("250101120007")) << "keys are ignored on the payment page";
  QTest::mouseClick(Main().pnlFormaPGTOPBtnCancelar, Qt::LeftButton);
  QTest::keyClick(&Main(), Qt::Key_Escape);
  EXPECT_FALSE(Main().isVisible());
}

struct TimeoutCase {
  const char* name;
  bool typeTicket;  // on the payment page rather than the reading page
};

void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }

class KioskTimeoutTest : public KioskTest, public testing::WithParamInterface<TimeoutCase> {};

// After 15 s the page is unchanged. Idle must come within the next 15 s plus 2 s of slack, and it
// must bring back a clear number and a stopped timer, on both pages.
TEST_P(KioskTimeoutTest, ThirtySecondsWithoutInput_CancelTheOperation) {
  AddTicket("250101120008", 40);
  StartKiosk();
  QTest::mouseClick(Main().pnlBtnIniciar, Qt::LeftButton);
  if (GetParam().typeTicket) Type("250101120008\r");
  QWidget* page = Page();
  QTest::qWait(Real(15000ms));
  EXPECT_EQ(Page(), page) << "15 s are not enough";
  ASSERT_TRUE(AguardarPagina(Main().tabInicio, Real(15000ms) + 2000)) << "30 s did not cancel the operation";
  EXPECT_EQ(Main().Estado, 1);
  EXPECT_TRUE(Main().NumeroTicket.isEmpty());
  EXPECT_FALSE(Main().tmInoperante->isActive());
}

INSTANTIATE_TEST_SUITE_P(Pages, KioskTimeoutTest,
                         testing::Values(TimeoutCase{"Reading", false}, TimeoutCase{"Payment", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// `ExibirMensagem` writes nothing on the idle page and fills the memo on the payment page.
// `ExibirEncerramento` changes page only with `Estado` at 9. After that, messages go to the
// closing page's label.
TEST_F(KioskLookupTest, Messages_ShowOnThePaymentPageOnly) {
  AddTicket("250101120009", 40);
  StartKiosk();
  Main().ExibirMensagem("NADA");
  EXPECT_TRUE(Main().MemMensagemFormaPGTO->toPlainText().isEmpty());
  Type("250101120009\r");
  Main().ExibirMensagem(" VALOR PAGO: 0,00");
  EXPECT_EQ(Main().MemMensagemFormaPGTO->toPlainText(), " VALOR PAGO: 0,00");
  Main().ExibirEncerramento();
  EXPECT_EQ(Page(), Main().tabFormaPGTO) << "the closing page is for a finished operation only";
  Main().Estado = 9;
  Main().ExibirEncerramento();
  EXPECT_EQ(Page(), Main().tabEncerramento);
  EXPECT_EQ(Main().pnlMensagemEncerramento->text(), QStringLiteral("OPERAÇÃO REALIZADA COM SUCESSO."));
  Main().ExibirMensagem("GRAVANDO LIBERAÇÃO");
  EXPECT_EQ(Main().pnlMensagemEncerramento->text(), QStringLiteral("GRAVANDO LIBERAÇÃO"));
}

}  // namespace
