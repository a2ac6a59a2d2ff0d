#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/Exception.h"
#include "platform/Sleeper.h"

/// A device link that cannot be opened or used; the message says which host and port and why.
class ELinkError : public Exception {
 public:
  using Exception::Exception;
};

/// A TCP client to a device port that only moves bytes: connect with a time-out, keep-alive, a
/// "connected" test, reads (at once or within a wait), writes.
///
/// Each connection has a thread of its own that owns the socket (a Qt socket belongs to the thread
/// that made it) and takes in what the device sends as it arrives, stamping each chunk with the
/// moment it came: while the owner is busy elsewhere (a decision waiting on the database, say),
/// reads keep their true age, so a read that waited too long can be told apart. What arrives waits
/// in a bounded input buffer: beyond kMaxEntrada bytes the oldest are dropped and counted.
///
/// Blocking for its owner; reads and writes wait through the owner's sleeper, so a stop request ends
/// them (a connect waits its whole time-out in one piece). Disconnect ends the connection's thread.
///
/// The device drivers' protocols sit on top: they hand what Read/ReadAll/TakeReceived return to
/// their decoder.
class TZVRTcpLink {
 public:
  /// Bytes the device sent, in one chunk, with the moment they arrived.
  struct Chunk {
    QByteArray bytes;
    std::chrono::steady_clock::time_point arrived;
  };
  /// Bytes received and not read yet, at most; a device that sends more than this between two reads
  /// is flooding the link, and its oldest bytes go.
  static constexpr qsizetype kMaxEntrada = 64 * 1024;

  explicit TZVRTcpLink(TSleeper& sleeper, qsizetype maxEntrada = kMaxEntrada);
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
  /// True while the connection stands or bytes it received are still unread.
  bool Connected();
  /// True while the connection stands (a close by the peer shows as soon as it is seen).
  bool IsOpen() const;
  /// Bytes received and not read yet.
  qint64 InputBufferSize() const;
  /// Every byte received so far; empties the input buffer.
  QByteArray ReadAll();
  /// Every byte received so far, waiting up to `wait` (nominal) for the first ones when none are
  /// there yet; empty when none came, the link is closed or a stop was requested. Never raises: a
  /// close by the peer shows as IsOpen() false afterwards, with ErrorString() telling why.
  QByteArray Read(std::chrono::milliseconds wait);
  /// As Read, chunk by chunk with their arrival times.
  std::vector<Chunk> TakeReceived(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  /// Bytes dropped unread because the input buffer was full, since the last call.
  qint64 TakeDropped();
  /// Writes all bytes within `timeout` (nominal). Raises ELinkError when it cannot.
  void Write(const QByteArray& bytes, std::chrono::milliseconds timeout = std::chrono::seconds(3));
  /// Closes the connection and ends its thread; unread bytes are dropped. Never raises.
  void Disconnect();
  /// Why the connection failed or ended, as the system words it; empty before the first Connect.
  QString ErrorString() const;

 private:
  class Connection;

  QString Nome() const;

  TSleeper& sleeper_;
  qsizetype maxEntrada_;
  QString host_;
  int port_ = 0;
  std::unique_ptr<Connection> connection_;
  QString ultimoErro_;
};
