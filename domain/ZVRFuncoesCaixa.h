#pragma once

#include <vector>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "platform/DateTime.h"
#include "platform/Money.h"

class TSQLTransaction;
class TZVRAcesso;
class TZVRFinMovtoBaixa;

/// Class functions of the car park's cash side: entries, the fee, the exit with payment, the receipt.
/// Each function is implemented in its own source file.
class TZVRFuncoesCaixa {
 public:
  TZVRFuncoesCaixa() = delete;

  /// Prices a stay: walks the active hour bands of the movement's price table up to the minutes of
  /// the stay (to its reference time, plus the extra minutes) and writes into the movement the fee,
  /// the agreement share, the tolerance flag of the band reached, the final band and the release
  /// deadline. A table without active bands leaves the movement unchanged. Throws Exception when the
  /// movement has no price table, or when the active bands add up to no minutes for a stay of some.
  /// The bands, with the final band among them, are read in one query: in `Tr` when given, otherwise
  /// in a transaction of its own.
  static void CalcularValor(TZVRAcesso& Acesso, qint32 MinutosExtras, TSQLTransaction* Tr = nullptr);

  /// Records an entry: a new open VUVAV_MOVTO row in the caller's transaction (started when it is
  /// not active, never committed or rolled back here) with the price table of the entry kind (1, 2
  /// or 3) or of lost tickets, the tolerance deadline and, for a credentialed card, its credential
  /// and contract; its lookups (settings, credential, tolerance band) run in the same transaction. A
  /// lost ticket gets the number "88" + the new ID padded to 10 digits. `NovoID` is set only on
  /// success; a failure raises "addEntradaVuvavMovto\r" + its message.
  static void addEntradaVuvavMovto(TSQLTransaction* Tr, QString& NovoID, const QString& NumTicket,
                                   const TDateTime& DhEntrada, const QByteArray* Imagem, qint32 TipoEntrada,
                                   bool TicketPerdido);
  /// Inserts the receivable (VUVAV_CONVENIORECEBER, status 101) that an agreement partner owes for a
  /// movement, in the given transaction (left open), or in one of its own that it commits. Failures
  /// reach the caller.
  static void InserirConvenioReceber(TSQLTransaction* Tr, const QString& MovtoID, const TDateTime& DhLanc,
                                     const TMoney& Valor);

  /// Records a paid exit in one transaction of its own: for a fee above 0 the financial movement in
  /// the user's open operator register with its apportionment and one settlement per payment, and
  /// the billing movement with its item and its link to it; the exit columns and values of the open
  /// VUVAV_MOVTO row; a receivable for an agreement share above 0. A movement without an exit time
  /// gets the server's time. On success the movement holds the new financial movement.
  /// Returns false when nothing was recorded: no open row with the movement's ID, or any failure
  /// (a missing operator register, price table, band, product, chart-of-accounts entry or payment
  /// form; a database error), which is rolled back, logged, and described in `Erro` when given.
  [[nodiscard]] static bool RegistrarSaidaPagamento(TZVRAcesso& Acesso,
                                                    const std::vector<TZVRFinMovtoBaixa*>& Pagamentos,
                                                    QString* Erro = nullptr);

  /// Prints the receipt of a paid exit on App()->Impressora, once per copy of the movement's price
  /// table (none when the printer is inactive or the table asks for 0), opening the cash drawer after
  /// each copy when the terminal says so. `TextoCartao` (the card-payment receipt) is printed inside
  /// when not empty; `Flag` has no effect; `Troco` is the change line's amount. Printer and database
  /// errors reach the caller; a copy already sent stays printed.
  static void ImprimirRecibo(TZVRAcesso& Acesso, const QString& TextoCartao, bool Flag, TMoney Troco = TMoney());
};
