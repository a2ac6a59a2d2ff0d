#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <vector>

#include "server/equipment/ZVREquipService.h"
#include "server/equipment/almitec/AlmitecFrame.h"
#include "server/equipment/almitec/ZVREquipALMITEC_SEC_DSDT_V1Params.h"
#include "server/equipment/almitec/ZVRLinks.h"

/// Bytes received on one peripheral link: 0 = TCP link 01, 1 = TCP link 02.
struct TAlmitecLeituraPeriferico {
  int periferico = 0;
  QByteArray bytes;
};

/// Worker of an Almitec SEC-DSDT V1 board: keeps the UDP link to the board and the two TCP links to
/// the totem's peripherals, reads the board's status frames into input events (Botao1..Botao7),
/// and offers the relay, display and alert operations. The entry and exit totems derive from it:
/// they override Processar (calling this one first) and the input events, and read their
/// peripherals through LerPeriferico / LerPerifericos.
class TZVREquipServiceAlmitecSEC_DSDT_V1 : public TZVREquipService {
 public:
  using ms = std::chrono::milliseconds;
  /// A pass waits this long for a status frame.
  static constexpr ms kEsperaStatus{200};
  /// Pause after every command sent to the board.
  static constexpr ms kPausaComando{100};
  /// Bound of the wait for the reply to the status request sent when the board link opens.
  static constexpr ms kEsperaRespostaStatus{500};
  /// Time-out of a peripheral link's connect.
  static constexpr ms kTempoConexaoTCP{3000};
  /// Keep-alive of the peripheral links: idle time and probe interval.
  static constexpr ms kKeepAliveOcioso{3000};
  static constexpr ms kKeepAliveIntervalo{1000};
  /// Pause of a pass whose board link could not be opened (an unusable address), so that the
  /// worker does not spin.
  static constexpr ms kPausaSemPlaca{1000};

  /// The board's settings class, or a totem's derived from it.
  explicit TZVREquipServiceAlmitecSEC_DSDT_V1(std::unique_ptr<TZVREquipALMITEC_SEC_DSDT_V1Params> params = nullptr);
  /// Stops and joins the worker before its links go (UDP, then link 02, then link 01).
  ~TZVREquipServiceAlmitecSEC_DSDT_V1() override;

  /// Address, UDP port, link 01 port, link 02 port, in this order.
  void CarregarParametros() override;

  // ---- Board commands ----
  /// Sends one frame; when `resposta` is given with a size above 0, receives one datagram into it
  /// (up to its size). False after a failure, which is logged (message, blank, description).
  bool EnviarComandoUDP(quint8 comando, const QByteArray& dados, QByteArray* resposta = nullptr);
  /// Status request; the reply is awaited and not used.
  void SolicitarStatus();
  void ResetSaidas();
  /// Sends the prepared outputs and clears them.
  void EnviarSaidas();
  void LigarRele1(qint32 tempoMs);
  void LigarRele2(qint32 tempoMs);
  void DesligarRele1();
  void DesligarRele2();
  /// The totems' gate pulse on relay 1 or 2: "Relé N ligado" (FL_DEBUG), "ACESSO LIBERADO" on the
  /// display, switch on without a pulse time, send, pause `duracao`, switch off, send, "Relé N
  /// desligado" (FL_DEBUG). Returns false, switching nothing, for any other relay number.
  bool PulsarRele(int rele, ms duracao);
  void MostrarDisplay(const QString& texto);
  void MostrarAcessoLiberado();
  /// `vezes` times: signal on, wait `ligado`, signal off, wait `desligado`.
  void Sinalizar(int vezes, ms ligado, ms desligado);

  // ---- Peripheral links ----
  /// The link of a peripheral number: 0 = TCP link 01, 1 = TCP link 02; nullptr for any other.
  TZVRTcpLink* Periferico(int periferico);
  /// Everything one link has received so far (empty when it is not connected or has nothing); what
  /// arrived more than 5 s ago is dropped unread (counted and logged as reads dropped): the totem
  /// answers no read that waited that long.
  QByteArray LerPeriferico(int periferico);
  /// Each connected link that has received bytes, read on its own, link 01 first.
  std::vector<TAlmitecLeituraPeriferico> LerPerifericos();
  /// Closes both peripheral links and the board link, ignoring any error.
  void DesconectarLinks();

  /// Inputs 1 to 7 of the last status frame (index 0 to 6); all inactive before the first.
  const almitec::TEntradas& Entradas() const { return FEntradas; }
  const QString& IPEquipamento() const { return FIPEquipamento; }
  qint32 PortaUDP() const { return FPortaUDP; }
  qint32 PortaTCP01() const { return FPortaTCP01; }
  qint32 PortaTCP02() const { return FPortaTCP02; }

 protected:
  /// Link upkeep and one wait for a status frame (see the class comment).
  void Processar() override;
  /// The links are closed on the worker's own thread when its loop ends.
  void AoEncerrar() override;

  /// Decodes the inputs of a status frame and raises the event of each active input, 1 to 7.
  virtual void ProcessarStatus(const QByteArray& status);
  virtual void Botao1();
  virtual void Botao2();
  virtual void Botao3();
  virtual void Botao4();
  virtual void Botao5();
  virtual void Botao6();
  virtual void Botao7();

  /// The base events' log line, "Botão 0N pressionado".
  void LogBotao(int n);

  QString FIPEquipamento;
  qint32 FPortaUDP = 0;
  qint32 FPortaTCP01 = 0;
  qint32 FPortaTCP02 = 0;
  almitec::TEntradas FEntradas{};
  almitec::TAlmitecSaidas FSaidas;

 private:
  void ManterTCP(TZVRTcpLink& link, qint32 porta, const char* numero);
  void AbrirUDP();

  /// Peripheral reads dropped for their age and not reported yet.
  TZVRLeiturasDescartadas FDescartadas;
  // Declared in this order so that they are released UDP first, then link 02, then link 01.
  std::unique_ptr<TZVRTcpLink> FTCP01;
  std::unique_ptr<TZVRTcpLink> FTCP02;
  std::unique_ptr<TZVRUdpLink> FUDP;
};
