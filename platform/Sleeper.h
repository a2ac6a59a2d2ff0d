#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

/// The pace of every wait in the programs. Durations in code are nominal (the protocol's own: a
/// 1000 ms reply window, a 2 s pause); a wait takes nominal x scale of real time. The scale is 1 in
/// the programs; tests lower it (SetScale, or the environment variable ZELVOR_TIME_SCALE read at the
/// first use) so the real protocol runs faster.
class TClock {
 public:
  using Nominal = std::chrono::milliseconds;

  /// The current scale (real seconds per nominal second), > 0.
  static double Scale();
  /// Sets the scale for the whole process; values <= 0 are ignored.
  static void SetScale(double scale);
  /// Real time that a nominal duration takes at the current scale; a positive duration takes at
  /// least 1 ms, so a scaled-down wait still yields to the peer it waits for.
  static std::chrono::milliseconds ToReal(Nominal nominal);
  /// Real milliseconds of a nominal duration, as an int for waitFor*-style calls (0 when <= 0).
  static int ToRealMs(Nominal nominal);
  /// Nominal time elapsed since `realStart` (a steady_clock point), for "how long since" checks.
  static Nominal NominalSince(std::chrono::steady_clock::time_point realStart);
  /// Real monotonic now.
  static std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
};

/// A point a nominal duration from its creation: reply windows and time-outs.
class TDeadline {
 public:
  explicit TDeadline(TClock::Nominal window);
  bool Expired() const;
  /// Real milliseconds left, 0 when expired (for socket waits).
  int RemainingRealMs() const;
  std::chrono::steady_clock::time_point RealEnd() const { return end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

/// A stop request with the pauses it cuts short. Every pause of a worker goes through its sleeper,
/// so that the worker's owner, by asking it to stop, wakes it at once. Thread-safe: the owner calls
/// RequestStop from its thread, the worker sleeps on its own.
class TSleeper {
 public:
  /// The real length of one slice of a sliced wait (see WaitInSlices).
  static constexpr std::chrono::milliseconds kSlice{20};

  TSleeper() = default;
  TSleeper(const TSleeper&) = delete;
  TSleeper& operator=(const TSleeper&) = delete;

  /// Pauses for a nominal duration. True when the whole pause ran; false, at once, when a stop is
  /// requested before or during it.
  bool Sleep(TClock::Nominal nominal);
  /// Pauses until the deadline; same result as Sleep.
  bool SleepUntil(const TDeadline& deadline);

  /// Asks to stop and wakes every pause of this sleeper, now and later.
  void RequestStop();
  bool StopRequested() const { return stop_.load(std::memory_order_acquire); }
  /// Withdraws a stop request (a sleeper reused after its worker was stopped and started again).
  void Reset();

  /// A blocking wait that cannot itself be woken (QTcpSocket::waitForReadyRead, QUdpSocket's,
  /// QSerialPort's): calls `step` with real slices of at most kSlice ms until it returns true
  /// (result true), the nominal window ends or a stop is requested (result false). `step` gets the
  /// real milliseconds it may block, and should block that long when nothing arrives.
  bool WaitInSlices(TClock::Nominal window, const std::function<bool(int realMs)>& step);

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
};
