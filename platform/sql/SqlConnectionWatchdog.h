#pragma once

#include <chrono>
#include <functional>
#include <memory>

/// Bounds the blocking calls made on database sessions. A call registers its deadline with the way to
/// cut its session's link; when the deadline passes before the call has ended, the watchdog's own
/// thread cuts the link, so the call returns at once with an error. One watchdog serves the process.
///
///   TSqlWatchdog::Call call(limit, cut);
///   const bool ok = db.transaction();
///   if (call.Cut()) ...  // the call outlasted the limit; the session is gone
///
/// Times are real time (not the scaled pace of TClock): a database call takes what it takes.
class TSqlWatchdog {
 public:
  /// Cuts a session's link; called on the watchdog's thread, under its lock, while the call is still
  /// registered, so it must neither block nor enter a client library (a shutdown of the session's
  /// socket, a notification).
  using Cutter = std::function<void()>;

  /// One watched call: registered from construction to destruction. Without a cutter it is only
  /// timed (Cut() still reports a call that outlasted its limit).
  class Call {
   public:
    Call(std::chrono::milliseconds limit, Cutter cut);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    /// True once the deadline has passed while the call was registered (and its link was cut).
    bool Cut() const;

    struct Entry;

   private:
    std::shared_ptr<Entry> entry_;
  };

  /// The programs' stop: from now on every call, running or started later, ends within `grace`.
  /// The stop then never waits on a database that does not answer.
  static void Stop(std::chrono::milliseconds grace);
  /// Withdraws a stop (tests that stop and go on).
  static void Resume();
};
