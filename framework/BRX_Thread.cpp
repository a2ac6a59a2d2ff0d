#include "framework/BRX_Thread.h"

#include <cstring>

#include "platform/Exception.h"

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

void TBRX_Thread::Log(const QString& msg) {
  if (FLogAtivo && FOnLog) FOnLog(msg);
}
