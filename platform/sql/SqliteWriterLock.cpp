/*
 * Keeps one writer at a time per SQLite file across the process's threads. LockOf hands out a
 * FileLock (mutex, condition variable and held flag) per key that KeyOf derives from the path. The
 * constructor waits on that flag and sets it, and the destructor clears it and wakes one waiter. A
 * thread-local ThreadWrites records which files the calling thread holds and the work queued with
 * AfterThisThreadWrites. The destructor runs that work after the lock is released.
 */
#include "platform/sql/SqliteWriterLock.h"

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <QFileInfo>

#include "platform/Exception.h"

namespace {

// held is read and written only under mutex, and free is notified each time held is cleared.
struct FileLock {
  std::mutex mutex;
  std::condition_variable free;
  bool held = false;
};

/// The lock of one file, kept for the life of the process (a program writes few files).
FileLock& LockOf(const QString& key) {
  // Entries are never erased, so the reference returned stays valid after mapMutex is released.
  static std::mutex mapMutex;
  static std::map<QString, std::unique_ptr<FileLock>> locks;
  std::lock_guard lock(mapMutex);
  std::unique_ptr<FileLock>& entry = locks[key];
  if (!entry) entry = std::make_unique<FileLock>();
  return *entry;
}

/// One key per file, however its path is written.
QString KeyOf(const QString& file) {
  const QFileInfo info(file);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

struct Pending {
  std::function<void()> work;
  QString lostNote;
};

/// The files the thread writes now, and what waits for the end of each write.
struct ThreadWrites {
  std::set<QString> held;
  std::map<QString, std::vector<Pending>> after;

  // A thread ending with work still queued runs none of it and prints each lostNote instead.
  ~ThreadWrites() {
    for (const auto& [file, pending] : after)
      for (const Pending& p : pending) std::fprintf(stderr, "%s\n", p.lostNote.toUtf8().constData());
  }
};

thread_local ThreadWrites tWrites;

}  // namespace

TSqliteWriterLock::TSqliteWriterLock(const QString& databaseFile) : file_(KeyOf(databaseFile)) {
  // Without this check, a second writer on the same thread would wait on its own lock until kWait
  // ran out.
  if (tWrites.held.count(file_) != 0) {
    throw EDatabaseError("SQLite database " + file_ +
                         " is already being written by this thread in another transaction");
  }
  FileLock& lock = LockOf(file_);
  std::unique_lock guard(lock.mutex);
  const TDeadline deadline(kWait);
  // The predicate makes spurious wakeups go back to waiting. With kWait at 10000 the message reads
  // "10 s".
  if (!lock.free.wait_until(guard, deadline.RealEnd(), [&lock] { return !lock.held; })) {
    throw EDatabaseError(QStringLiteral("No turn to write SQLite database %1 within %2 s: another transaction "
                                        "is still writing it")
                             .arg(file_)
                             .arg(kWait.count() / 1000));
  }
  lock.held = true;
  tWrites.held.insert(file_);
}

// held is cleared under the mutex, and notify runs after the guard is released. The thread's
// record is erased and the pending list moved out before any work runs, so work that writes the
// file again takes a fresh lock and queues anew.
TSqliteWriterLock::~TSqliteWriterLock() {
  FileLock& lock = LockOf(file_);
  {
    std::lock_guard guard(lock.mutex);
    lock.held = false;
  }
  lock.free.notify_one();
  tWrites.held.erase(file_);
  auto it = tWrites.after.find(file_);
  if (it == tWrites.after.end()) return;
  const std::vector<Pending> pending = std::move(it->second);
  tWrites.after.erase(it);
  for (const Pending& p : pending) p.work();
}

bool TSqliteWriterLock::HeldByThisThread(const QString& databaseFile) {
  return tWrites.held.count(KeyOf(databaseFile)) != 0;
}

// The key is computed as the constructor computes it, so any spelling of the same file's path
// matches.
void TSqliteWriterLock::AfterThisThreadWrites(const QString& databaseFile, std::function<void()> work,
                                              const QString& lostNote) {
  const QString key = KeyOf(databaseFile);
  if (tWrites.held.count(key) == 0) {
    work();
    return;
  }
  tWrites.after[key].push_back({std::move(work), lostNote});
}
