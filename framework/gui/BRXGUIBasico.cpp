/*
 * Places a borderless panel that fills the dialog with no margins or spacing, and turns key
 * preview on so that FormKeyDown sees keys before the focused control.
 */
#include "framework/gui/BRXGUIBasico.h"

#include <QFrame>
#include <QVBoxLayout>

TBRXGUIBasico::TBRXGUIBasico(QWidget* parent) : TBRXGUIBase(parent), pnl_FormBasico(new QFrame(this)) {
  pnl_FormBasico->setObjectName(QStringLiteral("pnl_FormBasico"));
  pnl_FormBasico->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnl_FormBasico);
  SetKeyPreview(true);
}
