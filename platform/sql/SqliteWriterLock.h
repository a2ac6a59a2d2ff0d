#pragma once

#include <functional>

#include <QString>

#include "platform/Sleeper.h"

/// One writer at a time per SQLite database file in this process. SQLite lets one session write a
/// file at a time: a second writer would spin in SQLite's busy wait, or fail at once when it has
/// to turn a read into a write. Writers of the process queue here instead, each holding the file's
/// lock from its BEGIN IMMEDIATE to its commit or rollback; readers never take it.
class TSqliteWriterLock {
 public:
  /// How long a writer waits for the one before it.
  static constexpr TClock::Nominal kWait{10000};

  /// Takes the lock of the file for the calling thread. Throws EDatabaseError when the wait runs
  /// out, and at once when this thread already writes the file in another transaction (it would
  /// wait for itself).
  explicit TSqliteWriterLock(const QString& databaseFile);
  /// Lets go of the lock, then runs what the thread left for after its write (AfterThisThreadWrites).
  ~TSqliteWriterLock();
  TSqliteWriterLock(const TSqliteWriterLock&) = delete;
  TSqliteWriterLock& operator=(const TSqliteWriterLock&) = delete;

  /// True when the calling thread holds the lock of the file.
  static bool HeldByThisThread(const QString& databaseFile);
  /// Runs `work` at once when the calling thread holds no lock of the file, otherwise right after
  /// the thread lets go of it. `work` must not throw. Should the thread end still holding the lock,
  /// `lostNote` goes to standard error instead.
  static void AfterThisThreadWrites(const QString& databaseFile, std::function<void()> work, const QString& lostNote);

 private:
  QString file_;
};
