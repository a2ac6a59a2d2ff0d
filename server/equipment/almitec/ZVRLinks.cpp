#include "server/equipment/almitec/ZVRLinks.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QUdpSocket>
#include <algorithm>
#include <thread>

namespace {
bool PortaValida(int port) { return port > 0 && port <= 65535; }
}  // namespace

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
