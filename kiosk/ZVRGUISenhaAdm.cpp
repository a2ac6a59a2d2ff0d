/*
 * A touch password dialog: an edit in password mode, a grid of keys that insert their character,
 * and buttons for case, erase, cancel and confirm. Each key carries its character in a dynamic
 * property. TrocarCaixa rewrites that property on every key when the case changes. Confirmar
 * compares the typed text with the expected password: it accepts on a match, otherwise it counts a
 * failure and rejects once kTentativas failures are reached.
 */
#include "kiosk/ZVRGUISenhaAdm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "kiosk/AparenciaTela.h"
#include "kiosk/SenhaAdm.h"

using namespace aparencia_tela;

namespace {
constexpr const char* kPedido = "DIGITE A SENHA DO OPERADOR";
constexpr const char* kInvalida = "SENHA INVÁLIDA";
// The keypad: digits, the letters in keyboard order, and the signs passwords commonly hold.
constexpr const char* kLinhas[] = {"1234567890", "qwertyuiop", "asdfghjkl@", "zxcvbnm.-_", "#*!$&%+=?/"};
constexpr const char* kTecla = "tecla";

/// A key's caption: "&" marks a shortcut on a button, so it is written twice to show.
QString Legenda(QChar c) { return c == '&' ? QStringLiteral("&&") : QString(c); }
}  // namespace

TZVRGUISenhaAdm::TZVRGUISenhaAdm(QString senhaEsperada, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), senhaEsperada_(std::move(senhaEsperada)) {
  setObjectName("ZVRGUISenhaAdm");
  setStyleSheet(Estilo());
  lblMensagem = new QLabel(kPedido, this);
  lblMensagem->setObjectName("lblMensagem");
  lblMensagem->setAlignment(Qt::AlignCenter);
  Escala(lblMensagem, kBotaoAdm);
  edtSenha = new QLineEdit(this);
  edtSenha->setObjectName("edtSenha");
  edtSenha->setEchoMode(QLineEdit::Password);
  edtSenha->setAlignment(Qt::AlignCenter);
  Escala(edtSenha, kBotao);
  // Enter typed on a keyboard confirms just as the button does.
  connect(edtSenha, &QLineEdit::returnPressed, this, &TZVRGUISenhaAdm::Confirmar);

  auto* teclado = new QGridLayout;
  teclado->setSpacing(8);
  int linha = 0;
  // Each string is one grid row and each of its characters one column: five rows of ten keys.
  for (const char* teclas : kLinhas) {
    int coluna = 0;
    for (const QChar c : QString::fromLatin1(teclas)) {
      QPushButton* tecla = Botao(this, "btnTecla", Legenda(c), kTexto);
      // The property, not the caption, holds the character, since the caption of "&" is "&&".
      tecla->setProperty(kTecla, QString(c));
      // The property is read at click time, so the case chosen later by TrocarCaixa is what gets
      // typed.
      connect(tecla, &QPushButton::clicked, this, [this, tecla] { Teclar(tecla->property(kTecla).toString()); });
      teclado->addWidget(tecla, linha, coluna++);
    }
    ++linha;
  }
  btnMaiusculas = Botao(this, "btnMaiusculas", "ABC", kTexto);
  connect(btnMaiusculas, &QPushButton::clicked, this, &TZVRGUISenhaAdm::TrocarCaixa);
  btnApagar = Botao(this, "btnApagar", "APAGAR", kTexto);
  connect(btnApagar, &QPushButton::clicked, this, [this] { edtSenha->backspace(); });
  btnCancelar = Botao(this, "btnCancelar", "CANCELAR", kBotaoAdm);
  btnCancelar->setProperty("cancelar", true);
  // Cancelling rejects at once without counting a failure.
  connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
  btnConfirmar = Botao(this, "btnConfirmar", "CONFIRMAR", kBotaoAdm);
  connect(btnConfirmar, &QPushButton::clicked, this, &TZVRGUISenhaAdm::Confirmar);

  auto* acoes = new QHBoxLayout;
  acoes->setSpacing(16);
  acoes->addWidget(btnMaiusculas, 1);
  acoes->addWidget(btnApagar, 1);
  acoes->addWidget(btnCancelar, 2);
  acoes->addWidget(btnConfirmar, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(48, 24, 48, 24);
  layout->setSpacing(16);
  layout->addWidget(lblMensagem, 1);
  layout->addWidget(edtSenha, 1);
  layout->addLayout(teclado, 6);
  layout->addLayout(acoes, 2);
  // Focus starts in the edit, so a physical keyboard types straight into it.
  edtSenha->setFocus();
}

void TZVRGUISenhaAdm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Ajustar(this);
}

void TZVRGUISenhaAdm::Teclar(const QString& tecla) { edtSenha->insert(tecla); }

void TZVRGUISenhaAdm::TrocarCaixa() {
  maiusculas_ = !maiusculas_;
  btnMaiusculas->setText(maiusculas_ ? "abc" : "ABC");
  // Only buttons carrying the key property are changed, so ABC, APAGAR, CANCELAR and CONFIRMAR
  // keep their texts. Digits and signs are unchanged by the case change ("1" stays "1", "@" stays
  // "@").
  for (QPushButton* b : findChildren<QPushButton*>()) {
    const QString c = b->property(kTecla).toString();
    if (c.isEmpty()) continue;
    const QString nova = maiusculas_ ? c.toUpper() : c.toLower();
    b->setProperty(kTecla, nova);
    // Each key holds a single character, so its first one is the whole caption.
    b->setText(Legenda(nova.front()));
  }
}

void TZVRGUISenhaAdm::Confirmar() {
  if (SenhaConfere(edtSenha->text(), senhaEsperada_)) {
    accept();
    return;
  }
  // The wrong text is cleared, so the next try starts empty.
  edtSenha->clear();
  // The count rises before the check. With kTentativas 3, the first and second wrong passwords
  // show the refusal message and the third rejects the dialog.
  if (++falhas_ >= kTentativas) {
    reject();
    return;
  }
  lblMensagem->setText(kInvalida);
}
