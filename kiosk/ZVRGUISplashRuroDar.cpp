/*
 * Only sets the module name on the base splash; everything else is inherited.
 */
#include "kiosk/ZVRGUISplashRuroDar.h"

#include <QLabel>

TZVRGUISplashRuroDar::TZVRGUISplashRuroDar(QWidget* parent) : TZVRGUISplashBase(parent) {
  lblNomeModulo->setText("VevaZav");
}
