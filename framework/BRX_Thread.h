#pragma once

#include <pthread.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Sleeper.h"

struct TBRX_ThreadStopper;

/// Base of every long-running worker (device supervisor, device workers, cash-acceptor poller): a
/// 4 MiB stack, a body that repeats the work pass `Processar` until told to terminate, and an
/// optional log event.
///
/// Lifetime: the owner holds the thread and ends it with Terminate() then WaitFor() (or simply
/// releases it through TBRX_ThreadPtr, whose deleter does both) before the objects the worker uses
/// go away. A worker never releases itself.
///
/// Pauses: every pause inside a pass goes through Sleeper() (Sleep() below), which Terminate()
/// wakes at once; a pass that waits on a socket uses Sleeper().WaitInSlices().
///
/// Construction: the constructor always leaves the thread suspended, so that no pass can run on a
/// half-built object; Start() runs it. New<T>(createSuspended, ...) builds and, when asked, starts.
class TBRX_Thread {
 public:
  /// 4 MiB, the stack of every worker.
  static constexpr std::size_t kStackSize = 4u * 1024u * 1024u;

  TBRX_Thread();
  /// Terminates and joins a thread that still runs (see the class comment: the owner should have
  /// done so before the derived parts went away). Must not be called from the thread itself.
  virtual ~TBRX_Thread();
  TBRX_Thread(const TBRX_Thread&) = delete;
  TBRX_Thread& operator=(const TBRX_Thread&) = delete;

  /// Builds a T and starts it unless `createSuspended`.
  template <class T, class... Args>
  static std::unique_ptr<T, TBRX_ThreadStopper> New(bool createSuspended, Args&&... args);

  /// Starts a suspended thread; does nothing when it was started already. Throws Exception when
  /// the system cannot create the thread.
  void Start();
  /// Asks the body to end after the current pass and wakes the pass's pauses. Any thread may call it.
  void Terminate();
  /// Waits until the body has ended (returns at once for a thread never started). Not from itself.
  void WaitFor();

  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
  /// True once started and not ended yet.
  bool Running() const { return started_.load() && !finished_.load(); }
  bool Suspended() const { return !started_.load(); }
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  /// The exception that left the body and ended the thread, if any (nobody has to read it).
  std::exception_ptr FatalException() const;
  /// Its message, empty when the thread ended normally.
  QString FatalMessage() const;

  /// The stop request and the pauses it wakes; shared with whatever the worker waits in.
  TSleeper& Sleeper() { return sleeper_; }

  /// The log event; set both before the thread starts.
  bool FLogAtivo = false;
  std::function<void(const QString&)> FOnLog;

 protected:
  /// The body: runs Processar while not terminated, with no pause between passes; an exception
  /// that leaves a pass ends it. Descendants that wrap the loop call it (TBRX_Thread::Execute()).
  virtual void Execute();
  /// One unit of work; empty here.
  virtual void Processar();
  /// Calls FOnLog with the message when FLogAtivo is true and FOnLog is set; otherwise nothing.
  virtual void Log(const QString& msg);

  /// A pause of a nominal duration that Terminate wakes: true when it ran in full.
  bool Sleep(std::chrono::milliseconds nominal) { return sleeper_.Sleep(nominal); }

  /// Hands `method` to the GUI thread (the thread of the Qt application object) and waits until it
  /// has run there; runs it directly when called on the GUI thread or when there is no application
  /// object. An exception the method raises is raised again here. A stop request ends the wait at
  /// once (false): a method the GUI thread has not started by then never runs, so an owner that
  /// stops the worker from the GUI thread never waits for a hand-over that cannot happen.
  bool Synchronize(const std::function<void()>& method);

 private:
  static void* ThreadMain(void* self);
  void Run();

  TSleeper sleeper_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> joined_{false};
  std::mutex lifeMutex_;           // orders Start and WaitFor (handle_)
  mutable std::mutex fatalMutex_;  // guards fatal_
  pthread_t handle_{};
  std::exception_ptr fatal_;
};

/// Deleter of an owned thread: terminate, join, release.
struct TBRX_ThreadStopper {
  void operator()(TBRX_Thread* thread) const {
    if (thread == nullptr) return;
    thread->Terminate();
    thread->WaitFor();
    delete thread;
  }
};

/// An owned worker thread that is stopped and joined when released.
template <class T>
using TBRX_ThreadPtr = std::unique_ptr<T, TBRX_ThreadStopper>;

template <class T, class... Args>
std::unique_ptr<T, TBRX_ThreadStopper> TBRX_Thread::New(bool createSuspended, Args&&... args) {
  TBRX_ThreadPtr<T> thread(new T(std::forward<Args>(args)...));
  if (!createSuspended) thread->Start();
  return thread;
}
