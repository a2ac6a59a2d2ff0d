#pragma once

#include <QtGlobal>
#include <algorithm>
#include <chrono>

#include "platform/Sleeper.h"

/// Reads of a device dropped without a decision or an answer, summed up until they are reported: a
/// read that waited more than kIdadeMaxima since it arrived (the car it was read for has likely
/// gone, and a gate must not open for it), or one that did not fit in a full queue.
struct TZVRLeiturasDescartadas {
  /// The longest a read may wait, from its arrival to the start of its decision (nominal).
  static constexpr std::chrono::milliseconds kIdadeMaxima{5000};

  qint64 quantidade = 0;
  /// How long the oldest of them had waited (nominal).
  TClock::Nominal maisAntiga{0};

  static bool Antiga(std::chrono::steady_clock::time_point chegada) {
    return TClock::NominalSince(chegada) > kIdadeMaxima;
  }
  /// One more read dropped, which arrived at `chegada`.
  void Somar(std::chrono::steady_clock::time_point chegada) {
    ++quantidade;
    maisAntiga = std::max(maisAntiga, TClock::NominalSince(chegada));
  }
};
