#pragma once

#include <QThread>
#include <QtGlobal>
#include <memory>

class TcpProxyWorker;

/// A TCP relay on 127.0.0.1 in front of a local server (the Firebird server in the kiosk's tests), on a
/// port of its own chosen by the OS. Stopping it makes the server vanish for whoever connects through
/// it: open connections are cut and new ones refused; resuming listens on the same port again. It
/// runs on a thread of its own, so it keeps relaying while the caller's thread waits on the database.
class TcpProxy {
 public:
  explicit TcpProxy(quint16 serverPort);
  ~TcpProxy();
  TcpProxy(const TcpProxy&) = delete;
  TcpProxy& operator=(const TcpProxy&) = delete;

  quint16 Port() const { return port_; }
  /// Cuts every open connection and refuses new ones.
  void Stop();
  /// Accepts connections again on the same port.
  void Resume();

 private:
  QThread thread_;
  TcpProxyWorker* worker_ = nullptr;
  quint16 port_ = 0;
};
