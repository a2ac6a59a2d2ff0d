/*
 * Drives the kiosk's lost-ticket button through the shared kiosk fixture, with SetUp switching the
 * option on before each test starts the kiosk. Lost tickets are counted as VUVAV_MOVTO rows whose
 * NU_SMARTCARD starts with 88. Each test compares that count before and after a click: a
 * successful click adds one row and opens the payment page, while a cut database link or a missing
 * operator register adds none.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/KioskFixture.h"

namespace {

using kiosk_fixture::KioskTest;

class KioskLostTicketTest : public KioskTest {
 protected:
  void SetUp() override {
    KioskTest::SetUp();
    folder_.SetConfig("VEVAZAV", "OPCAOCARTAOPERDIDO", "TRUE");
  }
  int LostTickets() { return Base().Count("VUVAV_MOVTO", "NU_SMARTCARD starting with '88'"); }
};

TEST_F(KioskLostTicketTest, Button_MakesAnEightyEightEntryAndShowsTheLostTicketTablesFee) {
  StartKiosk();
  ASSERT_TRUE(Main().PnlBtnCartaoPedido->isVisible());
  const int antes = LostTickets();
  QTest::mouseClick(Main().PnlBtnCartaoPedido, Qt::LeftButton);

  ASSERT_EQ(LostTickets(), antes + 1);
  const QString id = Base().Scalar("select max(ID) from VUVAV_MOVTO");
  const QString numero = Base().Movto(id, "NU_SMARTCARD");
  // The number is 88 followed by the row's ID padded to ten digits, so ID 42 gives 880000000042.
  EXPECT_EQ(numero, "88" + id.rightJustified(10, '0'));
  EXPECT_EQ(Base().Movto(id, "VUVAV_TABELAPRECO_ID"), Seed().acesso.tabelaPerdido);
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "1");
  ASSERT_EQ(Page(), Main().tabFormaPGTO);
  EXPECT_EQ(Main().lblValorNumTicketFormaPGTO->text(), numero);
  EXPECT_EQ(Main().lblValorFormaPGTO->text(), "50,00") << "the lost-ticket table's price, from the first minute";
}

TEST_F(KioskLostTicketTest, Button_IsHiddenUnlessTheTerminalOffersIt) {
  folder_.SetConfig("VEVAZAV", "OPCAOCARTAOPERDIDO", "FALSE");
  StartKiosk();
  EXPECT_FALSE(Main().PnlBtnCartaoPedido->isVisible());
}

TEST_F(KioskLostTicketTest, WithTheDatabaseGone_NothingIsRecordedAndTheIdlePageStays) {
  StartKiosk();
  const int antes = LostTickets();
  proxy_->SetMode(FaultProxy::Mode::Cut);
  QTest::mouseClick(Main().PnlBtnCartaoPedido, Qt::LeftButton);
  EXPECT_EQ(Page(), Main().tabInicio);
  EXPECT_TRUE(messages_.Textos().isEmpty());
  // The link is restored before counting because LostTickets itself needs the database.
  proxy_->SetMode(FaultProxy::Mode::Pass);
  EXPECT_EQ(LostTickets(), antes);
}

TEST_F(KioskLostTicketTest, WithoutAnOperatorRegister_NoReplacementIsMade) {
  StartKiosk();
  const int antes = LostTickets();
  WithoutOperatorRegister();
  QTest::mouseClick(Main().PnlBtnCartaoPedido, Qt::LeftButton);
  EXPECT_EQ(Main().Estado, 0);
  EXPECT_EQ(Page(), Main().tabInicio);
  EXPECT_EQ(LostTickets(), antes) << "a replacement nobody can pay for would stay open for good";
}

}  // namespace
