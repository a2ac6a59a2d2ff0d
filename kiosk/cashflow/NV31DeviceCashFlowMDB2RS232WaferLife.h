#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "framework/LogLimitado.h"
#include "kiosk/cashflow/NV31DeviceCashFlowBase.h"
#include "platform/serial/SerialLine.h"

/// Driver of the MDB-to-RS-232 adapter that links the kiosk to its coin changer and note validator.
/// Its worker owns the serial line: each poll cycle waits up to 100 ms for a reply line, turns a
/// known line into a note or coin value (accounted by the base, then raised as OnEvento), gives up a
/// note stacking the validator has not reported in time (once the lines already sent were read),
/// raises OnStatus and pauses 100 ms. While the adapter stays silent the port is opened again every
/// ten empty reads (about every two seconds), so an adapter plugged back in is heard again. The
/// commands write MDB bytes to the line from any thread; each goes out whole, or raises when it
/// cannot be written. A failed command and a failing value handler are logged, and kept in the
/// system log through OnFalha at most once per kind every ten seconds (debug switch or not).
///
/// Events run on the GUI thread: raised by the worker they are handed over and the worker waits;
/// raised by a command on the GUI thread they run directly. Set them before Start.
///
/// Lifetime: created suspended; Start() runs the worker; the destructor stops it and waits.
class TNV31DeviceCashFlowMDB2RS232WaferLife : public TNV31DeviceCashFlowBase {
 public:
  static constexpr std::chrono::milliseconds kJanelaLeitura{100};
  static constexpr std::chrono::milliseconds kPausaCiclo{100};
  /// Silent reads after which (and after every further as many) the port is opened again.
  static constexpr int kLeiturasVaziasParaReabrir = 10;
  /// The payout command carries the number of coins in one byte.
  static constexpr std::int64_t kMaxMoedasPorComando = 255;
  /// Between two payout commands of one payout.
  static constexpr std::chrono::milliseconds kPausaEntrePagamentos{200};
  /// Log lines kept; older ones are dropped.
  static constexpr int kMaxLinhasLog = 1000;

  TNV31DeviceCashFlowMDB2RS232WaferLife();
  ~TNV31DeviceCashFlowMDB2RS232WaferLife() override;

  /// One note or coin reported by the devices, after it was accounted.
  std::function<void(const TCashFlowValor&)> OnEvento;
  /// Connection or acceptor state may have changed (every poll cycle and every switch command).
  std::function<void()> OnStatus;
  /// One log line (only while the log is on).
  std::function<void(const QString&)> OnLog;
  /// One row for the system log: a command that could not be written or a value handler that
  /// failed, at most one per kind every TZVRLogLimitado::kIntervalo. Runs on the thread that met
  /// the fault.
  std::function<void(const QString&)> OnFalha;
  /// Value of coin types A to E and of note types A to E; set before Start.
  std::array<TMoney, 5> ValorMoeda{};
  std::array<TMoney, 5> ValorNota{};

  /// Serial port of the adapter; a new name closes the line, which is opened under that name after
  /// the next ten silent reads.
  void SetPorta(const QString& nome);
  QString Porta() const;
  /// Switches the log on or off ("Log ligado" / "Log desligado" are themselves logged).
  void SetLog(bool ligado);
  bool LogAtivo() const { return logAtivo_.load(); }
  /// Logged lines, oldest first (the last kMaxLinhasLog).
  QStringList LinhasLog() const;
  /// Appends a line to the log and raises OnLog, when the log is on.
  void GravarLog(const QString& texto);

  /// The line is taken to be open (it is opened again while this is false).
  bool Conectado() const { return conectado_.load(); }
  /// The last switch command sent to the coin changer was "accept".
  bool MoedeiroAtivo() const { return moedeiroAtivo_.load(); }
  /// The last switch command sent to the note validator was "accept".
  bool NoteiroAtivo() const { return noteiroAtivo_.load(); }
  /// Reads in a row that brought no line.
  int LeiturasVazias() const { return leiturasVazias_.load(); }

  /// Writes the bytes of one command; raises ESerialError when they cannot all be written (port
  /// closed, adapter gone, short write).
  void EnviarComando(const QByteArray& bytes);
  // Commands. A command that cannot be written is logged (see OnFalha) and raised.
  void ResetMoedeiro();
  void AtivarMoedeiro();
  void DesativarMoedeiro();
  /// Pays out `quantidade` coins, in commands of at most kMaxMoedasPorComando.
  void LiberarMoedas(std::int64_t quantidade);
  void ResetNoteiro();
  void AtivarNoteiro();
  void DesativarNoteiro();
  /// Stacks the note in escrow, outside the session's bookkeeping (start-up, cash test page): the
  /// note stacked counts in no payment.
  void AceitarNota();
  /// Returns the note in escrow.
  void DevolverNota();

  /// Handles one reply line: "30 09" marks the line connected; a note or coin line is accounted
  /// and raised as OnEvento; any other line does nothing.
  void ProcessarResposta(const QString& linha);

 protected:
  void Execute() override;
  void Processar() override;

  void HabilitarMoedeiro() override { AtivarMoedeiro(); }
  void DesabilitarMoedeiro() override { DesativarMoedeiro(); }
  void HabilitarNoteiro() override { AtivarNoteiro(); }
  void DesabilitarNoteiro() override { DesativarNoteiro(); }
  /// Stacks the note in escrow for the session (the same command as AceitarNota).
  void RecolherNota() override;
  void RetornarNota() override { DevolverNota(); }
  void PagarMoedas(std::int64_t quantidade, std::int64_t& pagas) override;
  void ValorRegistrado(const TCashFlowValor& valor) override;
  void RegistrarFalha(const QString& tipo, const QString& texto) override;

 private:
  void Ciclo();
  void AbrirPorta(const QString& porta);
  /// A line came: the adapter is there; the line is handled.
  void Recebida(const TReceivedLine& linha);
  void TratarLinha(const TReceivedLine& linha);
  void RaiseStatus();
  /// Writes the command `nome`; a failure is logged under that name and raised.
  void Enviar(const QString& nome, const QByteArray& bytes);
  /// Sends an acceptor's switch command and, once written, notes what was asked and raises OnStatus.
  void Chavear(const QString& nome, const QByteArray& comando, std::atomic<bool>& ativo, bool ligar);

  TSerialLine serial_;
  mutable std::mutex portaMutex_;
  QString porta_;
  mutable std::mutex logMutex_;
  QStringList linhasLog_;
  std::atomic<bool> logAtivo_{false};
  std::atomic<bool> conectado_{false};
  std::atomic<bool> moedeiroAtivo_{false};
  std::atomic<bool> noteiroAtivo_{false};
  std::atomic<int> leiturasVazias_{0};
  std::uint64_t linhasPerdidas_ = 0;  // worker
  TZVRLogLimitado falhas_;
};
