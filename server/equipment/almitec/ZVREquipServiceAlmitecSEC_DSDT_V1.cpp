/*
 * Runs one SEC-DSDT board. Each work pass reopens dropped TCP and UDP links, waits for one
 * datagram on the board link and, when it is a status frame, calls Botao1 to Botao7 for each
 * active input. Commands go out as frames through EnviarComandoUDP. Relay changes build up in
 * FSaidas until EnviarSaidas sends them and clears them. LerPerifericos drains the two TCP links
 * and sets aside chunks that are too old.
 */
#include "server/equipment/almitec/ZVREquipServiceAlmitecSEC_DSDT_V1.h"

#include "framework/BRX_App.h"
#include "platform/Exception.h"
#include "server/equipment/almitec/AlmitecDisplay.h"
#include "server/equipment/almitec/AlmitecTextos.h"

using namespace almitec;

TZVREquipServiceAlmitecSEC_DSDT_V1::TZVREquipServiceAlmitecSEC_DSDT_V1(
    std::unique_ptr<TZVREquipALMITEC_SEC_DSDT_V1Params> params)
    : TZVREquipService(params ? std::move(params) : std::make_unique<TZVREquipALMITEC_SEC_DSDT_V1Params>()) {
  ResetSaidas();
  FTCP01 = std::make_unique<TZVRTcpLink>(Sleeper());
  FTCP02 = std::make_unique<TZVRTcpLink>(Sleeper());
  FUDP = std::make_unique<TZVRUdpLink>(Sleeper());
}

TZVREquipServiceAlmitecSEC_DSDT_V1::~TZVREquipServiceAlmitecSEC_DSDT_V1() {
  // The body uses the links: it must have ended before they go.
  Terminate();
  WaitFor();
}

// The cached address and ports are applied on each connection attempt, so a changed setting takes
// effect at the next reconnect.
void TZVREquipServiceAlmitecSEC_DSDT_V1::CarregarParametros() {
  TZVREquipService::CarregarParametros();
  auto& params = Params<TZVREquipALMITEC_SEC_DSDT_V1Params>();
  FIPEquipamento = params.GetIPEquipamento();
  FPortaUDP = params.GetPortaUDP();
  FPortaTCP01 = params.GetPortaTCP01();
  FPortaTCP02 = params.GetPortaTCP02();
}

void TZVREquipServiceAlmitecSEC_DSDT_V1::AoEncerrar() {
  TZVREquipService::AoEncerrar();
  DesconectarLinks();
  RelatarLeiturasDescartadas(FDescartadas, true);
}

// ---- Work pass ----

void TZVREquipServiceAlmitecSEC_DSDT_V1::ManterTCP(TZVRTcpLink& link, qint32 porta, const char* numero) {
  // A port of 0 or less disables the link. A failed connect is only logged, and the next pass
  // tries again.
  if (link.Connected() || porta <= 0) return;
  try {
    LogDebug(QString("Conectando TCP %1 equipamento ").arg(numero) + FDescricao);
    link.SetHost(FIPEquipamento);
    link.SetPort(porta);
    link.Connect(kTempoConexaoTCP);
    link.SetKeepAlive(kKeepAliveOcioso, kKeepAliveIntervalo);
    LogDebug(QString("Conectado TCP %1 equipamento ").arg(numero) + FDescricao);
  } catch (const std::exception&) {
    LogDebug(QString("Erro ao conectar ao TCP %1 equipamento ").arg(numero) + FDescricao);
  }
}

void TZVREquipServiceAlmitecSEC_DSDT_V1::AbrirUDP() {
  try {
    LogDebug("Conectando UDP equipamento " + FDescricao);
    FUDP->SetHost(FIPEquipamento);
    FUDP->SetPort(FPortaUDP);
    FUDP->Connect();
    LogDebug("Conectando UDP equipamento " + FDescricao);
    // Once the board link opens, a status request goes out, then an outputs frame with all 32 bits
    // and both pulse times at zero.
    SolicitarStatus();
    ResetSaidas();
    EnviarSaidas();
  } catch (const std::exception&) {
    LogDebug("Erro ao conectar ao UDP equipamento " + FDescricao);
  }
}

void TZVREquipServiceAlmitecSEC_DSDT_V1::Processar() {
  TZVREquipService::Processar();
  ManterTCP(*FTCP01, FPortaTCP01, "01");
  ManterTCP(*FTCP02, FPortaTCP02, "02");
  if (!FUDP->Connected()) AbrirUDP();

  if (!FUDP->Connected()) {
    // No board link (its address is unusable): without the status wait the pass would return at
    // once and the worker would spin.
    Sleep(kPausaSemPlaca);
    return;
  }
  // Blocks up to kEsperaStatus for one datagram. An empty one decodes as Nada and the pass ends.
  const QByteArray datagrama = FUDP->Receive(kEsperaStatus);
  const TAlmitecStatusLido lido = DecodeStatusDatagram(datagrama);
  switch (lido.tipo) {
    case TAlmitecStatusLido::Tipo::Status:
      ProcessarStatus(datagrama);
      break;
    case TAlmitecStatusLido::Tipo::Curto:
      // A short datagram would read as every input active (a button press, a ticket in the mouth).
      if (FDebug) {
        GravarLogLimitado(QStringLiteral("Status ignorado"),
                          QString("Status ignorado: datagrama de %1 bytes (%2) equipamento ")
                                  .arg(lido.tamanho)
                                  .arg(QString::fromLatin1(datagrama.toHex(' '))) +
                              FDescricao);
      }
      break;
    case TAlmitecStatusLido::Tipo::Nada:
    case TAlmitecStatusLido::Tipo::NaoStatus:
      break;
  }
}

void TZVREquipServiceAlmitecSEC_DSDT_V1::ProcessarStatus(const QByteArray& status) {
  LogDebug("Processando Ação " + FDescricao);
  LogDebug("Processando Ação 1 " + FDescricao);
  LogDebug("Processando Ação 2 " + FDescricao);
  // Anything but a status frame returns here and leaves FEntradas unchanged; index 0 holds input
  // 1.
  const TAlmitecStatusLido lido = DecodeStatusDatagram(status);
  if (lido.tipo != TAlmitecStatusLido::Tipo::Status) return;
  FEntradas = lido.entradas;
  LogDebug("Processando Ação 3 " + FDescricao);
  // No edge detection: an input that stays active raises its event with every frame.
  if (FEntradas[0]) Botao1();
  if (FEntradas[1]) Botao2();
  if (FEntradas[2]) Botao3();
  if (FEntradas[3]) Botao4();
  if (FEntradas[4]) Botao5();
  if (FEntradas[5]) Botao6();
  if (FEntradas[6]) Botao7();
}

void TZVREquipServiceAlmitecSEC_DSDT_V1::LogBotao(int n) {
  LogDebug(QString("Botão %1 pressionado").arg(n, 2, 10, QChar('0')));
}

// These only log here, once for every status frame in which their input is active.
void TZVREquipServiceAlmitecSEC_DSDT_V1::Botao1() { LogBotao(1); }
void TZVREquipServiceAlmitecSEC_DSDT_V1::Botao2() { LogBotao(2); }
void TZVREquipServiceAlmitecSEC_DSDT_V1::Botao3() { LogBotao(3); }
void TZVREquipServiceAlmitecSEC_DSDT_V1::Botao4() { LogBotao(4); }
void TZVREquipServiceAlmitecSEC_DSDT_V1::Botao5() { LogBotao(5); }
void TZVREquipServiceAlmitecSEC_DSDT_V1::Botao6() { LogBotao(6); }
void TZVREquipServiceAlmitecSEC_DSDT_V1::Botao7() { LogBotao(7); }

// ---- Board commands ----

bool TZVREquipServiceAlmitecSEC_DSDT_V1::EnviarComandoUDP(quint8 comando, const QByteArray& dados,
                                                          QByteArray* resposta) {
  // An exception from connect, send or receive becomes a limited log row and false; the callers
  // here ignore the result.
  try {
    if (!FUDP->Connected()) FUDP->Connect();
    FUDP->Send(EncodeFrame(comando, dados));
    Sleep(kPausaComando);
    // Only min(received, buffer size) bytes are overwritten. A 3-byte reply into an 8-byte buffer
    // leaves bytes 3 to 7 as they were. A null or empty buffer skips the read.
    if (resposta != nullptr && !resposta->isEmpty()) {
      const QByteArray recebido = FUDP->Receive(kEsperaRespostaStatus);
      std::copy_n(recebido.constBegin(), std::min(recebido.size(), resposta->size()), resposta->begin());
    }
    return true;
  } catch (const std::exception& e) {
    // A board that does not answer fails every command: the rows are limited.
    GravarLogLimitado(QStringLiteral("Comando à placa"), ExceptionMessage(e) + " " + FDescricao);
    return false;
  }
}

void TZVREquipServiceAlmitecSEC_DSDT_V1::SolicitarStatus() {
  QByteArray resposta(kStatusFrameSize, '\0');
  EnviarComandoUDP(static_cast<quint8>(Comando::Status), {}, &resposta);
}

void TZVREquipServiceAlmitecSEC_DSDT_V1::ResetSaidas() { FSaidas.Reset(); }

void TZVREquipServiceAlmitecSEC_DSDT_V1::EnviarSaidas() {
  EnviarComandoUDP(static_cast<quint8>(Comando::Saidas), FSaidas.Dados());
  // Because of this clear, each outputs frame carries only what was set since the last send;
  // everything else goes out as 0.
  ResetSaidas();
}

void TZVREquipServiceAlmitecSEC_DSDT_V1::LigarRele1(qint32 tempoMs) { FSaidas.LigarRele(1, tempoMs); }
void TZVREquipServiceAlmitecSEC_DSDT_V1::LigarRele2(qint32 tempoMs) { FSaidas.LigarRele(2, tempoMs); }
void TZVREquipServiceAlmitecSEC_DSDT_V1::DesligarRele1() { FSaidas.DesligarRele(1); }
void TZVREquipServiceAlmitecSEC_DSDT_V1::DesligarRele2() { FSaidas.DesligarRele(2); }

bool TZVREquipServiceAlmitecSEC_DSDT_V1::PulsarRele(int rele, ms duracao) {
  // Any other number, including the settings' default 0, sends nothing and returns false.
  if (rele != 1 && rele != 2) return false;
  LogDebug(QString("Relé %1 ligado ").arg(rele) + FDescricao);
  MostrarAcessoLiberado();
  // A time of 0 clears the pulse-time flag, so the pulse length is the Sleep between the two
  // frames, and the pass blocks for duracao.
  FSaidas.LigarRele(rele, 0);
  EnviarSaidas();
  Sleep(duracao);
  FSaidas.DesligarRele(rele);
  EnviarSaidas();
  LogDebug(QString("Relé %1 desligado ").arg(rele) + FDescricao);
  return true;
}

void TZVREquipServiceAlmitecSEC_DSDT_V1::MostrarDisplay(const QString& texto) {
  EnviarComandoUDP(static_cast<quint8>(Comando::Display), DisplayDados(texto));
}

void TZVREquipServiceAlmitecSEC_DSDT_V1::MostrarAcessoLiberado() { MostrarDisplay(textos::kAcessoLiberado); }

void TZVREquipServiceAlmitecSEC_DSDT_V1::Sinalizar(int vezes, ms ligado, ms desligado) {
  // Each round sends on, waits, sends off, then waits again; vezes of 0 or less sends nothing.
  // Three rounds of 200 ms and 300 ms take at least 1.5 s plus six command pauses.
  for (int i = 0; i < vezes; ++i) {
    EnviarComandoUDP(static_cast<quint8>(Comando::Sinal), QByteArray("\x01\x00", 2));
    Sleep(ligado);
    EnviarComandoUDP(static_cast<quint8>(Comando::Sinal), QByteArray("\x00\x00", 2));
    Sleep(desligado);
  }
}

// ---- Peripheral links ----

TZVRTcpLink* TZVREquipServiceAlmitecSEC_DSDT_V1::Periferico(int periferico) {
  // Number 0 is TCP 01 and 1 is TCP 02, as in the NU_PERIFERICO settings; any other number gives
  // null.
  if (periferico == 0) return FTCP01.get();
  if (periferico == 1) return FTCP02.get();
  return nullptr;
}

QByteArray TZVREquipServiceAlmitecSEC_DSDT_V1::LerPeriferico(int periferico) {
  TZVRTcpLink* link = Periferico(periferico);
  // Returns empty without logging when the link is missing, down or has nothing buffered.
  if (link == nullptr || !link->Connected() || link->InputBufferSize() <= 0) return {};
  const QString enlace = QString("%1").arg(periferico + 1, 2, 10, QChar('0'));
  LogDebug("Recebendo dados TCP " + enlace + " equipamento " + FDescricao);
  if (const qint64 perdidos = link->TakeDropped(); perdidos > 0) {
    GravarLogLimitado("Entrada cheia TCP " + enlace,
                      QString("Entrada TCP %1 do equipamento %2 cheia: %3 bytes descartados sem leitura")
                          .arg(enlace, FDescricao)
                          .arg(perdidos));
  }
  QByteArray bytes;
  for (const auto& chunk : link->TakeReceived()) {
    // Chunks that Antiga judges too old are counted for the report below, not returned.
    if (TZVRLeiturasDescartadas::Antiga(chunk.arrived)) {
      FDescartadas.Somar(chunk.arrived);
    } else {
      bytes += chunk.bytes;
    }
  }
  RelatarLeiturasDescartadas(FDescartadas);
  return bytes;
}

std::vector<TAlmitecLeituraPeriferico> TZVREquipServiceAlmitecSEC_DSDT_V1::LerPerifericos() {
  std::vector<TAlmitecLeituraPeriferico> leituras;
  for (int periferico = 0; periferico < 2; ++periferico) {
    QByteArray bytes = LerPeriferico(periferico);
    // Only links that gave bytes appear, in link order, each tagged with its peripheral number.
    if (!bytes.isEmpty()) leituras.push_back({periferico, std::move(bytes)});
  }
  return leituras;
}

void TZVREquipServiceAlmitecSEC_DSDT_V1::DesconectarLinks() {
  FTCP01->Disconnect();
  FTCP02->Disconnect();
  FUDP->Disconnect();
}
