#pragma once

#include <QString>
#include <QtGlobal>

#include "platform/DateTime.h"
#include "platform/Money.h"

class TSQLTransaction;

/// The finance routines: the general cash register (FIN_CAIXA) in use, opened or closed as the day
/// turns; the operator register (FIN_CAIXAOPERADOR) a user has open in it; and the inserts of
/// financial movements (FIN_MOVTO) with their settlements (FIN_MOVTO_BAIXA) and apportionments
/// (FIN_MOVTO_RATEIO). Holds no state: every call reads the database afresh.
///
/// Register openings and closings always commit on their own. An insert given a transaction writes
/// into it and leaves the commit to the caller; without one, it commits its own. Nothing is caught:
/// database errors reach the caller.
class TNV31FinFuncoes {
 public:
  /// Opens a new general register for the logged-in user at the server's time; CaixaID := its ID.
  void AbrirCaixa(QString& CaixaID);
  /// CaixaID := the general register in use: the newest open one; when it was opened on another day
  /// than the server's and the finance setting says so, it is closed and a new one opened; when none
  /// is open, a new one.
  void GetCaixaAberto(QString& CaixaID);
  /// Closes the general register and, first, every operator register still open in it.
  void FecharCaixa(const QString& CaixaID);
  /// Closes every open operator register of the general register, whatever the user.
  void FecharCaixasOperador(const QString& CaixaID);
  /// OperadorCaixaID := the user's open operator register in the general register in use (which
  /// this may open or renew, see GetCaixaAberto), or empty when there is none.
  void GetCaixaOperadorAberto(QString& OperadorCaixaID, qint64 UsuarioID);
  /// Whether GetCaixaOperadorAberto finds one (with the same effects on the general register).
  bool TemCaixaOperadorAberto(qint64 UsuarioID);

  /// InserirFinMovto without a person.
  void LancarMovto(QString& NovoID, TSQLTransaction* Tr, qint32 TP_LANCAMENTO, const QString& FIN_CAIXAOPERADOR_ID,
                   TMoney VL_MOVTO, TDateTime DH_MOVTO, bool FL_VINCULADO, const QString& DE_MSG_VINCULADO,
                   const QString& DE_HISTORICO, bool baixado);
  /// A new FIN_MOVTO row; NovoID := its ID. GEN_SIT_LANC is 102 (settled) when `baixado` is set, 101
  /// (open) otherwise. A blank person is left null; the history keeps its first 100 bytes (UTF-8),
  /// cut back to a whole character.
  void InserirFinMovto(QString& NovoID, TSQLTransaction* Tr, qint32 TP_LANCAMENTO, const QString& FIN_CAIXAOPERADOR_ID,
                       const QString& PES_PESSOA_ID, TMoney VL_MOVTO, TDateTime DH_MOVTO, bool FL_VINCULADO,
                       const QString& DE_MSG_VINCULADO, const QString& DE_HISTORICO, bool baixado);
  /// A new FIN_MOVTO_BAIXA row (one payment of a financial movement); returns its ID.
  qint64 InserirBaixa(TSQLTransaction* Tr, qint64 FIN_MOVTO_ID, qint64 FIN_FORMA_PGTO_ID, TMoney VL_BAIXA);
  /// A new FIN_MOVTO_RATEIO row (the movement's value booked to a chart-of-accounts entry); NovoID := its ID.
  void InserirRateio(QString& NovoID, TSQLTransaction* Tr, const QString& FIN_MOVTO_ID, TMoney VL_RATEIO,
                     const QString& FIN_PLCONTA_ID);

  /// A text cut to at most `maxBytes` bytes of UTF-8, never inside a character.
  static QString CortarBytesUtf8(const QString& texto, int maxBytes);
};
