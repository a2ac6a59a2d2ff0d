#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QString>

#include "server/equipment/ZVREquipService.h"
#include "server/equipment/henry/HenryCommandPort.h"
#include "server/equipment/henry/HenryLink.h"
#include "server/equipment/henry/HenryMessages.h"
#include "server/equipment/henry/ZVREquipHenry8XParams.h"

class TSQLTransaction;

/// The worker of one Henry 8X access controller (models 1 to 5 and 7): keeps the TCP link to the
/// controller, sends releases, display texts and clock sets, hands each message the controller
/// sends to the access decision (ProcessarRequisicao), and, when the device has a command port,
/// carries out the commands other programs send there.
///
/// Only the worker's thread writes on the controller link: the command port queues its commands
/// and the worker runs them between its other steps, so frames never interleave.
class TZVREquipServiceHenry8x : public TZVREquipService {
 public:
  /// Date and time layout of the controller's clock ("dd/mm/yyyy hh:nn:ss").
  struct TFormatSettings {
    QChar DateSeparator = '/';
    QChar TimeSeparator = ':';
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
  };

  // The link's time-outs and pauses (nominal; every wait goes through the worker's sleeper).
  static constexpr std::chrono::milliseconds kTempoConexao{5000};
  static constexpr std::chrono::milliseconds kPausaSemConexao{5000};
  static constexpr std::chrono::milliseconds kPausaErro{2000};
  static constexpr std::chrono::milliseconds kPausaPasso{100};
  static constexpr std::chrono::milliseconds kJanelaResposta{1000};
  /// Pause after telling the controller that the database is down.
  static constexpr std::chrono::milliseconds kPausaBancoDesconectado{5000};
  /// Pause of a pass that has no controller address or port to work with.
  static constexpr std::chrono::milliseconds kPausaSemEndereco{5000};
  /// A command port that could not be bound is tried again after this long.
  static constexpr std::chrono::milliseconds kNovaTentativaPortaComando{30000};
  /// A clock set that could not read the server's time is tried again after this much pause time.
  static constexpr qint32 kNovaTentativaDataHora = 60000;
  /// Pause time (ms) between two clock sets: 30 minutes.
  static constexpr qint32 kIntervaloDataHora = 1800000;
  /// Clients the command port serves at once, and how long a silent one stays.
  static constexpr int kMaxClientesComando = 8;
  static constexpr std::chrono::milliseconds kTempoOciosoComando{60000};

  TZVREquipServiceHenry8x();
  ~TZVREquipServiceHenry8x() override;

  /// Reads the device's settings; with a command port, makes its server (started by the first pass).
  void CarregarParametros() override;

  /// Release with index "01" and code 1.
  virtual void Liberar();
  /// Sets the controller's clock to the database server's time when it is due (30 minutes of pause
  /// time since the last set, or never set).
  virtual void AtualizarDataHora();

  /// When connected: sends the release and checks the controller's reply (EnviarComando).
  void EnviarLiberacao(const QString& indice, int codigoLiberacao);
  /// When connected: sends a display text; no reply is awaited.
  void EnviarMensagem(const QString& indice, const QString& mensagem, int numero);
  /// EnviarMensagem with index "01".
  void EnviarMensagem01(const QString& mensagem, int numero);
  /// Sends a command frame and waits up to 1 s for the controller's reply (appended to `resposta`).
  /// True, also when no reply came; a reply code of 10 or more raises EHenryDeviceError and a link
  /// failure EHenryLinkError, both "Erro no envio de mensagem: " + CR + the cause.
  bool EnviarComando(const QString& texto, QString& resposta);
  /// The reply's code: -1 for no reply (see henry::GetCodigoRetorno).
  static int GetCodigoRetorno(const QString& resposta) { return henry::GetCodigoRetorno(resposta); }
  /// The frame of a text.
  static QByteArray MontarPacote(const QString& texto);

  const TFormatSettings& FormatSettings() const { return FFormatSettings; }
  /// The command port, when the device has one.
  const henry::PortaComando* ServidorComando() const { return FServidorComando.get(); }

 protected:
  /// Closes the link and the command port on the worker's own thread, once its loop has ended.
  void AoEncerrar() override;
  /// One work pass: command port, link (connect, clock set), one message of the controller to the
  /// access decision (those that waited too long dropped first), commands from the command port,
  /// then up to 100 ms waiting for the next.
  void Processar() override;

  /// The access decision: called by a pass, while the link is up, with one whole message the
  /// controller sent (an access request, a passage report, or anything else it sent unasked), in
  /// the order they arrived. The reply to a command is taken by the command that waits for it; one
  /// that comes after its window has closed may come here, as a text of no known kind. It answers through
  /// EnviarLiberacao / EnviarMensagem / EnviarMensagem01; an exception it raises fails the pass
  /// (logged, link closed, 2 s pause).
  virtual void ProcessarRequisicao(const henry::THenryRequisicao& requisicao);
  /// Empties what the controller sent and nobody took yet (after a failed request).
  void LimparEntrada();
  bool Conectado() const;
  /// A log line on the worker's own connection.
  void GravarLog(const QString& msg);
  /// Reads the controller's date-time ("dd/mm/yyyy hh:nn:ss") as FFormatSettings lays it out.
  TDateTime LerDataHora(const QString& texto) const { return henry::LerDataHoraEquipamento(texto); }

  TFormatSettings FFormatSettings;
  std::unique_ptr<henry::Link> FClienteTCP;
  std::unique_ptr<henry::PortaComando> FServidorComando;
  /// Pause time (ms) since the last clock set; due from kIntervaloDataHora on.
  qint32 FContadorDataHora = kIntervaloDataHora;
  qint32 FTipoExpedidorAcesso = 0;
  qint32 FLeitoraAcesso = 0;
  qint32 FLeitoraCredenciado = 0;
  QString FIPEquipamento;
  qint32 FPorta = 0;
  qint32 FPortaService = 0;
  qint32 FTempoValidade = 0;
  /// "TX_IPS_PORTASERVICE": who may use the command port.
  QString FIPsPortaService;

 private:
  // Steps of the access decision (ZVREquipServiceHenry8xRequisicao.cpp).
  /// Starts the request's transaction on FConn, connecting FConn again first when it is down or its
  /// session was lost; false when the database cannot be reached.
  bool IniciarTransacao(TSQLTransaction& tr);
  /// Connects FConn again; false when the database does not answer.
  bool ReconectarBanco();
  /// Whether both connections the decision uses reach the database, FConn connected again if needed.
  bool BancoDisponivel();
  /// Decides on one access request, records the passage in `tr` and answers the controller.
  void DecidirAcesso(const henry::THenryRequisicao& requisicao, TSQLTransaction& tr);

  void AtivarServidorComando();
  void ExecutarComandos();

  /// Waits up to `janela` for a message of the controller or a command; adds the time waited to
  /// FContadorDataHora.
  void Aguardar(std::chrono::milliseconds janela);

  henry::FilaComandos comandos_;
  std::optional<std::chrono::steady_clock::time_point> ultimaTentativaPorta_;
  /// When the current link was made: commands queued before it are not carried out on it.
  std::chrono::steady_clock::time_point conectadoEm_{};
};
