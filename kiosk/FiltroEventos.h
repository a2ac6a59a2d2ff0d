#pragma once

#include <functional>

class QEvent;
class QObject;

/// Runs `tratar` for each event `alvo` receives, before `alvo` handles it; returning true consumes the
/// event. The filter belongs to `alvo` and goes with it. For key events this runs after the form's key
/// preview, so it sees each key once, as the control gets it.
void FiltrarEventos(QObject* alvo, std::function<bool(QEvent*)> tratar);
