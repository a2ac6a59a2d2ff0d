#pragma once

#include <QString>
#include <cstdint>

#include "platform/Money.h"

/// Which device reported a value.
namespace cashflow_dispositivo {
constexpr int kMoedeiro = 0;  ///< coin changer
constexpr int kNoteiro = 1;   ///< note validator
}  // namespace cashflow_dispositivo

/// Where the money went.
namespace cashflow_destino {
constexpr int kNenhum = 0;  ///< nowhere yet: a note in escrow, or a note given back
constexpr int kTubos = 1;   ///< the coin changer's tubes (coins it can pay out again)
constexpr int kCaixa = 2;   ///< the cash box (coins) or the stacker (notes)
}  // namespace cashflow_destino

/// What happened to it: notes are stacked, held in escrow or returned; a coin is always 1.
namespace cashflow_tipo {
constexpr int kNotaEmpilhada = 0;
constexpr int kNotaEmEscrow = 1;
constexpr int kNotaDevolvida = 2;
constexpr int kMoeda = 1;
}  // namespace cashflow_tipo

/// One note or coin the cash acceptor reported: device, type A to E (Indice 0 to 4), destination,
/// kind, and the configured value of that note or coin type.
struct TCashFlowValor {
  int Dispositivo = 0;
  int Indice = 0;
  int Destino = 0;
  int Tipo = 0;
  TMoney Valor;

  bool operator==(const TCashFlowValor&) const = default;
};

/// What the driver did on its own with money outside an open session, for the system log: money
/// the devices reported after the amount due was reached or after the session was abandoned, a
/// note whose stacking the validator never reported, and a stacked report nobody asked for.
struct TCashFlowOcorrencia {
  enum class Tipo {
    NoTroco,            ///< taken after the amount was reached, before the change was computed: in the change
    NotaDevolvida,      ///< a note into escrow after the amount was reached: handed back
    MoedasDevolvidas,   ///< money paid back in coins (after the change was computed, or after a cancel)
    NotaNaoConfirmada,  ///< a note sent to the stacker whose stacking was never reported: not counted
    NotaNaoSolicitada,  ///< a note reported stacked with no stack command waiting: no money, nothing paid
  };
  Tipo tipo = Tipo::NoTroco;
  /// The session's reference (the ticket being paid); for NotaNaoSolicitada, the last session's.
  QString referencia;
  /// The money concerned; for MoedasDevolvidas, the money owed back.
  TMoney valor;
  /// MoedasDevolvidas: the coins of the payout commands written.
  TMoney pago;
  /// Why less than `valor` was paid back; empty when nothing failed.
  QString falha;
  /// The receiving session the money came in for (see TNV31DeviceCashFlowBase::Sessao).
  std::uint64_t sessao = 0;
};
