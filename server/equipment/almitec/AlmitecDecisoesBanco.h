#pragma once

#include "platform/DateTime.h"
#include "server/equipment/almitec/AlmitecDecisoes.h"

/// The entry totem's decisions over the shared access and entry routines, on the main connection
/// (App()->Conexao): the totem's own thread runs every statement, each record in a transaction of
/// its own that is committed once, at the end, or rolled back, with the lookups it makes; the
/// lookups of one question share one transaction.
class TZVRAlmitecEntradaDecisoesBanco final : public IZVRAlmitecEntradaDecisoes {
 public:
  /// Server date-time as entry time, a new ticket number (held for this process until the entry is
  /// confirmed or undone), the movement recorded with the vehicle kind as entry kind, in a started
  /// transaction left open; the company record's fields read for the ticket. Rolls back and raises
  /// when any step fails.
  std::unique_ptr<TZVRAlmitecEntradaRotativo> NovaEntradaRotativo(int tipoVeiculo) override;
  bool SmartcardAtivo(const QString& numeroCartao) override;
  std::optional<qint64> CredencialAtiva(const QString& numeroCartao) override;
  /// The entry (entry kind 2, the server's date-time) and the customer's last access, in one
  /// transaction committed once.
  void RegistrarEntradaCredenciado(const QString& numeroCartao, qint64 smartcardID) override;
};

/// The exit totem's decisions over the shared access and movement routines, on the main connection.
/// A pay-per-use exit is allowed while the server's date-time is not later than the movement's
/// release time (DH_LIBERADO) plus the exit tolerance in minutes (SYS_PARAMS).
class TZVRAlmitecSaidaDecisoesBanco final : public IZVRAlmitecSaidaDecisoes {
 public:
  /// The ticket's movement (the oldest with that number): released, not left, within the tolerance.
  TZVRAlmitecSituacaoSaida VerificarTicket(const QString& numeroTicket) override;
  /// The card's oldest released movement that has not left, within the tolerance.
  TZVRAlmitecSituacaoSaida VerificarCartaoRotativo(const QString& numeroCartao) override;
  void RegistrarSaidaRotativo(const QString& numero) override;
  TZVRAlmitecCredencialSaida VerificarCredenciado(const QString& numeroCartao) override;
  /// The exit and the customer's last access, in one transaction committed once.
  void RegistrarSaidaCredenciado(const QString& numeroCartao, qint64 smartcardID) override;
};

/// Whether an exit at `agora` is still covered by a release until `liberado` with `toleranciaMinutos`
/// of tolerance; the last millisecond of the tolerance still counts. An empty release time (never
/// released) covers nothing.
bool AlmitecSaidaNoPrazo(const TDateTime& agora, const TDateTime& liberado, qint64 toleranciaMinutos);
