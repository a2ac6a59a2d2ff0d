/*
 * A list menu for the card network. SetOpcoes fills the list, and FormShow selects the first line
 * and shows the detail pane only when it holds text. The menu ends through OK, CANCELAR or, in a
 * numbered menu, a digit key. An event filter sends key presses in the list to lbOpcoesKeyPress,
 * which sets TeclaNumerica. When the digit's search lands on a line starting with that digit, it
 * calls lbOpcoesClick to end with OK.
 */
#include "kiosk/ZVRGUITEFMenu.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "framework/gui/BRXMensagens.h"
#include "kiosk/FiltroEventos.h"

namespace {
constexpr QSize kTamanho{700, 520};
constexpr int kAlturaTitulo = 50;
constexpr int kAlturaRodape = 77;
constexpr int kLarguraDetalhe = 275;
}  // namespace

TZVRGUITEFMenu::TZVRGUITEFMenu(QWidget* parent) : TZVRGUIDialogoToque(parent) {
  setObjectName("ZVRGUITEFMenu");
  pTitulo = NovoTexto(pnl_FormBasico, "pTitulo", "MENU TEF");
  pTitulo->setFixedHeight(kAlturaTitulo);

  Splitter1 = new QSplitter(Qt::Horizontal, pnl_FormBasico);
  Splitter1->setObjectName("Splitter1");
  lbOpcoes = new QListWidget(Splitter1);
  lbOpcoes->setObjectName("lbOpcoes");
  lbOpcoes->setSelectionMode(QAbstractItemView::SingleSelection);
  FonteDialogo(lbOpcoes);
  mOpcao = new QPlainTextEdit(Splitter1);
  mOpcao->setObjectName("mOpcao");
  QFont courier(QStringLiteral("Courier"));
  courier.setPixelSize(13);
  mOpcao->setFont(courier);
  mOpcao->setReadOnly(true);
  mOpcao->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The detail pane gets its starting width while still hidden; FormShow sets the split when it is
  // shown.
  mOpcao->resize(kLarguraDetalhe, mOpcao->height());
  mOpcao->hide();

  Panel2 = new QWidget(pnl_FormBasico);
  Panel2->setObjectName("Panel2");
  Panel2->setFixedHeight(kAlturaRodape);
  btnCancelar = NovoBotao(Panel2, "btnCancelar", "CANCELAR", {179, 62}, mrCancel);
  btnOK = NovoBotao(Panel2, "btnOK", "OK", {115, 62}, mrOk);
  auto* rodape = new QHBoxLayout(Panel2);
  rodape->setContentsMargins(12, 6, 12, 6);
  rodape->addWidget(btnCancelar);
  rodape->addStretch(1);
  rodape->addWidget(btnOK);

  auto* layout = new QVBoxLayout(pnl_FormBasico);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(pTitulo);
  layout->addWidget(Splitter1, 1);
  layout->addWidget(Panel2);
  resize(kTamanho);

  // A touch ends the menu only while TeclaNumerica is still true from a digit pressed in the list;
  // otherwise the touch just selects and OK is needed.
  connect(lbOpcoes, &QListWidget::itemClicked, this, [this] { lbOpcoesClick(); });
  FiltrarEventos(lbOpcoes, [this](QEvent* e) {
    // Only digit keys are consumed; other keys reach the list unchanged.
    return e->type() == QEvent::KeyPress && lbOpcoesKeyPress(static_cast<QKeyEvent*>(e)->text());
  });
}

void TZVRGUITEFMenu::SetOpcoes(const QStringList& opcoes) {
  lbOpcoes->clear();
  lbOpcoes->addItems(opcoes);
}

void TZVRGUITEFMenu::SetItemIndex(int indice) { lbOpcoes->setCurrentRow(indice); }

int TZVRGUITEFMenu::GetItemIndex() const {
  const QList<QListWidgetItem*> selecionados = lbOpcoes->selectedItems();
  // The selection is read rather than the current row, since a current row can exist without being
  // selected.
  return selecionados.isEmpty() ? -1 : lbOpcoes->row(selecionados.first());
}

void TZVRGUITEFMenu::FormShow() {
  TZVRGUIDialogoToque::FormShow();
  if (!mOpcao->document()->isEmpty()) {
    // Half the width less 10 goes to the detail pane: at 700 wide, the detail gets 340 and the
    // list 360.
    Splitter1->setSizes({width() - (width() / 2 - 10), width() / 2 - 10});
    mOpcao->show();
  }
  lbOpcoes->setFocus();
  if (lbOpcoes->count() > 0) lbOpcoes->setCurrentRow(0);
  // Cleared so no digit pressed during an earlier show lets a touch end the menu at once.
  TeclaNumerica = false;
}

bool TZVRGUITEFMenu::lbOpcoesKeyPress(const QString& texto) {
  // One character from 0 to 9; keys with empty or longer text, such as arrows, are not digits.
  TeclaNumerica = texto.size() == 1 && texto[0] >= u'0' && texto[0] <= u'9';
  if (!TeclaNumerica) return false;
  // The digit selects the option that begins with it, as the list's own search does; choosing it is
  // the click that follows.
  lbOpcoes->keyboardSearch(texto);
  // Qt's search can join keys typed in quick succession, so the line must also start with this
  // digit itself.
  const QListWidgetItem* atual = lbOpcoes->currentItem();
  if (atual != nullptr && atual->isSelected() && atual->text().startsWith(texto)) lbOpcoesClick();
  return true;
}

void TZVRGUITEFMenu::lbOpcoesClick() {
  // In a menu that is not numbered, digits still select lines but end nothing.
  if (MenuNumerado && TeclaNumerica) SetModalResult(mrOk);
}
