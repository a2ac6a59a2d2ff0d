#pragma once

#include <QList>
#include <QString>

#include "platform/tef/TefLinha.h"

/// The back-end's journal: every call the point of sale made on the card-payment component and every
/// answer the network and the point of sale gave, one TTefLinha a line, kept in memory and appended
/// to a file (the back-end's ArqLOG) when one is set. A line that cannot be written to the file stays
/// in memory: the journal never stops a payment. Its words and fields:
///   INIT      gp network script softwarehouse certification application version ...settings
///   PENDING   nsu amount acquirer decision (confirm | undo): a transaction left by an earlier run
///   CRT       amount index document currency ecf-state subtotal to-pay ...settings, and one field per
///             additional parameter named by its code (41, 53, 59)
///   ADM       ecf-state
///   MESSAGE   to ms text               MENU   title options chosen option | cancelled
///   FIELD     title length | cancelled (the length of the answer; what was typed is never written)
///   PINPAD    op [cancelled]           WAIT   seconds [interrupted]
///   APPROVED  nsu auth amount acquirer
///   DECLINED  text                     CANCELLED  text             ERROR  text
///   PRINT     nsu report (linked | administrative) copies
///   CONFIRM   nsu [reason]             UNDO   nsu reason      (reason "retry": a decision sent again;
///             at start, "recorded": the decision recorded before the stop, "pending": the setting
///             for pending transactions, for one with no decision recorded)
///   UNACKNOWLEDGED  nsu decision (confirm | undo) text: the network did not acknowledge the decision;
///             the transaction stays pending and the decision is sent again at the next start (also
///             of the program: it stays recorded), before the next payment and with the next
///             confirmation or undoing
///   RECORD-ERROR  [nsu] file text: a recorded decision (TTefDecisoes) that could not be written (the
///             decision is sent all the same), removed, or read back at start (the transaction then
///             follows the setting)
///   RECORD-STALE  nsu decision amount file: at start, a recorded decision whose transaction the
///             network does not report pending (with that amount): settled before its file went;
///             the file is removed
/// Amounts are written with a dot and two decimals ("12.50").
class TTefDiario {
 public:
  void SetArquivo(QString arquivo) { arquivo_ = std::move(arquivo); }
  const QString& Arquivo() const { return arquivo_; }

  void Registrar(const TTefLinha& linha);
  const QList<TTefLinha>& Linhas() const { return linhas_; }
  /// The lines of one word, in order.
  QList<TTefLinha> Linhas(const QString& palavra) const;
  /// The words of every line, in order ("INIT", "CRT", "MESSAGE", ...).
  QStringList Palavras() const;

  /// Reads a journal file back. Throws ETef naming the file and line when it cannot.
  static QList<TTefLinha> LerArquivo(const QString& arquivo);

 private:
  QString arquivo_;
  QList<TTefLinha> linhas_;
};
