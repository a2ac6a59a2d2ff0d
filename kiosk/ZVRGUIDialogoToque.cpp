/*
 * Shared look and helpers of the touch dialogs. The constructor applies one style sheet and the
 * bold 32-pixel type to the whole dialog. Subclasses build their labels and buttons with NovoTexto
 * and NovoBotao. After setting a multi-line text they call CrescerPorLinhas, so the fixed starting
 * size makes room for the extra lines.
 */
#include "kiosk/ZVRGUIDialogoToque.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kFonte = 32;
constexpr const char* kFamilia = "Calibri";
// The client panel's lowered bevel and the texts' blue; buttons are black on a light face.
constexpr const char* kEstilo = R"(
QDialog { background: #ffffff; }
QFrame#pnl_FormBasico { background: #ffffff; border: 3px inset #37b0e5; }
QLabel { color: #0080c0; }
QPushButton { color: #000000; background: #e9f1f7; border: 2px solid #37b0e5; border-radius: 8px; padding: 4px 12px; }
QPushButton:pressed { background: #c3dcee; }
QListWidget { color: #000000; border: 1px solid #9cc9e6; }
QListWidget::item { padding: 8px 4px; }
QListWidget::item:selected { background: #0080c0; color: #ffffff; }
QLineEdit { color: #000000; border: 2px solid #9cc9e6; lineedit-password-character: 42; }
QLineEdit:read-only { background: #f2f5f8; }
)";

QFont Fonte() {
  QFont fonte(kFamilia);
  fonte.setBold(true);
  fonte.setPixelSize(kFonte);
  return fonte;
}

}  // namespace

TZVRGUIDialogoToque::TZVRGUIDialogoToque(QWidget* parent) : TBRXGUIBasico(parent) {
  setStyleSheet(kEstilo);
  setFont(Fonte());
  // The inherited client panel gets a sunken 3-pixel panel frame, matching the inset border the
  // style sheet gives it.
  pnl_FormBasico->setFrameShape(QFrame::Panel);
  pnl_FormBasico->setFrameShadow(QFrame::Sunken);
  pnl_FormBasico->setLineWidth(3);
}

void TZVRGUIDialogoToque::FormCreate() {
  // The frameless flag is set before the base creation runs, and VerificarPermissao is cleared
  // only after it.
  setWindowFlag(Qt::FramelessWindowHint);
  TBRXGUIBasico::FormCreate();
  VerificarPermissao = false;
}

QString TZVRGUIDialogoToque::TextoTela(const QString& texto) {
  QString linhas = texto;
  // Pairs are replaced first so that "\r\n" becomes one break, not two; any lone "\r" left becomes
  // "\n" after that. Example: "A\r\nB\rC" gives "A\nB\nC".
  linhas.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  linhas.replace(u'\r', u'\n');
  return linhas;
}

int TZVRGUIDialogoToque::AlturaLinha(const QWidget* widget) {
  return QFontMetrics(widget->font()).boundingRect(QStringLiteral("H")).height();
}

void TZVRGUIDialogoToque::FonteDialogo(QWidget* controle) { controle->setFont(Fonte()); }

QLabel* TZVRGUIDialogoToque::NovoTexto(QWidget* pai, const char* nome, const QString& texto) {
  auto* rotulo = new QLabel(texto, pai);
  rotulo->setObjectName(nome);
  FonteDialogo(rotulo);
  rotulo->setAlignment(Qt::AlignCenter);
  return rotulo;
}

QPushButton* TZVRGUIDialogoToque::NovoBotao(QWidget* pai, const char* nome, const QString& texto, QSize tamanho,
                                            int resultado) {
  auto* botao = new QPushButton(texto, pai);
  botao->setObjectName(nome);
  FonteDialogo(botao);
  botao->setMinimumSize(tamanho);
  // Not auto-default, so Enter in an edit does not press whichever button has focus; each dialog
  // handles Enter itself.
  botao->setAutoDefault(false);
  // With 0 nothing is connected and the button needs its own handler; any other value ends the
  // modal dialog with that result on a click.
  if (resultado != 0) connect(botao, &QPushButton::clicked, this, [this, resultado] { SetModalResult(resultado); });
  return botao;
}

void TZVRGUIDialogoToque::CrescerPorLinhas(const QString& texto, const QWidget* referencia) {
  // Only carriage returns count, as in the card network's texts: "A\r\nB\rC" has two, so the
  // dialog grows by two line heights, while a text broken only by "\n" does not grow it.
  const int quebras = static_cast<int>(texto.count(u'\r'));
  if (quebras > 0) resize(width(), height() + quebras * AlturaLinha(referencia));
}
