#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "framework/BRX_Thread.h"
#include "kiosk/cashflow/CashFlowValor.h"
#include "platform/Money.h"

/// The cash acceptor's money side, common to every device: the amount due, the money received in
/// the current receiving session (coins, stacked notes, the note held in escrow), the change, the
/// coins paid out, and the payment-complete event. A device driver derives from it, overrides the
/// device hooks and reports each note and coin through RegistrarValor.
///
/// The note in escrow is stacked only while the session is open, and only when it is needed: at
/// once with AutoRecolherNota, otherwise when it completes the payment. Closing the session and
/// deciding to stack are one step, so a note is either stacked before the session closed or handed
/// back by the close. A stacking the validator does not report within kPrazoNotaRecolhida, or still
/// unreported when the next session opens, is given up: the note is not counted, it is handed back
/// if it is still in escrow, and OnOcorrencia says so with the session and ticket it was offered
/// for; reported stacked after all, it is paid back in coins to that ticket and counted in no
/// session. The validator stacks only on a stack command: a stacked report that no stack command
/// waits for, and that is no given-up note, is no money (OnOcorrencia says so and nothing is paid).
///
/// Once the money received reaches the amount due the acceptors are switched off at once, and money
/// the devices still report is given back once: a note into escrow is handed back; a coin or a
/// stacked note goes into the change while the change is not taken yet (TomarTroco), and is paid
/// back in coins once it is. Once a session is abandoned (CancelarRecebimento), and until an
/// acceptor is switched on again, money the devices report is given back by the worker: a note into
/// escrow is handed back, and coins and stacked notes (a note stacked just before the close
/// included) are paid back in coins. Whatever the driver gives back or keeps on its own this way is
/// reported through OnOcorrencia, with the session's reference.
///
/// Threads: the driver's worker reports values; the GUI thread starts and stops receiving, pays
/// out and reads the totals. Totals and flags are safe to read from any thread. No lock is held
/// while a device command goes out. Money given back is set aside in the same locked step that
/// decides it, against the session it came in for; a payback still running when a new session
/// starts settles its own session, never the new one's totals. Payment complete is delivered only
/// while its session is still the current one and not abandoned. Events and the settings below
/// are set before Start.
class TNV31DeviceCashFlowBase : public TBRX_Thread {
 public:
  /// After each acceptor is switched on or off, before payment complete and before stacking a note.
  static constexpr std::chrono::milliseconds kPausaDispositivo{200};
  /// Longest wait for the validator's report of a note sent to the stacker.
  static constexpr std::chrono::milliseconds kPrazoNotaRecolhida{5000};

  TNV31DeviceCashFlowBase() = default;

  /// Every note taken into escrow during a receiving session is stacked at once (RecolherNota);
  /// otherwise a note stays in escrow until, with the money received, it reaches the amount due.
  std::atomic<bool> AutoRecolherNota{false};
  /// Receiving switches the coin changer on and off.
  std::atomic<bool> AceitaMoeda{false};
  /// Receiving switches the note validator on and off.
  std::atomic<bool> AceitaNota{false};
  /// The money received reached the amount due. Runs on the GUI thread, at most once per
  /// receiving session, and only while receiving; the worker waits until it has run.
  std::function<void()> OnPagamentoConcluido;
  /// Money the driver gave back or kept on its own, or a stacking never reported (see the class
  /// comment). Runs on the GUI thread; the worker waits until it has run.
  std::function<void(const TCashFlowOcorrencia&)> OnOcorrencia;

  /// What the next sessions' money pays (the ticket), named in OnOcorrencia; set before
  /// IniciarRecebimento.
  void SetReferencia(const QString& referencia);
  /// The current (or last) receiving session; each IniciarRecebimento opens the next one.
  std::uint64_t Sessao() const;

  /// Amount due; set before IniciarRecebimento.
  void SetValorAPagar(TMoney valor);
  TMoney ValorAPagar() const { return Lido(valorAPagar_); }
  TMoney ValorMoedas() const { return Lido(valorMoedas_); }
  /// Notes stacked (the note in escrow is not money received yet).
  TMoney ValorNotas() const { return Lido(valorNotas_); }
  /// The note held in escrow, not stacked yet.
  TMoney ValorEscrow() const { return Lido(valorEscrow_); }
  /// Coins + stacked notes.
  TMoney ValorRecebido() const;
  /// ValorRecebido - ValorAPagar when above the amount due, otherwise 0.
  TMoney Troco() const;
  /// Coins paid out in this session (change and money given back), counting only the payout
  /// commands that were written.
  TMoney ValorLiberado() const { return Lido(valorLiberado_); }
  /// A receiving session is open.
  bool Ativo() const { return ativo_.load(); }

  /// Opens a receiving session: a stacking the last session left unreported is given up (see the
  /// class comment), a note it left in escrow is handed back, the totals go back to 0 (the amount
  /// due stays), then each accepted device is switched on.
  virtual void IniciarRecebimento();
  /// Closes the session at once, hands back the note in escrow unless it is being stacked, then
  /// switches each accepted device off; the totals stay. A device command that fails does not stop
  /// it (the device logs its failures).
  virtual void PararRecebimento();
  /// Accounts one note or coin the devices reported: a coin adds to the coins; a note in escrow
  /// to the escrow; a stacked note a stack command asked for moves from the escrow to the notes; a
  /// returned note leaves the escrow. Then, in an open session, stacks the note in escrow when it is due (see the class
  /// comment) and, once the received money reaches the amount due, switches the accepted devices
  /// off and raises payment complete, whatever the value hook did; after the amount was reached or
  /// the session abandoned, gives the money back as the class comment says.
  virtual void RegistrarValor(const TCashFlowValor& valor);

  /// Pays `valor` out as a whole number of coins of `menorValor` (the remainder below one coin is
  /// not paid), counts in ValorLiberado the coins of the payout commands written, and answers the
  /// number of coins. Neither switches the acceptors on nor touches the totals. Raises Exception
  /// when there is something to pay and `menorValor` is not above 0, and when a payout command
  /// cannot be written.
  std::int64_t LiberarValorEmMoedas(TMoney valor, TMoney menorValor);
  /// The change of a completed payment, taken to be paid out: money the devices report from now on
  /// is paid back at once in coins of `menorValor` instead of going into the change.
  TMoney TomarTroco(TMoney menorValor);
  /// Gives back the money of an abandoned payment: closes the session as PararRecebimento does (the
  /// note in escrow goes back to the customer) and pays back in coins of `menorValor` what was
  /// received and not paid out yet; money the devices report afterwards is paid back as it comes.
  /// Answers what was owed and what the payout commands written paid (MoedasDevolvidas), with the
  /// write failure when they paid less. Raises Exception when there is something to pay and
  /// `menorValor` is not above 0.
  TCashFlowOcorrencia CancelarRecebimento(TMoney menorValor);

 protected:
  // Device hooks; empty here. They raise when the device cannot be told.
  virtual void HabilitarMoedeiro() {}
  virtual void DesabilitarMoedeiro() {}
  virtual void HabilitarNoteiro() {}
  virtual void DesabilitarNoteiro() {}
  /// Stacks the note in escrow.
  virtual void RecolherNota() {}
  /// Returns the note in escrow to the customer.
  virtual void RetornarNota() {}
  /// Pays out `quantidade` coins, adding to `pagas` the coins of each payout command written.
  virtual void PagarMoedas(std::int64_t quantidade, std::int64_t& pagas) { pagas += quantidade; }
  /// A value was accounted (the totals already include it), before payment complete.
  virtual void ValorRegistrado(const TCashFlowValor& valor) { (void)valor; }
  /// An acceptor was switched on: money it takes from now on is not that of an abandoned payment,
  /// nor, outside a session, that of a completed one (the cash test page switches them on outside
  /// any session).
  void DispositivoLigado();
  /// A fault of kind `tipo` to keep in the log; empty here.
  virtual void RegistrarFalha(const QString& tipo, const QString& texto) { (void)tipo, (void)texto; }
  /// Gives up a stacking the validator has not reported within kPrazoNotaRecolhida; the worker calls
  /// it every poll cycle.
  void VerificarNotaRecolhida();
  /// The stacking in progress has run out of time: the worker reads what the adapter already sent
  /// before it gives it up.
  bool NotaRecolhidaVencida() const;
  /// Sends, through `enviar`, a stack command the kiosk gives itself outside a payment (start-up, cash
  /// test page): its stacked report, awaited for kPrazoNotaRecolhida and until the next session
  /// opens, goes into the totals of the moment, no payment's.
  void RecolherAvulsa(const std::function<void()>& enviar);

 private:
  enum class Nota { Nada, Recolher, Devolver };

  /// One total, read under the lock.
  TMoney Lido(const TMoney& total) const;
  // With mutex_ held:
  bool SessaoAberta() const;
  TMoney RecebidoLocked() const { return valorMoedas_ + valorNotas_; }
  /// What to do now with the note in escrow; claims the stack or the return it answers.
  Nota DecidirNotaLocked();
  /// Closes the session; with `menorValor`, as abandoned (money reported later goes back).
  Nota FecharLocked(const TMoney* menorValor);
  /// Closes the session, hands back the note in escrow that is not being stacked and switches the
  /// accepted devices off.
  void Fechar(const TMoney* menorValor);

  /// Switches the accepted devices off, with the device pause after each when `pausar`.
  void Desligar(bool pausar);
  /// Sends the command for the note in escrow that DecidirNotaLocked or FecharLocked answered.
  void TratarNota(Nota nota);
  /// Runs a device command whose failure must not stop the session's bookkeeping; false when it
  /// failed.
  bool Comandar(void (TNV31DeviceCashFlowBase::*hook)());
  /// Coins set aside for one payback, with the session and the money they settle.
  struct Reserva {
    std::uint64_t sessao = 0;
    QString referencia;
    bool aposTroco = false;  // late money of a completed session, not that of an abandoned one
    TMoney devido;
    TMoney menorValor;
    std::int64_t quantidade = 0;
    bool foraDasSessoes = false;  // a given-up note stacked after all: in no session's totals
  };
  // With mutex_ held: sets aside the coins of what an abandoned session received and nobody pays
  // back yet, or of the money reported after the change was taken.
  Reserva ReservarRecebidoLocked();
  Reserva ReservarAposTrocoLocked();
  Reserva ReservarNotaAbandonadaLocked(TMoney valor);
  /// A stacked report: the session's note, a given-up note stacked after all (its payback set aside
  /// in `devolucao`), a note stacked by a command of the kiosk's own, or no money (`ocorrencia`).
  /// True when it is money the totals took.
  bool EmpilhadaLocked(TMoney valor, std::optional<TCashFlowOcorrencia>& ocorrencia, std::optional<Reserva>& devolucao);
  /// The stacking in progress has run out of time.
  bool RecolhaVencidaLocked() const;
  /// Gives up the stacking in progress: not counted, awaited as a given-up note; answers its report.
  TCashFlowOcorrencia DesistirRecolhaLocked();
  /// An occurrence of the current session.
  TCashFlowOcorrencia OcorrenciaLocked(TCashFlowOcorrencia::Tipo tipo, TMoney valor) const;
  /// Session `sessao` is still the current one and was not abandoned.
  bool ConclusaoEmVigor(std::uint64_t sessao) const;
  /// Pays a reservation out; its session (if still the current one) counts the coins written, and
  /// what failed to go out stays owed.
  TCashFlowOcorrencia Devolver(const Reserva& reserva);
  /// Pays a reservation out from the worker and reports it.
  void DevolverReportando(const Reserva& reserva);
  /// Adds the coins written to the session's ValorLiberado, when `sessao` is still the current one.
  void ContarLiberado(std::uint64_t sessao, TMoney pago);
  /// Raises OnOcorrencia on the GUI thread; a failing handler is logged.
  void Relatar(const TCashFlowOcorrencia& ocorrencia);

  mutable std::mutex mutex_;  // guards the totals and the session
  TMoney valorAPagar_;
  TMoney valorMoedas_;
  TMoney valorNotas_;
  TMoney valorEscrow_;
  TMoney valorLiberado_;
  TMoney emDevolucao_;  // coins being paid back right now, not counted in valorLiberado_ yet
  TMoney aDevolver_;    // money reported after the change was taken, not paid back or being paid yet
  std::uint64_t sessao_ = 0;
  QString referenciaProxima_;  // set by SetReferencia, taken by the next session
  QString referencia_;         // the current (or last) session's
  bool concluido_ = false;     // the amount due was reached in this session (payment complete raised)
  bool trocoTomado_ = false;   // the change was taken: later money is paid back, not put in the change
  bool recolhendo_ = false;    // a stack command went out for the note in escrow, its outcome not reported
  std::chrono::steady_clock::time_point recolhidaEm_;  // when that stack command was decided
  TMoney notaAbandonada_;               // a note whose stacking was given up, until the validator tells its fate
  QString referenciaAbandonada_;        // the ticket that note was offered for
  std::uint64_t sessaoAbandonada_ = 0;  // and its session
  bool recolhaAvulsa_ = false;          // a stack command of the kiosk's own went out, its report not seen
  std::chrono::steady_clock::time_point recolhaAvulsaEm_;  // when it went out
  bool cancelado_ = false;      // the session was abandoned: what comes in until an acceptor is on goes back
  TMoney menorValorDevolucao_;  // the coin of the money given back (abandoned session, or after the change)
  std::atomic<bool> ativo_{false};
};
