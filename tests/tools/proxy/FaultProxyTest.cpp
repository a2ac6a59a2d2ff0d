// The fault proxy between a client and an echo server on loopback: what each mode does to the
// connections it carries and to new ones.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <thread>

#include "tools/sim/proxy/FaultProxy.h"

namespace {

using Mode = FaultProxy::Mode;

/// Echoes what each client sends, one client at a time in turn.
class EchoServer {
 public:
  EchoServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int c = ::accept(fd_, nullptr, nullptr);
        std::thread([c] {
          char b[256];
          ssize_t r;
          while ((r = ::recv(c, b, sizeof b, 0)) > 0) ::send(c, b, static_cast<size_t>(r), MSG_NOSIGNAL);
          ::close(c);
        }).detach();
      }
    });
  }
  ~EchoServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  quint16 Port() const { return port_; }

 private:
  int fd_ = -1;
  quint16 port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

/// A client connection through the proxy.
class Client {
 public:
  explicit Client(quint16 port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Client() { ::close(fd_); }
  bool Connected() const { return connected_; }
  /// Sends `text` and returns what comes back within `ms`: the echo, nothing ("") when the link is
  /// silent, or "closed" when it was closed or reset.
  QByteArray RoundTrip(const QByteArray& text, int ms = 300) {
    if (::send(fd_, text.constData(), static_cast<size_t>(text.size()), MSG_NOSIGNAL) < 0) return "closed";
    QByteArray got;
    while (got.size() < text.size()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, ms) <= 0) return got;
      char b[256];
      const ssize_t r = ::recv(fd_, b, sizeof b, 0);
      if (r <= 0) return "closed";
      got.append(b, static_cast<qsizetype>(r));
    }
    return got;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

/// The proxy started in front of an echo server.
class FaultProxyTest : public testing::Test {
 protected:
  void SetUp() override { port_ = proxy_.Start("127.0.0.1", echo_.Port()); }
  EchoServer echo_;
  FaultProxy proxy_;
  quint16 port_ = 0;
};

TEST_F(FaultProxyTest, PassForwardsBothWays) {
  Client a(port_), b(port_);
  EXPECT_EQ(a.RoundTrip("ping"), "ping");
  EXPECT_EQ(b.RoundTrip("pong"), "pong");
  EXPECT_EQ(proxy_.Accepted(), 2);
  EXPECT_EQ(proxy_.Open(), 2);
}

TEST_F(FaultProxyTest, ResetAndCutEndTheOpenConnections) {
  {
    Client a(port_);
    ASSERT_EQ(a.RoundTrip("1"), "1");
    proxy_.Reset();
    EXPECT_EQ(a.RoundTrip("2"), "closed");
    Client b(port_);
    EXPECT_EQ(b.RoundTrip("3"), "3") << "a reset leaves the proxy forwarding";
  }
  Client c(port_);
  ASSERT_EQ(c.RoundTrip("4"), "4");
  proxy_.SetMode(Mode::Cut);
  EXPECT_EQ(c.RoundTrip("5"), "closed");
  Client d(port_);
  EXPECT_EQ(d.RoundTrip("6"), "closed") << "while cut, new connections are reset at once";
  proxy_.SetMode(Mode::Pass);
  Client e(port_);
  EXPECT_EQ(e.RoundTrip("7"), "7");
}

TEST_F(FaultProxyTest, ABlackHoleSwallowsEverythingAndLeavingItResetsWhatItHeld) {
  Client a(port_);
  ASSERT_EQ(a.RoundTrip("1"), "1");
  proxy_.SetMode(Mode::BlackHole);
  EXPECT_EQ(a.RoundTrip("2"), "") << "taken, never answered";
  Client b(port_);
  EXPECT_TRUE(b.Connected()) << "new connections are accepted";
  EXPECT_EQ(b.RoundTrip("3"), "");
  EXPECT_EQ(proxy_.Open(), 2);
  proxy_.SetMode(Mode::Pass);
  EXPECT_EQ(a.RoundTrip("4"), "closed");
  EXPECT_EQ(b.RoundTrip("5"), "closed");
  Client c(port_);
  EXPECT_EQ(c.RoundTrip("6"), "6");
}

}  // namespace
