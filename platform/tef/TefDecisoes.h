#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "platform/Money.h"
#include "platform/tef/TefTipos.h"

/// A decision on a card transaction as it was recorded.
struct TTefDecisaoGravada {
  QString Arquivo;
  QString NSU;
  bool Confirmar = false;
  TMoney Valor;
  QString Rede;
};

/// The decisions on card transactions that the network has not acknowledged yet, kept in the
/// component's folder (PathBackup) so that they outlive the program: one file a transaction, written
/// as "undo" when the network approves it, replaced by the decision before that goes to the network,
/// and removed once the network acknowledged it. A file is
/// written to a temporary file first and then renamed over the old one, so it is whole or absent.
/// Its name is "DecisaoTEF-<NSU>.txt" (the NSU percent-encoded), its text one TTefLinha:
///     DECISION nsu=000001 decision=undo amount=12.50 acquirer=REDE
class TTefDecisoes {
 public:
  /// The folder; empty: nothing is recorded.
  void SetPasta(QString pasta) { pasta_ = std::move(pasta); }

  /// The file of transaction `nsu`; empty without a folder.
  QString Arquivo(const QString& nsu) const;
  /// Records the decision on `resposta`, replacing an earlier one. Throws ETef naming the file when
  /// it cannot.
  void Gravar(const TTefResposta& resposta, bool confirmar) const;
  /// Removes the decision on `nsu`, if there is one. Throws ETef naming the file when it stays.
  void Apagar(const QString& nsu) const;

  struct Leitura {
    QList<TTefDecisaoGravada> decisoes;
    QList<QPair<QString, QString>> falhas;  ///< file, and why it holds no decision
  };
  /// Every decision recorded in the folder. A file that cannot be read, or does not hold one decision
  /// whole, is left out and goes to `falhas`.
  Leitura Ler() const;

 private:
  QString pasta_;
};
