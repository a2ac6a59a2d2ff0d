/*
 * A message dialog whose optional countdown is kept as a deadline on the kiosk clock. FormShow
 * arms the deadline from TempoEspera and starts a one-second ticker. Each tick recomputes the
 * whole seconds left and rewrites the OK or cancel caption, and the tick that finds none left sets
 * the modal result. Closing the dialog stops the ticker. PararContagem, called by the event
 * filters on a key or a touch, clears both the ticker and the deadline.
 */
#include "kiosk/ZVRGUIExibirMensagem.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>

#include "framework/gui/BRXMensagens.h"
#include "kiosk/FiltroEventos.h"

using namespace std::chrono_literals;

namespace {
constexpr QSize kTamanho{620, 232};
constexpr QSize kBotao{208, 49};
// A nominal second, turned into real milliseconds by the clock each time the ticker starts.
constexpr auto kTique = 1000ms;

/// Whole nominal seconds from now to the deadline, truncated; negative once it has passed.
qint64 SegundosRestantes(const TDeadline& limite) {
  const double reais = std::chrono::duration<double, std::milli>(limite.RealEnd() - TClock::Now()).count();
  // Real milliseconds divided by the clock's scale give nominal ones, and half a millisecond is
  // added before truncating to seconds. With scale 1 and 6400 ms left: 6.4005 gives 6. Any
  // remainder under a full second gives 0, which tEsperaTimer treats as expired.
  return static_cast<qint64>(std::trunc((reais / TClock::Scale() + 0.5) / 1000.0));
}
}  // namespace

TZVRGUIExibirMensagem::TZVRGUIExibirMensagem(QWidget* parent) : TZVRGUIDialogoToque(parent) {
  setObjectName("ZVRGUIExibirMensagem");
  pMensagem = new QWidget(pnl_FormBasico);
  pMensagem->setObjectName("pMensagem");
  lMensagem = NovoTexto(pMensagem, "lMensagem", "Mensagem ao Operador");
  lMensagem->setWordWrap(true);
  auto* layoutMensagem = new QVBoxLayout(pMensagem);
  layoutMensagem->setContentsMargins(10, 10, 10, 10);
  layoutMensagem->addWidget(lMensagem);

  pnlRodape = new QWidget(pnl_FormBasico);
  pnlRodape->setObjectName("pnlRodape");
  pnlBotoes = new QWidget(pnlRodape);
  pnlBotoes->setObjectName("pnlBotoes");
  btnOK = NovoBotao(pnlBotoes, "btnOK", "OK", kBotao, mrOk);
  btnCancelar = NovoBotao(pnlBotoes, "btnCancelar", "CANCELAR", kBotao, mrCancel);
  auto* botoes = new QHBoxLayout(pnlBotoes);
  botoes->setContentsMargins(0, 0, 0, 0);
  botoes->setSpacing(24);
  botoes->addWidget(btnOK);
  botoes->addWidget(btnCancelar);
  // The button row stays in the middle of the footer, with one button or two.
  auto* rodape = new QHBoxLayout(pnlRodape);
  rodape->setContentsMargins(10, 6, 10, 12);
  rodape->addStretch(1);
  rodape->addWidget(pnlBotoes);
  rodape->addStretch(1);

  auto* layout = new QVBoxLayout(pnl_FormBasico);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(pMensagem, 1);
  layout->addWidget(pnlRodape);
  resize(kTamanho);

  tEspera = new QTimer(this);
  tEspera->setObjectName("tEspera");
  tEspera->setTimerType(Qt::PreciseTimer);
  connect(tEspera, &QTimer::timeout, this, &TZVRGUIExibirMensagem::tEsperaTimer);
  // Any close, by a button or otherwise, stops the ticker, so no later tick sets a result on a
  // finished dialog.
  connect(this, &QDialog::finished, tEspera, &QTimer::stop);

  // A key on a button, or a touch on the message or its panel, stops the count: the driver is there.
  for (QObject* alvo : {static_cast<QObject*>(btnOK), static_cast<QObject*>(btnCancelar)})
    FiltrarEventos(alvo, [this](QEvent* e) {
      if (e->type() == QEvent::KeyPress) PararContagem();
      // False lets the key or touch go on to its widget as usual.
      return false;
    });
  for (QObject* alvo :
       {static_cast<QObject*>(lMensagem), static_cast<QObject*>(pMensagem), static_cast<QObject*>(pnl_FormBasico)})
    FiltrarEventos(alvo, [this](QEvent* e) {
      if (e->type() == QEvent::MouseButtonPress) PararContagem();
      return false;
    });
}

void TZVRGUIExibirMensagem::SetMensagem(const QString& mensagem) {
  lMensagem->setText(TextoTela(mensagem));
  // The raw message is passed because the converted text no longer holds any carriage return to
  // count.
  CrescerPorLinhas(mensagem, lMensagem);
}

void TZVRGUIExibirMensagem::FormShow() {
  TZVRGUIDialogoToque::FormShow();
  // Captions are applied again at each show, so values set after construction take effect and no
  // count suffix from an earlier show remains.
  btnOK->setText(CaptionOK);
  btnCancelar->setText(CaptionCancelar);
  btnCancelar->setVisible(ExibirCancelar);
  if (TempoEspera > 0) {
    // With TempoEspera 8000 the first tick, a second later, finds about 7000 ms left and shows
    // "OK(7)", or "CANCELAR (7)" with CancelarAoExpirar.
    HoraLimite.emplace(std::chrono::milliseconds(TempoEspera));
    tEspera->start(TClock::ToRealMs(kTique));
  } else {
    // Without a countdown the deadline is cleared, so a stray tick returns early.
    HoraLimite.reset();
    tEspera->stop();
  }
}

void TZVRGUIExibirMensagem::tEsperaTimer() {
  // A tick after PararContagem, or without a countdown, does nothing.
  if (!HoraLimite) return;
  // A tick that comes after the deadline (the screen was busy) still ends the dialog.
  const qint64 segundos = SegundosRestantes(*HoraLimite);
  if (segundos <= 0) {
    tEspera->stop();
    // The tick that expires sets the result once and stops the ticker first.
    SetModalResult(CancelarAoExpirar ? mrCancel : mrOk);
    return;
  }
  if (CancelarAoExpirar)
    btnCancelar->setText(CaptionCancelar + QStringLiteral(" (%1)").arg(segundos));
  else
    btnOK->setText(CaptionOK + QStringLiteral("(%1)").arg(segundos));
}

void TZVRGUIExibirMensagem::PararContagem() {
  tEspera->stop();
  // The deadline is also cleared, so a tick already queued finds nothing to count.
  HoraLimite.reset();
  btnOK->setText(CaptionOK);
  btnCancelar->setText(CaptionCancelar);
}
