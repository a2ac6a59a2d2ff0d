/*
 * Turns nominal protocol durations into real time through one process-wide scale, and lets an
 * owner cut a worker's pauses short. TClock keeps the scale in an atomic. TDeadline fixes a
 * steady_clock end from a nominal window. TSleeper waits on a condition variable until that end or
 * a stop, and WaitInSlices polls blocking calls that cannot be woken in short slices.
 */
#include "platform/Sleeper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Unset, empty, unparsable, non-positive or infinite text gives 1.0, so "0.01" gives 0.01 and
// "fast" gives 1.0.
double ScaleFromEnvironment() {
  const char* text = std::getenv("ZELVOR_TIME_SCALE");
  if (text == nullptr || *text == '\0') return 1.0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return (end != text && value > 0.0 && std::isfinite(value)) ? value : 1.0;
}

std::atomic<double>& ScaleStore() {
  // Initialized once, at the first Scale or SetScale call.
  static std::atomic<double> scale{ScaleFromEnvironment()};
  return scale;
}
}  // namespace

double TClock::Scale() { return ScaleStore().load(std::memory_order_relaxed); }

void TClock::SetScale(double scale) {
  if (scale > 0.0 && std::isfinite(scale)) ScaleStore().store(scale, std::memory_order_relaxed);
}

milliseconds TClock::ToReal(Nominal nominal) {
  if (nominal.count() <= 0) return milliseconds(0);
  const double real = static_cast<double>(nominal.count()) * Scale();
  // Clamp before converting: a huge nominal duration must not overflow.
  const double capped = std::min(real, 1.0e12);
  // 30 nominal ms at scale 0.01 is 0.3 real ms, which rounds to 0 and is then raised to 1.
  return milliseconds(std::max<long long>(1, std::llround(capped)));
}

int TClock::ToRealMs(Nominal nominal) {
  const auto real = ToReal(nominal).count();
  return static_cast<int>(std::min<long long>(real, std::numeric_limits<int>::max()));
}

TClock::Nominal TClock::NominalSince(steady_clock::time_point realStart) {
  const auto real = std::chrono::duration_cast<milliseconds>(steady_clock::now() - realStart);
  // Real time is whole milliseconds before the division, so at scale 0.01 the result moves in
  // steps of 100.
  return Nominal(std::llround(static_cast<double>(real.count()) / Scale()));
}

TDeadline::TDeadline(TClock::Nominal window) : end_(steady_clock::now() + TClock::ToReal(window)) {}

bool TDeadline::Expired() const { return steady_clock::now() >= end_; }

int TDeadline::RemainingRealMs() const {
  const auto left = std::chrono::duration_cast<milliseconds>(end_ - steady_clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max()));
}

bool TSleeper::Sleep(TClock::Nominal nominal) {
  if (StopRequested()) return false;
  if (nominal.count() <= 0) return true;
  return SleepUntil(TDeadline(nominal));
}

bool TSleeper::SleepUntil(const TDeadline& deadline) {
  // The predicate is checked under the lock before any waiting, so a stop requested earlier
  // returns at once.
  std::unique_lock<std::mutex> lock(mutex_);
  // wait_until returns the predicate: true means a stop was requested.
  return !wake_.wait_until(lock, deadline.RealEnd(), [this] { return StopRequested(); });
}

void TSleeper::RequestStop() {
  {
    // Taking the lock orders the flag with a sleeper that is between its check and its wait.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
}

void TSleeper::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  stop_.store(false, std::memory_order_release);
}

bool TSleeper::WaitInSlices(TClock::Nominal window, const std::function<bool(int realMs)>& step) {
  const TDeadline deadline(window);
  for (;;) {
    if (StopRequested()) return false;
    const int left = deadline.RemainingRealMs();
    const int slice = std::min<int>(left, static_cast<int>(kSlice.count()));
    // Step runs before the expiry check, so even a zero window calls it once.
    if (step(slice)) return true;
    if (deadline.Expired()) return false;
  }
}
