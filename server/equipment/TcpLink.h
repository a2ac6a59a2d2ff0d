#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>

#include "platform/Exception.h"
#include "platform/Sleeper.h"

class QTcpSocket;

/// A device link that cannot be opened or used; the message says which host and port and why.
class ELinkError : public Exception {
 public:
  using Exception::Exception;
};

/// A TCP client to a device port that only moves bytes: connect with a time-out, keep-alive, a
/// "connected" test that also collects the bytes received so far, reads (at once or within a wait),
/// writes. Blocking; reads and writes wait through the owner's sleeper, so a stop request ends them
/// (a connect waits its whole time-out in one piece). The socket is made by each Connect and
/// released by Disconnect, on the thread that uses the link (a Qt socket belongs to the thread that
/// made it): a worker disconnects its links when its loop ends (TZVREquipService::AoEncerrar).
///
/// The device drivers' protocols sit on top: they hand what Read/ReadAll return to their decoder.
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
  /// Switches TCP keep-alive on with this idle time and probe interval (real time, whole seconds).
  void SetKeepAlive(std::chrono::milliseconds idle, std::chrono::milliseconds interval);
  /// True while the connection stands or bytes it received are still unread. Collects what has
  /// arrived into the input buffer; notices a connection the peer has closed.
  bool Connected();
  /// True while the connection stands, as last seen (no I/O: a close by the peer shows after the
  /// next Connected, Read or ReadAll).
  bool IsOpen() const;
  /// Bytes received and not read yet (as of the last Connected or ReadAll).
  qint64 InputBufferSize() const;
  /// Every byte received so far; empties the input buffer.
  QByteArray ReadAll();
  /// Every byte received so far, waiting up to `wait` (nominal) for the first ones when none are
  /// there yet; empty when none came, the link is closed or a stop was requested. Never raises: a
  /// close by the peer shows as IsOpen() false afterwards, with ErrorString() telling why.
  QByteArray Read(std::chrono::milliseconds wait);
  /// Writes all bytes within `timeout` (nominal). Raises ELinkError when it cannot.
  void Write(const QByteArray& bytes, std::chrono::milliseconds timeout = std::chrono::seconds(3));
  /// Closes the connection and releases the socket; unread bytes are dropped. Never raises.
  void Disconnect();
  /// The socket's last error as the system words it; empty before the first Connect.
  QString ErrorString() const;

 private:
  QString Nome() const;

  TSleeper& sleeper_;
  QString host_;
  int port_ = 0;
  std::unique_ptr<QTcpSocket> socket_;
  QString ultimoErro_;
};
