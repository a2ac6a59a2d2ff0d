#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>

#include "platform/Sleeper.h"
#include "server/equipment/TcpLink.h"

class QUdpSocket;

/// A UDP client to one device port: send one datagram, receive one within a wait. An ICMP "port
/// unreachable" that the system reports for an earlier datagram counts as "nothing received" (the
/// board may simply not be listening yet), not as a failure of the link.
class TZVRUdpLink {
 public:
  explicit TZVRUdpLink(TSleeper& sleeper);
  ~TZVRUdpLink();
  TZVRUdpLink(const TZVRUdpLink&) = delete;
  TZVRUdpLink& operator=(const TZVRUdpLink&) = delete;

  void SetHost(const QString& host) { host_ = host; }
  void SetPort(int port) { port_ = port; }
  const QString& Host() const { return host_; }
  int Port() const { return port_; }

  /// Binds a local port and fixes host and port as the peer. Raises ELinkError when the host is not
  /// usable (not an address, not resolvable) or the port is out of range.
  void Connect();
  bool Connected() const;
  /// Sends one datagram to the peer. Raises ELinkError when it cannot.
  void Send(const QByteArray& datagram);
  /// Waits up to `wait` (nominal) for one datagram from the peer and returns it (empty when none
  /// came). Raises ELinkError when the link is not connected.
  QByteArray Receive(std::chrono::milliseconds wait);
  /// Drops the peer and the local port. Never raises.
  void Disconnect();

 private:
  QString Nome() const;

  TSleeper& sleeper_;
  QString host_;
  int port_ = 0;
  std::unique_ptr<QUdpSocket> socket_;
};
