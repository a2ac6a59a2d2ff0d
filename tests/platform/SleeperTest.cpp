/*
 * Checks the sleeper and clock helpers against the steady clock. A process-wide time scale shrinks
 * every nominal wait, and a deadline counts down in scaled real time. A stop request wakes current
 * sleepers at once and makes later sleeps return false until Reset. Each test that depends on the
 * scale sets it through ScaleGuard, so the previous value comes back when the test's scope ends.
 * The timing checks use wide upper bounds, so a slow machine may stretch a wait, but the lower
 * bounds catch a wait that ends early.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Sleeper.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// Sets the process-wide time scale for one test and puts the old one back.
class ScaleGuard {
 public:
  // Reads the current scale before setting the new one so the destructor can restore it; otherwise
  // later tests in the process would inherit a shortened or stretched clock.
  explicit ScaleGuard(double scale) : old_(TClock::Scale()) { TClock::SetScale(scale); }
  ~ScaleGuard() { TClock::SetScale(old_); }

 private:
  double old_;
};

TEST(SleeperTest, Sleep_RunsItsWholeTime) {
  ScaleGuard scale(1.0);
  TSleeper s;
  const auto start = Clock::now();
  EXPECT_TRUE(s.Sleep(60ms));
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 60ms);
  EXPECT_LT(took, 500ms);
}

TEST(SleeperTest, TimeScale_ShortensEveryWait) {
  ScaleGuard scale(0.01);
  TSleeper s;
  auto start = Clock::now();
  EXPECT_TRUE(s.Sleep(2000ms));  // a 2 s pause of the protocol, 20 ms real
  EXPECT_LT(Clock::now() - start, 500ms);
  // 20 ms is 2000 ms times 0.01: the scaled wait must still run its whole real length.
  EXPECT_GE(Clock::now() - start, 20ms);

  TDeadline window(1000ms);
  // At scale 0.01 the 1000 ms window is 10 ms of real time, so no more than 10 can remain.
  EXPECT_LE(window.RemainingRealMs(), 10);
  start = Clock::now();
  while (!window.Expired()) std::this_thread::sleep_for(1ms);
  EXPECT_LT(Clock::now() - start, 200ms);
  // Once expired, the remaining time reads zero, not a negative count.
  EXPECT_EQ(window.RemainingRealMs(), 0);
}

TEST(SleeperTest, ScaleIgnoresNonPositiveValues) {
  ScaleGuard scale(0.5);
  // Zero and negative scales are ignored, so the guard's 0.5 stays in force, as the next check
  // reads back.
  TClock::SetScale(0);
  TClock::SetScale(-3);
  EXPECT_DOUBLE_EQ(TClock::Scale(), 0.5);
  EXPECT_EQ(TClock::ToReal(1000ms), 500ms);
  EXPECT_EQ(TClock::ToReal(0ms), 0ms);
  // At scale 0.5, 24 h maps to 12 h, that is 43,200,000 ms.
  EXPECT_EQ(TClock::ToReal(24h), std::chrono::milliseconds(12 * 3600 * 1000));
}

TEST(SleeperTest, StopRequestedBefore_SleepReturnsAtOnce) {
  // No guard here: a stop requested before the sleep makes even a 24 h sleep return false at once,
  // and Reset clears it so the next sleep succeeds.
  TSleeper s;
  s.RequestStop();
  const auto start = Clock::now();
  EXPECT_FALSE(s.Sleep(24h));
  EXPECT_LT(Clock::now() - start, 50ms);
  s.Reset();
  EXPECT_TRUE(s.Sleep(1ms));
}

TEST(SleeperTest, StopRequestDuringLongSleep_WakesItAtOnce) {
  ScaleGuard scale(1.0);
  TSleeper s;
  std::atomic<bool> result{true};
  Clock::time_point woke;
  std::thread sleeper([&] {
    result = s.Sleep(24h);
    woke = Clock::now();
  });
  std::this_thread::sleep_for(30ms);
  const auto asked = Clock::now();
  s.RequestStop();
  sleeper.join();
  EXPECT_FALSE(result.load());
  // The thread is inside a 24 h sleep when the stop comes; waking within 100 ms of the request
  // shows the stop interrupts a wait already under way.
  EXPECT_LT(woke - asked, 100ms);
}

TEST(SleeperTest, OneStopWakesEverySleeperOfIt) {
  TSleeper s;
  std::atomic<int> woken{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      if (!s.Sleep(24h)) ++woken;
    });
  std::this_thread::sleep_for(30ms);
  s.RequestStop();
  for (auto& t : threads) t.join();
  // All four threads share one sleeper; a single RequestStop must release each of them with false.
  EXPECT_EQ(woken.load(), 4);
}

TEST(SleeperTest, WaitInSlices_EndsOnSuccessWindowOrStop) {
  ScaleGuard scale(1.0);
  {  // the step succeeds on its third slice; no slice is longer than kSlice
    TSleeper s;
    int calls = 0;
    int longest = 0;
    EXPECT_TRUE(s.WaitInSlices(1000ms, [&](int ms) {
      longest = std::max(longest, ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return ++calls == 3;
    }));
    EXPECT_EQ(calls, 3);
    // Every slice handed to the step is at most kSlice long.
    EXPECT_LE(longest, TSleeper::kSlice.count());
  }
  {  // the window ends
    TSleeper s;
    const auto start = Clock::now();
    EXPECT_FALSE(s.WaitInSlices(100ms, [](int ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return false;
    }));
    EXPECT_GE(Clock::now() - start, 100ms);
    // The 100 ms window ends the wait although the step never succeeds, and the call returns
    // false.
    EXPECT_LT(Clock::now() - start, 400ms);
  }
  {  // a stop request ends a long window within a slice
    TSleeper s;
    std::thread stopper([&] {
      std::this_thread::sleep_for(30ms);
      s.RequestStop();
    });
    const auto start = Clock::now();
    EXPECT_FALSE(s.WaitInSlices(1h, [](int ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return false;
    }));
    stopper.join();
    // A one-hour window stopped after 30 ms returns false well before 200 ms.
    EXPECT_LT(Clock::now() - start, 200ms);
  }
}

TEST(SleeperTest, NominalSince_UndoesTheScale) {
  ScaleGuard scale(0.1);
  const auto start = Clock::now();
  std::this_thread::sleep_for(50ms);
  const auto nominal = TClock::NominalSince(start);
  // 50 ms of real time at scale 0.1 reads back as at least 500 ms of nominal time.
  EXPECT_GE(nominal, 500ms);
  EXPECT_LT(nominal, 2000ms);
}

}  // namespace
