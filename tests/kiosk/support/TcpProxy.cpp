/*
 * Relays TCP bytes between clients on a loopback port and a local server port. The listener and
 * every relay socket belong to a worker that lives on its own thread. TcpProxy reaches the worker
 * only through blocking queued calls, so the port is known when the constructor returns, and Stop
 * and Resume have taken effect when they return. Each accepted client gets its own socket to the
 * server, and when either end of a pair disconnects or fails, the other end is aborted and both
 * are deleted later.
 */
#include "tests/kiosk/support/TcpProxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "platform/Exception.h"

/// Lives on the relay's thread: the listener and the socket pairs it relays between.
class TcpProxyWorker : public QObject {
 public:
  explicit TcpProxyWorker(quint16 serverPort) : serverPort_(serverPort) {
    connect(&listener_, &QTcpServer::newConnection, this, &TcpProxyWorker::Accept);
  }

  quint16 Listen(quint16 port) {
    // Port 0 lets the OS pick one; a failed listen returns 0, which both callers treat as failure.
    if (!listener_.listen(QHostAddress::LocalHost, port)) return 0;
    return listener_.serverPort();
  }

  void Stop() {
    listener_.close();
    // Both sockets of each pair are children of the worker, so findChildren reaches every open
    // connection; abort drops them at once rather than waiting for pending writes.
    for (QTcpSocket* s : findChildren<QTcpSocket*>()) s->abort();
  }

 private:
  void Accept() {
    while (QTcpSocket* client = listener_.nextPendingConnection()) {
      // Reparenting ties the client socket to the worker, so Stop finds it and it is destroyed
      // along with the worker.
      client->setParent(this);
      auto* server = new QTcpSocket(this);
      // The client's bytes wait in its socket until the server side is connected.
      connect(server, &QTcpSocket::connected, client, [client, server] {
        server->write(client->readAll());
        connect(client, &QTcpSocket::readyRead, server, [client, server] { server->write(client->readAll()); });
      });
      connect(server, &QTcpSocket::readyRead, client, [client, server] { client->write(server->readAll()); });
      // The teardown is wired the same way in both directions, so it does not matter which end
      // drops first.
      for (auto [a, b] : {std::pair{client, server}, std::pair{server, client}}) {
        connect(a, &QTcpSocket::disconnected, b, [a, b] {
          b->abort();
          a->deleteLater();
          b->deleteLater();
        });
        connect(a, &QTcpSocket::errorOccurred, b, [a, b] {
          b->abort();
          a->deleteLater();
          b->deleteLater();
        });
      }
      server->connectToHost(QHostAddress::LocalHost, serverPort_);
    }
  }

  quint16 serverPort_;
  QTcpServer listener_{this};
};

TcpProxy::TcpProxy(quint16 serverPort) {
  worker_ = new TcpProxyWorker(serverPort);
  worker_->moveToThread(&thread_);
  // The worker is deleted on its own thread once that thread's event loop has finished, after the
  // destructor calls quit.
  QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.start();
  // The blocking call waits until the worker thread has run the lambda, so port_ is already set
  // when the check below reads it; the thread must be started first or this would never return.
  QMetaObject::invokeMethod(
      worker_, [this] { port_ = worker_->Listen(0); }, Qt::BlockingQueuedConnection);
  if (port_ == 0) throw Exception("the TCP relay found no port to listen on");
}

TcpProxy::~TcpProxy() {
  // Stop has to come before quit, because its blocking call needs the worker thread's event loop
  // still running.
  Stop();
  thread_.quit();
  thread_.wait();
}

void TcpProxy::Stop() {
  QMetaObject::invokeMethod(
      worker_, [this] { worker_->Stop(); }, Qt::BlockingQueuedConnection);
}

void TcpProxy::Resume() {
  quint16 again = 0;
  QMetaObject::invokeMethod(
      worker_, [this, &again] { again = worker_->Listen(port_); }, Qt::BlockingQueuedConnection);
  // Listen(port_) asks for the same port again, so a refused or different port means clients can
  // no longer find the relay.
  if (again != port_) throw Exception(QString("the TCP relay cannot listen on port %1 again").arg(port_));
}
