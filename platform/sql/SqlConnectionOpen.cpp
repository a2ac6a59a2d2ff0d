#include "platform/sql/SqlConnectionOpen.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Exception.h"
#include "platform/sql/SqlConnectionWatchdog.h"

namespace {

/// How long an open waits for a database that did not answer a call lately: a server that is back
/// attaches well within it.
constexpr std::chrono::milliseconds kProbe{300};
/// How often the descriptors are looked through for the link of an attach under way.
constexpr std::chrono::milliseconds kLookEvery{1};

/// What the process knows of one database.
struct Target {
  int hanging = 0;            // attaches given up on and still waiting
  bool notAnswering = false;  // a call outlasted its limit, and no attach succeeded since
};

std::mutex gTargetsMutex;
std::map<QString, Target> gTargets;
int gHangingTotal = 0;

void AddHanging(const QString& target, int delta) {
  std::lock_guard lock(gTargetsMutex);
  gTargets[target].hanging += delta;
  gHangingTotal += delta;
}

void NoteAnswered(const QString& target) {
  std::lock_guard lock(gTargetsMutex);
  gTargets[target].notAnswering = false;
}

/// Set when the process begins to exit: a helper whose attach ends after that leaves its session
/// alone, since Qt's registry of sessions may already be gone.
std::mutex gExitMutex;
bool gExiting = false;
/// Sessions of attaches that ended during the exit: kept for good, since releasing them would reach
/// into what the exit tears down; held here so that they stay reachable rather than lost.
std::vector<QSqlDatabase>* gKeptAtExit = nullptr;

void NoteExit() {
  std::lock_guard lock(gExitMutex);
  gExiting = true;
}

/// One open, shared by the caller and the helper thread that attaches.
struct Attempt {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  bool cut = false;      // the time limit (or the stop) came first
  bool givenUp = false;  // the caller went on without it: the helper owns the session
  bool ok = false;
  QSqlError error;
};

}  // namespace

QString TimeLimitMessage(std::chrono::milliseconds limit) {
  return QStringLiteral("The database did not answer within %1 s").arg(QString::number(limit.count() / 1000.0));
}

int HangingSessionOpens() {
  std::lock_guard lock(gTargetsMutex);
  return gHangingTotal;
}

void NoteNotAnswering(const QString& target) {
  std::lock_guard lock(gTargetsMutex);
  gTargets[target].notAnswering = true;
}

std::shared_ptr<TSessionLink> OpenSessionWithin(const QString& name, const QString& target,
                                                std::chrono::milliseconds limit, quint16 linkPort) {
  std::chrono::milliseconds wait = limit;
  {
    std::lock_guard lock(gTargetsMutex);
    const Target& known = gTargets[target];
    if (known.hanging > 0) {
      QSqlDatabase::removeDatabase(name);
      throw EDatabaseConnectionLost(TimeLimitMessage(limit) + " (an earlier connection to it still waits)");
    }
    if (known.notAnswering) wait = std::min(limit, kProbe);
  }
  // Registered after Qt's registry of sessions was made (a session was added before this call), so
  // it runs before that registry goes at exit.
  static const bool exitNoted = (std::atexit(NoteExit), true);
  (void)exitNoted;
  TLinkClaim claim(linkPort);
  if (linkPort != 0 && !claim.Begin(std::chrono::steady_clock::now() + wait)) {
    QSqlDatabase::removeDatabase(name);
    throw EDatabaseConnectionLost(TimeLimitMessage(wait) + " (an earlier connection to it is still connecting)");
  }
  auto attempt = std::make_shared<Attempt>();
  std::thread([db = QSqlDatabase::database(name, false), attempt, name, target]() mutable {
    const bool ok = db.open();
    std::unique_lock lock(attempt->mutex);
    attempt->done = true;
    attempt->ok = ok;
    attempt->error = db.lastError();
    if (ok) NoteAnswered(target);
    if (!attempt->givenUp) {
      db = QSqlDatabase();  // the caller owns the session: no copy of it stays here
      attempt->changed.notify_all();
      return;
    }
    lock.unlock();
    std::lock_guard exitLock(gExitMutex);
    if (gExiting) {
      if (gKeptAtExit == nullptr) gKeptAtExit = new std::vector<QSqlDatabase>;
      gKeptAtExit->push_back(db);
      return;
    }
    if (ok) db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    AddHanging(target, -1);
  }).detach();

  {
    TSqlWatchdog::Call call(wait, [attempt] {
      std::lock_guard lock(attempt->mutex);
      attempt->cut = true;
      attempt->changed.notify_all();
    });
    std::unique_lock lock(attempt->mutex);
    const auto over = [&] { return attempt->done || attempt->cut; };
    // While the attach connects, its link is looked for between short waits.
    while (linkPort != 0 && !over()) {
      lock.unlock();
      const bool found = claim.Look();
      lock.lock();
      if (found) break;
      attempt->changed.wait_for(lock, kLookEvery, over);
    }
    attempt->changed.wait(lock, over);
    if (!attempt->done) {
      attempt->givenUp = true;
      AddHanging(target, +1);
      throw EDatabaseConnectionLost(TimeLimitMessage(wait));
    }
  }
  if (attempt->ok) {
    claim.Look();  // an attach that ended between two looks
    return claim.Take();
  }
  const QString error = attempt->error.text().trimmed();
  const bool lost = attempt->error.type() == QSqlError::ConnectionError;
  QSqlDatabase::removeDatabase(name);
  const QString message = error.isEmpty() ? QStringLiteral("Could not connect to the database") : error;
  if (lost) throw EDatabaseConnectionLost(message);
  throw EDatabaseError(message);
}
