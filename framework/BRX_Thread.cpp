#include "framework/BRX_Thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <cstring>

#include "platform/Exception.h"

namespace {

/// One method handed to the GUI thread, shared by the waiting worker and the queued call (which
/// may outlive the wait when the worker stopped waiting).
struct THandOver {
  enum class Stage { Queued, Running, Done, Abandoned };
  std::mutex mutex;
  std::condition_variable done;
  Stage stage = Stage::Queued;
  std::function<void()> method;
  std::exception_ptr error;

  // GUI thread.
  void Run() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stage == Stage::Abandoned) return;
      stage = Stage::Running;
    }
    std::exception_ptr raised;
    try {
      method();
    } catch (...) {
      raised = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      error = raised;
      stage = Stage::Done;
    }
    done.notify_all();
  }
};

}  // namespace

TBRX_Thread::TBRX_Thread() = default;

TBRX_Thread::~TBRX_Thread() {
  // Last resort: the owner stops and joins before the derived parts go (TBRX_ThreadStopper).
  Terminate();
  WaitFor();
}

void TBRX_Thread::Start() {
  std::lock_guard<std::mutex> lock(lifeMutex_);
  if (started_.load()) return;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStackSize);
  const int rc = pthread_create(&handle_, &attr, &TBRX_Thread::ThreadMain, this);
  pthread_attr_destroy(&attr);
  if (rc != 0) throw Exception(QStringLiteral("Não foi possível criar a thread: %1").arg(std::strerror(rc)));
  started_.store(true);
}

void TBRX_Thread::Terminate() {
  terminated_.store(true, std::memory_order_release);
  sleeper_.RequestStop();
}

void TBRX_Thread::WaitFor() {
  std::lock_guard<std::mutex> lock(lifeMutex_);
  if (!started_.load() || joined_.load()) return;
  // A worker that waits for itself would never return; its owner joins it.
  if (pthread_equal(pthread_self(), handle_)) return;
  pthread_join(handle_, nullptr);
  joined_.store(true);
}

std::exception_ptr TBRX_Thread::FatalException() const {
  std::lock_guard<std::mutex> lock(fatalMutex_);
  return fatal_;
}

QString TBRX_Thread::FatalMessage() const {
  const std::exception_ptr fatal = FatalException();
  if (!fatal) return QString();
  try {
    std::rethrow_exception(fatal);
  } catch (const std::exception& e) {
    return ExceptionMessage(e);
  } catch (...) {
    return QStringLiteral("exceção desconhecida");
  }
}

void* TBRX_Thread::ThreadMain(void* self) {
  static_cast<TBRX_Thread*>(self)->Run();
  return nullptr;
}

void TBRX_Thread::Run() {
  try {
    Execute();
  } catch (...) {
    // An exception that leaves the body ends the thread; it is kept, not reported.
    std::lock_guard<std::mutex> lock(fatalMutex_);
    fatal_ = std::current_exception();
  }
  finished_.store(true, std::memory_order_release);
}

void TBRX_Thread::Execute() {
  while (!Terminated()) Processar();
}

void TBRX_Thread::Processar() {}

bool TBRX_Thread::Synchronize(const std::function<void()>& method) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    method();
    return true;
  }
  if (sleeper_.StopRequested()) return false;
  auto handOver = std::make_shared<THandOver>();
  handOver->method = method;
  QMetaObject::invokeMethod(
      app, [handOver] { handOver->Run(); }, Qt::QueuedConnection);

  std::unique_lock<std::mutex> lock(handOver->mutex);
  // The stop request cannot notify this condition, so the wait looks at it every slice.
  while (!handOver->done.wait_for(lock, TSleeper::kSlice, [&] { return handOver->stage == THandOver::Stage::Done; })) {
    if (sleeper_.StopRequested()) {
      if (handOver->stage == THandOver::Stage::Queued) handOver->stage = THandOver::Stage::Abandoned;
      return false;
    }
  }
  if (handOver->error) std::rethrow_exception(handOver->error);
  return true;
}

void TBRX_Thread::Log(const QString& msg) {
  if (FLogAtivo && FOnLog) FOnLog(msg);
}
