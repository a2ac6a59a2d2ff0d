/*
 * Wraps a callback as an event filter parented to its target, so the filter is deleted with the
 * target and needs no other owner.
 */
#include "kiosk/FiltroEventos.h"

#include <QObject>

namespace {

class TFiltro : public QObject {
 public:
  TFiltro(QObject* alvo, std::function<bool(QEvent*)> tratar) : QObject(alvo), tratar_(std::move(tratar)) {}

 protected:
  bool eventFilter(QObject*, QEvent* evento) override { return tratar_(evento); }

 private:
  std::function<bool(QEvent*)> tratar_;
};

}  // namespace

void FiltrarEventos(QObject* alvo, std::function<bool(QEvent*)> tratar) {
  alvo->installEventFilter(new TFiltro(alvo, std::move(tratar)));
}
