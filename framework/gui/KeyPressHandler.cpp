/*
 * Attaches a key handler to a control through an event filter that the control owns, so the filter
 * is deleted with the control.
 */
#include "framework/gui/KeyPressHandler.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

/// Lives as a child of the control it watches.
class KeyPressFilter : public QObject {
 public:
  KeyPressFilter(QWidget* controle, std::function<void(int&)> handler)
      : QObject(controle), handler_(std::move(handler)) {
    controle->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    int key = static_cast<QKeyEvent*>(event)->key();
    handler_(key);
    // Only a key set to 0 consumes the press; any other code the handler sets is not passed on to
    // the control.
    return key == 0;
  }

 private:
  std::function<void(int&)> handler_;
};

}  // namespace

void LigarKeyPress(QWidget* controle, std::function<void(int& key)> handler) {
  new KeyPressFilter(controle, std::move(handler));
}
