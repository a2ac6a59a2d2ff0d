#include "server/equipment/almitec/ZVRLinks.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QUdpSocket>
#include <algorithm>
#include <thread>

#ifdef __linux__
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {
bool PortaValida(int port) { return port > 0 && port <= 65535; }
}  // namespace

// ---- TCP ----

TZVRTcpLink::TZVRTcpLink(TSleeper& sleeper) : sleeper_(sleeper) {}

TZVRTcpLink::~TZVRTcpLink() { Disconnect(); }

QString TZVRTcpLink::Nome() const { return QString("TCP %1:%2").arg(host_).arg(port_); }

void TZVRTcpLink::Connect(std::chrono::milliseconds timeout) {
  Disconnect();
  if (!PortaValida(port_)) throw ELinkError(QString("%1: porta inválida").arg(Nome()));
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
    throw ELinkError(QString("%1: %2").arg(Nome(), causa));
  }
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

qint64 TZVRTcpLink::InputBufferSize() const { return socket_ ? socket_->bytesAvailable() : 0; }

QByteArray TZVRTcpLink::ReadAll() { return socket_ ? socket_->readAll() : QByteArray(); }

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
  socket_->abort();
  socket_.reset();
}

// ---- UDP ----

TZVRUdpLink::TZVRUdpLink(TSleeper& sleeper) : sleeper_(sleeper) {}

TZVRUdpLink::~TZVRUdpLink() { Disconnect(); }

QString TZVRUdpLink::Nome() const { return QString("UDP %1:%2").arg(host_).arg(port_); }

void TZVRUdpLink::Connect() {
  Disconnect();
  if (!PortaValida(port_)) throw ELinkError(QString("%1: porta inválida").arg(Nome()));
  QHostAddress endereco(host_.trimmed());
  if (endereco.isNull() && !host_.trimmed().isEmpty()) {
    const QHostInfo info = QHostInfo::fromName(host_.trimmed());
    if (!info.addresses().isEmpty()) endereco = info.addresses().first();
  }
  if (endereco.isNull()) throw ELinkError(QString("%1: endereço inutilizável").arg(Nome()));
  auto socket = std::make_unique<QUdpSocket>();
  socket->connectToHost(endereco, static_cast<quint16>(port_));
  // For UDP this only binds a local port and fixes the peer; it completes at once.
  if (!socket->waitForConnected(0) && socket->state() != QAbstractSocket::ConnectedState) {
    throw ELinkError(QString("%1: %2").arg(Nome(), socket->errorString()));
  }
  socket_ = std::move(socket);
}

bool TZVRUdpLink::Connected() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

void TZVRUdpLink::Send(const QByteArray& datagram) {
  if (!Connected()) throw ELinkError(QString("%1: não conectado").arg(Nome()));
  qint64 enviados = socket_->write(datagram);
  // An ICMP "port unreachable" for an earlier datagram is reported by the next send (which the
  // system then drops); it says nothing about this one, so the datagram is sent again once.
  if (enviados < 0) enviados = socket_->write(datagram);
  if (enviados != datagram.size()) throw ELinkError(QString("%1: %2").arg(Nome(), socket_->errorString()));
}

QByteArray TZVRUdpLink::Receive(std::chrono::milliseconds wait) {
  if (!Connected()) throw ELinkError(QString("%1: não conectado").arg(Nome()));
  QByteArray datagrama;
  int semDados = 0;
  sleeper_.WaitInSlices(wait, [&](int realMs) {
    if (!socket_->hasPendingDatagrams() && !socket_->waitForReadyRead(realMs)) return false;
    if (socket_->hasPendingDatagrams()) {
      const qint64 tamanho = std::max<qint64>(0, socket_->pendingDatagramSize());
      datagrama.resize(tamanho);
      const qint64 lidos = socket_->readDatagram(datagrama.data(), tamanho);
      datagrama.resize(std::max<qint64>(0, lidos));
      return true;
    }
    // Readable without a datagram: the ICMP error of an earlier datagram. Reading takes it off the
    // socket; the wait goes on for the rest of the window.
    char descarte[8];
    socket_->read(descarte, sizeof descarte);
    if (++semDados > 1) std::this_thread::sleep_for(std::chrono::milliseconds(realMs));
    return false;
  });
  return datagrama;
}

void TZVRUdpLink::Disconnect() {
  if (!socket_) return;
  socket_->abort();
  socket_.reset();
}
