// Cash payments at the kiosk, end to end: the real main form offscreen, a fresh Firebird database, and
// the cash acceptor's driver on the pseudo-terminal of a simulated MDB adapter, where the test puts
// the notes and coins in.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "kiosk/cashflow/MdbWaferLife.h"
#include "kiosk/cashflow/NV31DeviceCashFlowMDB2RS232WaferLife.h"
#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/DinheiroFixture.h"
#include "tools/sim/mdb/MdbAdapterSim.h"

namespace {

using namespace std::chrono_literals;
using namespace estado_kiosk;

using namespace dinheiro_fixture;

TEST_F(KioskCashPaymentTest, NoteAboveTheFee_IsStacked_TheExitRecorded_AndTheChangePaidInCoins) {
  StartKiosk();
  const QString id = LookUp("250101120010", 40);
  PayInCash();
  ASSERT_TRUE(sim_.InserirNota(kNota10));
  WaitForIdle();

  EXPECT_EQ(sim_.MoedasPagas(), 10) << "5,00 of change in coins of 0,50";
  EXPECT_FALSE(sim_.NotaEmEscrow().has_value()) << "the note was stacked";
  EXPECT_FALSE(sim_.NoteiroLigado());
  EXPECT_FALSE(sim_.MoedeiroLigado());
  EXPECT_TRUE(mensagens_.contains(QString("VALOR PAGO: 10,00"))) << mensagens_.join(" | ").toStdString();
  EXPECT_TRUE(mensagens_.contains(QString("RETIRE SEU TROCO")));
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4");
  EXPECT_EQ(Baixa(id), std::make_pair(QString("1"), TMoney::FromCents(500))) << "the fee, not the money handed in";
  EXPECT_TRUE(Recibo().contains("Dinheiro: R$")) << Recibo().toStdString();
  EXPECT_TRUE(Recibo().contains(QRegularExpression("Troco: R\\$ +5[.,]00"))) << Recibo().toStdString();
}

// With CASHFLOWAUTORECOLHERNOTA off, a note stays in escrow and is stacked only once it completes
// the payment; both cases run on one kiosk and one simulator, so the simulator's counters keep
// growing from case to case.
TEST_F(KioskCashPaymentTest, NotesStackedOnlyWhenDue_ANoteThatCompletesThePaymentIsStackedAndTheChangePaid) {
  folder_.SetConfig("CASHFLOW", "CASHFLOWAUTORECOLHERNOTA", "FALSE");
  struct Caso {
    const char* nome;
    const char* ticket;
    std::vector<int> moedas;
    int nota;
    int troco;  // coins of 0,50
    const char* pago;
  };
  const Caso casos[] = {
      {"one note", "250101120016", {}, kNota10, 10, "VALOR PAGO: 10,00"},
      {"coins, then a note", "250101120017", {kMoeda1}, kNota5, 2, "VALOR PAGO: 6,00"},
  };
  StartKiosk();
  for (const Caso& c : casos) {
    const QString id = LookUp(c.ticket, 40);  // 5,00
    const std::int64_t pagasAntes = sim_.MoedasPagas();
    PayInCash();
    for (const int moeda : c.moedas) ASSERT_TRUE(sim_.InserirMoeda(moeda)) << c.nome;
    // Each kMoeda1 is counted here as 1,00, so the second case expects 100 cents before its note
    // goes in.
    const TMoney emMoedas = TMoney::FromCents(100 * static_cast<int>(c.moedas.size()));
    // The note goes in only once the coins are counted, so it is the note, not a late coin, that
    // completes the payment.
    ASSERT_TRUE(Aguardar([&] { return Main().CashFlow->ValorMoedas() == emMoedas; }))
        << c.nome << ": coins counted: " << FormatMoneyBR(Main().CashFlow->ValorMoedas()).toStdString();
    ASSERT_TRUE(sim_.InserirNota(c.nota)) << c.nome;
    WaitForIdle();

    // The pointer difference is the case's index, so the expected total of stacked notes is 1 in
    // the first case and 2 in the second.
    EXPECT_EQ(sim_.NotasEmpilhadas(), &c - casos + 1) << c.nome;
    EXPECT_EQ(sim_.NotasDevolvidas(), 0) << c.nome;
    // MoedasPagas counts since the simulator started, so only the difference from before this case
    // is this ticket's change.
    EXPECT_EQ(sim_.MoedasPagas() - pagasAntes, c.troco) << c.nome;
    EXPECT_TRUE(mensagens_.contains(QString(c.pago))) << c.nome << ": " << mensagens_.join(" | ").toStdString();
    EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4") << c.nome;
    EXPECT_EQ(Baixa(id), std::make_pair(QString("1"), TMoney::FromCents(500))) << c.nome;
  }
}

TEST_F(KioskCashPaymentTest, NotesStackedOnlyWhenDue_ANoteShortOfTheFeeThenCancel_GivesTheNoteBackAndTheCoinsInCoins) {
  folder_.SetConfig("CASHFLOW", "CASHFLOWAUTORECOLHERNOTA", "FALSE");
  // With this note setting, one 1,00 coin plus kNota2 reach the 3,00 this test waits for.
  folder_.SetConfig("CASHFLOW", "VALORNOTA_A", "2");
  StartKiosk();
  const QString id = LookUp("250101120011", 40);
  const int linhasAntes = LinhasFinanceiras();
  PayInCash();
  ASSERT_TRUE(sim_.InserirMoeda(kMoeda1));
  ASSERT_TRUE(Aguardar([this] { return mensagens_.contains(QString("VALOR PAGO: 1,00")); }))
      << "the coin was not counted: " << mensagens_.join(" | ").toStdString();
  ASSERT_TRUE(sim_.InserirNota(kNota2));
  ASSERT_TRUE(Aguardar([this] { return mensagens_.contains(QString("VALOR PAGO: 3,00")); }))
      << "the note was not counted: " << mensagens_.join(" | ").toStdString();
  // A real second with 3,00 of 5,00 paid; the note must still be in the simulator's escrow, not
  // stacked.
  QTest::qWait(Real(1000ms));
  EXPECT_EQ(Main().Estado, kFormaPagamento) << "3,00 of 5,00: the note waits in escrow";
  EXPECT_EQ(sim_.NotaEmEscrow(), kNota2);

  // Clears the adapter's command record so that the search for a stack command below covers only
  // what the cancel sends.
  sim_.LimparComandos();
  QTest::mouseClick(Main().pnlFormaPGTOPBtnCancelar, Qt::LeftButton);
  // The 1,00 coin comes back as two coins of 0,50, and the escrowed note is returned rather than
  // paid back in coins.
  EXPECT_TRUE(Aguardar([this] { return sim_.MoedasPagas() == 2; }))
      << "the coins were not given back in coins; coins paid: " << sim_.MoedasPagas();
  EXPECT_TRUE(Aguardar([this] { return sim_.NotasDevolvidas() == 1; }))
      << "the note was not given back; notes given back: " << sim_.NotasDevolvidas();
  EXPECT_FALSE(sim_.NotaEmEscrow().has_value());
  EXPECT_EQ(sim_.NotasEmpilhadas(), 0);
  const auto comandos = sim_.Comandos();
  // mdb::Escrow(true) is the stack command; its absence from the record shows the note left escrow
  // only by being returned.
  EXPECT_EQ(std::find(comandos.begin(), comandos.end(), mdb::Escrow(true)), comandos.end()) << "never stacked";
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "1");
  EXPECT_EQ(LinhasFinanceiras(), linhasAntes);
  EXPECT_TRUE(Recibo().isEmpty());
  EXPECT_EQ(Page(), Main().tabInicio);
  // The extra second would show a second refund of the coins, which must not happen.
  QTest::qWait(Real(1000ms));
  EXPECT_EQ(sim_.MoedasPagas(), 2) << "given back once";
}

TEST_F(KioskCashPaymentTest, ExitThatCannotBeRecorded_GivesAllTheMoneyBack_AndPrintsNothing) {
  StartKiosk();
  // tabelaSemProduto makes recording the exit fail after the 10,00 note is already in.
  const QString id = LookUp("250101120012", 40, pagamento_.tabelaSemProduto);
  const int linhasAntes = LinhasFinanceiras();
  PayInCash();
  ASSERT_TRUE(sim_.InserirNota(kNota10));
  WaitForIdle();

  // Twenty coins of 0,50 give back the whole 10,00 note.
  EXPECT_EQ(sim_.MoedasPagas(), 20) << "the whole 10,00 back, not the change of 3,00";
  EXPECT_TRUE(mensagens_.contains(QString("NÃO FOI POSSÍVEL REGISTRAR A SAÍDA.\rRETIRE O DINHEIRO DEVOLVIDO.")))
      << mensagens_.join(" | ").toStdString();
  EXPECT_FALSE(mensagens_.contains(QString("RETIRE SEU TROCO")));
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "1");
  EXPECT_EQ(LinhasFinanceiras(), linhasAntes);
  EXPECT_TRUE(Recibo().isEmpty());
}

TEST_F(KioskCashPaymentTest, PrinterFailureAfterTheExitIsRecorded_PaysTheChangeOnly_AndGivesNothingBack) {
  StartKiosk();
  const QString id = LookUp("250101120015", 40);
  // The printer refuses only after the exit is recorded, so the payment still stands.
  impressora_->Recusar("sem papel");
  PayInCash();
  ASSERT_TRUE(sim_.InserirNota(kNota10));
  WaitForIdle();

  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4");
  EXPECT_TRUE(mensagens_.contains(QString("NÃO FOI POSSÍVEL IMPRIMIR O RECIBO.")));
  // Waits a real second so that a late refund of the note would have time to show in the coin
  // count.
  QTest::qWait(Real(1000ms));
  EXPECT_EQ(sim_.MoedasPagas(), 10) << "the change of 5,00, never the 10,00 paid";
}

TEST_F(KioskCashPaymentTest, AdapterUnpluggedBeforeTheChange_ShowsTheFailure_LogsWhatWasNotPaid_PrintsWhatWas) {
  StartKiosk();
  const QString ticket = "250101120018";
  const QString id = LookUp(ticket, 40);
  // Unplugs the adapter when the receipt message appears, after the exit is recorded and before
  // any change is paid.
  QObject::connect(&Main(), &TZVR_Main::MensagemExibida, [this](const QString& texto) {
    // Compared letter for letter with the text the main form shows, spelling included.
    if (texto == "AGUARDE A IMPRESSESSAO DO RECIBO") sim_.Desconectar();
  });
  PayInCash();
  ASSERT_TRUE(sim_.InserirNota(kNota10));
  WaitForIdle();

  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4") << "the exit stands: the note was taken for it";
  EXPECT_TRUE(mensagens_.contains(QString("NÃO FOI POSSÍVEL LIBERAR O TROCO.\rPROCURE O ATENDIMENTO.")))
      << mensagens_.join(" | ").toStdString();
  EXPECT_FALSE(mensagens_.contains(QString("RETIRE SEU TROCO")));
  EXPECT_EQ(sim_.MoedasPagas(), 0);
  EXPECT_EQ(Main().CashFlow->ValorLiberado(), TMoney()) << "no coin counted as paid";
  // One system log line names the ticket, the change failure and the 5,00 that was paid in.
  EXPECT_EQ(Base().Count("SYS_LOG", "TX_LOG containing '" + ticket +
                                        "' and TX_LOG containing 'LIBERAR O TROCO' and "
                                        "TX_LOG containing 'pago: 5,00 de 5,00'"),
            1);
  // The driver's failed command to switch off the note acceptor is also written to the system log.
  EXPECT_GE(Base().Count("SYS_LOG", "TX_LOG containing 'Comando DesativarNoteiro (34 00 00 00 00)'"), 1)
      << "the failed switch-off is in the system log too";
  // The receipt is still printed and shows a change of 0,00, since no coin was paid.
  EXPECT_TRUE(Recibo().contains(QRegularExpression("Troco: R\\$ +0[.,]00"))) << Recibo().toStdString();
}

// The first ticket's change of ten coins must not be paid again by the test payment button on the
// second ticket.
TEST_F(KioskCashPaymentTest, TestPaymentAfterACashPaymentWithChange_PaysNoChangeAgain) {
  StartKiosk();
  LookUp("250101120013", 40);
  PayInCash();
  ASSERT_TRUE(sim_.InserirNota(kNota10));
  WaitForIdle();
  ASSERT_EQ(sim_.MoedasPagas(), 10);

  const QString id = LookUp("250101120014", 40);
  // PnlBtnPagarDinTest completes the second ticket without any money going through the simulator.
  QTest::mouseClick(Main().PnlBtnPagarDinTest, Qt::LeftButton);
  WaitForIdle();
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4");
  // A real second in which a repeated payout of the earlier change would show in the coin count.
  QTest::qWait(Real(1000ms));
  EXPECT_EQ(sim_.MoedasPagas(), 10) << "the earlier payment's change stays paid once";
}

}  // namespace
