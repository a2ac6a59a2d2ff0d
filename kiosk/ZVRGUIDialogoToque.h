#pragma once

#include <QSize>
#include <QString>

#include "framework/gui/BRXGUIBasico.h"

class QLabel;
class QPushButton;

/// Base of the kiosk's touch dialogs (card-payment menu, field capture, message): borderless, large
/// bold type, the client panel with a lowered bevel. Showing one checks no permission. Each is made
/// by its caller with the main form as owner, filled, shown modally once and released.
class TZVRGUIDialogoToque : public TBRXGUIBasico {
  Q_OBJECT

 public:
  explicit TZVRGUIDialogoToque(QWidget* parent = nullptr);

  /// A text with the card network's carriage-return line breaks as screen lines.
  static QString TextoTela(const QString& texto);
  /// The height of one line of `widget`'s font: that of the letter "H".
  static int AlturaLinha(const QWidget* widget);

 protected:
  /// Borderless; the base forms' creation (the form grows by 7 pixels each way); no permission check.
  void FormCreate() override;

  /// Gives a control the dialogs' type (bold, 32 pixels).
  static void FonteDialogo(QWidget* controle);
  /// A title or message label in the dialogs' type.
  QLabel* NovoTexto(QWidget* pai, const char* nome, const QString& texto);
  /// A touch button that ends the dialog with `resultado` (0: ends nothing).
  QPushButton* NovoBotao(QWidget* pai, const char* nome, const QString& texto, QSize tamanho, int resultado);
  /// Grows the dialog by one line of `referencia`'s font for each carriage return in `texto`.
  void CrescerPorLinhas(const QString& texto, const QWidget* referencia);
};
