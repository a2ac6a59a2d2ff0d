// ZelvorRuroDar --pagar-ticket, run as the demonstration runs it: a process of its own, offscreen,
// the card network simulated, the cash acceptor on the simulated MDB adapter of the test.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/PagamentoFixture.h"
#include "tools/sim/mdb/MdbAdapterSim.h"

namespace {

using namespace std::chrono_literals;
using pagamento_fixture::PagamentoTest;

class KioskProgramPaymentTest : public PagamentoTest {
 protected:
  /// Starts the program on the test's application folder, at a tenth of the clock's pace.
  void Start(const QStringList& argumentos) {
    const QString exe = folder_.ExecutablePath();
    QDir().mkpath(folder_.Path("bin"));
    if (!QFile::exists(exe)) QFile::copy(ZELVOR_RURODAR_BIN, exe);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZELVOR_TIME_SCALE", QString::number(kTimeScale));
    processo_.setProcessEnvironment(env);
    processo_.start(exe, argumentos);
    ASSERT_TRUE(processo_.waitForStarted());
  }
  /// Waits for the program's end; its standard output.
  QString Finish() {
    if (!processo_.waitForFinished(90000)) processo_.kill();
    saida_ += QString::fromUtf8(processo_.readAllStandardOutput());
    return saida_;
  }
  /// Reads the program's output until a line begins with `inicio`.
  bool WaitForLine(const QString& inicio) {
    const TDeadline prazo(60s);
    while (!prazo.Expired()) {
      processo_.waitForReadyRead(100);
      saida_ += QString::fromUtf8(processo_.readAllStandardOutput());
      for (const QString& linha : saida_.split('\n'))
        if (linha.startsWith(inicio)) return true;
      if (processo_.state() == QProcess::NotRunning) return false;
    }
    return false;
  }

  QProcess processo_;
  QString saida_;
};

TEST_F(KioskProgramPaymentTest, PaysByCard_AndPrintsTheReceiptWithTheVoucher) {
  ComCartao("approve-debit.txt");
  const QString id = AddTicket("250101150001", 40);
  Start({"--pagar-ticket", "250101150001", "debito"});
  const QString saida = Finish();
  EXPECT_EQ(processo_.exitCode(), 0) << saida.toStdString() << processo_.readAllStandardError().toStdString();
  EXPECT_TRUE(saida.startsWith("TICKET 250101150001\n")) << saida.toStdString();
  EXPECT_TRUE(saida.contains("MENSAGEM INSIRA OU PASSE O CARTAO\n"));
  EXPECT_TRUE(saida.contains("MENSAGEM OPERAÇÃO FINALIZADA\nRECIBO\n")) << saida.toStdString();
  EXPECT_TRUE(saida.contains("Recibo Nr: " + id));
  EXPECT_TRUE(saida.contains("REDE - VIA CLIENTE"));
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4");
  QFile recibos(folder_.Path("log/log_impressora.txt"));
  ASSERT_TRUE(recibos.open(QIODevice::ReadOnly)) << "printed on the configured printer as always";
  EXPECT_TRUE(QString::fromUtf8(recibos.readAll()).contains("Recibo Nr: " + id));
}

// The kiosk stops (its process killed) while it records the exit of a card payment the network
// approved: the exit is not recorded, and the next start undoes the payment although the kiosk's
// setting confirms pending transactions; the customer is not charged for an exit that never was.
TEST_F(KioskProgramPaymentTest, StopWhileTheExitIsRecorded_TheNextStartUndoesTheCardPayment) {
  ComCartao("approve-debit.txt");
  const QString id = AddTicket("250101150004", 40);
  const int linhasAntes = LinhasFinanceiras();
  // Another session holds the movement's row: the recording waits on it, up to the database's time
  // limit, with "GRAVANDO LIBERAÇÃO" on the screen.
  auto trava = Base().Conn().NewTransaction();
  trava->StartTransaction();
  auto linha = Base().Conn().NewQuery("update VUVAV_MOVTO set DE_PLACA = DE_PLACA where ID = :ID", trava.get());
  linha->Options = {};  // left uncommitted
  linha->ParamByName("ID").SetValue(id.toLongLong());
  linha->ExecSQL();
  Start({"--pagar-ticket", "250101150004", "debito"});
  ASSERT_TRUE(WaitForLine("MENSAGEM GRAVANDO LIBERAÇÃO")) << saida_.toStdString();
  processo_.kill();
  ASSERT_TRUE(processo_.waitForFinished());
  trava->Rollback();

  EXPECT_EQ(ResolucoesNoDiario(), QStringList{"CRT"}) << "stopped before any decision was sent";
  EXPECT_EQ(DecisoesCartao(),
            QStringList{"DecisaoTEF-000001.txt: DECISION nsu=000001 decision=undo amount=5.00 acquirer=REDE"});

  ComCartao("[start]\npending nsu=000001 amount=5.00 acquirer=REDE\n[crt]\napprove\n");
  StartKiosk();
  EXPECT_EQ(ResolucoesNoDiario(), (QStringList{"CRT", "PENDING 000001 undo", "UNDO 000001 recorded"}));
  EXPECT_TRUE(DecisoesCartao().isEmpty());
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "1");
  EXPECT_TRUE(Base().Movto(id, "DH_SAIDA").isEmpty());
  EXPECT_EQ(LinhasFinanceiras(), linhasAntes);
}

TEST_F(KioskProgramPaymentTest, PaysInCash_WhenTheMoneyComes_AndEndsWithFourWhenNobodyAnswers) {
  TMdbAdapterSim sim;
  sim.Start({.periodoOcioso = 200ms});
  pagamento_fixture::ConfigurarDinheiro(folder_, sim.Porta(), "1");
  const QString id = AddTicket("250101150002", 40);
  Start({"--pagar-ticket", "250101150002", "dinheiro"});
  ASSERT_TRUE(WaitForLine("AGUARDANDO DINHEIRO 5,00")) << saida_.toStdString();
  ASSERT_TRUE(sim.Aguardar([&] { return sim.NoteiroLigado(); }, 5s));
  ASSERT_TRUE(sim.InserirNota(2));
  const QString saida = Finish();
  EXPECT_EQ(processo_.exitCode(), 0) << saida.toStdString();
  EXPECT_TRUE(saida.contains("MENSAGEM RETIRE SEU TROCO\n")) << saida.toStdString();
  EXPECT_EQ(sim.MoedasPagas(), 5);
  EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4");
  sim.Stop();

  // Nobody at the screen: a message waiting for OK is acknowledged, a menu cancelled, and the
  // payment ends unpaid.
  ComCartao(R"([crt]
message text="CONFIRA O VALOR" to=operator ms=0
menu title="PAGAMENTO" options="1 - A VISTA|2 - PARCELADO"
approve
)");
  folder_.SetConfig("CASHFLOW", "USACASHFLOW", "FALSE");
  saida_.clear();
  const QString recusado = AddTicket("250101150003", 40);
  Start({"--pagar-ticket", "250101150003", "credito"});
  Finish();
  EXPECT_EQ(processo_.exitCode(), 4) << saida_.toStdString();
  EXPECT_TRUE(saida_.contains("MENSAGEM CONFIRA O VALOR\n")) << saida_.toStdString();
  EXPECT_TRUE(saida_.contains("SEM RESPOSTA PARA MENU: CANCELADO\n"));
  EXPECT_FALSE(saida_.contains("RECIBO"));
  EXPECT_EQ(Base().Movto(recusado, "FL_STATUS_ACESSO"), "1");
}

}  // namespace
