#pragma once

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
/// Threads: the driver's worker reports values; the GUI thread starts and stops receiving, pays
/// out and reads the totals. Totals and flags are safe to read from any thread. Events and the
/// settings below are set before Start.
class TNV31DeviceCashFlowBase : public TBRX_Thread {
 public:
  /// After each acceptor is switched on or off, before payment complete and before stacking a note.
  static constexpr std::chrono::milliseconds kPausaDispositivo{200};

  TNV31DeviceCashFlowBase() = default;

  /// A note taken into escrow during a receiving session is stacked at once (RecolherNota).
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
  /// Coins paid out in this session (change and money given back).
  TMoney ValorLiberado() const { return Lido(valorLiberado_); }
  /// A receiving session is open.
  bool Ativo() const { return ativo_.load(); }

  /// Opens a receiving session: the totals go back to 0 (the amount due stays), then each accepted
  /// device is switched on.
  virtual void IniciarRecebimento();
  /// Switches each accepted device off and closes the session; the totals stay.
  virtual void PararRecebimento();
  /// Accounts one note or coin the devices reported: a coin adds to the coins; a note in escrow
  /// to the escrow; a stacked note moves from the escrow to the notes; a returned note leaves the
  /// escrow. Then raises payment complete once the received money reaches the amount due, and, in
  /// an open session with AutoRecolherNota, stacks a note that went into escrow.
  virtual void RegistrarValor(const TCashFlowValor& valor);

  /// Pays `valor` out as a whole number of coins of `menorValor` (the remainder below one coin is
  /// not paid) and counts it in ValorLiberado; answers the number of coins. Neither switches the
  /// acceptors on nor touches the totals. Raises Exception when there is something to pay and
  /// `menorValor` is not above 0.
  std::int64_t LiberarValorEmMoedas(TMoney valor, TMoney menorValor);
  /// Gives back the money of an abandoned payment: switches the acceptors off, returns the note in
  /// escrow to the customer, and pays back in coins of `menorValor` what was received and not paid
  /// out yet.
  void CancelarRecebimento(TMoney menorValor);

 protected:
  // Device hooks; empty here.
  virtual void HabilitarMoedeiro() {}
  virtual void DesabilitarMoedeiro() {}
  virtual void HabilitarNoteiro() {}
  virtual void DesabilitarNoteiro() {}
  /// Stacks the note in escrow.
  virtual void RecolherNota() {}
  /// Returns the note in escrow to the customer.
  virtual void RetornarNota() {}
  /// Pays out `quantidade` coins.
  virtual void PagarMoedas(std::int64_t quantidade) { (void)quantidade; }
  /// A value was accounted (the totals already include it), before payment complete.
  virtual void ValorRegistrado(const TCashFlowValor& valor) { (void)valor; }

 private:
  /// One total, read under the lock.
  TMoney Lido(const TMoney& total) const;
  bool SessaoAberta() const;  // with mutex_ held

  mutable std::mutex mutex_;  // guards the totals and the session
  TMoney valorAPagar_;
  TMoney valorMoedas_;
  TMoney valorNotas_;
  TMoney valorEscrow_;
  TMoney valorLiberado_;
  bool concluido_ = false;  // payment complete raised in this session
  std::atomic<bool> ativo_{false};
};
