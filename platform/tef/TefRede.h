#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/tef/TefTipos.h"

/// What the network asks of the point of sale while a transaction runs. The component answers each
/// request through the kiosk's callbacks and journals it.
class TTefDialogo {
 public:
  virtual ~TTefDialogo() = default;

  virtual void ExibeMensagem(const QString& texto, TTefTerminal terminal, int milissegundos) = 0;
  /// The chosen option's index, or nothing when the menu was cancelled.
  virtual std::optional<int> ExibeMenu(const QString& titulo, const QStringList& opcoes, int selecionado) = 0;
  /// The answer, or nothing when cancelled. `validado` comes back true when the point of sale checked
  /// the answer itself.
  virtual std::optional<QString> ObtemCampo(const TTefDefinicaoCampo& definicao, bool& validado) = 0;
  /// False when the wait at the pin pad was cancelled.
  virtual bool AguardaPinPad(TTefOperacaoPinPad operacao) = 0;
  /// The network takes `segundos` to answer. False when the point of sale interrupted the wait; throws
  /// ETef when the answer comes later than the component waits.
  virtual bool Aguarda(int segundos) = 0;
};

enum class TTefOperacao { CRT, ADM };

/// One transaction the point of sale asks for.
struct TTefPedido {
  TTefOperacao operacao = TTefOperacao::CRT;
  TMoney valor;
  QString indiceFPG;
  QString documentoVinculado;
  int moeda = 0;
  TTefParametros parametros;
};

/// How the network ended a transaction.
struct TTefResultado {
  enum class Tipo { Aprovada, Negada, Cancelada };
  Tipo tipo = Tipo::Negada;
  QString texto;          ///< declined or cancelled: the text for the customer
  TTefResposta resposta;  ///< approved: the transaction, to be confirmed or undone
};

/// The payment network's client behind the back-end: card terminal, acquirer and host.
class TTefRede {
 public:
  virtual ~TTefRede() = default;

  /// Transactions an earlier run left neither confirmed nor undone; each must be resolved.
  virtual QList<TTefResposta> Pendentes() = 0;
  /// Runs one transaction, talking to the point of sale through `dialogo`. An approved one stays
  /// pending until resolved. Throws ETef when the network fails.
  virtual TTefResultado Executar(const TTefPedido& pedido, TTefDialogo& dialogo) = 0;
  /// Confirms or undoes a pending transaction. Throws ETef for an NSU that is not pending.
  virtual void Resolver(const QString& nsu, bool confirmar) = 0;
};

/// The network of a kind (CONFIG.INI): "SIMULADA" plays the script at `roteiro` (TTefRoteiro);
/// "PAYGOWEB", the payment network's client library in `pastaBiblioteca`, does not exist on this
/// platform. Throws ETef for that, any other kind, or a bad script.
std::unique_ptr<TTefRede> CriarTefRede(const QString& tipo, const QString& roteiro, const QString& pastaBiblioteca);
