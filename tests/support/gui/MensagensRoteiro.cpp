/*
 * Stands in for the message service while it exists: each box is recorded, then answered from the
 * scripted queues in the order the boxes come.
 */
#include "tests/support/gui/MensagensRoteiro.h"

#include <gtest/gtest.h>

MensagensRoteiro::MensagensRoteiro() { SetMensagens(this); }

MensagensRoteiro::~MensagensRoteiro() { SetMensagens(nullptr); }

TModalResult MensagensRoteiro::MessageDlg(const TMensagem& mensagem) {
  Exibidas.push_back(mensagem);
  // A scripted answer is taken for any box, an OK-only one too, so the script must count every box
  // shown.
  if (!Respostas.empty()) {
    const TModalResult resposta = Respostas.front();
    Respostas.pop_front();
    return resposta;
  }
  if (mensagem.Botoes == TMsgDlgButtons(mbOK)) return mrOk;
  ADD_FAILURE() << "Unexpected question: " << mensagem.Texto.toStdString();
  return mrCancel;
}

bool MensagensRoteiro::InputQuery(const QString&, const QString& pergunta, QString& valor) {
  if (Entradas.empty()) {
    ADD_FAILURE() << "Unexpected input box: " << pergunta.toStdString();
    return false;
  }
  const std::optional<QString> entrada = Entradas.front();
  Entradas.pop_front();
  // A cancel leaves valor as the caller had it.
  if (!entrada) return false;
  valor = *entrada;
  return true;
}

QStringList MensagensRoteiro::Textos() const {
  QStringList textos;
  for (const TMensagem& m : Exibidas) textos << m.Texto;
  return textos;
}
