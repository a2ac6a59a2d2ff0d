#pragma once

#include <QString>
#include <optional>

#include "kiosk/ZVRGUIDialogoToque.h"
#include "platform/Sleeper.h"

class QTimer;
class QWidget;

/// A message to the driver with an OK button, an optional cancel button and an optional countdown
/// that gives a result by itself: OK when it runs out, or cancel with CancelarAoExpirar, the count
/// shown on that button ("OK(7)", "CANCELAR (7)"). A key on a button or a touch on the message stops
/// the count. The card-payment messages use it, and so does the question whether to print the receipt.
class TZVRGUIExibirMensagem : public TZVRGUIDialogoToque {
  Q_OBJECT

 public:
  explicit TZVRGUIExibirMensagem(QWidget* parent = nullptr);

  /// The message; the dialog grows by one line for each carriage return in it.
  void SetMensagem(const QString& mensagem);
  /// Stops the countdown and gives both buttons back their captions.
  void PararContagem();

  QWidget* pMensagem = nullptr;
  QLabel* lMensagem = nullptr;
  QWidget* pnlRodape = nullptr;
  QWidget* pnlBotoes = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancelar = nullptr;
  /// Ticks every second while counting down.
  QTimer* tEspera = nullptr;

  QString CaptionCancelar = QStringLiteral("CANCELAR");
  QString CaptionOK = QStringLiteral("OK");
  bool ExibirCancelar = false;
  /// Milliseconds (at the clock's pace) until the automatic result; 0 or less: no countdown.
  int TempoEspera = 0;
  /// The moment of the automatic result, set when shown.
  std::optional<TDeadline> HoraLimite;
  /// The automatic result is cancel, and the count runs on the cancel button.
  bool CancelarAoExpirar = false;

 protected:
  void FormShow() override;

 private:
  void tEsperaTimer();
};
