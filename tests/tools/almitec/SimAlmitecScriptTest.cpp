// bin/sim_almitec driven as a script drives it: commands on its standard input, one answer line per
// "wait", while this test plays the server on loopback.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <chrono>

#include "server/equipment/almitec/AlmitecDisplay.h"
#include "server/equipment/almitec/AlmitecFrame.h"
#include "server/equipment/almitec/AlmitecTicket.h"
#include "server/equipment/almitec/ZVRLinks.h"
#include "tests/support/ScriptedProgram.h"

using namespace almitec;
using namespace std::chrono_literals;

namespace {

// Fixture that starts sim_almitec with every port set to 0, then reads the ports it actually bound
// from its banner line. It plays the server over UDP and over link 01's TCP port.
class SimAlmitecScript : public testing::Test {
 protected:
  void SetUp() override {
    if (!QFileInfo(ScriptedProgram::Path("sim_almitec")).isExecutable()) GTEST_SKIP() << "sim_almitec not built";
    // Port 0 for UDP and both TCP links lets the system pick free ports, so parallel test runs do
    // not collide; the banner reports the real numbers.
    ASSERT_TRUE(sim_.Start("sim_almitec",
                           {"--address", "127.0.0.1", "--udp", "0", "--tcp1", "0", "--tcp2", "0", "--period", "0"}));
    const QString banner = Linha("Almitec board on");
    // The three captures are the UDP port, link 01's TCP port and link 02's TCP port, in that
    // order; only the first two are used here.
    const auto m = QRegularExpression("UDP (\\d+), link 01 TCP (\\d+), link 02 TCP (\\d+)").match(banner);
    ASSERT_TRUE(m.hasMatch()) << banner.toStdString();
    udp_.SetHost("127.0.0.1");
    udp_.SetPort(m.captured(1).toInt());
    udp_.Connect();
    tcp1_.SetHost("127.0.0.1");
    // tcp1_ only gets its port here and connects inside the test, so the first "link1" wait can
    // see the link still missing.
    tcp1_.SetPort(m.captured(2).toInt());
  }

  void Comando(const QString& linha) { sim_.Command(linha); }
  QString Linha(const QString& inicio) { return sim_.Line(inicio); }
  QString Esperar(const QString& argumentos) { return sim_.Wait(argumentos); }

  ScriptedProgram sim_;
  TSleeper sleeper_;
  TZVRUdpLink udp_{sleeper_};
  TZVRTcpLink tcp1_{sleeper_};
};

TEST_F(SimAlmitecScript, Waits_AnswerOncePerEventWithWhatHappened) {
  // A wait names its target and a timeout in ms and gets one line back, "ok" or "timeout" plus the
  // target. With tcp1_ not yet connected, link1 times out after 50 ms.
  EXPECT_EQ(Esperar("link1 50"), "timeout link1");
  tcp1_.Connect(2s);
  EXPECT_EQ(Esperar("link1 2000"), "ok link1");

  // The display answer shows both 16-character lines between bars; before any display frame, both
  // are blank.
  EXPECT_EQ(Esperar("display 50"), "timeout display |                |                |");
  udp_.Send(EncodeDisplay(" SEJA BEM VINDO  APERTE O BOTAO "));
  // Words after the timeout are text the display must show. The 32 characters sent split into "
  // SEJA BEM VINDO " and " APERTE O BOTAO ".
  EXPECT_EQ(Esperar("display 2000 BEM VINDO APERTE"), "ok display | SEJA BEM VINDO | APERTE O BOTAO |");
  // A display already reported does not answer a new wait, and "RETIRE" is not shown, so this
  // times out and reports the current lines.
  EXPECT_EQ(Esperar("display 50 RETIRE"), "timeout display | SEJA BEM VINDO | APERTE O BOTAO |");

  // A gate pulse is reported once, when the relay is off again.
  TAlmitecSaidas saidas;
  saidas.LigarRele(2, 0);
  udp_.Send(EncodeSaidas(saidas));
  EXPECT_EQ(Esperar("gate 100"), "timeout gate");
  // Reset clears the earlier order, so the second frame only switches relay 2 off.
  saidas.Reset();
  saidas.DesligarRele(2);
  udp_.Send(EncodeSaidas(saidas));
  EXPECT_EQ(Esperar("gate 2000"), "ok gate relay 2");
  EXPECT_EQ(Esperar("gate 50"), "timeout gate");

  // A printed ticket is reported with its barcode once it is cut.
  TAlmitecTicketEntrada t;
  t.nomeEmpresa = "ESTACIONAMENTO";
  t.movimentoID = "17";
  t.entrada = TDateTime::Encode(2024, 3, 7, 9, 5, 2);
  t.numeroTicket = "240307090502";
  const TAlmitecTicketPecas pecas = AlmitecTicketEntrada(t);
  // Header pieces alone leave the ticket uncut, so no ticket is reported yet.
  for (const QByteArray& p : pecas.cabecalho) tcp1_.Write(p);
  EXPECT_EQ(Esperar("ticket 100"), "timeout ticket");
  for (const QByteArray& p : pecas.rodape) tcp1_.Write(p);
  const QString ticket = Esperar("ticket 2000");
  EXPECT_TRUE(ticket.startsWith("ok ticket 240307090502 ")) << ticket.toStdString();
  EXPECT_TRUE(ticket.contains("  Tiket: 17")) << ticket.toStdString();
  EXPECT_EQ(Esperar("ticket 50"), "timeout ticket");

  // The reader sends what the script says, with its carriage return.
  Comando("send1 240307090502");
  // Commands run in order, so once "enviado" comes back, send1 has already been carried out.
  Comando("echo enviado");
  EXPECT_EQ(Linha("enviado"), "enviado");
  EXPECT_EQ(tcp1_.Read(2s), "240307090502\r");

  // An unknown target is answered at once as a timeout carrying a hint.
  EXPECT_EQ(Esperar("nada 10"), "timeout nada: unknown wait; type \"help\"");
  Comando("quit");
  EXPECT_TRUE(sim_.Process().waitForFinished(5000));
  EXPECT_EQ(sim_.Process().exitCode(), 0);
}

}  // namespace
