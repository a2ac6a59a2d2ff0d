#include "server/equipment/TcpLink.h"

#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <utility>

#ifdef __linux__
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

/// One connection's thread: it makes the socket, connects, then runs an event loop that takes in
/// what arrives (stamped with its arrival time) and carries out the writes the owner posts.
class TZVRTcpLink::Connection : public QThread {
 public:
  Connection(QString host, quint16 port, int connectRealMs, qsizetype maxEntrada)
      : host_(std::move(host)), port_(port), connectRealMs_(connectRealMs), maxEntrada_(maxEntrada) {}
  ~Connection() override { Close(); }

  /// Starts the thread and waits until it has connected or failed: the failure's text, or empty.
  QString Open() {
    auto result = opened_.get_future();
    start();
    return result.get();
  }
  /// Ends the event loop (the socket is closed on the way out) and waits for the thread.
  void Close() {
    quit();
    wait();
  }

  bool IsOpen() const { return open_.load(); }
  int Descriptor() const { return descriptor_; }
  QString Error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }
  qint64 Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
  }
  std::vector<Chunk> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Chunk> chunks(std::make_move_iterator(input_.begin()), std::make_move_iterator(input_.end()));
    input_.clear();
    size_ = 0;
    return chunks;
  }
  qint64 TakeDropped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(dropped_, 0);
  }
  /// Waits up to `realMs` for bytes or the end of the connection; true when either is there.
  bool WaitInput(int realMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(realMs), [this] { return size_ > 0 || !open_.load(); });
  }
  /// Has the connection's thread write `bytes` within `realMs`; the future gets the failure's text,
  /// or an empty text once all bytes have left.
  std::future<QString> PostWrite(QByteArray bytes, int realMs) {
    auto done = std::make_shared<std::promise<QString>>();
    auto result = done->get_future();
    QMetaObject::invokeMethod(
        socket_,
        [this, done, bytes = std::move(bytes), realMs] {
          if (socket_->state() != QAbstractSocket::ConnectedState) {
            done->set_value(QStringLiteral("não conectado"));
          } else if (socket_->write(bytes) != bytes.size()) {
            done->set_value(socket_->errorString());
          } else if (socket_->bytesToWrite() > 0 && !socket_->waitForBytesWritten(realMs)) {
            done->set_value(QStringLiteral("escrita não concluída (%1)").arg(socket_->errorString()));
          } else {
            done->set_value(QString());
          }
        },
        Qt::QueuedConnection);
    return result;
  }

 protected:
  void run() override {
    QTcpSocket socket;
    socket.connectToHost(host_, port_);
    if (!socket.waitForConnected(connectRealMs_) || socket.state() != QAbstractSocket::ConnectedState) {
      opened_.set_value(socket.error() == QAbstractSocket::SocketTimeoutError ? QStringLiteral("tempo esgotado")
                                                                              : socket.errorString());
      return;
    }
    socket_ = &socket;
    descriptor_ = static_cast<int>(socket.socketDescriptor());
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { Received(socket_->readAll()); });
    // The reason comes with the error; the end, with the state. A write that timed out is no end.
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket, [this](QAbstractSocket::SocketError e) {
      if (e != QAbstractSocket::SocketTimeoutError) Failed(socket_->errorString());
    });
    QObject::connect(&socket, &QAbstractSocket::stateChanged, &socket, [this](QAbstractSocket::SocketState state) {
      if (state == QAbstractSocket::UnconnectedState) Ended();
    });
    open_ = true;
    opened_.set_value(QString());
    if (socket.bytesAvailable() > 0) Received(socket.readAll());
    exec();
    socket.abort();
    Ended();
  }

 private:
  void Received(QByteArray bytes) {
    if (bytes.isEmpty()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      size_ += bytes.size();
      input_.push_back({std::move(bytes), std::chrono::steady_clock::now()});
      // A flood: the oldest bytes go, so what is kept is the newest the device sent.
      while (size_ > maxEntrada_) {
        const qsizetype excess = size_ - maxEntrada_;
        QByteArray& oldest = input_.front().bytes;
        if (oldest.size() <= excess) {
          size_ -= oldest.size();
          dropped_ += oldest.size();
          input_.pop_front();
        } else {
          oldest.remove(0, excess);
          size_ -= excess;
          dropped_ += excess;
        }
      }
    }
    changed_.notify_all();
  }
  void Failed(const QString& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_.isEmpty()) error_ = why;
  }
  void Ended() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = false;
    }
    changed_.notify_all();
  }

  const QString host_;
  const quint16 port_;
  const int connectRealMs_;
  const qsizetype maxEntrada_;
  std::promise<QString> opened_;
  QTcpSocket* socket_ = nullptr;  // lives on this thread while the event loop runs
  std::atomic<int> descriptor_{-1};
  std::atomic<bool> open_{false};

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk> input_;
  qint64 size_ = 0;
  qint64 dropped_ = 0;
  QString error_;
};

namespace {
QByteArray Joined(std::vector<TZVRTcpLink::Chunk> chunks) {
  if (chunks.size() == 1) return std::move(chunks.front().bytes);
  QByteArray bytes;
  for (auto& chunk : chunks) bytes += chunk.bytes;
  return bytes;
}
}  // namespace

TZVRTcpLink::TZVRTcpLink(TSleeper& sleeper, qsizetype maxEntrada) : sleeper_(sleeper), maxEntrada_(maxEntrada) {}

TZVRTcpLink::~TZVRTcpLink() { Disconnect(); }

QString TZVRTcpLink::Nome() const { return QString("TCP %1:%2").arg(host_).arg(port_); }

void TZVRTcpLink::Connect(std::chrono::milliseconds timeout) {
  Disconnect();
  if (port_ <= 0 || port_ > 65535) throw ELinkError(QString("%1: porta inválida").arg(Nome()));
  if (host_.trimmed().isEmpty()) throw ELinkError(QString("%1: endereço vazio").arg(Nome()));
  if (sleeper_.StopRequested()) throw ELinkError(QString("%1: parada pedida").arg(Nome()));
  // One wait for the whole time-out: a connect wait that runs out drops the attempt, so it cannot
  // be cut into slices (a stop request waits for it, at most the time-out).
  auto connection =
      std::make_unique<Connection>(host_, static_cast<quint16>(port_), TClock::ToRealMs(timeout), maxEntrada_);
  const QString causa = connection->Open();
  if (!causa.isEmpty()) {
    ultimoErro_ = causa;
    throw ELinkError(QString("%1: %2").arg(Nome(), causa));
  }
  connection_ = std::move(connection);
  ultimoErro_.clear();
}

void TZVRTcpLink::SetKeepAlive(std::chrono::milliseconds idle, std::chrono::milliseconds interval) {
  if (!connection_ || connection_->Descriptor() < 0) return;
  const int fd = connection_->Descriptor();
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#ifdef __linux__
  const int idleS = std::max<int>(1, static_cast<int>(std::chrono::ceil<std::chrono::seconds>(idle).count()));
  const int intervalS = std::max<int>(1, static_cast<int>(std::chrono::ceil<std::chrono::seconds>(interval).count()));
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleS, sizeof idleS);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalS, sizeof intervalS);
#endif
}

bool TZVRTcpLink::Connected() { return IsOpen() || InputBufferSize() > 0; }

bool TZVRTcpLink::IsOpen() const { return connection_ && connection_->IsOpen(); }

qint64 TZVRTcpLink::InputBufferSize() const { return connection_ ? connection_->Size() : 0; }

QByteArray TZVRTcpLink::ReadAll() { return connection_ ? Joined(connection_->Take()) : QByteArray(); }

QByteArray TZVRTcpLink::Read(std::chrono::milliseconds wait) { return Joined(TakeReceived(wait)); }

std::vector<TZVRTcpLink::Chunk> TZVRTcpLink::TakeReceived(std::chrono::milliseconds wait) {
  if (!connection_) return {};
  if (connection_->Size() == 0 && connection_->IsOpen() && wait.count() > 0) {
    sleeper_.WaitInSlices(wait, [this](int realMs) { return connection_->WaitInput(realMs); });
  }
  return connection_->Take();
}

qint64 TZVRTcpLink::TakeDropped() { return connection_ ? connection_->TakeDropped() : 0; }

void TZVRTcpLink::Write(const QByteArray& bytes, std::chrono::milliseconds timeout) {
  if (!IsOpen()) throw ELinkError(QString("%1: não conectado").arg(Nome()));
  std::future<QString> result = connection_->PostWrite(bytes, TClock::ToRealMs(timeout));
  const bool done = sleeper_.WaitInSlices(timeout, [&](int realMs) {
    return result.wait_for(std::chrono::milliseconds(realMs)) == std::future_status::ready;
  });
  QString causa = QStringLiteral("escrita não concluída");
  if (done) {
    try {
      causa = result.get();
    } catch (const std::future_error&) {
      // The connection ended before its thread took the write.
    }
  }
  if (!causa.isEmpty()) throw ELinkError(QString("%1: %2").arg(Nome(), causa));
}

void TZVRTcpLink::Disconnect() {
  if (!connection_) return;
  const QString erro = connection_->Error();
  if (!erro.isEmpty()) ultimoErro_ = erro;
  connection_->Close();
  connection_.reset();
}

QString TZVRTcpLink::ErrorString() const {
  if (connection_) {
    const QString erro = connection_->Error();
    if (!erro.isEmpty()) return erro;
  }
  return ultimoErro_;
}
