/*
 * Builds the splash as a fixed-size, frameless top-level window that stays on top. A gradient
 * label with the brand text fills the area above a one-line caption. The module-name label is kept
 * out of the layout and laid over the picture's top right corner. The window is centred on the
 * primary screen.
 */
#include "kiosk/ZVRGUISplashBase.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kLargura = 588;
constexpr int kAltura = 388;
}  // namespace

TZVRGUISplashBase::TZVRGUISplashBase(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("ZVRGUISplashBase");
  // Fixed at 588 by 388, so the hand-placed name label below always matches the width it is
  // computed from.
  setFixedSize(kLargura, kAltura);
  setStyleSheet("QWidget#ZVRGUISplashBase { background: #ffffff; }");

  // The picture: the product's name over the car park's blue.
  Image1 = new QLabel("ZELVOR", this);
  Image1->setObjectName("Image1");
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setStyleSheet(
      "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1f5fa8, stop:1 #0d2f57);"
      "color: #ffffff;");
  QFont marca("Calibri");
  marca.setPixelSize(72);
  marca.setBold(true);
  Image1->setFont(marca);

  lblNomeModulo = new QLabel(this);
  lblNomeModulo->setObjectName("lblNomeModulo");
  lblNomeModulo->setAlignment(Qt::AlignRight | Qt::AlignTop);
  lblNomeModulo->setStyleSheet("background: transparent; color: #c0c0c0;");
  QFont modulo("Calibri");
  modulo.setPixelSize(28);
  modulo.setBold(true);
  lblNomeModulo->setFont(modulo);

  lblLegenda = new QLabel("Iniciando...", this);
  lblLegenda->setObjectName("lblLegenda");
  lblLegenda->setStyleSheet("background: #ffffff; color: #1a1a1a; padding: 6px;");
  QFont legenda("Calibri");
  legenda.setPixelSize(16);
  lblLegenda->setFont(legenda);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Image1, 1);
  layout->addWidget(lblLegenda);
  // The module's name lies over the picture's top right corner.
  lblNomeModulo->setGeometry(0, 12, kLargura - 16, 40);
  // Raised so it stays drawn above the picture.
  lblNomeModulo->raise();
  // Moves the window's centre onto the screen's: on a 1920 by 1080 screen, (959, 539) − (293, 193)
  // puts the window at (666, 346). Without a primary screen the window is not moved.
  if (const QScreen* tela = QGuiApplication::primaryScreen()) move(tela->geometry().center() - rect().center());
}
