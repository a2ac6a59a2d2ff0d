/*
 * Checks the worker-thread base class TBRX_Thread through a subclass whose per-pass body is a
 * lambda set by the test, so each test scripts what every Processar call does and counts the
 * calls. A test starts the worker, lets it end through Terminate from either thread or through a
 * throwing pass, and joins it with WaitFor before reading its state. Both polling helpers give up
 * after five seconds, so a broken wait fails the test instead of hanging it. The variant that
 * pumps Qt events is used when the worker hands a method to the GUI thread with Synchronize, since
 * that hand-over runs in the main thread's event processing.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "framework/BRX_Thread.h"
#include "platform/Exception.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// Waits (real time) until `done` holds or 5 s pass.
template <class Pred>
bool Eventually(Pred done) {
  // The deadline is fixed once and the predicate is polled every 2 ms; false on timeout lets
  // ASSERT_TRUE stop the test rather than block the suite.
  const auto end = Clock::now() + 5s;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

/// As Eventually, with the GUI thread's events processed meanwhile (where hand-overs run).
template <class Pred>
bool EventuallyWithEvents(Pred done) {
  // processEvents runs before each check, on the thread that owns the QCoreApplication, so a
  // Synchronize call queued by the worker can run while the test waits.
  return Eventually([&] {
    QCoreApplication::processEvents();
    return done();
  });
}

/// A worker whose passes are scripted by the test.
class ScriptedThread : public TBRX_Thread {
 public:
  // Runs on the worker thread with the worker itself as argument, so a script can call Terminate,
  // Sleep or Synchronize from inside a pass; when empty a pass only counts.
  std::function<void(ScriptedThread&)> pass;
  // Atomic because the worker writes it while the test thread reads it.
  std::atomic<int> passes{0};
  using TBRX_Thread::Log;
  using TBRX_Thread::Sleep;
  using TBRX_Thread::Synchronize;

 protected:
  // The count goes up before the script runs, so a pass that throws still counts as one.
  void Processar() override {
    ++passes;
    if (pass) pass(*this);
  }
};

// The exception ends the loop without a stop request: Terminated stays false, the thread is
// Finished, and the message is kept as FatalMessage.
TEST(ThreadTest, PassThatRaises_EndsThreadAfterThatPass) {
  ScriptedThread t;
  t.pass = [](ScriptedThread&) { throw Exception("falha no passo"); };
  t.Start();
  t.WaitFor();
  EXPECT_EQ(t.passes.load(), 1);
  EXPECT_TRUE(t.Finished());
  EXPECT_FALSE(t.Terminated());
  EXPECT_EQ(t.FatalMessage(), "falha no passo");
}

// An int is not an Exception or a std::exception; the test expects the thread to record something
// as FatalException anyway and stop after the one pass.
TEST(ThreadTest, PassThatRaisesNonStdException_StillEndsThread) {
  ScriptedThread t;
  t.pass = [](ScriptedThread&) { throw 42; };
  t.Start();
  t.WaitFor();
  EXPECT_EQ(t.passes.load(), 1);
  EXPECT_TRUE(t.FatalException() != nullptr);
}

// The stop flag is already set when the loop starts, so no pass runs and nothing is recorded as
// fatal.
TEST(ThreadTest, TerminateBeforeStart_NeverRunsAPass) {
  ScriptedThread t;
  t.Terminate();
  t.Start();
  t.WaitFor();
  EXPECT_EQ(t.passes.load(), 0);
  EXPECT_TRUE(t.Finished());
  EXPECT_FALSE(t.FatalException());
}

// The 30 ms pause gives a worker that had started by mistake time to run a pass. The script is set
// before Start, so the worker never reads pass while it is being assigned.
TEST(ThreadTest, CreatedSuspended_RunsNothingUntilStarted) {
  auto t = TBRX_Thread::New<ScriptedThread>(true);
  std::this_thread::sleep_for(30ms);
  EXPECT_TRUE(t->Suspended());
  EXPECT_EQ(t->passes.load(), 0);
  t->pass = [](ScriptedThread& self) { self.Terminate(); };
  t->Start();
  t->WaitFor();
  EXPECT_EQ(t->passes.load(), 1);
}

// The count is read after the join and again 20 ms later; equal values show that no pass runs once
// WaitFor has returned.
TEST(ThreadTest, CreatedRunning_RepeatsPassesUntilTerminated) {
  auto t = TBRX_Thread::New<ScriptedThread>(false);
  ASSERT_TRUE(Eventually([&] { return t->passes.load() >= 3; }));
  t->Terminate();
  t->WaitFor();
  const int passes = t->passes.load();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(t->passes.load(), passes);
  EXPECT_TRUE(t->Finished());
}

// A 24-hour Sleep must be cut short by Terminate: the join must come within 200 ms and Sleep must
// return false, meaning the pause did not run to its end.
TEST(ThreadTest, StopRequestDuringLongPause_ReturnsAtOnce) {
  ScriptedThread t;
  std::atomic<bool> pausing{false};
  std::atomic<bool> fullPause{true};
  t.pass = [&](ScriptedThread& self) {
    pausing = true;
    fullPause = self.Sleep(24h);
  };
  t.Start();
  ASSERT_TRUE(Eventually([&] { return pausing.load(); }));
  std::this_thread::sleep_for(10ms);
  const auto before = Clock::now();
  t.Terminate();
  t.WaitFor();
  EXPECT_LT(Clock::now() - before, 200ms);
  EXPECT_FALSE(fullPause.load());
  EXPECT_EQ(t.passes.load(), 1);
}

// pthread_getattr_np is read from inside the worker, so it reports that thread's own stack; on
// failure size stays 0 and the second expectation fails.
TEST(ThreadTest, Stack_Is4MiB) {
  ScriptedThread t;
  std::atomic<size_t> stack{0};
  t.pass = [&](ScriptedThread& self) {
    pthread_attr_t attr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &size);
      pthread_attr_destroy(&attr);
    }
    stack = size;
    self.Terminate();
  };
  t.Start();
  t.WaitFor();
  EXPECT_EQ(TBRX_Thread::kStackSize, 4u * 1024u * 1024u);
  EXPECT_EQ(stack.load(), TBRX_Thread::kStackSize);
}

// Leaving the scope destroys the owner returned by New. ended is set inside the pass, so reading
// true afterwards shows that destruction woke the 24-hour Sleep and waited for the pass to finish.
TEST(ThreadTest, ReleasingOwnedThread_StopsAndJoinsIt) {
  std::atomic<bool> ended{false};
  {
    auto t = TBRX_Thread::New<ScriptedThread>(true);
    t->pass = [&](ScriptedThread& self) {
      if (!self.Sleep(24h)) ended = true;
    };
    t->Start();
    ASSERT_TRUE(Eventually([&] { return t->passes.load() >= 1; }));
  }
  EXPECT_TRUE(ended.load());
}

// Three cases: the event fires only when FLogAtivo is true and FOnLog is set. Log is called on the
// test thread without Start, so the callback runs at once.
TEST(ThreadTest, Log_CallsEventOnlyWhenActiveAndSet) {
  struct Case {
    bool ativo;
    bool comEvento;
    bool chamado;
  };
  for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    ScriptedThread t;
    QString recebido;
    t.FLogAtivo = c.ativo;
    if (c.comEvento) t.FOnLog = [&](const QString& msg) { recebido = msg; };
    t.Log("mensagem");
    EXPECT_EQ(recebido == "mensagem", c.chamado) << c.ativo << c.comEvento;
  }
}

// value is a local of the worker's pass written by the GUI thread. seenAfterReturn is true only if
// Synchronize returned after the method had run. The test thread pumps events until the worker
// finishes.
TEST(ThreadSynchronizeTest, FromWorker_RunsOnGuiThreadAndWaitsUntilItHasRun) {
  ScriptedThread t;
  std::atomic<QThread*> ranOn{nullptr};
  std::atomic<bool> seenAfterReturn{false};
  std::atomic<bool> result{false};
  t.pass = [&](ScriptedThread& self) {
    int value = 0;
    result = self.Synchronize([&] {
      ranOn = QThread::currentThread();
      value = 42;
    });
    seenAfterReturn = value == 42;
    self.Terminate();
  };
  t.Start();
  ASSERT_TRUE(EventuallyWithEvents([&] { return t.Finished(); }));
  EXPECT_EQ(ranOn.load(), QCoreApplication::instance()->thread());
  EXPECT_TRUE(seenAfterReturn.load());
  EXPECT_TRUE(result.load());
}

// Called on the thread that owns the QCoreApplication, with no worker running, Synchronize is
// expected to run the method inline and return true without any event processing.
TEST(ThreadSynchronizeTest, OnGuiThread_RunsDirectly) {
  ScriptedThread t;
  bool ran = false;
  EXPECT_TRUE(t.Synchronize([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

// The exception is thrown on the GUI thread but ends the worker as fatal with the same message, so
// it has travelled back to the worker's side.
TEST(ThreadSynchronizeTest, MethodRaises_RaisedAgainInTheWorker) {
  ScriptedThread t;
  t.pass = [](ScriptedThread& self) { self.Synchronize([] { throw Exception("falha na tela"); }); };
  t.Start();
  ASSERT_TRUE(EventuallyWithEvents([&] { return t.Finished(); }));
  EXPECT_EQ(t.FatalMessage(), "falha na tela");
}

TEST(ThreadSynchronizeTest, StopWhileGuiThreadBusy_EndsTheWaitAndTheMethodNeverRuns) {
  // The GUI thread stops the worker while the worker waits for it: a join that waited for the
  // hand-over would never end.
  ScriptedThread t;
  std::atomic<bool> waiting{false};
  std::atomic<bool> ran{false};
  std::atomic<int> result{-1};
  // The test thread uses plain Eventually and never processes events, so the hand-over stays
  // queued. Terminate must release Synchronize's wait, which then returns false and gives result
  // 0.
  t.pass = [&](ScriptedThread& self) {
    waiting = true;
    result = self.Synchronize([&] { ran = true; }) ? 1 : 0;
    self.Terminate();
  };
  t.Start();
  ASSERT_TRUE(Eventually([&] { return waiting.load(); }));
  std::this_thread::sleep_for(30ms);
  const auto before = Clock::now();
  t.Terminate();
  t.WaitFor();
  EXPECT_LT(Clock::now() - before, 500ms);
  EXPECT_EQ(result.load(), 0);
  // Events are processed only after the join; a hand-over still in the queue would run here, so
  // ran staying false shows the method was dropped.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran.load());
}

}  // namespace
