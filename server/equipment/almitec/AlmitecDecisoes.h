#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "server/equipment/almitec/AlmitecTicket.h"

/// What the Almitec totems ask of the car park's records. The totems handle the device (board,
/// readers, printer, display, gate); every decision and record on the database goes through one of
/// these interfaces, which the server fills in with the shared access and entry routines on the
/// main connection. Every operation may raise; the totems handle that as their error paths say.

/// A pay-per-use entry recorded in a transaction that is still open: the ticket is printed from
/// it, then the entry is confirmed. Released without Confirmar, it is undone.
class TZVRAlmitecEntradaRotativo {
 public:
  virtual ~TZVRAlmitecEntradaRotativo() = default;
  /// What the ticket shows: the company record's fields, the new movement's ID, the entry
  /// date-time and the 12-digit ticket number stored as the movement's number.
  virtual almitec::TAlmitecTicketEntrada Ticket() const = 0;
  /// Commits the entry. Raises when it cannot.
  virtual void Confirmar() = 0;
  /// Rolls the entry back. Never raises.
  virtual void Desfazer() = 0;
};

/// The entry totem's questions.
class IZVRAlmitecEntradaDecisoes {
 public:
  virtual ~IZVRAlmitecEntradaDecisoes() = default;
  /// Starts a pay-per-use entry: the server's date-time as entry time, a new ticket number, the
  /// movement recorded with this vehicle kind (1 motorcycle, 2 car) in a transaction left open.
  virtual std::unique_ptr<TZVRAlmitecEntradaRotativo> NovaEntradaRotativo(int tipoVeiculo) = 0;
  /// Whether the card number (decimal) is an active smartcard.
  virtual bool SmartcardAtivo(const QString& numeroCartao) = 0;
  /// The smartcard's ID when its credential is active; nothing otherwise.
  virtual std::optional<qint64> CredencialAtiva(const QString& numeroCartao) = 0;
  /// Records the credentialed entry (entry kind 2) and the card's last access, committed; rolls
  /// back and raises when it cannot.
  virtual void RegistrarEntradaCredenciado(const QString& numeroCartao, qint64 smartcardID) = 0;
};

/// What the records say about a pay-per-use exit.
enum class TZVRAlmitecSituacaoSaida {
  Liberado,         ///< released (paid), not left yet, within the exit tolerance
  MovimentoAberto,  ///< not released for exit, but the number has an open movement: validate it
  SemMovimento,     ///< no open movement with this number
};

/// What the records say about a credentialed exit.
struct TZVRAlmitecCredencialSaida {
  enum class Resultado {
    Liberado,
    CartaoInvalido,     ///< not an active smartcard
    CredencialInativa,  ///< no active credential for the card
    Bloqueado,          ///< the credential's situation is not "1"
    SemEntrada,         ///< no open movement for the card
    SemCredito,         ///< access-balance customer without balance
  };
  Resultado resultado = Resultado::CartaoInvalido;
  qint64 smartcardID = 0;
};

/// The exit totem's questions.
class IZVRAlmitecSaidaDecisoes {
 public:
  virtual ~IZVRAlmitecSaidaDecisoes() = default;
  /// A ticket number read by the barcode reader.
  virtual TZVRAlmitecSituacaoSaida VerificarTicket(const QString& numeroTicket) = 0;
  /// A card number (decimal) read by a pay-per-use card reader.
  virtual TZVRAlmitecSituacaoSaida VerificarCartaoRotativo(const QString& numeroCartao) = 0;
  /// Records the pay-per-use exit, committed; rolls back and raises when it cannot.
  virtual void RegistrarSaidaRotativo(const QString& numero) = 0;
  virtual TZVRAlmitecCredencialSaida VerificarCredenciado(const QString& numeroCartao) = 0;
  /// Records the credentialed exit and the card's last access, committed; rolls back and raises
  /// when it cannot.
  virtual void RegistrarSaidaCredenciado(const QString& numeroCartao, qint64 smartcardID) = 0;
};
