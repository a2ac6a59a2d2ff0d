/*
 * Both waits run a local event loop that skips user input, so painting and timers continue while
 * touches queue.
 */
#include "kiosk/PausaTela.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

void PausarTela(TClock::Nominal duracao) {
  QEventLoop laco;
  QTimer::singleShot(TClock::ToRealMs(duracao), &laco, &QEventLoop::quit);
  laco.exec(QEventLoop::ExcludeUserInputEvents);
}

void AtualizarTela() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
