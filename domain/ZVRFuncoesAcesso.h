#pragma once

#include <QString>
#include <exception>
#include <memory>

#include "platform/DateTime.h"

class TSQLQuery;
class TSQLTransaction;

/// A ticket number handed out by `TZVRFuncoesAcesso::GerarNumeroTicket` and held back from every
/// other caller of this process until the movement that carries it is committed or rolled back.
/// The holder releases it after its commit or rollback, by `Liberar` or by letting the object go.
/// Move-only.
class TZVRReservaTicket {
 public:
  TZVRReservaTicket() = default;
  ~TZVRReservaTicket();
  TZVRReservaTicket(TZVRReservaTicket&& other) noexcept;
  TZVRReservaTicket& operator=(TZVRReservaTicket&& other) noexcept;
  TZVRReservaTicket(const TZVRReservaTicket&) = delete;
  TZVRReservaTicket& operator=(const TZVRReservaTicket&) = delete;

  /// The reserved number; empty when nothing is held.
  const QString& Numero() const { return FNumero; }
  bool Reservado() const { return !FNumero.isEmpty(); }
  /// Gives the number back to the process; a no-op when nothing is held.
  void Liberar();

 private:
  friend class TZVRFuncoesAcesso;
  explicit TZVRReservaTicket(QString numero) : FNumero(std::move(numero)) {}
  QString FNumero;
};

/// What a lookup does when the database fails it: it always logs the failure (GravarLog on the main
/// connection); then it answers as if nothing was found, or raises.
enum class TZVRFalhaConsulta {
  /// The neutral answer (no card, no credential, no open movement), as the lookup's other callers expect.
  Neutra,
  /// The failure raised again: a gate decision then takes its failure path and never reads a database
  /// that did not answer as a card or ticket that is not there.
  Erro,
};

/// Class functions for smartcards, credentialed customers and the movements the server's devices
/// look up, release and close. No instances, no state; every statement runs on the main connection.
class TZVRFuncoesAcesso {
 public:
  TZVRFuncoesAcesso() = delete;

  /// A card or ticket number as every lookup and record uses it: characters with codes below 33
  /// removed at both ends.
  static QString LimparNumero(const QString& numero);

  // ---- smartcards and credentials

  /// True when the number is a registered card in situation 1. A database failure is logged and raised.
  static bool SmartcardAtivo(const QString& numero);
  /// ID of the card with that number, active or not; -1 when there is none or on failure (logged).
  static qint64 GetSmartcardID(const QString& numero, TZVRFalhaConsulta falha = TZVRFalhaConsulta::Neutra);
  /// True when the card has an active binding to a credentialed customer; False on failure (logged).
  static bool TemCredencialAtiva(qint64 smartcardID, TZVRFalhaConsulta falha = TZVRFalhaConsulta::Neutra);
  /// Validates the card's newest active credential (active customer, person row, active contract).
  /// Sets `mensagem` to "CRED NAO LOCALIZADO" when there is none and to "VALIDADE VENCIDA" when a
  /// validity-date credential (kind 3) is past its DT_VALIDADE day; otherwise leaves it. False on
  /// failure (logged, `mensagem` unchanged).
  static bool ValidarCredencial(qint64 smartcardID, QString& mensagem,
                                TZVRFalhaConsulta falha = TZVRFalhaConsulta::Neutra);
  /// Situation of the card's first binding in any situation, as text ("1" active); empty when none
  /// or on failure (logged).
  static QString GetSituacaoCredSmartcard(qint64 smartcardID, TZVRFalhaConsulta falha = TZVRFalhaConsulta::Neutra);
  /// The credentialed customer of the card's active binding, as text; empty when none or on failure (logged).
  static QString GetCredenciadoID(qint64 smartcardID, TZVRFalhaConsulta falha = TZVRFalhaConsulta::Neutra);
  /// Credential kind (ACS_FCA_ID); 1 when the customer has no row or the ID is empty. Failures reach the caller.
  static qint32 GetFCA(const QString& credenciadoID);
  /// Access balance (VL_SALDOACESSOS); 0 when the customer has no row or the ID is empty. Failures reach the caller.
  static qint32 GetSaldoAcessos(const QString& credenciadoID);
  /// Debit of an access-balance credential at entry. The balance is kept as registered: no
  /// operation of the system changes it, so this writes nothing.
  static void BaixarSaldoAcesso(TSQLTransaction* transacao, const QString& credenciadoID, qint32 quantidade);
  /// Writes `dhAcesso` as the last access of the customer bound to the card, in the caller's
  /// transaction, which stays open for the caller to commit. A card without a binding writes
  /// nothing. Never raises (failures are logged).
  static void AtualizarUltimoAcesso(TSQLTransaction* transacao, qint64 smartcardID, const TDateTime& dhAcesso);
  /// Writes `dhAcesso` as DH_ULT_ACESSO of the customer in the caller's transaction without
  /// committing it (without a transaction, in one of its own that is committed). Never raises.
  static void GravarUltimoAcesso(TSQLTransaction* transacao, qint64 credenciadoID, const TDateTime& dhAcesso);

  // ---- movements

  /// True when a movement of the number has no exit time; False on failure (logged).
  static bool TemMovtoAberto(const QString& numero, TZVRFalhaConsulta falha = TZVRFalhaConsulta::Neutra);
  /// Releases the newest open movement of the number for `minutos` from the server's time
  /// (DH_LIBERADO, tolerance flag off). Without a transaction it commits its own; with one it writes
  /// in it and leaves the commit to the caller. False when there is no open movement or on failure.
  static bool LiberarSaida(TSQLTransaction* transacao, const QString& numero, qint32 minutos);
  /// An opened query (ID, DH_SAIDA, DH_ENTRADA, DH_LIBERADO) with the oldest movement of the number
  /// that has a release time and no exit time, or no row. Failures reach the caller.
  static std::unique_ptr<TSQLQuery> GetMovtoLiberado(qint64 numero);
  /// Sets `numero` to a new ticket number (the server's time as "yymmddhhnnss") that no movement
  /// carries and no other caller of this process holds, waiting for the server's next second while
  /// the current one is taken. The number stays held until the returned reservation is released:
  /// keep it until the movement is committed or rolled back. Failures reach the caller.
  [[nodiscard]] static TZVRReservaTicket GerarNumeroTicket(QString& numero);
  /// Gives a number handed out by GerarNumeroTicket back (what TZVRReservaTicket::Liberar does).
  static void LiberarNumeroTicket(const QString& numero);
  /// Records the exit of the newest open movement of the number in the caller's transaction (server
  /// time, status 4, user 1; the agreement share and receivable of an agreement credential). Nothing
  /// when there is no open movement. A failure raises "RegistraSaidaVuvavMovto\r" + its message and
  /// leaves the rollback to the caller.
  static void RegistraSaidaVuvavMovto(TSQLTransaction* transacao, const QString& numero);

 private:
  static void Logar(const QString& mensagem);
  /// Inside a lookup's failure handler: logs the failure and, for Erro, raises it again; the caller then
  /// gives its neutral answer.
  static void Falhou(const std::exception& e, TZVRFalhaConsulta falha);
};
