#pragma once

#include "kiosk/ZVRGUISplashBase.h"

/// The kiosk's splash: the base splash with the module name "VevaZav".
class TZVRGUISplashRuroDar : public TZVRGUISplashBase {
  Q_OBJECT

 public:
  explicit TZVRGUISplashRuroDar(QWidget* parent = nullptr);
};
