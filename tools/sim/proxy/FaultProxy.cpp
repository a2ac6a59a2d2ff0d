/*
 * Forwards TCP connections accepted on a loopback listener to a fixed IPv4 target, with every
 * socket operation done by one background thread running a poll loop. Other threads reach the
 * shared State only through Post, which queues a closure and a promise under queueMutex and writes
 * to an eventfd to wake poll. The loop runs queued closures after its I/O and accepts, then
 * fulfils each promise so the caller returns. Closed pairs are erased at the end of every pass and
 * open_ is set from what remains.
 */
#include "tools/sim/proxy/FaultProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <vector>

#include "platform/Exception.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

/// Closes with a reset (RST) instead of an orderly close: the peer's next read or write fails.
void CloseWithReset(int fd) {
  if (fd < 0) return;
  // l_onoff 1 with l_linger 0 makes close send a reset and discard unsent data.
  linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(fd);
}

/// One client connection and, while it is forwarded, its connection to the target.
struct Pair {
  int client = -1;
  int server = -1;
  bool swallowed = false;  // accepted or held during a black hole: nothing is forwarded
  // Marks the pair for erasure at the end of the loop pass.
  bool closed = false;
  // Bytes read from the client waiting to go to the server; toClient holds the other direction.
  QByteArray toServer;
  QByteArray toClient;

  void Reset() {
    CloseWithReset(client);
    CloseWithReset(server);
    client = server = -1;
    closed = true;
  }
  void Close() {
    if (client >= 0) ::close(client);
    if (server >= 0) ::close(server);
    client = server = -1;
    closed = true;
  }
};

/// Reads what `fd` has; false when the peer has closed or the link failed.
bool ReadInto(int fd, QByteArray* into) {
  char buffer[kChunk];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      if (into != nullptr) into->append(buffer, static_cast<qsizetype>(n));
      continue;
    }
    // Zero means the peer shut down in order; the caller then closes the pair.
    if (n == 0) return false;
    // Would-block means everything available was read, so the link stays up; readiness left after
    // an interruption is seen on the next poll.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
}

/// Writes as much of `pending` as `fd` takes; false when the link failed.
bool Flush(int fd, QByteArray& pending) {
  while (!pending.isEmpty()) {
    // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE.
    const ssize_t n = ::send(fd, pending.constData(), static_cast<size_t>(pending.size()), MSG_NOSIGNAL);
    if (n > 0) {
      pending.remove(0, static_cast<qsizetype>(n));
      continue;
    }
    // On would-block the unsent rest stays in pending and POLLOUT is requested for it; a zero
    // write or other error means a failed link.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
  }
  return true;
}

}  // namespace

struct FaultProxy::State {
  int listener = -1;
  int wake = -1;
  sockaddr_in target{};
  bool stop = false;
  std::vector<std::unique_ptr<Pair>> pairs;
  std::mutex queueMutex;
  std::deque<std::pair<std::function<void(State&)>, std::promise<void>>> queue;
};

FaultProxy::FaultProxy() = default;

FaultProxy::~FaultProxy() { Stop(); }

quint16 FaultProxy::Start(const QString& targetHost, quint16 targetPort, quint16 port) {
  Stop();
  auto state = std::make_unique<State>();
  state->target.sin_family = AF_INET;
  state->target.sin_port = htons(targetPort);
  // Only a numeric IPv4 address is accepted; a host name such as localhost throws.
  if (::inet_pton(AF_INET, targetHost.toLatin1().constData(), &state->target.sin_addr) != 1)
    throw Exception("FaultProxy: not an IPv4 address: " + targetHost);

  state->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(state->listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(state->listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::listen(state->listener, 64) != 0) {
    const QString error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(state->listener);
    throw Exception("FaultProxy: cannot listen on port " + QString::number(port) + ": " + error);
  }
  socklen_t length = sizeof local;
  ::getsockname(state->listener, reinterpret_cast<sockaddr*>(&local), &length);
  SetNonBlocking(state->listener);
  state->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

  port_ = ntohs(local.sin_port);
  mode_ = Mode::Pass;
  accepted_ = 0;
  open_ = 0;
  state_ = std::move(state);
  thread_ = std::thread([this] { Loop(); });
  return port_;
}

void FaultProxy::Stop() {
  // Holding commandMutex_ across Post and join keeps OnThread from posting to a State being torn
  // down.
  std::lock_guard lock(commandMutex_);
  if (!thread_.joinable()) return;
  Post([](State& s) {
    for (auto& pair : s.pairs) pair->Close();
    s.stop = true;
  });
  thread_.join();
  ::close(state_->listener);
  ::close(state_->wake);
  state_.reset();
  open_ = 0;
  port_ = 0;
}

void FaultProxy::OnThread(std::function<void(State&)> command) {
  std::lock_guard lock(commandMutex_);
  if (thread_.joinable()) Post(std::move(command));
}

void FaultProxy::Post(std::function<void(State&)> command) {
  std::future<void> done;
  {
    std::lock_guard queueLock(state_->queueMutex);
    state_->queue.emplace_back(std::move(command), std::promise<void>());
    done = state_->queue.back().second.get_future();
  }
  const uint64_t one = 1;
  // Adding 1 to the eventfd counter wakes poll; several writes before the loop reads coalesce into
  // one wake that runs every queued command.
  [[maybe_unused]] const ssize_t n = ::write(state_->wake, &one, sizeof one);
  // Blocks until the loop has run the command, so Post must not be called from the loop's own
  // thread.
  done.wait();
}

void FaultProxy::SetMode(Mode mode) {
  OnThread([this, mode](State& s) {
    const Mode before = mode_.exchange(mode);
    for (auto& pair : s.pairs) {
      // Example: BlackHole to Pass resets every pair, swallowed ones included; Pass to BlackHole
      // keeps each pair, with its server descriptor open but unused, and drops the buffered bytes;
      // Pass to Pass changes nothing.
      if (mode == Mode::Cut || (before == Mode::BlackHole && mode != Mode::BlackHole)) {
        pair->Reset();
      } else if (mode == Mode::BlackHole) {
        pair->swallowed = true;
        pair->toServer.clear();
        pair->toClient.clear();
      }
    }
  });
}

void FaultProxy::Reset() {
  OnThread([](State& s) {
    for (auto& pair : s.pairs) pair->Reset();
  });
}

void FaultProxy::Loop() {
  State& s = *state_;
  while (!s.stop) {
    // Slot 0 is the wake eventfd and slot 1 the listener; owners[i - 2] names the pair and side of
    // slot i.
    std::vector<pollfd> fds{{s.wake, POLLIN, 0}, {s.listener, POLLIN, 0}};
    std::vector<std::pair<Pair*, bool>> owners;  // the pair of each descriptor after the first two; true: client side
    for (auto& pair : s.pairs) {
      if (pair->client >= 0) {
        // POLLOUT is asked only while bytes wait, so an idle writable socket does not wake poll at
        // once.
        fds.push_back({pair->client, short(POLLIN | (pair->toClient.isEmpty() ? 0 : POLLOUT)), 0});
        owners.emplace_back(pair.get(), true);
      }
      if (pair->server >= 0) {
        fds.push_back({pair->server, short(POLLIN | (pair->toServer.isEmpty() ? 0 : POLLOUT)), 0});
        owners.emplace_back(pair.get(), false);
      }
    }
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;

    for (size_t i = 2; i < fds.size(); ++i) {
      Pair& pair = *owners[i - 2].first;
      const bool clientSide = owners[i - 2].second;
      if (pair.closed || fds[i].revents == 0) continue;
      const int fd = fds[i].fd;
      bool ok = true;
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        // A swallowed connection's bytes are read and dropped: the peer sees them sent, never answered.
        QByteArray* into = pair.swallowed ? nullptr : (clientSide ? &pair.toServer : &pair.toClient);
        ok = ReadInto(fd, into);
      }
      if (ok && !pair.swallowed) {
        // Both directions are flushed after any event, so a POLLOUT on either side drains whatever
        // waits.
        ok = Flush(pair.server, pair.toServer) && Flush(pair.client, pair.toClient);
      }
      // Any failure closes both ends in order: the other peer sees the link end, and bytes still
      // buffered are lost.
      if (!ok) pair.Close();
    }

    if (fds[1].revents & POLLIN) {
      for (;;) {
        const int client = ::accept4(s.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) break;
        ++accepted_;
        auto pair = std::make_unique<Pair>();
        pair->client = client;
        const Mode mode = mode_.load();
        if (mode == Mode::Cut) {
          // In Cut a connection is counted in accepted_ and reset at once.
          pair->Reset();
          continue;
        }
        if (mode == Mode::BlackHole) {
          pair->swallowed = true;
        } else {
          pair->server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
          // This connect blocks the loop thread until the target answers or refuses; on failure
          // the client is reset.
          if (::connect(pair->server, reinterpret_cast<const sockaddr*>(&s.target), sizeof s.target) != 0) {
            pair->Reset();
            continue;
          }
          SetNonBlocking(pair->server);
        }
        s.pairs.push_back(std::move(pair));
      }
    }

    if (fds[0].revents & POLLIN) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(s.wake, &count, sizeof count);
      std::deque<std::pair<std::function<void(State&)>, std::promise<void>>> commands;
      {
        std::lock_guard lock(s.queueMutex);
        commands.swap(s.queue);
      }
      for (auto& [command, done] : commands) {
        command(s);
        done.set_value();
      }
    }

    std::erase_if(s.pairs, [](const std::unique_ptr<Pair>& p) { return p->closed; });
    open_ = static_cast<int>(s.pairs.size());
  }
}
