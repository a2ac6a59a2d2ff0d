// The real boxes of the message service, over a window an operator works in.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "framework/gui/BRXMensagens.h"
#include "tests/support/gui/JanelaAtiva.h"

namespace {

TEST(MensagensTest, ABoxGivesTheActivationBackToItsWindow_WhoseEditThenTakesTheKeysAgain) {
  struct Caixa {
    const char* nome;
    std::function<void()> mostrar;
  };
  const Caixa caixas[] = {
      {"Erro", [] { MensagemErro("\"1.234,56\" is not a valid number"); }},
      {"Pergunta", [] { PerguntaSimNao("Deseja fazer agora?", mbNo); }},
      {"Entrada",
       [] {
         QString valor;
         Mensagens().InputQuery("Senha", "Senha:", valor);
       }},
  };
  for (const Caixa& caixa : caixas) {
    SCOPED_TRACE(caixa.nome);
    // Without a window manager (the terminal's own session, as offscreen) nothing else activates it.
    QWidget janela;
    auto* edit = new QLineEdit(&janela);
    (new QVBoxLayout(&janela))->addWidget(edit);
    ASSERT_TRUE(ExibirAtiva(janela));
    edit->setFocus();
    bool vista = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      vista = box != nullptr;
      if (box != nullptr) box->reject();
    });

    caixa.mostrar();
    QTest::qWait(0);

    EXPECT_TRUE(vista);
    EXPECT_TRUE(janela.isActiveWindow());
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClicks(nullptr, "12");  // to the control with the focus, as a keyboard sends them
    EXPECT_EQ(edit->text(), "12");
  }
}

}  // namespace
