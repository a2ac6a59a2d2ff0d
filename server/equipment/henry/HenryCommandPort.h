#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QHostAddress>
#include <QList>
#include <QString>

#include "platform/Sleeper.h"

class QThread;

namespace henry {

/// What another program may ask of a controller's worker through its command port.
enum class ComandoPorta { Liberar, Negar, AtualizarDataHora };

/// The command of one text: "ACS-LIBERAR", "ACS-NEGAR" or "ACS-ATU-DATAHORA" at its start (what
/// follows is ignored, a line end for example); nothing for any other text.
std::optional<ComandoPorta> InterpretarComando(const QString& texto);

/// The addresses of a comma-separated list ("127.0.0.1, 10.0.0.5"); entries that are no address
/// are left out and named in `invalidos` (when given).
QList<QHostAddress> ListaEnderecos(const QString& lista, QStringList* invalidos = nullptr);

/// Commands on their way from the command port's thread to the device's worker, which alone writes
/// on the controller link. Thread-safe.
class FilaComandos {
 public:
  struct Item {
    ComandoPorta comando;
    std::chrono::steady_clock::time_point recebido;
    QString origem;
  };
  void Push(ComandoPorta comando, const QString& origem);
  std::optional<Item> Pop();
  bool Empty() const;

 private:
  mutable std::mutex mutex_;
  std::deque<Item> items_;
};

/// The TCP command port of a Henry worker: accepts connections from the allowed addresses only
/// (any other is logged with its address and closed at once), reads their command texts and queues
/// the commands for the worker. Nothing is ever written back to a client. Clients are capped, and a
/// client silent for `ocioso` is closed. It runs its own thread with an event loop, so it sleeps
/// until a client connects or sends.
class PortaComando {
 public:
  /// A repeated fault of the port (a refused peer, the client cap): its kind and the line.
  using LogFn = std::function<void(const QString& tipo, const QString& texto)>;
  using DebugFn = std::function<void(const QString&)>;

  struct Config {
    quint16 porta = 0;
    QList<QHostAddress> permitidos;
    int maxClientes = 8;
    TClock::Nominal ocioso = std::chrono::seconds(60);
  };

  /// `log` gets the lines always written (refused peers, the client cap), each with its kind, so
  /// that a flood of them can be written at a limited rate; `debug` the detailed ones.
  PortaComando(Config config, FilaComandos& fila, LogFn log, DebugFn debug);
  ~PortaComando();
  PortaComando(const PortaComando&) = delete;
  PortaComando& operator=(const PortaComando&) = delete;

  /// Binds the port (every interface) and starts serving. False, with the reason in `erro`, when
  /// the port cannot be bound; it may be started again later.
  bool Start(QString* erro);
  /// Closes every client and the port. Any thread but the port's own.
  void Stop();
  bool Active() const { return active_.load(); }
  quint16 Porta() const { return config_.porta; }
  /// Clients connected now.
  int Clientes() const { return clients_.load(); }

 private:
  class Thread;

  Config config_;
  FilaComandos& fila_;
  LogFn log_;
  DebugFn debug_;
  std::unique_ptr<Thread> thread_;
  std::atomic<bool> active_{false};
  std::atomic<int> clients_{0};
};

}  // namespace henry
