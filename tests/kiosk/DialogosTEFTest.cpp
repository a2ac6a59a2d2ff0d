// The card-payment dialogs through their real widgets, offscreen: keys typed into them, buttons
// touched, and the result and answer they give.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <memory>

#include "framework/gui/BRXMensagens.h"
#include "kiosk/ZVRGUIExibirMensagem.h"
#include "kiosk/ZVRGUITEFMenu.h"
#include "kiosk/ZVRGUITEFObtemCampos.h"
#include "platform/Sleeper.h"
#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/Aguardar.h"
#include "tests/support/gui/MensagensRoteiro.h"

namespace {

using namespace std::chrono_literals;
using namespace tipo_campo;
using kiosk_fixture::Aguardar;

/// Shows a dialog without a modal loop of its own; its buttons and keys still end it with a result.
template <class TDialogo>
std::unique_ptr<TDialogo> Exibir(const std::function<void(TDialogo&)>& preparar = {}) {
  // CriarForm builds the dialog. Then `preparar` runs before `show()`, so its settings are already
  // in place for whatever the dialog does when it appears. The test at 101 shows that showing can
  // undo a selection made here.
  auto dialogo = CriarForm<TDialogo>();
  if (preparar) preparar(*dialogo);
  dialogo->show();
  // Key and mouse events sent before the window is exposed may not reach it, so this waits first.
  // If the wait fails, the test is marked failed but the dialog is still returned.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(dialogo.get()));
  return dialogo;
}

/// Types `texto` into the control that has the keyboard; "\r" is Enter, "\b" Backspace.
void Teclar(QWidget* controle, const QString& texto) {
  // Each character becomes one key click. Enter and Backspace need their key codes, and every
  // other character is sent as its Latin-1 value, so the input is meant to be plain ASCII.
  for (const QChar c : texto) {
    if (c == u'\r')
      QTest::keyClick(controle, Qt::Key_Return);
    else if (c == u'\b')
      QTest::keyClick(controle, Qt::Key_Backspace);
    else
      QTest::keyClick(controle, c.toLatin1());
  }
}

// ---- Menu ----

const QStringList kNumerado{"1 - A VISTA", "2 - PARCELADO", "3 - PRE-DATADO"};

// `MenuNumerado` is set inside `preparar`, so it already holds when the dialog is shown and starts
// taking keys.
std::unique_ptr<TZVRGUITEFMenu> Menu(const QStringList& opcoes, bool numerado) {
  return Exibir<TZVRGUITEFMenu>([&](TZVRGUITEFMenu& m) {
    m.SetOpcoes(opcoes);
    m.MenuNumerado = numerado;
  });
}

// In a numbered menu the digit 2 picks index 1, the option labelled "2 - ...". It ends the dialog
// with `mrOk` and hides it, without needing OK.
TEST(TEFMenu, NumberedMenu_ADigitChoosesItsOptionAtOnce) {
  auto menu = Menu(kNumerado, true);
  Teclar(menu->lbOpcoes, "2");
  EXPECT_EQ(menu->ModalResult(), mrOk);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(menu->GetItemIndex(), 1);
}

// Touching the third row, at index 2, only moves the selection: the result stays `mrNone` and the
// dialog stays open. OK then confirms that same index.
TEST(TEFMenu, NumberedMenu_ATouchOnlySelects_OKConfirms) {
  auto menu = Menu(kNumerado, true);
  QListWidget* lista = menu->lbOpcoes;
  QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(2)).center());
  EXPECT_EQ(menu->ModalResult(), mrNone);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->GetItemIndex(), 2);
  QTest::mouseClick(menu->btnOK, Qt::LeftButton);
  EXPECT_EQ(menu->ModalResult(), mrOk);
  EXPECT_EQ(menu->GetItemIndex(), 2);
}

// The digit 1 does not choose "1 VOUCHER" here, because the menu is not numbered. A touch moves
// the selection to index 1, but the result stays `mrNone` and the dialog stays open.
TEST(TEFMenu, UnnumberedMenu_NeitherDigitNorTouchConfirms) {
  auto menu = Menu({"CREDITO", "DEBITO", "1 VOUCHER"}, false);
  Teclar(menu->lbOpcoes, "1");
  QListWidget* lista = menu->lbOpcoes;
  QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(1)).center());
  EXPECT_EQ(menu->ModalResult(), mrNone);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->GetItemIndex(), 1);
}

// With three options, 7 matches none, so nothing is chosen. The selection stays at index 0, where
// showing the menu put it.
TEST(TEFMenu, NumberedMenu_ADigitWithoutAnOptionChoosesNothing) {
  auto menu = Menu(kNumerado, true);
  Teclar(menu->lbOpcoes, "7");
  EXPECT_EQ(menu->ModalResult(), mrNone);
  EXPECT_EQ(menu->GetItemIndex(), 0);
}

// The preselected index 2 is checked before `show()`, and afterwards it reads 0. A fresh menu also
// reports `TeclaNumerica` false and the title "MENU TEF".
TEST(TEFMenu, ShowingIt_SelectsTheFirstOptionWhateverWasPreselected) {
  auto menu = Exibir<TZVRGUITEFMenu>([](TZVRGUITEFMenu& m) {
    m.SetOpcoes(kNumerado);
    m.SetItemIndex(2);
    EXPECT_EQ(m.GetItemIndex(), 2);
  });
  EXPECT_EQ(menu->GetItemIndex(), 0);
  EXPECT_FALSE(menu->TeclaNumerica);
  EXPECT_EQ(menu->pTitulo->text(), "MENU TEF");
}

// ---- Field capture ----

std::unique_ptr<TZVRGUITEFObtemCampos> Campo(const std::function<void(TZVRGUITEFObtemCampos&)>& preparar) {
  return Exibir<TZVRGUITEFObtemCampos>(preparar);
}

TEST(TEFObtemCampos, MaskedField_LaysTheDigitsOut_AndHoldsOKUntilTheMaskIsFull) {
  MensagensRoteiro mensagens;
  auto campo = Campo([](TZVRGUITEFObtemCampos& c) {
    c.TipoCampo = kNumerico;
    c.SetMascara("@@/@@");
  });
  EXPECT_EQ(campo->Mascara, "**/**");
  EXPECT_EQ(campo->TamanhoMinimo, 4) << "a mask without lengths gives its positions";
  EXPECT_EQ(campo->TamanhoMaximo, 4);

  Teclar(campo->edtResposta, "12");
  EXPECT_EQ(campo->edtResposta->text(), "12");
  Teclar(campo->edtResposta, "3");
  EXPECT_EQ(campo->edtResposta->text(), "12/3");
  EXPECT_EQ(campo->GetResposta(), "123");

  QTest::mouseClick(campo->btnOK, Qt::LeftButton);
  EXPECT_TRUE(campo->isVisible());
  EXPECT_EQ(campo->ModalResult(), mrNone);
  EXPECT_EQ(mensagens.Textos(), QStringList{"O Tamanho Mínimo para este campo e: 4"});

  Teclar(campo->edtResposta, "4");
  EXPECT_EQ(campo->edtResposta->text(), "12/34");
  Teclar(campo->edtResposta, "5");
  EXPECT_EQ(campo->edtResposta->text(), "12/34") << "a fifth digit finds no place";
  // The two Backspaces take back the 4 and the 3, so the next 4 lands after the slash as "12/4".
  // The final 9 fills the mask, Enter is accepted, and no second message is added.
  Teclar(campo->edtResposta, "\b\b4");
  EXPECT_EQ(campo->edtResposta->text(), "12/4");
  Teclar(campo->edtResposta, "9\r");
  EXPECT_EQ(campo->ModalResult(), mrOk);
  EXPECT_EQ(campo->GetResposta(), "1249");
  EXPECT_EQ(mensagens.Textos().size(), 1);
}

// Unlike the OK click at 134, an Enter below the minimum shows no message and does not end the
// dialog. After one more digit the answer reaches 3 characters and Enter ends it with `mrOk`.
TEST(TEFObtemCampos, EnterIsDropped_WhileTheAnswerIsShorterThanTheMinimum) {
  MensagensRoteiro mensagens;
  auto campo = Campo([](TZVRGUITEFObtemCampos& c) {
    c.TipoCampo = kNumerico;
    c.TamanhoMinimo = 3;
  });
  Teclar(campo->edtResposta, "12\r");
  EXPECT_TRUE(campo->isVisible());
  EXPECT_TRUE(mensagens.Textos().isEmpty()) << "the key never reached the dialog";
  Teclar(campo->edtResposta, "3\r");
  EXPECT_EQ(campo->ModalResult(), mrOk);
  EXPECT_EQ(campo->GetResposta(), "123");
}

// In a money field the keys are taken as cents and shown with comma decimals and point thousands.
// The answer uses a point decimal with no grouping. The initial "7,00" never shows: with no keys
// the field reads R$ 0,00. Backspace drops the last cent digit, leading zeros vanish, and
// non-digits such as "a" and "," are ignored, so "1a2," is 12 cents.
TEST(TEFObtemCampos, MoneyField_ShowsTheTypedCentsAsReais) {
  struct Caso {
    const char* teclas;
    const char* exibido;
    const char* resposta;
  };
  const Caso casos[] = {
      {"", "R$ 0,00", "0.00"},
      {"1234", "R$ 12,34", "12.34"},
      {"123456", "R$ 1.234,56", "1234.56"},
      {"123456\b", "R$ 123,45", "123.45"},
      {"00050", "R$ 0,50", "0.50"},
      {"1a2,", "R$ 0,12", "0.12"},
      {"9999999999", "R$ 0,00", "0.00"},  // beyond a 32-bit number the amount reads as 0
  };
  // Each case gets a fresh dialog, so digits typed in one case never carry into the next.
  for (const Caso& caso : casos) {
    auto campo = Campo([](TZVRGUITEFObtemCampos& c) {
      c.TipoCampo = kMonetario;
      c.SetValorInicial("7,00");
    });
    Teclar(campo->edtResposta, caso.teclas);
    EXPECT_EQ(campo->edtResposta->text(), caso.exibido) << caso.teclas;
    EXPECT_EQ(campo->GetResposta(), caso.resposta) << caso.teclas;
  }
}

// Free text keeps every key, while numeric keeps only digits. Alphabetic keeps only letters and
// alphanumeric drops the hyphen, and both turn letters upper case. The unknown kind 42 filters
// nothing, like free text.
TEST(TEFObtemCampos, KindOfEntry_FiltersAndTurnsTheKeys) {
  struct Caso {
    int tipo;
    const char* teclas;
    const char* texto;
  };
  const Caso casos[] = {
      {kLivre, "a1-b", "a1-b"},       {kNumerico, "a1b2", "12"}, {kAlfabetico, "a5b", "AB"},
      {kAlfanumerico, "5b-c", "5BC"}, {42, "x#", "x#"},
  };
  for (const Caso& caso : casos) {
    auto campo = Campo([&](TZVRGUITEFObtemCampos& c) { c.TipoCampo = caso.tipo; });
    Teclar(campo->edtResposta, caso.teclas);
    EXPECT_EQ(campo->edtResposta->text(), caso.texto) << "kind " << caso.tipo << " " << caso.teclas;
  }
}

// While typing, the fifth character is dropped with no message. An initial value longer than the
// maximum does get into the field, but OK then refuses it with the maximum-length message. The
// message list holds only that one message, from the second dialog.
TEST(TEFObtemCampos, MaximumLength_DropsTheFifthCharacter_AndRefusesALongerInitialValue) {
  MensagensRoteiro mensagens;
  auto campo = Campo([](TZVRGUITEFObtemCampos& c) { c.TamanhoMaximo = 4; });
  Teclar(campo->edtResposta, "abcde");
  EXPECT_EQ(campo->edtResposta->text(), "abcd");

  auto longo = Campo([](TZVRGUITEFObtemCampos& c) {
    c.TamanhoMaximo = 4;
    c.SetValorInicial("123456");
  });
  QTest::mouseClick(longo->btnOK, Qt::LeftButton);
  EXPECT_TRUE(longo->isVisible());
  EXPECT_EQ(mensagens.Textos(), QStringList{"O Tamanho Maximo para este campo e: 4"});
}

// Hidden entry switches the edit to Password echo, so it displays one asterisk per digit. The
// answer still returns the digits as typed.
TEST(TEFObtemCampos, HiddenEntry_ShowsAsterisks_AndAnswersTheTypedText) {
  auto campo = Campo([](TZVRGUITEFObtemCampos& c) {
    c.TipoCampo = kNumerico;
    c.SetOcultar(true);
  });
  Teclar(campo->edtResposta, "4321");
  EXPECT_EQ(campo->edtResposta->echoMode(), QLineEdit::Password);
  EXPECT_EQ(campo->edtResposta->displayText(), "****");
  EXPECT_EQ(campo->GetResposta(), "4321");
}

// The dialog is never shown here: `SetTitulo` resizes it on its own. The two `\r` breaks add two
// line heights, and the title shows them as `\n`.
TEST(TEFObtemCampos, TitleLines_MakeTheDialogTaller) {
  auto campo = CriarForm<TZVRGUITEFObtemCampos>();
  const int altura = campo->height();
  campo->SetTitulo("DIGITE O CPF\rDO TITULAR\rDO CARTAO");
  EXPECT_EQ(campo->height(), altura + 2 * TZVRGUIDialogoToque::AlturaLinha(campo->pTitulo));
  EXPECT_EQ(campo->pTitulo->text(), "DIGITE O CPF\nDO TITULAR\nDO CARTAO");
}

// ---- Esc, in all three ----

TEST(TEFDialogos, Esc_EndsEachDialogWithCancel_WithoutTheLengthChecks) {
  // One message recorder spans all three dialogs. Ending with no messages shows that Esc skipped
  // the 5-character minimum of the empty field.
  MensagensRoteiro mensagens;
  // Holding all three as `TBRXGUIBase` lets one loop send Esc and read `ModalResult` for each.
  std::vector<std::unique_ptr<TBRXGUIBase>> dialogos;
  dialogos.push_back(Menu(kNumerado, true));
  dialogos.push_back(Campo([](TZVRGUITEFObtemCampos& c) { c.TamanhoMinimo = 5; }));
  dialogos.push_back(Exibir<TZVRGUIExibirMensagem>());
  for (auto& d : dialogos) {
    // Esc goes to the focused child if there is one, otherwise to the dialog itself, which is
    // where a real key press would land.
    QWidget* foco = d->focusWidget() != nullptr ? d->focusWidget() : d.get();
    QTest::keyClick(foco, Qt::Key_Escape);
    EXPECT_EQ(d->ModalResult(), mrCancel) << d->objectName().toStdString();
    EXPECT_FALSE(d->isVisible()) << d->objectName().toStdString();
  }
  EXPECT_TRUE(mensagens.Textos().isEmpty());
}

// ---- Message with a countdown ----

class TEFExibirMensagem : public testing::Test {
 protected:
  /// Ten nominal seconds take one.
  void SetUp() override { TClock::SetScale(0.1); }
  // Restores real time so the scale of 0.1 does not leak into later tests.
  void TearDown() override { TClock::SetScale(1.0); }

  /// The receipt question as the payment completion asks it.
  static std::unique_ptr<TZVRGUIExibirMensagem> Pergunta() {
    // The question is built but not shown, so each test chooses between `ShowModal` and a plain
    // `show()`.
    auto d = CriarForm<TZVRGUIExibirMensagem>();
    d->SetMensagem("DESEJA IMPRIMIR O RECIBO DE PAGAMENTO?");
    d->ExibirCancelar = true;
    d->CancelarAoExpirar = true;
    // 10000 nominal milliseconds, which is about one real second at the fixture's scale.
    d->TempoEspera = 10000;
    d->CaptionOK = "SIM";
    d->CaptionCancelar = "NÃO";
    return d;
  }
};

TEST_F(TEFExibirMensagem, ReceiptQuestion_CountsDownOnNAO_AndCancelsWhenItRunsOut) {
  auto d = Pergunta();
  std::vector<int> contagem;
  // On every tick this records the number in a "NÃO (n)" caption. Ticks whose caption does not
  // match the pattern are skipped.
  QObject::connect(d->tEspera, &QTimer::timeout, d.get(), [&] {
    const QRegularExpressionMatch m = QRegularExpression("^NÃO \\((\\d+)\\)$").match(d->btnCancelar->text());
    if (m.hasMatch()) contagem.push_back(m.captured(1).toInt());
  });
  const auto inicio = TClock::Now();
  // `ShowModal` runs its own loop until the countdown runs out and cancels.
  const int resultado = d->ShowModal();
  const auto nominal = TClock::NominalSince(inicio);
  EXPECT_EQ(resultado, mrCancel);
  EXPECT_EQ(d->btnOK->text(), "SIM");
  // Whole seconds left, truncated: the first tick shows 9 (8 when late), the answer comes once less
  // than a second is left.
  ASSERT_GE(contagem.size(), 5u);
  EXPECT_GE(contagem.front(), 8);
  EXPECT_LE(contagem.front(), 9);
  EXPECT_LE(contagem.back(), 2);
  for (size_t i = 1; i < contagem.size(); ++i) EXPECT_LE(contagem[i], contagem[i - 1]);
  // The nominal time allows for ticks arriving late around the 10-second wait.
  EXPECT_GE(nominal, 8500ms);
  EXPECT_LE(nominal, 11000ms);
}

// Without `CancelarAoExpirar` or `ExibirCancelar`, the count runs on the OK caption as "OK(n)",
// with no space, and running out answers `mrOk`. With 3000 ms, the first tick shows 2, or 1 when
// late.
TEST_F(TEFExibirMensagem, WithoutCancelOnExpiry_TheCountRunsOnOK_AndAnswersOK) {
  auto d = CriarForm<TZVRGUIExibirMensagem>();
  d->SetMensagem("TRANSACAO APROVADA");
  d->TempoEspera = 3000;
  QStringList captions;
  QObject::connect(d->tEspera, &QTimer::timeout, d.get(), [&] { captions << d->btnOK->text(); });
  EXPECT_EQ(d->ShowModal(), mrOk);
  // `isVisibleTo` is needed because the dialog is already closed after `ShowModal`. It checks the
  // button's own hidden state relative to the dialog.
  EXPECT_FALSE(d->btnCancelar->isVisibleTo(d.get())) << "no cancel button unless asked for";
  ASSERT_FALSE(captions.isEmpty());
  EXPECT_TRUE(QRegularExpression("^OK\\([12]\\)$").match(captions.front()).hasMatch())
      << captions.front().toStdString();
}

// The first pass sends a Shift key to NÃO, and the second pass touches the message label. Each
// stops the count and restores the plain captions. After more than the full wait there is still no
// answer, and OK still ends the dialog.
TEST_F(TEFExibirMensagem, AKeyOnAButtonOrATouchOnTheMessage_StopsTheCountAndRestoresTheCaptions) {
  for (int toque = 0; toque < 2; ++toque) {
    auto d = Pergunta();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    // This waits until the count is actually running on NÃO, so the stop is tested against a live
    // countdown.
    ASSERT_TRUE(Aguardar([&] { return d->btnCancelar->text().startsWith("NÃO ("); }))
        << "no count on NÃO; caption: " << d->btnCancelar->text().toStdString();
    if (toque == 0)
      QTest::keyClick(d->btnCancelar, Qt::Key_Shift);
    else
      QTest::mouseClick(d->lMensagem, Qt::LeftButton);
    EXPECT_EQ(d->btnCancelar->text(), "NÃO");
    EXPECT_EQ(d->btnOK->text(), "SIM");
    // 11000 nominal ms, converted to a real wait, goes past the 10000 ms the count would take.
    QTest::qWait(TClock::ToRealMs(11000ms));
    EXPECT_TRUE(d->isVisible()) << "no automatic answer once stopped";
    EXPECT_EQ(d->ModalResult(), mrNone);
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
    EXPECT_EQ(d->ModalResult(), mrOk);
  }
}

// A dialog constructed directly has the designed size. One made by `CriarForm` is 7 pixels larger
// both ways, and three message lines add two line heights on top.
TEST_F(TEFExibirMensagem, ThreeLines_MakeTheDialogTwoLinesTallerThanDesigned) {
  TZVRGUIExibirMensagem projetado;
  auto d = CriarForm<TZVRGUIExibirMensagem>();
  EXPECT_EQ(d->height(), projetado.height() + 7);
  EXPECT_EQ(d->width(), projetado.width() + 7);
  d->SetMensagem("LEIA O QR CODE\rNO APLICATIVO\rDO SEU BANCO");
  EXPECT_EQ(d->height(), projetado.height() + 7 + 2 * TZVRGUIDialogoToque::AlturaLinha(d->lMensagem));
  EXPECT_EQ(d->lMensagem->text(), "LEIA O QR CODE\nNO APLICATIVO\nDO SEU BANCO");
}

}  // namespace
