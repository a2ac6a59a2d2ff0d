/*
 * A field-capture dialog for the card network. Key presses on the edit pass an event filter:
 * edtRespostaKeyDown first drops Enter while the answer is too short. edtRespostaKeyPress then
 * applies the type and maximum-length rules and upper-cases letters where needed. After each
 * change, edtRespostaChange rewrites the text as money or through the mask. GetResposta gives the
 * answer without that formatting, and FormCloseQuery refuses an OK whose answer is outside the
 * length limits.
 */
#include "kiosk/ZVRGUITEFObtemCampos.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <limits>

#include "framework/gui/BRXMensagens.h"
#include "kiosk/FiltroEventos.h"
#include "platform/Money.h"
#include "platform/TextoMascara.h"

using namespace tipo_campo;
using namespace texto_mascara;

namespace {
constexpr QSize kTamanho{600, 290};
constexpr int kAlturaTitulo = 50;
// Control characters a key's text can hold; they always get through the type and length checks.
constexpr QChar kBackspace = u'\b';
constexpr QChar kEnter = u'\r';
constexpr QChar kEsc = u'\x1b';

bool Digito(QChar c) { return c >= u'0' && c <= u'9'; }
bool Letra(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
}  // namespace

TZVRGUITEFObtemCampos::TZVRGUITEFObtemCampos(QWidget* parent) : TZVRGUIDialogoToque(parent) {
  setObjectName("ZVRGUITEFObtemCampos");
  pTitulo = NovoTexto(pnl_FormBasico, "pTitulo", QString());
  pTitulo->setMinimumHeight(kAlturaTitulo);
  pTitulo->setWordWrap(true);

  pnlCorpo = new QWidget(pnl_FormBasico);
  pnlCorpo->setObjectName("pnlCorpo");
  edtResposta = new QLineEdit(pnlCorpo);
  edtResposta->setObjectName("edtResposta");
  edtResposta->setFixedSize(502, 47);
  edtResposta->setAlignment(Qt::AlignCenter);
  FonteDialogo(edtResposta);
  btnOK = NovoBotao(pnlCorpo, "btnOK", "OK", {115, 62}, mrOk);
  btnCancelar = NovoBotao(pnlCorpo, "btnCancelar", "CANCELAR", {179, 62}, mrCancel);
  // Touches on the buttons leave the keyboard with the edit.
  btnOK->setFocusPolicy(Qt::NoFocus);
  btnCancelar->setFocusPolicy(Qt::NoFocus);
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(btnCancelar);
  botoes->addStretch(1);
  botoes->addWidget(btnOK);
  auto* corpo = new QVBoxLayout(pnlCorpo);
  corpo->setContentsMargins(12, 6, 12, 12);
  corpo->addWidget(edtResposta, 0, Qt::AlignHCenter);
  corpo->addSpacing(16);
  corpo->addStretch(1);
  corpo->addLayout(botoes);

  auto* layout = new QVBoxLayout(pnl_FormBasico);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(pTitulo, 1);
  layout->addWidget(pnlCorpo);
  resize(kTamanho);

  connect(edtResposta, &QLineEdit::textChanged, this, [this] { edtRespostaChange(); });
  // Enter confirms, as OK does (unless the key-down check dropped it).
  connect(edtResposta, &QLineEdit::returnPressed, btnOK, &QPushButton::click);
  FiltrarEventos(edtResposta, [this](QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    auto* tecla = static_cast<QKeyEvent*>(e);
    // Returning true swallows the key, so a dropped Enter never reaches returnPressed.
    if (!edtRespostaKeyDown(tecla->key())) return true;
    // Keys without one character, such as arrows or Delete, go to the edit untouched.
    if (tecla->text().size() != 1) return false;
    QString caractere = tecla->text();
    // A character refused by type or length is swallowed.
    if (!edtRespostaKeyPress(caractere)) return true;
    if (caractere == tecla->text()) return false;
    // The key becomes another character (a letter in upper case): typed here instead.
    edtResposta->insert(caractere);
    return true;
  });
}

void TZVRGUITEFObtemCampos::SetTitulo(const QString& titulo) {
  pTitulo->setText(TextoTela(titulo));
  // The raw title is passed because the converted text no longer holds carriage returns to count.
  CrescerPorLinhas(titulo, pTitulo);
}

void TZVRGUITEFObtemCampos::SetValorInicial(const QString& valor) { edtResposta->setText(valor); }

void TZVRGUITEFObtemCampos::SetOcultar(bool ocultar) {
  edtResposta->setEchoMode(ocultar ? QLineEdit::Password : QLineEdit::Normal);
}

void TZVRGUITEFObtemCampos::SetMascara(const QString& mascara) {
  // An unchanged mask is left as it is.
  if (mascara == Mascara) return;
  Mascara = mascara;
  Mascara.replace(u'@', u'*');
}

QString TZVRGUITEFObtemCampos::GetResposta() const {
  // A money field answers from its cents, not from the shown "R$" text.
  if (Monetario()) return TMoney::FromCents(Centavos()).ToDecimalString(2);
  if (!Mascara.isEmpty()) return RemoverMascara(edtResposta->text(), Mascara);
  return edtResposta->text();
}

qint32 TZVRGUITEFObtemCampos::Centavos() const {
  bool cabe = false;
  // The edit's digits are read as a 32-bit integer: "R$ 12,34" gives 1234. When toInt fails, on
  // empty text or beyond 2147483647, the amount is 0.
  const qint32 centavos = SomenteDigitos(edtResposta->text()).toInt(&cabe);
  return cabe ? centavos : 0;
}

void TZVRGUITEFObtemCampos::FormShow() {
  TZVRGUIDialogoToque::FormShow();
  if (Monetario()) {
    // Setting the text passes through edtRespostaChange, and the cursor goes to the end so digits
    // push in from the right. A money field returns before the mask limits and setFocus.
    edtResposta->setText(QStringLiteral("R$ 0,00"));
    edtResposta->end(false);
    return;
  }
  if (!Mascara.isEmpty()) {
    const int posicoes = static_cast<int>(Mascara.count(u'*'));
    if (TamanhoMaximo == 0) TamanhoMaximo = posicoes;
    if (TamanhoMinimo == 0) TamanhoMinimo = posicoes;
  }
  edtResposta->setFocus();
}

bool TZVRGUITEFObtemCampos::edtRespostaKeyPress(QString& tecla) {
  const QChar c = tecla[0];
  // Backspace, Enter and Esc pass even at full length, so a full field can still be erased or
  // confirmed.
  if (c == kBackspace || c == kEnter || c == kEsc) return true;
  bool aceita = true;
  switch (TipoCampo) {
    case kNumerico:
    case kMonetario:
      aceita = Digito(c);
      break;
    case kAlfabetico:
      aceita = Letra(c);
      // Letters are upper-cased here; the filter then inserts the changed character itself.
      tecla = tecla.toUpper();
      break;
    case kAlfanumerico:
      aceita = Digito(c) || Letra(c);
      if (!Digito(c)) tecla = tecla.toUpper();
      break;
    // Other field types accept any character.
    default:
      break;
  }
  if (!aceita) return false;
  // Length is measured on the answer without formatting: with a maximum of 4 and "1234" typed, 4
  // is not below 4, so the key is refused.
  return TamanhoMaximo <= 0 || GetResposta().size() < TamanhoMaximo;
}

bool TZVRGUITEFObtemCampos::edtRespostaKeyDown(int key) {
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  // Only Enter is checked: with a minimum of 4 and 3 characters, Enter is dropped.
  return !(enter && TamanhoMinimo > 0 && GetResposta().size() < TamanhoMinimo);
}

void TZVRGUITEFObtemCampos::edtRespostaChange() {
  QString texto;
  if (Monetario())
    texto = QStringLiteral("R$ ") + FormatMoneyBR(TMoney::FromCents(Centavos()));
  else if (!Mascara.isEmpty())
    texto = AplicarMascara(RemoverMascara(edtResposta->text(), Mascara), Mascara);
  else
    return;
  // The blocker keeps this setText from calling edtRespostaChange again; the cursor then goes back
  // to the end.
  const QSignalBlocker semEco(edtResposta);
  edtResposta->setText(texto);
  edtResposta->end(false);
}

void TZVRGUITEFObtemCampos::FormCloseQuery(bool& podeFechar) {
  TZVRGUIDialogoToque::FormCloseQuery(podeFechar);
  // Only a close with OK that the base allows is checked; cancelling always closes.
  if (!podeFechar || ModalResult() != mrOk) return;
  const qsizetype tamanho = GetResposta().size();
  QString aviso;
  // The minimum is checked before the maximum, so only one warning shows.
  if (TamanhoMinimo > 0 && tamanho < TamanhoMinimo)
    aviso = QStringLiteral("O Tamanho Mínimo para este campo e: %1").arg(TamanhoMinimo);
  else if (TamanhoMaximo > 0 && tamanho > TamanhoMaximo)
    aviso = QStringLiteral("O Tamanho Maximo para este campo e: %1").arg(TamanhoMaximo);
  if (aviso.isEmpty()) return;
  MessageDlg(QString(), aviso, TMsgDlgType::mtInformation, mbOK);
  // After the warning the close is refused and the keyboard returns to the edit.
  podeFechar = false;
  edtResposta->setFocus();
}
