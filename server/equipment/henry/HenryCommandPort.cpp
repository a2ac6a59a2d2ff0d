/*
 * Receives text commands over TCP on a thread of its own and passes them to a device worker
 * through a locked queue. PortaComando::Start creates the Thread and blocks on a promise until
 * run() has bound the port or failed to. Thread::run then serves its event loop until Stop quits
 * it. Each accepted client is checked against the allowed addresses and the client cap, and gets
 * an idle timer. Its bytes are split into lines, parsed by InterpretarComando and pushed to
 * FilaComandos, where the worker pops them in arrival order.
 */
#include "server/equipment/henry/HenryCommandPort.h"

#include <future>

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace henry {

namespace {
// A command is a short text; a client that sends more at once gets the rest ignored.
constexpr qint64 kMaxTextoComando = 1024;

// A server listening on Any can report an IPv4 peer as an IPv4-mapped IPv6 address. This turns
// such an address back into dotted IPv4 for the log lines.
QString Endereco(const QHostAddress& address) {
  bool v4 = false;
  const quint32 ip = address.toIPv4Address(&v4);
  return v4 ? QHostAddress(ip).toString() : address.toString();
}
}  // namespace

std::optional<ComandoPorta> InterpretarComando(const QString& texto) {
  // Commands are matched by prefix, so trailing text after a command still yields it. Anything
  // that does not start with "ACS" is rejected at once.
  if (!texto.startsWith(QStringLiteral("ACS"))) return std::nullopt;
  if (texto.startsWith(QStringLiteral("ACS-LIBERAR"))) return ComandoPorta::Liberar;
  if (texto.startsWith(QStringLiteral("ACS-NEGAR"))) return ComandoPorta::Negar;
  if (texto.startsWith(QStringLiteral("ACS-ATU-DATAHORA"))) return ComandoPorta::AtualizarDataHora;
  return std::nullopt;
}

QList<QHostAddress> ListaEnderecos(const QString& lista, QStringList* invalidos) {
  QList<QHostAddress> addresses;
  for (const QString& part : lista.split(',', Qt::SkipEmptyParts)) {
    const QString entry = part.trimmed();
    if (entry.isEmpty()) continue;
    QHostAddress address;
    if (address.setAddress(entry)) {
      addresses << address;
    } else if (invalidos != nullptr) {
      *invalidos << entry;
    }
  }
  return addresses;
}

void FilaComandos::Push(ComandoPorta comando, const QString& origem) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Each item keeps the time it was queued, so the worker can tell how long a command waited.
  items_.push_back({comando, std::chrono::steady_clock::now(), origem});
}

std::optional<FilaComandos::Item> FilaComandos::Pop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (items_.empty()) return std::nullopt;
  Item item = items_.front();
  items_.pop_front();
  return item;
}

bool FilaComandos::Empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return items_.empty();
}

/// The port's own thread: the listening socket, the clients and their idle timers live here.
class PortaComando::Thread : public QThread {
 public:
  // Holds a pointer rather than a reference because the promise lives on Start's stack and is only
  // valid until Start has the result.
  Thread(PortaComando& owner, std::promise<QString>& bound) : owner_(owner), bound_(&bound) {}

 protected:
  void run() override {
    const Config& config = owner_.config_;
    // The server lives on this thread's stack, so the server and its client sockets belong to this
    // thread and are destroyed when run returns.
    QTcpServer server;
    if (!server.listen(QHostAddress::Any, config.porta)) {
      // Start treats an empty string as success, so a failure with no error text is given a text
      // of its own.
      bound_->set_value(server.errorString().isEmpty() ? QStringLiteral("erro desconhecido") : server.errorString());
      return;
    }
    // active_ is set before the promise is fulfilled, so Active() is already true when Start
    // returns. bound_ is then cleared because the promise goes out of scope once Start resumes.
    owner_.active_ = true;
    bound_->set_value(QString());
    bound_ = nullptr;

    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
      while (QTcpSocket* client = server.nextPendingConnection()) Accept(client);
    });
    // Runs until Stop calls quit.
    exec();
    owner_.active_ = false;
    // The clients are the server's children and go with it.
  }

 private:
  void Accept(QTcpSocket* client) {
    const Config& config = owner_.config_;
    const QString peer = Endereco(client->peerAddress());
    bool allowed = false;
    for (const QHostAddress& a : config.permitidos) {
      // TolerantConversion lets an IPv4-mapped peer match an IPv4 entry in the allowed list.
      if (a.isEqual(client->peerAddress(), QHostAddress::TolerantConversion)) allowed = true;
    }
    if (!allowed) {
      owner_.log_(QStringLiteral("Porta de comando: conexão recusada"),
                  "Porta de comando " + QString::number(config.porta) + ": conexão recusada de " + peer +
                      " (endereço não autorizado)");
      client->abort();
      client->deleteLater();
      return;
    }
    if (owner_.clients_.load() >= config.maxClientes) {
      owner_.log_(QStringLiteral("Porta de comando: limite de conexões"),
                  "Porta de comando " + QString::number(config.porta) + ": limite de " +
                      QString::number(config.maxClientes) + " conexões atingido; conexão de " + peer + " encerrada");
      client->abort();
      client->deleteLater();
      return;
    }
    // Incremented only for accepted clients. The destroyed signal below decrements it when the
    // socket is deleted, which keeps Clientes() equal to the live sockets.
    ++owner_.clients_;
    QObject::connect(client, &QObject::destroyed, [this] { --owner_.clients_; });
    // The timer is the client's child, so it is deleted with the socket.
    auto* idle = new QTimer(client);
    idle->setSingleShot(true);
    idle->setInterval(TClock::ToRealMs(config.ocioso));
    QObject::connect(idle, &QTimer::timeout, client, [this, client, peer] {
      owner_.debug_("Porta de comando: conexão ociosa de " + peer + " encerrada");
      client->abort();
    });
    QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    // Any data restarts the idle timer. Only the first kMaxTextoComando bytes available are
    // parsed, and readAll discards the rest. fromLatin1 maps each byte to one character.
    QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, idle, peer] {
      idle->start();
      const QByteArray bytes = client->read(kMaxTextoComando);
      client->readAll();  // anything beyond one command's length is not looked at
      Handle(QString::fromLatin1(bytes), peer);
    });
    idle->start();
    owner_.debug_("Porta de comando: conexão de " + peer);
  }

  void Handle(const QString& text, const QString& peer) {
    // Each line is one command; a text without line ends is one command.
    static const QRegularExpression lineEnds(QStringLiteral("[\\r\\n]+"));
    // Splits on runs of CR and LF. "ACS-NEGAR\r\nACS-LIBERAR\r\n" queues Negar and then Liberar,
    // while unknown lines appear only in the debug log.
    for (const QString& line : text.split(lineEnds, Qt::SkipEmptyParts)) {
      owner_.debug_("Porta de comando: recebido de " + peer + ": " + line);
      if (const auto command = InterpretarComando(line)) owner_.fila_.Push(*command, peer);
    }
  }

  PortaComando& owner_;
  std::promise<QString>* bound_;
};

PortaComando::PortaComando(Config config, FilaComandos& fila, LogFn log, DebugFn debug)
    : config_(std::move(config)), fila_(fila), log_(std::move(log)), debug_(std::move(debug)) {}

PortaComando::~PortaComando() { Stop(); }

bool PortaComando::Start(QString* erro) {
  if (active_.load()) return true;
  // Reaps any thread object left over before a new one is created.
  Stop();
  std::promise<QString> bound;
  auto result = bound.get_future();
  thread_ = std::make_unique<Thread>(*this, bound);
  thread_->start();
  // Blocks until run has either bound the port (empty string) or failed.
  const QString error = result.get();
  if (!error.isEmpty()) {
    // On failure run has already returned, so wait returns promptly and the thread object can be
    // dropped.
    thread_->wait();
    thread_.reset();
    if (erro != nullptr) *erro = error;
    return false;
  }
  return true;
}

void PortaComando::Stop() {
  if (!thread_) return;
  // quit makes exec return. wait ensures the thread has finished before its object is destroyed,
  // since the thread uses this owner's members.
  thread_->quit();
  thread_->wait();
  thread_.reset();
}

}  // namespace henry
