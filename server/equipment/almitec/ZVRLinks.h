#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>

#include "platform/Exception.h"
#include "platform/Sleeper.h"

class QTcpSocket;
class QUdpSocket;

/// A link that cannot be opened or used; the message says which host and port and why.
class ELinkError : public Exception {
 public:
  using Exception::Exception;
};

/// A TCP client to a device port that only moves bytes: connect with a time-out, keep-alive, a
/// "connected" test that also collects the bytes received so far, read everything received, write.
/// Blocking; writes wait through the owner's sleeper, so a stop request ends them (a connect waits
/// its whole time-out in one piece). The socket is made by each Connect, on the thread that uses it
/// (a Qt socket belongs to the thread that made it).
class TZVRTcpLink {
 public:
  explicit TZVRTcpLink(TSleeper& sleeper);
  ~TZVRTcpLink();
  TZVRTcpLink(const TZVRTcpLink&) = delete;
  TZVRTcpLink& operator=(const TZVRTcpLink&) = delete;

  void SetHost(const QString& host) { host_ = host; }
  void SetPort(int port) { port_ = port; }
  const QString& Host() const { return host_; }
  int Port() const { return port_; }

  /// Connects (closing any earlier connection) to host and port within `timeout` (nominal). Raises
  /// ELinkError when it cannot ("tempo esgotado" when the time-out ran out).
  void Connect(std::chrono::milliseconds timeout);
  /// Switches TCP keep-alive on with this idle time and probe interval (real time).
  void SetKeepAlive(std::chrono::milliseconds idle, std::chrono::milliseconds interval);
  /// True while the connection stands or bytes it received are still unread. Collects what has
  /// arrived into the input buffer; notices a connection the peer has closed.
  bool Connected();
  /// Bytes received and not read yet (as of the last Connected or ReadAll).
  qint64 InputBufferSize() const;
  /// Every byte received so far; empties the input buffer.
  QByteArray ReadAll();
  /// Writes all bytes within `timeout` (nominal). Raises ELinkError when it cannot.
  void Write(const QByteArray& bytes, std::chrono::milliseconds timeout = std::chrono::seconds(3));
  /// Closes the connection; unread bytes are dropped. Never raises.
  void Disconnect();

 private:
  QString Nome() const;

  TSleeper& sleeper_;
  QString host_;
  int port_ = 0;
  std::unique_ptr<QTcpSocket> socket_;
};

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
