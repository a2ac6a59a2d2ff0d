/*
 * Runs the Almitec board worker one pass at a time against a loopback board simulator, and checks
 * both what reaches the wire and what comes back as events. PlacaSonda exposes the worker's pass
 * and status handling. It also records each button event before handing it to the base handler, so
 * a test can compare the raised events in order. The fixture's Conectada runs one pass so the
 * links are open and the first output frame has arrived. It then clears the simulator's record, so
 * later checks see only their own traffic. Timings are checked against nominal durations scaled by
 * kEscala, with ten percent slack below.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "server/equipment/almitec/AlmitecFrame.h"
#include "server/equipment/almitec/AlmitecTextos.h"
#include "server/equipment/almitec/ZVREquipServiceAlmitecSEC_DSDT_V1.h"
#include "tests/server/almitec/AlmitecTestSupport.h"

using namespace almitec;
using namespace almitec_test;
using Tipo = AlmitecBoardSim::Evento::Tipo;

namespace {

/// The board worker with its pass callable from the test and its input events recorded.
class PlacaSonda : public TZVREquipServiceAlmitecSEC_DSDT_V1 {
 public:
  using TZVREquipServiceAlmitecSEC_DSDT_V1::Processar;
  using TZVREquipServiceAlmitecSEC_DSDT_V1::ProcessarStatus;
  // Button numbers in the order the overrides saw them; each test clears it before the step it
  // checks.
  std::vector<int> botoes;

 protected:
  // Every override records first and then calls the base handler, so the worker behaves as before
  // and the order of events is kept.
  void Botao1() override {
    Registrar(1);
    TZVREquipServiceAlmitecSEC_DSDT_V1::Botao1();
  }
  void Botao2() override {
    Registrar(2);
    TZVREquipServiceAlmitecSEC_DSDT_V1::Botao2();
  }
  void Botao3() override {
    Registrar(3);
    TZVREquipServiceAlmitecSEC_DSDT_V1::Botao3();
  }
  void Botao4() override {
    Registrar(4);
    TZVREquipServiceAlmitecSEC_DSDT_V1::Botao4();
  }
  void Botao5() override {
    Registrar(5);
    TZVREquipServiceAlmitecSEC_DSDT_V1::Botao5();
  }
  void Botao6() override {
    Registrar(6);
    TZVREquipServiceAlmitecSEC_DSDT_V1::Botao6();
  }
  void Botao7() override {
    Registrar(7);
    TZVREquipServiceAlmitecSEC_DSDT_V1::Botao7();
  }

 private:
  void Registrar(int n) { botoes.push_back(n); }
};

class AlmitecBoardLink : public AlmitecFixture {
 protected:
  /// A worker over the simulator whose links have been opened by one pass.
  std::unique_ptr<PlacaSonda> Conectada(bool debug = false) {
    auto placa = Criar<PlacaSonda>(debug);
    placa->Processar();
    // The first pass sends its status request and then an output frame; waiting for the output
    // frame and then calling Limpar leaves an empty event list for the caller's assertions.
    EXPECT_TRUE(sim_.AguardarEventos(Tipo::Saidas, 1, 2s));
    sim_.Limpar();
    return placa;
  }
};

TEST_F(AlmitecBoardLink, Parameters_ReadFromTheDeviceRowsWithDefaults) {
  auto placa = Criar<PlacaSonda>(false);
  EXPECT_EQ(placa->IPEquipamento(), "192.168.0.190");
  EXPECT_EQ(placa->PortaUDP(), 2000);
  EXPECT_EQ(placa->PortaTCP01(), 2000);
  EXPECT_EQ(placa->PortaTCP02(), 2001);
  Parametro("NU_IPEQUIPAMENTO", "127.0.0.1");
  Parametro("NU_PORTAUDP", 4100);
  Parametro("NU_PORTATCP_02", 0);
  // Parameter rows written after construction are seen only once CarregarParametros reloads them;
  // a port set to zero reads back as zero, not as its default.
  placa->CarregarParametros();
  EXPECT_EQ(placa->IPEquipamento(), "127.0.0.1");
  EXPECT_EQ(placa->PortaUDP(), 4100);
  EXPECT_EQ(placa->PortaTCP01(), 2000);
  EXPECT_EQ(placa->PortaTCP02(), 0);
}

TEST_F(AlmitecBoardLink, FirstPass_OpensAllLinks_StatusRequestThenZeroOutputs) {
  IniciarPlaca();
  auto placa = Criar<PlacaSonda>(true);
  placa->Processar();
  ASSERT_TRUE(sim_.AguardarEventos(Tipo::Saidas, 1, 2s));
  const auto eventos = sim_.Eventos();
  // Exactly two frames: the status request first, then the zeroed outputs; the two later passes
  // must add none.
  ASSERT_EQ(eventos.size(), 2u);
  EXPECT_EQ(eventos[0].bruto, QByteArray::fromHex("55AA0200"));
  EXPECT_EQ(eventos[1].bruto, QByteArray::fromHex("55AA0306000000000000"));
  EXPECT_TRUE(sim_.TCPConectado(0));
  EXPECT_TRUE(sim_.TCPConectado(1));
  EXPECT_EQ(Logs("Conectado TCP 01 equipamento TOTEM 1"), 1);
  EXPECT_EQ(Logs("Conectado TCP 02 equipamento TOTEM 1"), 1);
  EXPECT_EQ(Logs("Conectando UDP equipamento TOTEM 1"), 2);
  // Further passes keep the links: nothing is opened or sent again.
  placa->Processar();
  placa->Processar();
  EXPECT_EQ(sim_.ConexoesTCP(0), 1);
  EXPECT_EQ(sim_.ConexoesTCP(1), 1);
  EXPECT_EQ(sim_.Eventos().size(), 2u);
}

TEST_F(AlmitecBoardLink, LinkWithPortZero_NeverConnected_TheOtherStillIs) {
  // Each round disables one of the two peripheral links in the simulator and checks that the other
  // still connects; Stop at the end lets the next round start a fresh simulator.
  for (const int desligado : {0, 1}) {
    AlmitecBoardSim::Config config;
    config.tcpAtivo[desligado] = false;
    IniciarPlaca(config);
    auto placa = Criar<PlacaSonda>(false);
    placa->Processar();
    placa->Processar();
    EXPECT_TRUE(sim_.Aguardar([&] { return sim_.TCPConectado(1 - desligado); }, 2s)) << desligado;
    EXPECT_FALSE(placa->Periferico(desligado)->Connected()) << desligado;
    sim_.Stop();
  }
}

TEST_F(AlmitecBoardLink, StatusFrames_RaiseTheEventsOfActiveInputsInOrder) {
  IniciarPlaca();
  auto placa = Conectada();
  struct Caso {
    const char* datagrama;
    std::vector<int> botoes;
  };
  // Each expected list is the inputs whose bit in the eighth byte is clear, lowest bit first. 7E
  // leaves only bit 0 clear, so event 1; 00 raises all seven; FF raises none; BF clears bit 6, so
  // event 7. 77 clears bits 3 and 7, and only bit 3 maps to an input.
  const Caso casos[] = {
      {"55AA020400FFFF7E", {1}},     {"55AA020400FFFF00", {1, 2, 3, 4, 5, 6, 7}},
      {"55AA020400FFFFFF", {}},      {"55AA020400FFFFBF", {7}},
      {"0000020000000077", {4}},      // only bytes 2 and 7 count
      {"55AA030400FFFF00", {}},       // byte 2 is not the status command
      {"55AA020400FFFF7E0000", {1}},  // bytes past the eighth are not read
  };
  for (const Caso& c : casos) {
    placa->botoes.clear();
    ASSERT_TRUE(sim_.EnviarDatagrama(QByteArray::fromHex(c.datagrama)));
    placa->Processar();
    EXPECT_EQ(placa->botoes, c.botoes) << c.datagrama;
  }
  // No edge detection: an input that stays active raises its event with every frame.
  placa->botoes.clear();
  // SetEntrada changes the simulator's following status frames. Input 2 stays active across both
  // passes, so event 2 is raised twice, and marking input 3 inactive adds nothing.
  sim_.SetEntrada(2, true);
  placa->Processar();
  sim_.SetEntrada(3, false);
  placa->Processar();
  EXPECT_EQ(placa->botoes, (std::vector<int>{2, 2}));
}

TEST_F(AlmitecBoardLink, ShortDatagram_IgnoredAndLoggedWithDebug) {
  IniciarPlaca();
  auto placa = Conectada(true);
  sim_.SetEntrada(6, true);
  placa->Processar();
  ASSERT_EQ(placa->botoes, std::vector<int>{6});
  placa->botoes.clear();
  // Frames of 3, 7 and 1 bytes, each short of the eight bytes that a status needs.
  for (const char* curto : {"55AA02", "55AA020400FF00", "02"}) {
    ASSERT_TRUE(sim_.EnviarDatagrama(QByteArray::fromHex(curto)));
    placa->Processar();
  }
  // Read with zero padding it would have raised every event; the inputs stay as last reported.
  EXPECT_TRUE(placa->botoes.empty());
  EXPECT_EQ(placa->Entradas(), (TEntradas{false, false, false, false, false, true, false}));
  // Repeated bad input is written at a limited rate: the first at once, the last of the others once
  // the interval has passed, with their count.
  EXPECT_EQ(Logs("Status ignorado: datagrama de 3 bytes"), 1);
  EXPECT_EQ(Logs("Status ignorado: datagrama de 7 bytes"), 0);
  EXPECT_EQ(Logs("Status ignorado: datagrama de 1 bytes"), 0);
  // The 3-byte frame was logged at once. The 7-byte one was then displaced by the 1-byte one, so
  // after one limiter interval in real time only the last is written, with the 7-byte one counted
  // as not recorded.
  std::this_thread::sleep_for(TClock::ToReal(TZVRLogLimitado::kIntervalo));
  placa->Processar();
  EXPECT_EQ(Logs("Status ignorado: datagrama de 1 bytes (02) equipamento TOTEM 1 (mais 1 ocorrências não registradas)"),
            1);
}

TEST_F(AlmitecBoardLink, RelayPulses_OnThenOffAfterThePulse) {
  IniciarPlaca();
  auto placa = Conectada(true);
  // Relays 1 and 2 are accepted; 0 and 3 return false, so only four output frames are awaited, an
  // on and an off for each accepted pulse.
  EXPECT_TRUE(placa->PulsarRele(1, 1000ms));
  EXPECT_TRUE(placa->PulsarRele(2, 1000ms));
  EXPECT_FALSE(placa->PulsarRele(0, 1000ms));
  EXPECT_FALSE(placa->PulsarRele(3, 1000ms));
  ASSERT_TRUE(sim_.AguardarEventos(Tipo::Saidas, 4, 2s));
  std::vector<QByteArray> saidas;
  for (const auto& e : sim_.Eventos(Tipo::Saidas)) saidas.push_back(e.bruto.toHex());
  EXPECT_EQ(saidas, (std::vector<QByteArray>{"55aa0306020000000000", "55aa0306010000000000", "55aa0306100000000000",
                                             "55aa0306080000000000"}));
  const auto reles = sim_.Reles();
  ASSERT_EQ(reles.size(), 4u);
  // The gate stays open for the pulse (1 s nominal, at the test's pace), plus a command's pause.
  const auto aberto = reles[1].instante - reles[0].instante;
  EXPECT_GE(aberto.count(), 1000 * kEscala * 0.9);
  // One display entry per accepted pulse, hence two identical lines.
  EXPECT_EQ(sim_.Displays(), (std::vector<TAlmitecDisplayLinhas>{{"ACESSO LIBERADO", ""}, {"ACESSO LIBERADO", ""}}));
  EXPECT_EQ(Logs("Relé 1 ligado TOTEM 1"), 1);
  EXPECT_EQ(Logs("Relé 2 desligado TOTEM 1"), 1);
  // A prepared switch-on with a pulse time carries the flag and the time's low byte.
  placa->LigarRele1(300);
  placa->EnviarSaidas();
  placa->EnviarSaidas();  // the outputs were cleared by the first send
  ASSERT_TRUE(sim_.AguardarEventos(Tipo::Saidas, 6, 2s));
  const auto ultimas = sim_.Eventos(Tipo::Saidas);
  EXPECT_EQ(ultimas[4].bruto, QByteArray::fromHex("55AA0306060000002C00"));
  EXPECT_EQ(ultimas[5].bruto, QByteArray::fromHex("55AA0306000000000000"));
}

TEST_F(AlmitecBoardLink, DisplayAndAlert_ReachTheBoard) {
  IniciarPlaca();
  auto placa = Conectada();
  placa->MostrarDisplay(textos::kBoasVindas);
  // Blank text is replaced by the no-message text, and the 40-character text is cut to the 32
  // characters the two lines hold.
  placa->MostrarDisplay("   ");
  placa->MostrarDisplay("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd");
  // Three blinks, each an on and an off, give the six alert events awaited below.
  placa->Sinalizar(3, 100ms, 100ms);
  ASSERT_TRUE(sim_.AguardarEventos(Tipo::Sinal, 6, 2s));
  EXPECT_EQ(sim_.Displays(), (std::vector<TAlmitecDisplayLinhas>{{" SEJA BEM VINDO ", " APERTE O BOTAO "},
                                                                 {"ERRO: SEM MSG", ""},
                                                                 {"0123456789ABCDEF", "GHIJKLMNOPQRSTUV"}}));
  EXPECT_EQ(sim_.Sinais(), (std::vector<bool>{true, false, true, false, true, false}));
  EXPECT_TRUE(sim_.Eventos(Tipo::Invalido).empty());
}

TEST_F(AlmitecBoardLink, Peripherals_EachLinkReadOnItsOwn_Link01First) {
  IniciarPlaca();
  auto placa = Conectada();
  // Link 02 is written first, yet LerPerifericos returns link 01's bytes first.
  ASSERT_TRUE(sim_.EnviarTCP(1, "240307090502\r"));
  ASSERT_TRUE(sim_.EnviarTCP(0, "00000001F4\r"));
  // Both reads are in (each link takes its bytes in on its own), then one call reads them.
  TSleeper espera;
  // 11 and 13 are the byte counts of the two reads, carriage returns included; waiting until both
  // are buffered lets a single LerPerifericos call see both.
  ASSERT_TRUE(espera.WaitInSlices(2s, [&](int) {
    return placa->Periferico(0)->InputBufferSize() == 11 && placa->Periferico(1)->InputBufferSize() == 13;
  }));
  const std::vector<TAlmitecLeituraPeriferico> leituras = placa->LerPerifericos();
  ASSERT_EQ(leituras.size(), 2u);
  EXPECT_EQ(leituras[0].periferico, 0);
  EXPECT_EQ(leituras[0].bytes, QByteArray("00000001F4\r"));
  EXPECT_EQ(leituras[1].periferico, 1);
  EXPECT_EQ(leituras[1].bytes, QByteArray("240307090502\r"));
}

TEST_F(AlmitecBoardLink, Link02_ReadWhileLink01IsDown) {
  AlmitecBoardSim::Config config;
  config.tcpAtivo[0] = false;
  IniciarPlaca(config);
  auto placa = Conectada();
  ASSERT_TRUE(sim_.EnviarTCP(1, "ABC\r"));
  QByteArray lido;
  TSleeper espera;
  // Bytes are gathered across several calls, since they may arrive split; every read must come
  // from link index 1, as link 0 never connected. The four bytes are "ABC" and the carriage
  // return.
  espera.WaitInSlices(2s, [&](int) {
    for (auto& l : placa->LerPerifericos()) {
      EXPECT_EQ(l.periferico, 1);
      lido += l.bytes;
    }
    return lido.size() == 4;
  });
  EXPECT_EQ(lido, QByteArray("ABC\r"));
}

TEST_F(AlmitecBoardLink, DroppedPeripheral_ReconnectedByALaterPass) {
  IniciarPlaca();
  auto placa = Conectada();
  // Only link index 1 is dropped; the passes bring its connection count to 2, while link 0 keeps
  // its single connection.
  sim_.DerrubarTCP(1);
  TSleeper espera;
  ASSERT_TRUE(espera.WaitInSlices(2s, [&](int) {
    placa->Processar();
    return sim_.ConexoesTCP(1) == 2 && sim_.TCPConectado(1);
  }));
  EXPECT_EQ(sim_.ConexoesTCP(0), 1);
}

TEST_F(AlmitecBoardLink, UnreachableBoard_NoDatagramIsNotAnError) {
  // Board and peripherals silent: nothing listens on the ports.
  IniciarPlaca();
  // With the simulator stopped nothing listens, so each datagram draws an ICMP port-unreachable
  // reply.
  sim_.Stop();
  auto placa = Criar<PlacaSonda>(false);
  const auto inicio = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_NO_THROW(placa->Processar());
  const auto gasto = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
  // Each pass still waits for its status frame: the worker does not spin.
  EXPECT_GE(gasto.count(), 5 * 200 * kEscala * 0.9);
  // The ICMP "port unreachable" of each datagram is not a failed command.
  EXPECT_TRUE(placa->EnviarComandoUDP(5, QByteArray(32, 'x')));
  EXPECT_TRUE(placa->EnviarComandoUDP(5, QByteArray(32, 'y')));
  placa->Processar();
  // Sized explicitly so that the embedded zero byte is part of the two-byte payload.
  EXPECT_TRUE(placa->EnviarComandoUDP(8, QByteArray("\x01\x00", 2)));
  // Neither the passes nor the sends wrote any log row.
  EXPECT_EQ(TodosLogs(), 0);
}

TEST_F(AlmitecBoardLink, UnusableBoardAddress_PassPausesAndCommandsFail) {
  // An empty board address with both TCP ports at zero leaves nothing to connect, and the pass
  // pauses for at least kPausaSemPlaca.
  Parametro("NU_IPEQUIPAMENTO", "");
  Parametro("NU_PORTATCP_01", 0);
  Parametro("NU_PORTATCP_02", 0);
  auto placa = Criar<PlacaSonda>(true);
  const auto inicio = std::chrono::steady_clock::now();
  placa->Processar();
  const auto gasto = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
  EXPECT_GE(gasto.count(), TZVREquipServiceAlmitecSEC_DSDT_V1::kPausaSemPlaca.count() * kEscala * 0.9);
  EXPECT_EQ(Logs("Erro ao conectar ao UDP equipamento TOTEM 1"), 1);
  // A command fails, is logged with its message and the description, and reports false.
  EXPECT_FALSE(placa->EnviarComandoUDP(5, QByteArray(32, 'x')));
  // The failure is stored in SYS_LOG, its text ending with the unusable-address description and
  // the device name.
  EXPECT_EQ(db_->Scalar("select count(*) from SYS_LOG where TX_LOG like '%endereço inutilizável TOTEM 1'").toInt(), 1);
}

TEST_F(AlmitecBoardLink, PeripheralConnect_GivesUpAfterItsTimeOut) {
  // A listener whose backlog is full: the handshake of a further connect is never answered.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 0), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const quint16 porta = ntohs(addr.sin_port);
  TSleeper sleeper;
  std::vector<std::unique_ptr<TZVRTcpLink>> enchendo;
  bool esgotou = false;
  for (int i = 0; i < 8 && !esgotou; ++i) {
    auto link = std::make_unique<TZVRTcpLink>(sleeper);
    link->SetHost("127.0.0.1");
    link->SetPort(porta);
    const auto inicio = std::chrono::steady_clock::now();
    try {
      link->Connect(TZVREquipServiceAlmitecSEC_DSDT_V1::kTempoConexaoTCP);
      enchendo.push_back(std::move(link));
    } catch (const ELinkError& e) {
      const auto gasto = std::chrono::steady_clock::now() - inicio;
      // The give-up must come no sooner than 90% of 3000 scaled ms, and the message must say that
      // the time ran out.
      EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(gasto).count(), 3000 * kEscala * 0.9);
      EXPECT_TRUE(e.Message().contains("tempo esgotado")) << e.Message().toStdString();
      esgotou = true;
    }
  }
  // If all eight links connected, the backlog never filled and no timeout was seen.
  EXPECT_TRUE(esgotou);
  ::close(fd);
}

}  // namespace
