// The completion's choices that need no card network or no money: the cash test payment, the receipt
// question, the lost ticket paid; and the card component's administrative functions and start.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "domain/ZVRAcesso.h"
#include "kiosk/ZVRGUIExibirMensagem.h"
#include "kiosk/ZVRGUITEFMenu.h"
#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/PagamentoFixture.h"

namespace {

using namespace std::chrono_literals;
using pagamento_fixture::PagamentoTest;
using namespace estado_kiosk;

// The test-payment choice, which records cash without touching the acceptors.
class KioskTestPaymentTest : public PagamentoTest {};

TEST_F(KioskTestPaymentTest, RecordsACashPaymentOfTheWholeFee_WithoutTakingMoney) {
  StartKiosk();
  const QString id = LookUp("250101120001", 70);
  EXPECT_EQ(Main().lblValorFormaPGTO->text(), "10,00");
  // With no acceptor involved, the click alone must record the exit: form 1, the whole 10,00 fee.
  QTest::mouseClick(Main().PnlBtnPagarDinTest, Qt::LeftButton);

  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4");
  EXPECT_EQ(Baixa(id), std::make_pair(QString("1"), TMoney::FromCents(1000)));
  EXPECT_TRUE(Recibo().contains("Dinheiro: R$")) << Recibo().toStdString();
  EXPECT_EQ(Page(), Main().tabInicio);
}

// The setting value, the driver's answer (empty when nobody answers), and whether a receipt is
// expected.
struct CasoPergunta {
  const char* nome;
  bool pergunta;                 // PERGUNTAIMPRIMIRRECIBO
  std::optional<bool> resposta;  // SIM, NÃO, or nobody answers
  bool impresso;
  friend void PrintTo(const CasoPergunta& c, std::ostream* os) { *os << c.nome; }
};

class KioskReceiptQuestionTest : public PagamentoTest, public testing::WithParamInterface<CasoPergunta> {};

TEST_P(KioskReceiptQuestionTest, PrintsOnlyWhenNotAskedOrAnsweredYes) {
  const CasoPergunta& c = GetParam();
  // The setting is written before StartKiosk, so the kiosk starts with it.
  folder_.SetConfig("VEVAZAV", "PERGUNTAIMPRIMIRRECIBO", c.pergunta ? "TRUE" : "FALSE");
  StartKiosk();
  const QString id = LookUp("250101120002", 40);
  QString pergunta;
  bool perguntou = false;
  // On the question dialog the test clicks OK for yes or Cancel for no; with no answer it clicks
  // nothing and the dialog closes on its own.
  AoAbrir<TZVRGUIExibirMensagem>([&](TZVRGUIExibirMensagem& d) {
    perguntou = true;
    pergunta = d.lMensagem->text();
    EXPECT_TRUE(d.btnCancelar->isVisible());
    if (c.resposta) QTest::mouseClick(*c.resposta ? d.btnOK : d.btnCancelar, Qt::LeftButton);
  });
  // Timed on the kiosk's TClock; NominalSince gives the time on that clock, which the wait bound
  // is checked against.
  const auto inicio = TClock::Now();
  QTest::mouseClick(Main().PnlBtnPagarDinTest, Qt::LeftButton);
  const auto duracao = TClock::NominalSince(inicio);

  EXPECT_EQ(perguntou, c.pergunta);
  if (c.pergunta) {
    EXPECT_EQ(pergunta, "DESEJA IMPRIMIR O RECIBO DE PAGAMENTO?");
  }
  if (c.pergunta && !c.resposta) {
    // A lower bound only: an unanswered question must hold for most of its ten seconds before
    // giving up.
    EXPECT_GE(duracao, 8500ms) << "the question waits about ten seconds";
  }
  // A receipt is printed when the question is not asked or is answered yes; a timeout counts as
  // no.
  EXPECT_EQ(!Recibo().isEmpty(), c.impresso);
  EXPECT_EQ(mensagens_.contains(QString("IMPRMINDO RECIBO")), c.impresso);
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4") << "the exit is recorded either way";
  EXPECT_EQ(Page(), Main().tabInicio);
}

// The four outcomes: not asked, yes, no, and no answer.
INSTANTIATE_TEST_SUITE_P(Answers, KioskReceiptQuestionTest,
                         testing::Values(CasoPergunta{"NotAsked", false, std::nullopt, true},
                                         CasoPergunta{"Yes", true, true, true}, CasoPergunta{"No", true, false, false},
                                         CasoPergunta{"TimesOut", true, std::nullopt, false}),
                         [](const testing::TestParamInfo<CasoPergunta>& info) { return std::string(info.param.nome); });

class KioskLostTicketPaymentTest : public PagamentoTest {};

TEST_F(KioskLostTicketPaymentTest, ReplacementIsChargedTheLostTicketPrice_AndPaid) {
  // Turns on the lost-ticket choice, whose button starts a payment with no ticket read.
  folder_.SetConfig("VEVAZAV", "OPCAOCARTAOPERDIDO", "TRUE");
  ComCartao("approve-debit.txt");
  StartKiosk();
  // The click creates an access and opens the payment page directly.
  QTest::mouseClick(Main().PnlBtnCartaoPedido, Qt::LeftButton);
  ASSERT_EQ(Page(), Main().tabFormaPGTO);
  ASSERT_NE(Main().Acesso, nullptr);
  const QString id = Main().Acesso->ID;
  // Made and priced within the same second, it is still charged its first minute.
  EXPECT_EQ(Main().lblValorFormaPGTO->text(), "50,00");
  QTest::mouseClick(Main().PnlBtnPagarCartaoDebito, Qt::LeftButton);

  EXPECT_EQ(LinhaDiario("CRT").Campo("amount"), "50.00");
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4");
  EXPECT_EQ(MovtoMoney(id, "VL_PAGO"), TMoney::FromCents(5000));
  // The exit is recorded under the seed's lost-ticket price table.
  EXPECT_EQ(Base().Movto(id, "VUVAV_TABELAPRECO_ID"), Seed().acesso.tabelaPerdido);
  EXPECT_TRUE(Recibo().contains("Recibo Nr: " + id));
}

class KioskCardAdminTest : public PagamentoTest {};

// Administrative functions opened from the admin menu go through the same network and dialogs.
TEST_F(KioskCardAdminTest, AdministrativeFunctions_PrintTheReportAtOnceInTwoCopies) {
  ComCartao("adm-report.txt");
  StartKiosk();
  OpenAdminMenu();
  ASSERT_TRUE(Main().pnlBtnFuncoesADM->isEnabled());
  // Key '2' chooses the summary report at once on the numbered menu.
  AoAbrir<TZVRGUITEFMenu>([](TZVRGUITEFMenu& m) { QTest::keyClick(m.lbOpcoes, '2'); });
  QTest::mouseClick(Main().pnlBtnFuncoesADM, Qt::LeftButton);

  // ecf-state is "L" here but "V" during a payment.
  EXPECT_EQ(LinhaDiario("ADM").Campo("ecf-state"), "L") << "asked during the administrative functions";
  EXPECT_EQ(LinhaDiario("MENU").Campo("option"), "2 - RELATORIO RESUMIDO");
  const TTefLinha impresso = LinhaDiario("PRINT");
  EXPECT_EQ(impresso.Campo("report"), "administrative");
  EXPECT_EQ(impresso.Campo("copies"), "2");
  // Printed right away, two copies in the same receipt buffer.
  EXPECT_EQ(Recibo().count("RELATORIO RESUMIDO"), 2) << Recibo().toStdString();
  EXPECT_EQ(Main().Estado, kOperacaoFinalizada);
  EXPECT_EQ(Page(), Main().tabConfiguracao) << "the admin menu stays";

  // The next restart gives the payments their one copy back.
  QTest::mouseClick(Main().pnlBtnSairMenuConfig, Qt::LeftButton);
  // Leaving the menu restarts the component, and the copies go back to one.
  EXPECT_EQ(Main().TEF->NumVias, 1);
}

TEST_F(KioskCardAdminTest, ComponentThatCannotStart_LeavesTheCardChoicesOut_AndTheKioskTakingCash) {
  ComCartao("approve-debit.txt");
  // An unavailable network library makes the component's start fail, while the kiosk itself must
  // still start.
  folder_.SetConfig("TEF", "REDE", "PAYGOWEB");  // the network's client library does not exist here
  StartKiosk();
  ASSERT_NE(inicio_.Main, nullptr);
  // The failure is logged with the start routine's name, and the card buttons are hidden when a
  // fee is shown.
  EXPECT_FALSE(Main().TEF->Inicializado());
  EXPECT_GE(Base().Count("SYS_LOG", "TX_LOG starting with 'InicializarTEF'"), 1);
  LookUp("250101120003", 40);
  EXPECT_FALSE(Main().PnlBtnPagarCartaoDebito->isVisible());
  EXPECT_FALSE(Main().PnlBtnPagarCartaoCredito->isVisible());
  EXPECT_FALSE(Main().PnlBtnPagarPIX->isVisible());
  // Cash stays available for the same ticket.
  EXPECT_TRUE(Main().PnlBtnPagarDinTest->isVisible());
}

}  // namespace
