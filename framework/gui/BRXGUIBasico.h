#pragma once

#include "framework/gui/BRXGUIBase.h"

class QFrame;

/// A base form whose keys reach FormKeyDown first (key preview) and whose controls sit on one panel
/// that fills it, `pnl_FormBasico`.
class TBRXGUIBasico : public TBRXGUIBase {
  Q_OBJECT

 public:
  explicit TBRXGUIBasico(QWidget* parent = nullptr);

  QFrame* pnl_FormBasico;
};
