#include "platform/serial/SerialLine.h"

#include <poll.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSerialPort>
#include <QThread>
#include <condition_variable>
#include <mutex>

namespace {

/// The device behind the descriptor hung up or went away.
bool HungUp(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

QSerialPort::Parity ParityOf(char parity) {
  switch (parity) {
    case 'E':
      return QSerialPort::EvenParity;
    case 'O':
      return QSerialPort::OddParity;
    case 'M':
      return QSerialPort::MarkParity;
    case 'S':
      return QSerialPort::SpaceParity;
    default:
      return QSerialPort::NoParity;
  }
}

QSerialPort::FlowControl FlowOf(const TSerialSettings& s) {
  if (s.hardwareFlowControl) return QSerialPort::HardwareControl;
  if (s.softwareFlowControl) return QSerialPort::SoftwareControl;
  return QSerialPort::NoFlowControl;
}

}  // namespace

/// The port and the thread it lives on. Members marked "port thread" are only touched there; the
/// others are guarded by `mutex`.
struct TSerialLine::Port {
  Port() {
    context.moveToThread(&thread);
    thread.start();
    Run([this] {
      serial = new QSerialPort(&context);
      QObject::connect(serial, &QSerialPort::readyRead, &context, [this] { Collect(); });
      QObject::connect(serial, &QSerialPort::errorOccurred, &context,
                       [this](QSerialPort::SerialPortError e) { OnError(e); });
    });
  }

  ~Port() {
    Run([this] {
      delete serial;  // closes the port
      serial = nullptr;
    });
    thread.quit();
    thread.wait();
  }

  /// Runs `task` on the port thread and waits for it.
  template <class Task>
  void Run(Task task) {
    QMetaObject::invokeMethod(&context, std::move(task), Qt::BlockingQueuedConnection);
  }

  // Port thread.
  void Collect() {
    const QByteArray bytes = serial->readAll();
    if (bytes.isEmpty()) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      splitter.Feed(bytes);
    }
    arrived.notify_all();
  }

  // Port thread: a device that vanished or cannot be read any more is closed, so that the
  // owner's next open starts afresh instead of reading a dead descriptor. A read or write that was
  // only told to try again (the port reports it as a read or resource error when a write's wait took
  // the bytes first, or the line was busy) leaves a port whose device is still there open.
  void OnError(QSerialPort::SerialPortError e) {
    if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError) return;
    if (!HungUp(serial->handle())) return;
    const QString why = serial->errorString();
    serial->close();
    std::lock_guard<std::mutex> lock(mutex);
    open = false;
    error = QStringLiteral("%1: %2").arg(serial->portName(), why);
  }

  // Port thread.
  bool OpenNow(const QString& name) {
    serial->close();
    serial->setPortName(name);
    serial->setBaudRate(settings.baudRate);
    serial->setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits));
    serial->setParity(ParityOf(settings.parity));
    serial->setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    serial->setFlowControl(FlowOf(settings));
    {
      std::lock_guard<std::mutex> lock(mutex);
      splitter.Clear();
      open = false;
      error.clear();
    }
    if (!serial->open(QIODevice::ReadWrite)) {
      std::lock_guard<std::mutex> lock(mutex);
      error = QStringLiteral("%1: %2").arg(name, serial->errorString());
      return false;
    }
    serial->clear();  // bytes left over from before the open belong to no reply we wait for
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    return true;
  }

  // Port thread.
  void CloseNow() {
    serial->close();
    std::lock_guard<std::mutex> lock(mutex);
    open = false;
  }

  // Port thread: the whole command goes out before any other task runs on the port.
  QString WriteNow(const QByteArray& bytes, int realMs) {
    if (!serial->isOpen()) return QStringLiteral("porta %1 fechada").arg(serial->portName());
    if (serial->write(bytes) != bytes.size()) return serial->errorString();
    while (serial->bytesToWrite() > 0) {
      if (!serial->waitForBytesWritten(realMs)) {
        const QString why =
            serial->error() == QSerialPort::TimeoutError ? QStringLiteral("tempo esgotado") : serial->errorString();
        serial->clear(QSerialPort::Output);
        return why;
      }
    }
    return QString();
  }

  QThread thread;
  QObject context;
  QSerialPort* serial = nullptr;  // port thread
  TSerialSettings settings;       // port thread

  mutable std::mutex mutex;
  std::condition_variable arrived;
  TLineSplitter splitter;
  bool open = false;
  QString error;
};

TSerialLine::TSerialLine(TSleeper& sleeper) : sleeper_(sleeper) {
  // The port's thread runs an event loop, which Qt gives only to a program with an application object.
  if (QCoreApplication::instance() == nullptr) {
    throw ESerialError(QStringLiteral("Porta serial sem o objeto de aplicação do Qt"));
  }
  port_ = std::make_unique<Port>();
}

TSerialLine::~TSerialLine() = default;

void TSerialLine::Configure(const TSerialSettings& settings) {
  port_->Run([this, settings] { port_->settings = settings; });
}

bool TSerialLine::Open(const QString& name) {
  bool opened = false;
  port_->Run([&] { opened = port_->OpenNow(name); });
  return opened;
}

void TSerialLine::Close() {
  port_->Run([this] { port_->CloseNow(); });
}

bool TSerialLine::IsOpen() const {
  std::lock_guard<std::mutex> lock(port_->mutex);
  return port_->open;
}

QString TSerialLine::ErrorString() const {
  std::lock_guard<std::mutex> lock(port_->mutex);
  return port_->error;
}

std::optional<TReceivedLine> TSerialLine::ReadLine(TClock::Nominal wait) {
  std::optional<TReceivedLine> line;
  sleeper_.WaitInSlices(wait, [&](int realMs) {
    std::unique_lock<std::mutex> lock(port_->mutex);
    port_->arrived.wait_for(lock, std::chrono::milliseconds(realMs), [&] { return port_->splitter.HasLine(); });
    line = port_->splitter.Next();
    return line.has_value();
  });
  return line;
}

void TSerialLine::Write(const QByteArray& bytes, TClock::Nominal window) {
  const int realMs = TClock::ToRealMs(window);
  QString failure;
  port_->Run([&] { failure = port_->WriteNow(bytes, realMs); });
  if (!failure.isEmpty()) throw ESerialError(QStringLiteral("Falha ao escrever na porta serial: %1").arg(failure));
}

std::uint64_t TSerialLine::DroppedLines() const {
  std::lock_guard<std::mutex> lock(port_->mutex);
  return port_->splitter.DroppedLines();
}
