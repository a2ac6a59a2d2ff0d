/*
 * Sizes the kiosk's texts to its window. Escala stores a size factor as a dynamic property on a
 * widget, and Botao makes touch buttons that carry one. Ajustar, called with the window, turns
 * each factor into a bold pixel size taken from the window's size. Widgets without the property
 * keep their font, and Estilo only hands out the fixed style sheet.
 */
#include "kiosk/AparenciaTela.h"

#include <QFont>
#include <QPushButton>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace aparencia_tela {
namespace {
constexpr double kFonteBase = 48.0;
constexpr double kAlturaBase = 768.0;
constexpr double kLarguraBase = 1024.0;
constexpr int kFonteMinima = 12;
constexpr const char* kPropriedade = "escalaFonte";
constexpr const char* kFamilia = "Calibri";
constexpr const char* kEstilo = R"(
QWidget#ZVR_Main, QDialog, QStackedWidget > QWidget { background: #ffffff; }
QPushButton { border: none; border-radius: 12px; color: #ffffff; background: #1f5fa8; padding: 8px 8px; }
QPushButton:pressed { background: #163f70; }
QPushButton:disabled { background: #9aa7b5; color: #e8ecf0; }
QPushButton#pnlBtnIniciar { border-radius: 0; background: #1f5fa8; }
QPushButton#Image1 { background: transparent; color: #1f5fa8; }
QPushButton#PnlBtnCartaoPedido { background: #e07b00; }
QPushButton[cancelar="true"] { background: #c62828; }
QPushButton#PnlBtnPagarDinheiro, QPushButton#PnlBtnPagarDinTest { background: #2e7d32; }
QLabel { color: #1a1a1a; }
QLabel#lblValorFormaPGTO { color: #2e7d32; }
QLabel[titulo="true"] { color: #5f6b78; }
QPlainTextEdit { border: none; background: #f2f5f8; color: #1a1a1a; }
QPlainTextEdit#MemLogCashFlow { background: #101418; color: #d8f0d8; }
QPlainTextEdit#MemMensagemFormaPGTO { background: #ffffff; color: #1f5fa8; }
QGroupBox { color: #1a1a1a; border: 2px solid #c5ced8; border-radius: 8px; margin-top: 1.2em; padding: 8px; }
QGroupBox::title { subcontrol-origin: margin; left: 12px; }
QCheckBox { color: #1a1a1a; }
QCheckBox::indicator { width: 32px; height: 32px; }
)";
}  // namespace

void Escala(QWidget* widget, double escala) { widget->setProperty(kPropriedade, escala); }

QPushButton* Botao(QWidget* pai, const char* nome, const QString& texto, double escala) {
  auto* b = new QPushButton(texto, pai);
  b->setObjectName(nome);
  b->setFocusPolicy(Qt::NoFocus);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // A minimum of 1×1 lets the layout shrink the button below its text's natural size.
  b->setMinimumSize(1, 1);
  Escala(b, escala);
  return b;
}

void Ajustar(QWidget* janela) {
  // A wide screen is sized by its height, a narrow one by its width, so the texts always fit.
  const double base = kFonteBase * std::min(janela->height() / kAlturaBase, janela->width() / kLarguraBase);
  for (QWidget* w : janela->findChildren<QWidget*>()) {
    const QVariant escala = w->property(kPropriedade);
    // Widgets never given a size by Escala keep whatever font they have.
    if (!escala.isValid()) continue;
    QFont fonte(kFamilia);
    fonte.setBold(true);
    // The size is rounded and kept to at least 12 pixels: kLog 0.3 on the 37.5 base gives 11.25,
    // which rounds to 11 and is shown at 12.
    fonte.setPixelSize(std::max(kFonteMinima, static_cast<int>(std::lround(base * escala.toDouble()))));
    w->setFont(fonte);
  }
}
const char* Estilo() { return kEstilo; }
}  // namespace aparencia_tela
