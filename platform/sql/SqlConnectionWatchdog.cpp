#include "platform/sql/SqlConnectionWatchdog.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

struct TSqlWatchdog::Call::Entry {
  Clock::time_point deadline;
  Cutter cut;
  bool fired = false;
};

namespace {

/// The calls being watched and the thread that watches them. Made once and never released: the
/// thread is detached and serves the process to its very end (sessions closed at exit are watched
/// too).
struct Watchdog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::shared_ptr<TSqlWatchdog::Call::Entry>> calls;
  std::optional<Clock::time_point> stopDeadline;
  /// When the thread wakes next by itself; none while it waits for a call to watch.
  std::optional<Clock::time_point> wakesAt;

  static Watchdog& Instance() {
    static Watchdog* watchdog = [] {
      auto* w = new Watchdog;
      std::thread([w] { w->Run(); }).detach();
      return w;
    }();
    return *watchdog;
  }

  Clock::time_point DeadlineOf(const TSqlWatchdog::Call::Entry& e) const {
    return stopDeadline ? std::min(e.deadline, *stopDeadline) : e.deadline;
  }

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      std::optional<Clock::time_point> next;
      const Clock::time_point now = Clock::now();
      for (auto& e : calls) {
        if (e->fired) continue;
        const Clock::time_point due = DeadlineOf(*e);
        if (due <= now) {
          // Cut while the call is registered: its session is still open, so the cut reaches it.
          e->fired = true;
          if (e->cut) e->cut();
        } else if (!next || due < *next) {
          next = due;
        }
      }
      wakesAt = next;
      if (next)
        changed.wait_until(lock, *next);
      else
        changed.wait(lock);
    }
  }
};

}  // namespace

TSqlWatchdog::Call::Call(std::chrono::milliseconds limit, Cutter cut) : entry_(std::make_shared<Entry>()) {
  entry_->deadline = Clock::now() + limit;
  entry_->cut = std::move(cut);
  Watchdog& w = Watchdog::Instance();
  std::lock_guard lock(w.mutex);
  w.calls.push_back(entry_);
  // Most calls end long before their deadline: the thread is woken only when this one is due first.
  if (!w.wakesAt || w.DeadlineOf(*entry_) < *w.wakesAt) w.changed.notify_all();
}

TSqlWatchdog::Call::~Call() {
  Watchdog& w = Watchdog::Instance();
  std::lock_guard lock(w.mutex);
  std::erase(w.calls, entry_);
}

bool TSqlWatchdog::Call::Cut() const {
  Watchdog& w = Watchdog::Instance();
  std::lock_guard lock(w.mutex);
  return entry_->fired;
}

void TSqlWatchdog::Stop(std::chrono::milliseconds grace) {
  Watchdog& w = Watchdog::Instance();
  std::lock_guard lock(w.mutex);
  w.stopDeadline = Clock::now() + grace;
  w.wakesAt.reset();
  w.changed.notify_all();
}

void TSqlWatchdog::Resume() {
  Watchdog& w = Watchdog::Instance();
  std::lock_guard lock(w.mutex);
  w.stopDeadline.reset();
  w.changed.notify_all();
}
