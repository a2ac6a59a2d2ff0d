#include "framework/gui/PageTurns.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>

namespace {

/// Stands before the page control's own page keys; see TurnPagesThroughTheTabs.
class TPageKeys : public QObject {
 public:
  explicit TPageKeys(QTabWidget* pages) : QObject(pages), pages_(pages) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !IsPageKey(*static_cast<QKeyEvent*>(event))) return false;
    QTabBar* tabs = pages_->tabBar();
    if (!tabs->isVisibleTo(pages_)) {
      // Not this page control's key: it goes on to the controls around it.
      event->ignore();
      return true;
    }
    // One page alone turns nothing, and the key goes on as the page control leaves it.
    if (pages_->count() < 2) return false;
    tabs->setFocus(Qt::TabFocusReason);
    // Refused by the control that had the focus: the key ends here and the page stays.
    return !tabs->hasFocus();
  }

 private:
  static bool IsPageKey(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) && key.modifiers().testFlag(Qt::ControlModifier);
  }

  QTabWidget* pages_;
};

}  // namespace

void TurnPagesThroughTheTabs(QTabWidget* pages) {
  pages->tabBar()->setFocusPolicy(Qt::WheelFocus);
  pages->installEventFilter(new TPageKeys(pages));
}
