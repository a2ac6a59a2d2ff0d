#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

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
/// back by the close. Once a session is abandoned (CancelarRecebimento), and until an acceptor is
/// switched on again, money the devices report is given back by the worker: a note into escrow is
/// handed back, and coins and stacked notes (a note stacked just before the close included) are paid
/// back in coins.
///
/// Threads: the driver's worker reports values; the GUI thread starts and stops receiving, pays
/// out and reads the totals. Totals and flags are safe to read from any thread. No lock is held
/// while a device command goes out. Events and the settings below are set before Start.
class TNV31DeviceCashFlowBase : public TBRX_Thread {
 public:
  /// After each acceptor is switched on or off, before payment complete and before stacking a note.
  static constexpr std::chrono::milliseconds kPausaDispositivo{200};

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

  /// Opens a receiving session: the totals go back to 0 (the amount due stays), then each accepted
  /// device is switched on.
  virtual void IniciarRecebimento();
  /// Closes the session at once, hands back the note in escrow unless it is being stacked, then
  /// switches each accepted device off; the totals stay. A device command that fails does not stop
  /// it (the device logs its failures).
  virtual void PararRecebimento();
  /// Accounts one note or coin the devices reported: a coin adds to the coins; a note in escrow
  /// to the escrow; a stacked note moves from the escrow to the notes; a returned note leaves the
  /// escrow. Then, in an open session, stacks the note in escrow when it is due (see the class
  /// comment) and raises payment complete once the received money reaches the amount due, whatever
  /// the value hook did; after an abandoned session, hands a new note back and pays money back.
  virtual void RegistrarValor(const TCashFlowValor& valor);

  /// Pays `valor` out as a whole number of coins of `menorValor` (the remainder below one coin is
  /// not paid), counts in ValorLiberado the coins of the payout commands written, and answers the
  /// number of coins. Neither switches the acceptors on nor touches the totals. Raises Exception
  /// when there is something to pay and `menorValor` is not above 0, and when a payout command
  /// cannot be written.
  std::int64_t LiberarValorEmMoedas(TMoney valor, TMoney menorValor);
  /// Gives back the money of an abandoned payment: closes the session as PararRecebimento does (the
  /// note in escrow goes back to the customer) and pays back in coins of `menorValor` what was
  /// received and not paid out yet; money the devices report afterwards is paid back as it comes.
  /// Raises as LiberarValorEmMoedas.
  void CancelarRecebimento(TMoney menorValor);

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
  /// An acceptor was switched on: money it takes from now on is not that of an abandoned payment
  /// (the cash test page switches them on outside any session).
  void DispositivoLigado();
  /// A fault of kind `tipo` to keep in the log; empty here.
  virtual void RegistrarFalha(const QString& tipo, const QString& texto) { (void)tipo, (void)texto; }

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

  /// Sends the command for the note in escrow that DecidirNotaLocked or FecharLocked answered.
  void TratarNota(Nota nota);
  /// Runs a device command whose failure must not stop the session's bookkeeping; false when it
  /// failed.
  bool Comandar(void (TNV31DeviceCashFlowBase::*hook)());
  /// Pays back in coins what was received in an abandoned session and not paid out or being paid
  /// out yet.
  void DevolverRecebido();
  /// Pays out `quantidade` coins of `menorValor`, counting in ValorLiberado those written, and
  /// releases `reservado` from the money being paid back.
  void Pagar(std::int64_t quantidade, TMoney menorValor, TMoney reservado);

  mutable std::mutex mutex_;  // guards the totals and the session
  TMoney valorAPagar_;
  TMoney valorMoedas_;
  TMoney valorNotas_;
  TMoney valorEscrow_;
  TMoney valorLiberado_;
  TMoney emDevolucao_;          // coins being paid back right now, not counted in valorLiberado_ yet
  bool concluido_ = false;      // payment complete raised in this session
  bool recolhendo_ = false;     // a stack command went out for the note in escrow, its outcome not reported
  bool cancelado_ = false;      // the session was abandoned: what comes in until an acceptor is on goes back
  TMoney menorValorDevolucao_;  // the coin of the money given back of an abandoned session
  std::atomic<bool> ativo_{false};
};
