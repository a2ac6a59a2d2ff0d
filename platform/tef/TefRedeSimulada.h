#pragma once

#include <QMap>
#include <QSet>

#include "platform/tef/TefRede.h"
#include "platform/tef/TefRoteiro.h"

/// A payment network that plays a script (TTefRoteiro) instead of talking to a card terminal and a
/// host: its [start] pending transactions, then one [crt] or [adm] section per transaction. It keeps
/// the NSUs of its pending transactions and refuses to resolve any other, and refuses as many
/// confirmations and undoings of a transaction as its approval says.
class TTefRedeSimulada : public TTefRede {
 public:
  explicit TTefRedeSimulada(TTefRoteiro roteiro);

  QList<TTefResposta> Pendentes() override;
  TTefResultado Executar(const TTefPedido& pedido, TTefDialogo& dialogo) override;
  void Resolver(const QString& nsu, bool confirmar) override;

 private:
  /// The next section to play for an operation; the last one again once all were played.
  TTefSecao ProximaSecao(TTefOperacao operacao);
  QString NovoNSU(const QString& doRoteiro);

  TTefRoteiro roteiro_;
  QMap<TTefOperacao, int> jogadas_;
  QSet<QString> pendentes_;
  struct Recusas {
    int confirmacoes = 0;
    int desfazimentos = 0;
  };
  QMap<QString, Recusas> recusas_;  // NSU → decisions still to refuse
  int ultimoNSU_ = 0;
};
