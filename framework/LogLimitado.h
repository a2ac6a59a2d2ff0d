#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>

#include "platform/Sleeper.h"

/// Repeated faults of one device written at a bounded rate: of each kind (invalid frames, a refused
/// command-port peer, a failed command...) at most one log row every interval. The first of a kind
/// is written at once; those that follow within the interval are held back and counted, and the
/// next row of that kind (written by the next fault after the interval, or by Descarregar once the
/// interval has passed) carries the count of those not written. A flood of bad input thus costs a
/// few rows instead of one per fault, and the gate is not held up writing them.
///
/// Thread-safe: a device's worker and its command port's thread report into the same limiter.
class TZVRLogLimitado {
 public:
  using EscreverFn = std::function<void(const QString&)>;
  using AgoraFn = std::function<std::chrono::steady_clock::time_point()>;

  /// Nominal time between two rows of one kind.
  static constexpr std::chrono::milliseconds kIntervalo{10000};

  /// `agora` tells the time (real, steady; the interval is nominal, TClock); tests may pass their own.
  explicit TZVRLogLimitado(TClock::Nominal intervalo = kIntervalo, AgoraFn agora = TClock::Now);

  /// One fault of kind `tipo`: `escrever` gets `texto` now, with the count of those held back
  /// before it, when no row of this kind went out in the last interval; otherwise it is held back.
  void Registrar(const QString& tipo, const QString& texto, const EscreverFn& escrever);
  /// True, counting as a row written now, when a row of kind `tipo` may be written: for faults the
  /// caller sums up itself (a batch of dropped reads) and writes only when allowed.
  bool Liberado(const QString& tipo);
  /// Writes, for every kind with faults held back whose interval has passed, the last of them with
  /// the count of the others; with `tudo`, whether or not the interval has passed (the worker ends).
  void Descarregar(bool tudo = false);

  /// The row of a fault written after `retidas` others of its kind were held back.
  static QString ComContagem(const QString& texto, qint64 retidas);

 private:
  struct Tipo {
    std::chrono::steady_clock::time_point ultimaEscrita{};
    bool escrito = false;
    qint64 retidas = 0;
    QString ultimoTexto;
    EscreverFn escrever;
  };
  bool Vencido(const Tipo& tipo) const;

  TClock::Nominal intervalo_;
  AgoraFn agora_;
  std::mutex mutex_;
  std::map<QString, Tipo> tipos_;
};
