#pragma once

#include "platform/tef/TefRede.h"

class TTef;

/// The component's side of the network's dialogue: hands each request to the point of sale's handlers
/// (the back-end's, and OnAguardaResp for waits) and journals the request with its answer.
class TTefDialogoPDV : public TTefDialogo {
 public:
  explicit TTefDialogoPDV(TTef& tef) : tef_(tef) {}

  void ExibeMensagem(const QString& texto, TTefTerminal terminal, int milissegundos) override;
  std::optional<int> ExibeMenu(const QString& titulo, const QStringList& opcoes, int selecionado) override;
  std::optional<QString> ObtemCampo(const TTefDefinicaoCampo& definicao, bool& validado) override;
  bool AguardaPinPad(TTefOperacaoPinPad operacao) override;
  bool Aguarda(int segundos) override;

  /// Tells the point of sale the component waits for the network, `segundos` left at most; false
  /// when it interrupts the wait.
  bool AguardaResposta(int segundos);

 private:
  TTef& tef_;
};
