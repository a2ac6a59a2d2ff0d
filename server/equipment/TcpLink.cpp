#include "server/equipment/TcpLink.h"

#include <QTcpSocket>
#include <algorithm>

#ifdef __linux__
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

TZVRTcpLink::TZVRTcpLink(TSleeper& sleeper) : sleeper_(sleeper) {}

TZVRTcpLink::~TZVRTcpLink() { Disconnect(); }

QString TZVRTcpLink::Nome() const { return QString("TCP %1:%2").arg(host_).arg(port_); }

void TZVRTcpLink::Connect(std::chrono::milliseconds timeout) {
  Disconnect();
  if (port_ <= 0 || port_ > 65535) throw ELinkError(QString("%1: porta inválida").arg(Nome()));
  if (host_.trimmed().isEmpty()) throw ELinkError(QString("%1: endereço vazio").arg(Nome()));
  socket_ = std::make_unique<QTcpSocket>();
  socket_->connectToHost(host_, static_cast<quint16>(port_));
  // One wait for the whole time-out: a connect wait that runs out drops the attempt, so it cannot
  // be cut into slices (a stop request waits for it, at most the time-out).
  if (!sleeper_.StopRequested()) socket_->waitForConnected(TClock::ToRealMs(timeout));
  if (socket_->state() != QAbstractSocket::ConnectedState) {
    const QString causa = socket_->error() == QAbstractSocket::SocketTimeoutError ? QString("tempo esgotado")
                          : sleeper_.StopRequested()                              ? QString("parada pedida")
                                                                                  : socket_->errorString();
    Disconnect();
    ultimoErro_ = causa;
    throw ELinkError(QString("%1: %2").arg(Nome(), causa));
  }
  ultimoErro_.clear();
}

void TZVRTcpLink::SetKeepAlive(std::chrono::milliseconds idle, std::chrono::milliseconds interval) {
  if (!socket_) return;
  socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef __linux__
  const auto fd = socket_->socketDescriptor();
  if (fd < 0) return;
  const int idleS = std::max<int>(1, static_cast<int>(std::chrono::ceil<std::chrono::seconds>(idle).count()));
  const int intervalS = std::max<int>(1, static_cast<int>(std::chrono::ceil<std::chrono::seconds>(interval).count()));
  setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idleS, sizeof idleS);
  setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_KEEPINTVL, &intervalS, sizeof intervalS);
#endif
}

bool TZVRTcpLink::Connected() {
  if (!socket_) return false;
  // A zero wait pulls in what the system holds for us and notices a close by the peer.
  if (socket_->state() == QAbstractSocket::ConnectedState) socket_->waitForReadyRead(0);
  return socket_->state() == QAbstractSocket::ConnectedState || socket_->bytesAvailable() > 0;
}

bool TZVRTcpLink::IsOpen() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

qint64 TZVRTcpLink::InputBufferSize() const { return socket_ ? socket_->bytesAvailable() : 0; }

QByteArray TZVRTcpLink::ReadAll() { return socket_ ? socket_->readAll() : QByteArray(); }

QByteArray TZVRTcpLink::Read(std::chrono::milliseconds wait) {
  if (!socket_) return {};
  if (socket_->bytesAvailable() == 0 && socket_->state() == QAbstractSocket::ConnectedState) {
    sleeper_.WaitInSlices(wait, [this](int realMs) {
      if (socket_->state() == QAbstractSocket::ConnectedState) socket_->waitForReadyRead(realMs);
      return socket_->bytesAvailable() > 0 || socket_->state() != QAbstractSocket::ConnectedState;
    });
  } else if (socket_->state() == QAbstractSocket::ConnectedState) {
    socket_->waitForReadyRead(0);
  }
  return socket_->readAll();
}

void TZVRTcpLink::Write(const QByteArray& bytes, std::chrono::milliseconds timeout) {
  if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) {
    throw ELinkError(QString("%1: não conectado").arg(Nome()));
  }
  if (socket_->write(bytes) != bytes.size()) {
    throw ELinkError(QString("%1: %2").arg(Nome(), socket_->errorString()));
  }
  const bool escrito = sleeper_.WaitInSlices(timeout, [this](int realMs) {
    if (socket_->bytesToWrite() > 0) socket_->waitForBytesWritten(realMs);
    return socket_->bytesToWrite() == 0 || socket_->state() != QAbstractSocket::ConnectedState;
  });
  if (!escrito || socket_->bytesToWrite() > 0) {
    throw ELinkError(QString("%1: escrita não concluída (%2)").arg(Nome(), socket_->errorString()));
  }
}

void TZVRTcpLink::Disconnect() {
  if (!socket_) return;
  if (socket_->error() != QAbstractSocket::UnknownSocketError) ultimoErro_ = socket_->errorString();
  socket_->abort();
  socket_.reset();
}

QString TZVRTcpLink::ErrorString() const {
  if (socket_ && socket_->error() != QAbstractSocket::UnknownSocketError) return socket_->errorString();
  return ultimoErro_;
}
