#pragma once

#include "platform/Sleeper.h"

/// Waits a nominal duration (at the clock's pace) on the GUI thread: the screen keeps painting and
/// timers keep running, while touches and keys wait until the pause is over, as they would behind the
/// kiosk's blocking pauses.
void PausarTela(TClock::Nominal duracao);

/// Paints what is pending (the texts just set) without handling touches or keys yet.
void AtualizarTela();
