/*
 * Simulates an Almitec board on loopback. It has one UDP socket that takes the server's datagrams
 * (status request, outputs, display, signal) and up to two TCP listeners for peripherals. Start
 * opens the sockets and runs Loop on a single thread. Loop polls a wake pipe, the UDP socket, the
 * listeners and the clients; it records each datagram as an Evento and sends status frames to the
 * last server address it saw. Query methods call Sincronizar, which drains the sockets on the loop
 * thread, and then read shared state under mutex_. Aguardar re-checks a condition whenever mudou_
 * is signalled. Stop joins the thread and closes every descriptor, and Start calls Stop first, so
 * a board can be restarted.
 */
#include "tools/sim/almitec/AlmitecBoardSim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Exception.h"

using namespace almitec;

namespace {

// Accepts only numeric IPv4 text; anything inet_pton rejects, such as a host name, throws an
// Exception.
sockaddr_in Endereco(const QString& endereco, quint16 porta) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(porta);
  if (inet_pton(AF_INET, endereco.toLatin1().constData(), &addr.sin_addr) != 1) {
    throw Exception(QString("Simulador Almitec: endereço inválido \"%1\"").arg(endereco));
  }
  return addr;
}

// Reads back the port the kernel bound, so a configured port of 0 yields the real ephemeral port.
// If getsockname fails, the zeroed address gives 0.
quint16 PortaLocal(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// Must be called right after the failing call, while errno still holds its error.
QString Erro(const char* oque) { return QString("Simulador Almitec: %1: %2").arg(oque, std::strerror(errno)); }

// Resetting to -1 makes repeated calls harmless and lets the fd >= 0 checks elsewhere treat the
// descriptor as closed.
void Fechar(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

AlmitecBoardSim::AlmitecBoardSim() = default;

AlmitecBoardSim::~AlmitecBoardSim() { Stop(); }

AlmitecBoardSim::ms AlmitecBoardSim::Agora() const {
  return std::chrono::duration_cast<ms>(std::chrono::steady_clock::now() - inicio_);
}

void AlmitecBoardSim::Start(const Config& config) {
  // Any earlier run is stopped and its records dropped; the inputs start all off and both
  // connection counts start at 0.
  Stop();
  Limpar();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    entradas_ = {};
    conexoes_ = {0, 0};
  }
  config_ = config;
  inicio_ = std::chrono::steady_clock::now();
  // If any step throws, the UDP socket and the listeners opened so far are closed, the exception
  // is rethrown, and no thread is started.
  try {
    udpFd_ = socket(AF_INET, SOCK_DGRAM, 0);
    if (udpFd_ < 0) throw Exception(Erro("socket UDP"));
    sockaddr_in addr = Endereco(config.endereco, config.portaUDP);
    if (bind(udpFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw Exception(Erro("bind UDP"));
    portaUDP_ = PortaLocal(udpFd_);
    for (int p = 0; p < 2; ++p) {
      // A disabled peripheral gets no listener and keeps TCP port 0.
      if (!config.tcpAtivo[p]) continue;
      listenFd_[p] = socket(AF_INET, SOCK_STREAM, 0);
      if (listenFd_[p] < 0) throw Exception(Erro("socket TCP"));
      const int um = 1;
      // SO_REUSEADDR lets a restarted board bind the same port while old connections linger in
      // TIME_WAIT.
      setsockopt(listenFd_[p], SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
      sockaddr_in tcp = Endereco(config.endereco, config.portasTCP[p]);
      if (bind(listenFd_[p], reinterpret_cast<sockaddr*>(&tcp), sizeof tcp) != 0) throw Exception(Erro("bind TCP"));
      if (listen(listenFd_[p], 4) != 0) throw Exception(Erro("listen TCP"));
      // Non-blocking, so that a drain can take the connections waiting without blocking.
      fcntl(listenFd_[p], F_SETFL, O_NONBLOCK);
      portasTCP_[p] = PortaLocal(listenFd_[p]);
    }
    // Self-pipe: Acordar writes a byte here to end a poll early. Both ends are non-blocking, so a
    // full pipe never blocks the writer and draining stops once the pipe is empty.
    int fds[2];
    if (pipe(fds) != 0) throw Exception(Erro("pipe"));
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    fcntl(wakeRead_, F_SETFL, O_NONBLOCK);
    fcntl(wakeWrite_, F_SETFL, O_NONBLOCK);
  } catch (...) {
    Fechar(udpFd_);
    for (int& fd : listenFd_) Fechar(fd);
    throw;
  }
  // The first periodic status goes out one period after Start.
  proximoStatus_ = std::chrono::steady_clock::now() + config_.periodoStatus;
  rodando_ = true;
  thread_ = std::thread([this] { Loop(); });
}

// The thread is stopped before anything is closed, so the loop never polls descriptors that are
// being closed. When the board was never started, every descriptor is already -1 and only the
// reset steps run.
void AlmitecBoardSim::Stop() {
  if (thread_.joinable()) {
    rodando_ = false;
    Acordar();
    thread_.join();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& lista : clientes_) {
    for (Cliente& c : lista) Fechar(c.fd);
    lista.clear();
  }
  for (int& fd : listenFd_) Fechar(fd);
  Fechar(udpFd_);
  Fechar(wakeRead_);
  Fechar(wakeWrite_);
  temServidor_ = false;
  portaUDP_ = 0;
  for (auto& p : portasTCP_) p = 0;
}

void AlmitecBoardSim::Acordar() {
  if (wakeWrite_ >= 0) {
    const char b = 1;
    // The result is ignored: if the pipe is full, poll is already bound to wake.
    [[maybe_unused]] const auto n = ::write(wakeWrite_, &b, 1);
  }
}

// Tasks run on the loop thread, in the order they were queued, at the next wake-up.
void AlmitecBoardSim::ExecutarNoLoop(std::function<void()> tarefa) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tarefas_.push_back(std::move(tarefa));
  }
  Acordar();
}

// The poll list is rebuilt on every pass because clients come and go. quem maps each entry from
// fds[2] onward back to its peripheral and client index.
void AlmitecBoardSim::Loop() {
  while (rodando_) {
    std::vector<pollfd> fds;
    fds.push_back({wakeRead_, POLLIN, 0});
    fds.push_back({udpFd_, POLLIN, 0});
    std::vector<std::pair<int, std::size_t>> quem;  // (peripheral, client index); -1 index = listener
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int p = 0; p < 2; ++p) {
        if (listenFd_[p] >= 0) {
          fds.push_back({listenFd_[p], POLLIN, 0});
          quem.emplace_back(p, static_cast<std::size_t>(-1));
        }
        for (std::size_t i = 0; i < clientes_[p].size(); ++i) {
          fds.push_back({clientes_[p][i].fd, POLLIN, 0});
          quem.emplace_back(p, i);
        }
      }
    }
    // Waits 100 ms by default. With a status period set, it waits for the time left until the next
    // status, clamped to 0..100: 30 ms left gives 30, and an overdue status gives 0.
    int espera = 100;
    if (config_.periodoStatus.count() > 0) {
      const auto falta = std::chrono::duration_cast<ms>(proximoStatus_ - std::chrono::steady_clock::now()).count();
      espera = static_cast<int>(std::clamp<long long>(falta, 0, 100));
    }
    poll(fds.data(), fds.size(), espera);
    // Stop clears rodando_ and then wakes the poll, so the loop exits without serving anything
    // more.
    if (!rodando_) break;

    if (fds[0].revents & POLLIN) {
      char lixo[64];
      while (::read(wakeRead_, lixo, sizeof lixo) > 0) {
      }
    }
    std::deque<std::function<void()>> tarefas;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tarefas.swap(tarefas_);
    }
    for (auto& t : tarefas) t();
    // A task may have closed clients: the poll results no longer match them; poll again.
    if (!tarefas.empty()) continue;

    // A blocking receive is used here because poll has just reported data.
    if (fds[1].revents & POLLIN) ReceberUDP(true);
    // Clients are served from the highest index down, so that a closed one leaves the others' indexes.
    for (std::size_t k = quem.size(); k-- > 0;) {
      const pollfd& pfd = fds[2 + k];
      if ((pfd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const auto [p, i] = quem[k];
      if (i == static_cast<std::size_t>(-1)) {
        AceitarTCP(p);
      } else {
        ReceberTCP(p, i, true);
      }
    }
    if (config_.periodoStatus.count() > 0 && std::chrono::steady_clock::now() >= proximoStatus_) {
      // The next deadline counts from now, not from the missed one, so a late pass never sends a
      // burst of status frames.
      proximoStatus_ = std::chrono::steady_clock::now() + config_.periodoStatus;
      std::lock_guard<std::mutex> lock(mutex_);
      EnviarStatusLocked();
    }
  }
}

// The caller holds mutex_, and OnEvento runs under it, so the callback must not call methods that
// lock mutex_.
void AlmitecBoardSim::RegistrarLocked(Evento evento) {
  eventos_.push_back(evento);
  mudou_.notify_all();
  if (OnEvento) OnEvento(evento);
}

void AlmitecBoardSim::EnviarStatusLocked() {
  // Nothing is sent until a datagram has shown where the server is.
  if (!temServidor_) return;
  const QByteArray frame = EncodeStatusFrame(entradas_);
  sendto(udpFd_, frame.constData(), frame.size(), 0, reinterpret_cast<const sockaddr*>(servidorAddr_.constData()),
         static_cast<socklen_t>(servidorAddr_.size()));
}

// Returns false when nothing was read, which ends the drain loop in Sincronizar. Every datagram,
// even an invalid one, updates the server address.
bool AlmitecBoardSim::ReceberUDP(bool esperar) {
  char buf[2048];
  sockaddr_in de{};
  socklen_t len = sizeof de;
  const ssize_t n =
      recvfrom(udpFd_, buf, sizeof buf, esperar ? 0 : MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&de), &len);
  if (n < 0) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  servidorAddr_ = QByteArray(reinterpret_cast<const char*>(&de), static_cast<qsizetype>(len));
  temServidor_ = true;

  Evento ev;
  ev.instante = Agora();
  ev.bruto = QByteArray(buf, static_cast<qsizetype>(n));
  try {
    ev.frame = DecodeDatagram(ev.bruto);
    switch (ev.frame.comando) {
      case static_cast<quint8>(Comando::Status):
        // A status request carrying data is recorded as Invalido with this message.
        if (!ev.frame.dados.isEmpty()) throw EAlmitecFrameError("Simulador Almitec: pedido de status com dados");
        ev.tipo = Evento::Tipo::StatusRequest;
        ++statusRequests_;
        if (config_.responderStatus) EnviarStatusLocked();
        break;
      case static_cast<quint8>(Comando::Saidas): {
        ev.tipo = Evento::Tipo::Saidas;
        ev.saidas = DecodeSaidas(ev.frame.dados);
        // Only Ligar and Desligar produce a relay event. Each event takes the pulse flag and the
        // time of its own relay.
        const std::pair<AcaoRele, int> acoes[] = {{ev.saidas.rele1, 1}, {ev.saidas.rele2, 2}};
        for (const auto& [acao, rele] : acoes) {
          if (acao != AcaoRele::Ligar && acao != AcaoRele::Desligar) continue;
          EventoRele r;
          r.instante = ev.instante;
          r.rele = rele;
          r.ligado = acao == AcaoRele::Ligar;
          r.comTempo = rele == 1 ? ev.saidas.pulsoRele1 : ev.saidas.pulsoRele2;
          r.tempo = rele == 1 ? ev.saidas.tempoRele1 : ev.saidas.tempoRele2;
          reles_.push_back(r);
        }
        break;
      }
      case static_cast<quint8>(Comando::Display):
        ev.tipo = Evento::Tipo::Display;
        ev.display = DecodeDisplay(ev.frame.dados);
        break;
      case static_cast<quint8>(Comando::Sinal):
        ev.tipo = Evento::Tipo::Sinal;
        ev.sinalLigado = DecodeSinal(ev.frame.dados);
        break;
      default:
        ev.tipo = Evento::Tipo::Outro;
        break;
    }
  } catch (const Exception& e) {
    // A frame that fails to decode is still recorded, with its raw bytes and the error text.
    ev.tipo = Evento::Tipo::Invalido;
    ev.erro = e.Message();
  }
  RegistrarLocked(std::move(ev));
  return true;
}

bool AlmitecBoardSim::AceitarTCP(int periferico) {
  if (listenFd_[periferico] < 0) return false;
  // The listener is non-blocking, so accept returns an error once no connection is waiting, and
  // the drain loop stops.
  const int fd = accept(listenFd_[periferico], nullptr, nullptr);
  if (fd < 0) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  clientes_[periferico].push_back({fd});
  ++conexoes_[periferico];
  mudou_.notify_all();
  return true;
}

// A zero-byte read or an error closes the client and erases it, which shifts every later index
// down by one. That is why callers walk the clients from the highest index down. In non-blocking
// mode, EAGAIN only means there is no data.
bool AlmitecBoardSim::ReceberTCP(int periferico, std::size_t indice, bool esperar) {
  char buf[4096];
  const int fd = clientes_[periferico][indice].fd;
  const ssize_t n = recv(fd, buf, sizeof buf, esperar ? 0 : MSG_DONTWAIT);
  if (n < 0 && !esperar && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (n <= 0) {
    ::close(fd);
    clientes_[periferico].erase(clientes_[periferico].begin() + static_cast<std::ptrdiff_t>(indice));
    mudou_.notify_all();
    return false;
  }
  const QByteArray bytes(buf, static_cast<qsizetype>(n));
  // recebido_ keeps every byte of this run, so the tickets are re-parsed from the whole stream
  // each time. cortesVistos_ counts the cut tickets already seen: when 1 has been seen and the
  // stream now holds 2, the sensor input turns on and a status goes out.
  recebido_[periferico] += bytes;
  if (OnTCP) OnTCP(periferico, bytes);
  // The sensor input number is 1-based and must lie within 1..kNumEntradas; otherwise no ticket
  // sensing happens.
  if (periferico == config_.perifericoImpressora && config_.entradaSensorTicket >= 1 &&
      config_.entradaSensorTicket <= kNumEntradas) {
    int cortes = 0;
    for (const auto& t : LerTicketsImpressos(recebido_[periferico])) cortes += t.cortado ? 1 : 0;
    if (cortes > cortesVistos_[periferico]) {
      cortesVistos_[periferico] = cortes;
      entradas_[config_.entradaSensorTicket - 1] = true;  // the ticket lies in the printer's mouth
      EnviarStatusLocked();
    }
  }
  mudou_.notify_all();
  return true;
}

void AlmitecBoardSim::SetEntradas(const TEntradas& entradas) {
  std::lock_guard<std::mutex> lock(mutex_);
  entradas_ = entradas;
  // The status is sent at once only while the UDP socket is open and a server is known.
  if (udpFd_ >= 0) EnviarStatusLocked();
}

void AlmitecBoardSim::SetEntrada(int numero, bool ativa) {
  // Numbers outside 1..kNumEntradas are ignored, so RetirarTicket does nothing when no sensor
  // input is configured.
  if (numero < 1 || numero > kNumEntradas) return;
  std::lock_guard<std::mutex> lock(mutex_);
  entradas_[numero - 1] = ativa;
  if (udpFd_ >= 0) EnviarStatusLocked();
}

TEntradas AlmitecBoardSim::Entradas() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entradas_;
}

void AlmitecBoardSim::RetirarTicket() { SetEntrada(config_.entradaSensorTicket, false); }

// Returns true only if the whole datagram was sent.
bool AlmitecBoardSim::EnviarDatagrama(const QByteArray& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!temServidor_ || udpFd_ < 0) return false;
  return sendto(udpFd_, bytes.constData(), bytes.size(), 0,
                reinterpret_cast<const sockaddr*>(servidorAddr_.constData()),
                static_cast<socklen_t>(servidorAddr_.size())) == bytes.size();
}

bool AlmitecBoardSim::EnviarTCP(int periferico, const QByteArray& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (clientes_[periferico].empty()) return false;
  // Sends only to the most recent client of that peripheral and keeps writing until every byte has
  // gone or a send fails.
  const int fd = clientes_[periferico].back().fd;
  qsizetype enviado = 0;
  while (enviado < bytes.size()) {
    const ssize_t n = send(fd, bytes.constData() + enviado, bytes.size() - enviado, MSG_NOSIGNAL);
    if (n <= 0) return false;
    enviado += n;
  }
  return true;
}

void AlmitecBoardSim::DerrubarTCP(int periferico) {
  std::mutex feito;
  std::condition_variable cv;
  bool pronto = false;
  // The clients are closed on the loop thread, so the loop never polls a descriptor that is being
  // closed. The caller waits up to 5 s for that to finish.
  ExecutarNoLoop([&] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (Cliente& c : clientes_[periferico]) Fechar(c.fd);
      clientes_[periferico].clear();
    }
    std::lock_guard<std::mutex> lock(feito);
    pronto = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(feito);
  cv.wait_for(lock, std::chrono::seconds(5), [&] { return pronto; });
}

void AlmitecBoardSim::Sincronizar() {
  // Without a loop thread there is nothing to drain. Called from the loop itself, it would wait on
  // its own queue, so it returns at once.
  if (!thread_.joinable() || std::this_thread::get_id() == thread_.get_id()) return;
  std::mutex feito;
  std::condition_variable cv;
  bool pronto = false;
  ExecutarNoLoop([&] {
    // On loopback a datagram or a segment is in the simulator's socket once the sender's call has
    // returned: draining the sockets takes in everything sent before Sincronizar was called.
    while (ReceberUDP(false)) {
    }
    for (int p = 0; p < 2; ++p) {
      while (AceitarTCP(p)) {
      }
      for (std::size_t i = clientes_[p].size(); i-- > 0;) {
        // The bound is re-checked because ReceberTCP may erase client i when it closes.
        while (i < clientes_[p].size() && ReceberTCP(p, i, false)) {
        }
      }
    }
    std::lock_guard<std::mutex> lock(feito);
    pronto = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(feito);
  // Waits at most 5 s, then returns whether or not the drain has finished.
  cv.wait_for(lock, std::chrono::seconds(5), [&] { return pronto; });
}

bool AlmitecBoardSim::TCPConectado(int periferico) {
  Sincronizar();
  std::lock_guard<std::mutex> lock(mutex_);
  return !clientes_[periferico].empty();
}

int AlmitecBoardSim::ConexoesTCP(int periferico) {
  Sincronizar();
  std::lock_guard<std::mutex> lock(mutex_);
  return conexoes_[periferico];
}

QByteArray AlmitecBoardSim::RecebidoTCP(int periferico) {
  Sincronizar();
  std::lock_guard<std::mutex> lock(mutex_);
  return recebido_[periferico];
}

std::vector<TAlmitecTicketLido> AlmitecBoardSim::Tickets(int periferico) {
  // Parses every byte received on the peripheral since Start or Limpar.
  return LerTicketsImpressos(RecebidoTCP(periferico));
}

std::vector<AlmitecBoardSim::Evento> AlmitecBoardSim::Eventos() {
  Sincronizar();
  std::lock_guard<std::mutex> lock(mutex_);
  return eventos_;
}

std::vector<AlmitecBoardSim::Evento> AlmitecBoardSim::Eventos(Evento::Tipo tipo) {
  std::vector<Evento> filtrados;
  for (const Evento& e : Eventos()) {
    if (e.tipo == tipo) filtrados.push_back(e);
  }
  return filtrados;
}

std::vector<AlmitecBoardSim::EventoRele> AlmitecBoardSim::Reles() {
  Sincronizar();
  std::lock_guard<std::mutex> lock(mutex_);
  return reles_;
}

std::vector<TAlmitecDisplayLinhas> AlmitecBoardSim::Displays() {
  std::vector<TAlmitecDisplayLinhas> linhas;
  for (const Evento& e : Eventos(Evento::Tipo::Display)) linhas.push_back(e.display);
  return linhas;
}

TAlmitecDisplayLinhas AlmitecBoardSim::DisplayAtual() {
  const auto todas = Displays();
  // Returns empty lines when no display frame has arrived.
  return todas.empty() ? TAlmitecDisplayLinhas{} : todas.back();
}

std::vector<bool> AlmitecBoardSim::Sinais() {
  std::vector<bool> sinais;
  for (const Evento& e : Eventos(Evento::Tipo::Sinal)) sinais.push_back(e.sinalLigado);
  return sinais;
}

int AlmitecBoardSim::StatusRequests() {
  Sincronizar();
  std::lock_guard<std::mutex> lock(mutex_);
  return statusRequests_;
}

// Inputs, connection counts and open clients are left as they are.
void AlmitecBoardSim::Limpar() {
  std::lock_guard<std::mutex> lock(mutex_);
  eventos_.clear();
  reles_.clear();
  statusRequests_ = 0;
  recebido_ = {};
  cortesVistos_ = {0, 0};
}

// The condition is checked once more after the deadline check fails, so a condition that turns
// true at the deadline still returns true. The 10 ms cap on each wait re-checks conditions that
// mudou_ never signals.
bool AlmitecBoardSim::Aguardar(const std::function<bool()>& pronto, ms timeout) {
  const auto fim = std::chrono::steady_clock::now() + timeout;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The condition is checked without the lock, so that it may call the simulator's own methods.
    lock.unlock();
    if (pronto()) return true;
    if (std::chrono::steady_clock::now() >= fim) return false;
    lock.lock();
    mudou_.wait_for(lock, ms(10));
  }
}

bool AlmitecBoardSim::AguardarEventos(Evento::Tipo tipo, std::size_t n, ms timeout) {
  // Counts every event of that type since Start or Limpar, including ones recorded before this
  // call.
  return Aguardar([&] { return Eventos(tipo).size() >= n; }, timeout);
}
