#pragma once

#include <QWidget>

class QLabel;

/// The start-up splash: 588 by 388 pixels on white, a picture over the whole form, the module's name
/// at the top right (bold, silver) and a one-line caption at the bottom. A plain window, not one of
/// the framework's forms.
class TZVRGUISplashBase : public QWidget {
  Q_OBJECT

 public:
  explicit TZVRGUISplashBase(QWidget* parent = nullptr);

  QLabel* Image1 = nullptr;
  QLabel* lblNomeModulo = nullptr;
  QLabel* lblLegenda = nullptr;
};
