/*
 * Tests the Henry command port. Pure tests cover recognising commands by their first characters
 * and parsing address lists. Fixture tests start a real PortaComando on a free localhost port and
 * drive it through a blocking QTcpSocket client. They check commands reaching the shared
 * FilaComandos, cutting over-long text, capping clients, closing idle links, and Stop followed by
 * Start. The port's callbacks update log lines and a read counter that the test polls, so these
 * are kept behind a mutex and an atomic.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "server/equipment/henry/HenryCommandPort.h"
#include "tests/server/support/Wait.h"

using namespace std::chrono_literals;
using henry::ComandoPorta;
using henry::FilaComandos;
using henry::PortaComando;

namespace {

// Sets the TClock scale for one test and restores the previous scale when the scope ends, so a
// shortened timeout does not carry into other tests.
struct ScaleGuard {
  explicit ScaleGuard(double scale) : old(TClock::Scale()) { TClock::SetScale(scale); }
  ~ScaleGuard() { TClock::SetScale(old); }
  double old;
};

class Client {
 public:
  bool Connect(quint16 port) {
    socket_.connectToHost(QHostAddress::LocalHost, port);
    return socket_.waitForConnected(2000);
  }
  void Send(const QByteArray& bytes) {
    socket_.write(bytes);
    socket_.waitForBytesWritten(1000);
  }
  /// True when the port closes the link within `window`.
  bool ClosedWithin(std::chrono::milliseconds window) {
    QElapsedTimer t;
    t.start();
    // Reads and discards data in 10 ms waits so the socket can notice the peer closing. Returns
    // false if the link is still open when the window ends.
    while (t.elapsed() < window.count()) {
      socket_.waitForReadyRead(10);
      socket_.readAll();
      if (socket_.state() != QAbstractSocket::ConnectedState) return true;
    }
    return false;
  }

 private:
  QTcpSocket socket_;
};

class HenryPortaComando : public testing::Test {
 protected:
  std::unique_ptr<PortaComando> Make(int maxClientes = 8, TClock::Nominal ocioso = 60s,
                                     const QString& permitidos = "127.0.0.1") {
    // Binding to port 0 makes the OS pick a free port. The probe is closed again so PortaComando
    // can listen there.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    PortaComando::Config config;
    config.porta = probe.serverPort();
    probe.close();
    config.permitidos = henry::ListaEnderecos(permitidos);
    config.maxClientes = maxClientes;
    config.ocioso = ocioso;
    // The first callback collects log lines and ignores its first argument. The second counts
    // messages containing ": recebido de ", which TudoLido uses to tell when reading has stopped.
    auto port = std::make_unique<PortaComando>(
        config, fila_, [this](const QString&, const QString& m) { Log(m); },
        [this](const QString& m) {
          if (m.contains(QStringLiteral(": recebido de "))) ++leituras_;
        });
    QString erro;
    EXPECT_TRUE(port->Start(&erro)) << erro.toStdString();
    return port;
  }
  void Log(const QString& m) {
    std::lock_guard<std::mutex> lock(mutex_);
    logs_ << m;
  }
  QStringList Logs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return logs_;
  }
  /// Waits until the port has read all that was sent: something was read and no read followed for
  /// 100 ms. A long text arrives in several chunks, and a command that shares a chunk with its rest
  /// is dropped with it.
  bool TudoLido() {
    if (!Eventually([&] { return leituras_.load() > 0; }, 5s)) return false;
    // Repeats while the read count changed during the last 100 ms sleep.
    for (int antes = -1; antes != leituras_.load();) {
      antes = leituras_.load();
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }
  std::vector<ComandoPorta> Drain() {
    std::vector<ComandoPorta> got;
    while (auto item = fila_.Pop()) got.push_back(item->comando);
    return got;
  }

  FilaComandos fila_;
  std::atomic<int> leituras_{0};
  std::mutex mutex_;
  QStringList logs_;
};

}  // namespace

TEST(HenryComandos, RecognisedByTheirFirstCharacters) {
  struct Case {
    const char* text;
    std::optional<ComandoPorta> command;
  };
  // Matching is case-sensitive and starts at the first character. Text after a full command name
  // is ignored, but a shorter prefix of a name is not a command.
  const Case cases[] = {
      {"ACS-LIBERAR", ComandoPorta::Liberar},
      {"ACS-LIBERAR\r\n", ComandoPorta::Liberar},
      {"ACS-LIBERAR-PORTAO-2", ComandoPorta::Liberar},
      {"ACS-NEGAR", ComandoPorta::Negar},
      {"ACS-ATU-DATAHORA", ComandoPorta::AtualizarDataHora},
      {"ACS-NEGA", std::nullopt},
      {"ACS-ATU-DATA", std::nullopt},
      {"acs-liberar", std::nullopt},
      {" ACS-LIBERAR", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(henry::InterpretarComando(c.text), c.command) << c.text;
}

TEST(HenryComandos, AddressList) {
  QStringList invalid;
  // Entries are split on commas and trimmed. Empty entries are skipped silently, and entries that
  // are not IP addresses go to the invalid list, so three addresses remain.
  const auto list = henry::ListaEnderecos(" 127.0.0.1, ::1,portaria, ,10.0.0.7", &invalid);
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list[0], QHostAddress("127.0.0.1"));
  EXPECT_EQ(list[1], QHostAddress("::1"));
  EXPECT_EQ(list[2], QHostAddress("10.0.0.7"));
  EXPECT_EQ(invalid, QStringList{"portaria"});
  EXPECT_TRUE(henry::ListaEnderecos("").isEmpty());
}

TEST_F(HenryPortaComando, LinesOfOneChunkAreCommandsEachAndLongTextIsCut) {
  auto port = Make();
  Client client;
  ASSERT_TRUE(client.Connect(port->Porta()));
  // Three lines arrive in one write, ended by CRLF and by LF. The unknown line "lixo" is dropped
  // without closing the link.
  client.Send("ACS-LIBERAR\r\nACS-NEGAR\nlixo\r\n");
  ASSERT_TRUE(Eventually([&] { return !fila_.Empty(); }, 2s));
  // A short pause lets any later command from the same chunk reach the queue before draining.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Drain(), (std::vector<ComandoPorta>{ComandoPorta::Liberar, ComandoPorta::Negar}));

  leituras_ = 0;
  // The 100000 bytes contain no line end. The next command must still be recognised after they are
  // cut, and the link must stay open.
  client.Send(QByteArray(100000, 'A'));
  ASSERT_TRUE(TudoLido());
  client.Send("ACS-NEGAR");
  ASSERT_TRUE(Eventually([&] { return !fila_.Empty(); }, 2s));
  EXPECT_EQ(Drain(), std::vector<ComandoPorta>{ComandoPorta::Negar});
  EXPECT_FALSE(client.ClosedWithin(50ms));
}

TEST_F(HenryPortaComando, ClientsAreCapped) {
  // With a cap of 2, the third connection is accepted by TCP and then closed by the port. A log
  // line names the limit and the peer, and the earlier clients stay connected.
  auto port = Make(2);
  Client a, b, c;
  ASSERT_TRUE(a.Connect(port->Porta()));
  ASSERT_TRUE(b.Connect(port->Porta()));
  // Waiting for the count ensures both clients are registered before the third connects.
  ASSERT_TRUE(Eventually([&] { return port->Clientes() == 2; }, 2s));
  ASSERT_TRUE(c.Connect(port->Porta()));
  EXPECT_TRUE(c.ClosedWithin(2s));
  EXPECT_TRUE(Eventually(
      [&] {
        return Logs().contains(QString("Porta de comando %1: limite de 2 conexões atingido; conexão de 127.0.0.1 "
                                       "encerrada")
                                   .arg(port->Porta()));
      },
      2s));
  EXPECT_FALSE(a.ClosedWithin(50ms));
  EXPECT_EQ(port->Clientes(), 2);
}

TEST_F(HenryPortaComando, SilentClientTimesOutAndABusyOneStays) {
  // A scale of 0.05 turns the nominal 2 s idle limit into 100 ms real time. The busy client writes
  // about every 40 ms, so it stays open, while the silent one is closed.
  ScaleGuard scale(0.05);
  auto port = Make(8, 2s);  // 100 ms real
  Client silent, busy;
  ASSERT_TRUE(silent.Connect(port->Porta()));
  ASSERT_TRUE(busy.Connect(port->Porta()));
  bool busyClosed = false;
  for (int i = 0; i < 10; ++i) {
    busy.Send("x");
    if (busy.ClosedWithin(40ms)) busyClosed = true;
  }
  EXPECT_FALSE(busyClosed);
  EXPECT_TRUE(silent.ClosedWithin(1s));
  EXPECT_TRUE(Eventually([&] { return port->Clientes() == 1; }, 2s));
}

TEST_F(HenryPortaComando, StopClosesClientsAndFreesThePort) {
  auto port = Make();
  Client client;
  ASSERT_TRUE(client.Connect(port->Porta()));
  ASSERT_TRUE(Eventually([&] { return port->Clientes() == 1; }, 2s));
  // After Stop, the port is inactive and its client is closed. A second Start on the same object
  // must listen again, and a new client must connect.
  port->Stop();
  EXPECT_FALSE(port->Active());
  EXPECT_TRUE(client.ClosedWithin(2s));
  QString erro;
  ASSERT_TRUE(port->Start(&erro)) << erro.toStdString();
  Client again;
  EXPECT_TRUE(again.Connect(port->Porta()));
}
