/*
 * Exercises the board simulator from the server's side over real UDP and TCP links on localhost.
 * It covers answered and pushed status, decoded output, display and signal frames, and bytes both
 * ways on the peripheral links. It also checks the printer parse that turns written bytes into
 * tickets. Every datagram or write arrives asynchronously, so the tests wait on the simulator's
 * own records before checking them.
 */
#include <gtest/gtest.h>

#include "server/equipment/almitec/AlmitecDisplay.h"
#include "server/equipment/almitec/AlmitecFrame.h"
#include "server/equipment/almitec/AlmitecTicket.h"
#include "server/equipment/almitec/ZVRLinks.h"
#include "tools/sim/almitec/AlmitecBoardSim.h"

using namespace almitec;
using namespace std::chrono_literals;
using Tipo = AlmitecBoardSim::Evento::Tipo;

namespace {

/// The simulator with a server-side UDP link and both peripheral links already connected to it.
class AlmitecBoardSimTest : public testing::Test {
 protected:
  void SetUp() override { Iniciar({}); }

  void Iniciar(AlmitecBoardSim::Config config) {
    // Stops first so a test can call Iniciar again with its own config after SetUp has started the
    // default one.
    sim_.Stop();
    sim_.Start(config);
    udp_.SetHost("127.0.0.1");
    udp_.SetPort(sim_.PortaUDP());
    udp_.Connect();
    for (int p = 0; p < 2; ++p) {
      if (!config.tcpAtivo[p]) continue;
      tcp_[p].SetHost("127.0.0.1");
      tcp_[p].SetPort(sim_.PortaTCP(p));
      tcp_[p].Connect(2s);
      // Also waits for the simulator's side to see the connection, so a test's first write finds
      // the peer accepted.
      ASSERT_TRUE(sim_.Aguardar([&] { return sim_.TCPConectado(p); }, 2s));
    }
  }

  // Declared before the links that take it by reference, so it is built before them and destroyed
  // after them.
  TSleeper sleeper_;
  AlmitecBoardSim sim_;
  TZVRUdpLink udp_{sleeper_};
  TZVRTcpLink tcp_[2]{TZVRTcpLink(sleeper_), TZVRTcpLink(sleeper_)};
};

TEST_F(AlmitecBoardSimTest, StatusRequest_AnsweredWithTheInputsSet) {
  sim_.SetEntradas({true, false, false, false, false, false, true});
  udp_.Send(EncodeStatusRequest());
  const QByteArray resposta = udp_.Receive(2s);
  EXPECT_EQ(resposta, QByteArray::fromHex("55AA020400FFFFBE"));
  EXPECT_EQ(sim_.StatusRequests(), 1);
  // Once the server's address is known, a change of inputs is pushed at once.
  sim_.SetEntrada(3, true);
  // Input numbers are one-based: SetEntrada(3) turns on entradas[2].
  EXPECT_EQ(DecodeStatusDatagram(udp_.Receive(2s)).entradas, (TEntradas{true, false, true, false, false, false, true}));
}

TEST_F(AlmitecBoardSimTest, PeriodicStatus_PushedWithoutBeingAsked) {
  AlmitecBoardSim::Config config;
  config.periodoStatus = 20ms;
  Iniciar(config);
  udp_.Send(EncodeSinal(false));  // the board learns where the server is
  int frames = 0;
  // Each of three datagrams, each awaited for up to 1 s, must be a status frame to count.
  for (int i = 0; i < 3; ++i) frames += DecodeStatusDatagram(udp_.Receive(1s)).tipo == TAlmitecStatusLido::Tipo::Status;
  EXPECT_EQ(frames, 3);
}

TEST_F(AlmitecBoardSimTest, OutputsDisplayAndSignal_Decoded) {
  TAlmitecSaidas s;
  s.LigarRele(1, 0);
  udp_.Send(EncodeSaidas(s));
  s.Reset();
  s.DesligarRele(1);
  s.LigarRele(2, 300);
  udp_.Send(EncodeSaidas(s));
  udp_.Send(EncodeDisplay(QString::fromUtf8("Valide o cartão")));
  udp_.Send(EncodeSinal(true));
  udp_.Send(EncodeSinal(false));
  udp_.Send(QByteArray::fromHex("55AA0302"));  // length says 2, no data
  // Six datagrams were sent, so six events mean every one was handled, the malformed one included.
  ASSERT_TRUE(sim_.Aguardar([&] { return sim_.Eventos().size() >= 6; }, 2s));

  // The second output frame turns relay 1 off and relay 2 on together, giving three relay records
  // in all.
  const auto reles = sim_.Reles();
  ASSERT_EQ(reles.size(), 3u);
  EXPECT_EQ(reles[0].rele, 1);
  EXPECT_TRUE(reles[0].ligado);
  EXPECT_EQ(reles[1].rele, 1);
  EXPECT_FALSE(reles[1].ligado);
  EXPECT_EQ(reles[2].rele, 2);
  EXPECT_TRUE(reles[2].ligado);
  EXPECT_TRUE(reles[2].comTempo);
  EXPECT_EQ(reles[2].tempo, 44);
  // A one-line text leaves the second display line empty.
  EXPECT_EQ(sim_.DisplayAtual(), (TAlmitecDisplayLinhas{QString::fromUtf8("Valide o cartão"), ""}));
  EXPECT_EQ(sim_.Sinais(), (std::vector<bool>{true, false}));
  const auto invalidos = sim_.Eventos(Tipo::Invalido);
  ASSERT_EQ(invalidos.size(), 1u);
  EXPECT_EQ(invalidos[0].bruto, QByteArray::fromHex("55AA0302"));
}

TEST_F(AlmitecBoardSimTest, Peripherals_BytesBothWaysAndPrintedTicketRead) {
  ASSERT_TRUE(sim_.EnviarTCP(1, "00000001F4\r"));
  // 11 is the ten characters plus the carriage return.
  ASSERT_TRUE(sleeper_.WaitInSlices(2s, [&](int) { return tcp_[1].Connected() && tcp_[1].InputBufferSize() >= 11; }));
  EXPECT_EQ(tcp_[1].ReadAll(), QByteArray("00000001F4\r"));

  TAlmitecTicketEntrada d;
  d.nomeEmpresa = "PARK";
  d.cnpj = "1";
  d.movimentoID = "9";
  d.entrada = TDateTime::Encode(2024, 1, 2, 3, 4, 5);
  d.numeroTicket = "240102030405";
  const TAlmitecTicketPecas pecas = AlmitecTicketEntrada(d);
  QByteArray cabecalho;
  for (const QByteArray& p : pecas.cabecalho) {
    tcp_[0].Write(p);
    cabecalho += p;
  }
  // The ticket is checked only once the simulator holds exactly the header, so its uncut state is
  // seen before the footer is sent.
  ASSERT_TRUE(sim_.Aguardar([&] { return sim_.RecebidoTCP(0) == cabecalho; }, 2s));
  auto tickets = sim_.Tickets(0);
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_FALSE(tickets[0].cortado);  // still printing
  for (const QByteArray& p : pecas.rodape) tcp_[0].Write(p);
  ASSERT_TRUE(sim_.Aguardar([&] { return sim_.RecebidoTCP(0) == pecas.Bytes(); }, 2s));
  tickets = sim_.Tickets(0);
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_TRUE(tickets[0].cortado);
  EXPECT_TRUE(tickets[0].centrado);
  EXPECT_EQ(tickets[0].codigoBarras, "240102030405");
  // 12 is the length of the ticket number used as the barcode.
  EXPECT_EQ(tickets[0].tamanhoCodigo, 12);
  EXPECT_TRUE(tickets[0].desconhecidos.isEmpty());
  EXPECT_TRUE(tickets[0].linhas.contains("  Tiket: 9"));
  EXPECT_TRUE(tickets[0].linhas.contains("Entrada: 02/01/2024 - 03:04:05"));
  // The LF after ESC E is its parameter, not a line: the company name is the second line.
  EXPECT_EQ(tickets[0].linhas.value(1), "PARK");
}

TEST_F(AlmitecBoardSimTest, PrinterCut_PutsTheTicketInTheMouthUntilTaken) {
  AlmitecBoardSim::Config config;
  config.perifericoImpressora = 1;
  config.entradaSensorTicket = 5;
  // The printer is on peripheral 1 and the ticket sensor on input 5, which reads as entradas[4].
  Iniciar(config);
  // The request tells the board the server's address, so later sensor changes arrive pushed
  // without another request.
  udp_.Send(EncodeStatusRequest());
  EXPECT_FALSE(DecodeStatusDatagram(udp_.Receive(2s)).entradas[4]);
  tcp_[1].Write(QByteArray::fromHex("0A1D5600"));
  EXPECT_TRUE(DecodeStatusDatagram(udp_.Receive(2s)).entradas[4]);
  sim_.RetirarTicket();
  EXPECT_FALSE(DecodeStatusDatagram(udp_.Receive(2s)).entradas[4]);
}

TEST_F(AlmitecBoardSimTest, DroppedPeripheral_SeenByTheServerSideLink) {
  sim_.DerrubarTCP(0);
  EXPECT_TRUE(sleeper_.WaitInSlices(2s, [&](int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return !tcp_[0].Connected();
  }));
  EXPECT_FALSE(sim_.TCPConectado(0));
  tcp_[0].Connect(2s);
  // 2 counts the connection made in SetUp and the one just made.
  EXPECT_TRUE(sim_.Aguardar([&] { return sim_.ConexoesTCP(0) == 2 && sim_.TCPConectado(0); }, 2s));
}

TEST(AlmitecPrinterParse, SeveralTicketsAndUnknownCommands) {
  // fromHex skips the spaces, which only group the bytes.
  const auto tickets = LerTicketsImpressos(QByteArray::fromHex("410A 1D5600 420A 1B40 1D5600 43"));
  ASSERT_EQ(tickets.size(), 3u);
  EXPECT_EQ(tickets[0].linhas, QStringList{"A"});
  EXPECT_TRUE(tickets[1].cortado);
  EXPECT_EQ(tickets[1].desconhecidos.size(), 1);
  // Bytes after the last cut still form a ticket, left uncut.
  EXPECT_FALSE(tickets[2].cortado);
  EXPECT_EQ(tickets[2].linhas, QStringList{"C"});
}

}  // namespace
