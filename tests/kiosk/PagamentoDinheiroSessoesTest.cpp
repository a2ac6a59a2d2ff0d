// Cash across two customers, end to end through the real main form and the MDB adapter simulator at
// real pace: a note still being stacked when the next customer starts paying, and a stacked report
// that no stack command asked for.

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>

#include "kiosk/cashflow/NV31DeviceCashFlowMDB2RS232WaferLife.h"
#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/DinheiroFixture.h"
#include "tools/sim/mdb/MdbAdapterSim.h"

namespace {

using namespace std::chrono_literals;
using namespace estado_kiosk;
using namespace dinheiro_fixture;
using Clock = std::chrono::steady_clock;

struct CasoDoisClientes {
  const char* nome;
  bool relato;  // the validator reports ticket 1's note stacked once ticket 2 began
  const char* ticket1;
  const char* ticket2;  // the same: the customer tries again with the same ticket
  friend void PrintTo(const CasoDoisClientes& c, std::ostream* os) { *os << c.nome; }
};

class KioskCashTwoCustomersTest : public KioskCashPaymentTest, public testing::WithParamInterface<CasoDoisClientes> {};

TEST_P(KioskCashTwoCustomersTest, StackingUnreportedWhenTheNextPaymentStarts_IsGivenUpForItsOwnTicket) {
  const CasoDoisClientes& c = GetParam();
  TClock::SetScale(1.0);  // the stacking's 5 s limit as the customers meet it
  StartKiosk();
  const QString ticket1 = c.ticket1;
  const QString ticket2 = c.ticket2;
  const bool mesmoTicket = ticket1 == ticket2;
  const QString id1 = LookUp(ticket1, 40);  // 5,00
  const QString id2 = mesmoTicket ? id1 : AddTicket(ticket2, 40);
  const int linhasAntes = LinhasFinanceiras();

  // Ticket 1: a 10,00 note goes to the stacker and the validator is slow to report it; the customer
  // cancels because the amount does not move.
  sim_.SetReterEmpilhada(true);
  PayInCash();
  ASSERT_TRUE(sim_.InserirNota(kNota10));
  ASSERT_TRUE(Aguardar([this] { return sim_.NotasEmpilhadas() == 1; }));
  const auto empilhar = Clock::now();
  QTest::mouseClick(Main().pnlFormaPGTOPBtnCancelar, Qt::LeftButton);
  WaitForIdle();
  EXPECT_EQ(sim_.MoedasPagas(), 0) << "nothing was counted for ticket 1";

  // Ticket 2 starts paying in cash at once.
  Type(ticket2 + "\r");
  ASSERT_EQ(Page(), Main().tabFormaPGTO);
  mensagens_.clear();
  PayInCash();
  RecordProperty("segundos ate o ticket 2",
                 std::to_string(std::chrono::duration<double>(Clock::now() - empilhar).count()));
  EXPECT_EQ(LinhasLog(ticket1, "recebida: 10,00"), 1) << "the note given up, named with the ticket it was offered for";
  EXPECT_EQ(Main().Estado, kFormaPagamento) << "ticket 2's payment goes on";

  if (c.relato) {
    ASSERT_TRUE(sim_.EnviarEmpilhadaRetida());
    ASSERT_TRUE(Aguardar([this] { return sim_.MoedasPagas() == 20; }));  // 10,00 in coins of 0,50
    ASSERT_TRUE(Aguardar([&] { return LinhasLog(ticket1, "moedas: 10,00 de 10,00") == 1; }));
  }
  QTest::qWait(1000);
  EXPECT_EQ(Main().Estado, kFormaPagamento) << "ticket 1's note does not pay ticket 2";
  EXPECT_EQ(Main().CashFlow->ValorRecebido(), TMoney());
  EXPECT_EQ(Main().CashFlow->ValorEscrow(), TMoney());
  EXPECT_FALSE(mensagens_.contains(QString("VALOR PAGO: 10,00"))) << mensagens_.join(" | ").toStdString();

  // Ticket 2 pays with its own coins, the fee exactly.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(sim_.InserirMoeda(kMoeda1)) << i;
  WaitForIdle();
  QTest::qWait(1000);

  EXPECT_EQ(sim_.MoedasPagas(), c.relato ? 20 : 0) << "ticket 1's note paid back once, no change for ticket 2";
  EXPECT_EQ(Base().Movto(id2, "FL_STATUS_ACESSO"), "4");
  EXPECT_EQ(Baixa(id2), std::make_pair(QString("1"), TMoney::FromCents(500)));
  if (!mesmoTicket) {
    EXPECT_EQ(Base().Movto(id1, "FL_STATUS_ACESSO"), "1") << "no exit for ticket 1";
    EXPECT_EQ(LinhasLog(ticket2, "10,00"), 0) << "nothing of the note is ticket 2's";
  }
  EXPECT_EQ(LinhasFinanceiras(), linhasAntes + 6) << "one exit recorded";
  EXPECT_EQ(LinhasLog(ticket1, "recebida: 10,00"), 1);
  EXPECT_EQ(LinhasLog(ticket1, "moedas: 10,00 de 10,00"), c.relato ? 1 : 0);
  EXPECT_FALSE(mensagens_.contains(QString("NÃO FOI POSSÍVEL LIBERAR O TROCO.\rPROCURE O ATENDIMENTO.")))
      << "nothing of it on the new customer's screen";
}

INSTANTIATE_TEST_SUITE_P(
    DoisClientes, KioskCashTwoCustomersTest,
    testing::Values(CasoDoisClientes{"AnotherTicket_TheReportComes", true, "250101150301", "250101150302"},
                    CasoDoisClientes{"AnotherTicket_NoReportAtAll", false, "250101150303", "250101150304"},
                    CasoDoisClientes{"TheSameTicketAgain_TheReportComes", true, "250101150305", "250101150305"}),
    [](const testing::TestParamInfo<CasoDoisClientes>& info) { return std::string(info.param.nome); });

TEST_F(KioskCashPaymentTest, StackedReportRepeated_AfterAPaymentOrACancel_PaysNothing_AndIsLoggedWithItsValue) {
  TClock::SetScale(1.0);
  folder_.SetConfig("CASHFLOW", "VALORNOTA_A", "2");
  struct Caso {
    const char* nome;
    bool cancelar;
    int nota;
    QByteArray linha;  // the validator's stacked report of that note
    int pagas;         // coins of 0,50: the change, or the note paid back
    const char* status;
    const char* valor;
  };
  const Caso casos[] = {
      {"after a completed payment", false, kNota10, "30 82 09", 10, "4", "10,00"},
      {"after a cancel", true, kNota2, "30 80 09", 4, "1", "2,00"},
  };
  StartKiosk();
  int n = 0;
  for (const Caso& c : casos) {
    const QString ticket = QString("2501011504%1").arg(++n, 2, 10, QLatin1Char('0'));
    const QString id = LookUp(ticket, 40);  // 5,00
    const std::int64_t pagasAntes = sim_.MoedasPagas();
    PayInCash();
    ASSERT_TRUE(sim_.InserirNota(c.nota)) << c.nome;
    if (c.cancelar) {
      ASSERT_TRUE(Aguardar([this] { return Main().CashFlow->ValorNotas() == TMoney::FromCents(200); })) << c.nome;
      QTest::mouseClick(Main().pnlFormaPGTOPBtnCancelar, Qt::LeftButton);
    }
    WaitForIdle();
    ASSERT_TRUE(Aguardar([&] { return sim_.MoedasPagas() - pagasAntes == c.pagas; })) << c.nome;

    sim_.EnviarLinha(c.linha);
    EXPECT_TRUE(Aguardar([&] { return LinhasLog(ticket, "sem comando de empilhar") == 1; })) << c.nome;
    QTest::qWait(1000);
    EXPECT_EQ(LinhasLog(ticket, QString("nem devolvida: ") + c.valor), 1) << c.nome << ": the line's value";
    EXPECT_EQ(sim_.MoedasPagas() - pagasAntes, c.pagas) << c.nome << ": nothing paid for it";
    EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), c.status) << c.nome;
    EXPECT_EQ(Page(), Main().tabInicio) << c.nome;
  }
}

}  // namespace
