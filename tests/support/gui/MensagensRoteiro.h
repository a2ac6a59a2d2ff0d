#pragma once

#include <deque>
#include <optional>
#include <vector>

#include <QStringList>

#include "framework/gui/BRXMensagens.h"

/// Answers the forms' modal boxes from a script, without showing them, and records what they showed.
/// While it exists it is the message service in use.
///
///   MensagensRoteiro mensagens;
///   mensagens.Respostas = {mrNo};            // the first question is answered No
///   form->close();
///   EXPECT_EQ(mensagens.Textos(), QStringList{"Deseja fecha o formulário?"});
///
/// A box with an OK button alone is answered OK when no answer is scripted; any other box without
/// a scripted answer fails the test.
class MensagensRoteiro : public TBRXMensagens {
 public:
  MensagensRoteiro();
  ~MensagensRoteiro() override;
  MensagensRoteiro(const MensagensRoteiro&) = delete;
  MensagensRoteiro& operator=(const MensagensRoteiro&) = delete;

  TModalResult MessageDlg(const TMensagem& mensagem) override;
  bool InputQuery(const QString& titulo, const QString& pergunta, QString& valor) override;

  /// The texts of the boxes shown, in order.
  QStringList Textos() const;
  /// Forgets the boxes shown so far.
  void Limpar() { Exibidas.clear(); }

  std::vector<TMensagem> Exibidas;
  std::deque<TModalResult> Respostas;
  /// Answers of input boxes: a text is typed and confirmed, nullopt cancels.
  std::deque<std::optional<QString>> Entradas;
};
