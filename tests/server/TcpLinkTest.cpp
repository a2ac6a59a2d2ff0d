// The device drivers' TCP link against a listener on loopback: connect, reads with and without a
// wait, the peer closing, a stop request.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/Sleeper.h"
#include "server/equipment/TcpLink.h"

namespace {

using namespace std::chrono_literals;

class TcpLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(servidor_.listen(QHostAddress::LocalHost, 0));
    link_.SetHost("127.0.0.1");
    link_.SetPort(servidor_.serverPort());
  }
  /// Connects the link and takes the listener's side of the connection.
  void Conectar() {
    link_.Connect(1s);
    ASSERT_TRUE(servidor_.waitForNewConnection(2000));
    par_.reset(servidor_.nextPendingConnection());
    ASSERT_NE(par_, nullptr);
  }
  void Enviar(const QByteArray& bytes) {
    par_->write(bytes);
    ASSERT_TRUE(par_->waitForBytesWritten(1000));
  }

  QTcpServer servidor_;
  TSleeper sleeper_;
  TZVRTcpLink link_{sleeper_};
  std::unique_ptr<QTcpSocket> par_;
};

TEST_F(TcpLinkTest, Read_WaitsForTheFirstBytes_ThenHandsOverAllThatArrived) {
  Conectar();
  EXPECT_TRUE(link_.IsOpen());
  QElapsedTimer relogio;
  relogio.start();
  EXPECT_TRUE(link_.Read(150ms).isEmpty());
  EXPECT_GE(relogio.elapsed(), TClock::ToRealMs(150ms) - 10);
  EXPECT_TRUE(link_.IsOpen());

  Enviar("0123");
  Enviar("4567");
  relogio.restart();
  QByteArray lido;
  while (lido.size() < 8 && relogio.elapsed() < 2000) lido += link_.Read(500ms);
  EXPECT_EQ(lido, "01234567");

  // Both ways: what the link writes arrives whole.
  link_.Write("ABC");
  ASSERT_TRUE(par_->bytesAvailable() > 0 || par_->waitForReadyRead(1000));
  EXPECT_EQ(par_->readAll(), "ABC");
}

TEST_F(TcpLinkTest, PeerCloses_ReadEndsAtOnce_BytesSentBeforeAreKept) {
  Conectar();
  Enviar("ultimo");
  par_->disconnectFromHost();
  par_.reset();
  QElapsedTimer relogio;
  relogio.start();
  QByteArray lido;
  while (link_.IsOpen() && relogio.elapsed() < 2000) lido += link_.Read(5s);
  lido += link_.ReadAll();
  EXPECT_LT(relogio.elapsed(), 2000);
  EXPECT_EQ(lido, "ultimo");
  EXPECT_FALSE(link_.IsOpen());
  EXPECT_FALSE(link_.Connected());
  EXPECT_FALSE(link_.ErrorString().isEmpty());
  EXPECT_THROW(link_.Write("x"), ELinkError);
  // Closing what the peer has closed is quiet, and the reason stays readable.
  link_.Disconnect();
  EXPECT_FALSE(link_.ErrorString().isEmpty());
  EXPECT_TRUE(link_.Read(10ms).isEmpty());
}

TEST_F(TcpLinkTest, StopRequest_CutsTheReadWaitShort) {
  Conectar();
  sleeper_.RequestStop();
  QElapsedTimer relogio;
  relogio.start();
  EXPECT_TRUE(link_.Read(10s).isEmpty());
  EXPECT_LT(relogio.elapsed(), 500);
}

TEST_F(TcpLinkTest, BytesKeepTheirArrivalTime_WhileTheOwnerIsBusy) {
  Conectar();
  Enviar("lido");
  const auto enviado = std::chrono::steady_clock::now();
  // The owner is busy elsewhere (a decision waiting on the database, say): the link's own thread
  // takes the bytes in as they come.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(link_.InputBufferSize(), 4);
  const auto lidos = link_.TakeReceived();
  ASSERT_EQ(lidos.size(), 1u);
  EXPECT_EQ(lidos[0].bytes, "lido");
  EXPECT_LT(lidos[0].arrived - enviado, 100ms);
  EXPECT_EQ(link_.InputBufferSize(), 0);
}

TEST_F(TcpLinkTest, Flood_KeepsTheNewestBytesAndCountsTheDropped) {
  TZVRTcpLink pequeno(sleeper_, 1000);
  pequeno.SetHost("127.0.0.1");
  pequeno.SetPort(servidor_.serverPort());
  pequeno.Connect(1s);
  ASSERT_TRUE(servidor_.waitForNewConnection(2000));
  par_.reset(servidor_.nextPendingConnection());
  QByteArray enxurrada;
  for (int i = 0; i < 25000; ++i) enxurrada += static_cast<char>('a' + i % 26);
  Enviar(enxurrada);
  QElapsedTimer relogio;
  relogio.start();
  qint64 descartados = 0;
  while (descartados + pequeno.InputBufferSize() < enxurrada.size() && relogio.elapsed() < 2000) {
    descartados += pequeno.TakeDropped();
    std::this_thread::sleep_for(10ms);
  }
  descartados += pequeno.TakeDropped();
  EXPECT_LE(pequeno.InputBufferSize(), 1000);
  EXPECT_EQ(descartados + pequeno.InputBufferSize(), enxurrada.size());
  EXPECT_EQ(pequeno.ReadAll(), enxurrada.right(enxurrada.size() - descartados));
  // The link still works both ways after the flood.
  Enviar("depois");
  EXPECT_EQ(pequeno.Read(1s), "depois");
  EXPECT_EQ(pequeno.TakeDropped(), 0);
}

TEST_F(TcpLinkTest, Connect_RefusedPortOrBadSettings_RaiseWithTheReason) {
  const quint16 porta = servidor_.serverPort();
  servidor_.close();  // nothing listens there any more
  link_.SetPort(porta);
  try {
    link_.Connect(1s);
    FAIL() << "connected to a closed port";
  } catch (const ELinkError& e) {
    EXPECT_TRUE(e.Message().startsWith(QString("TCP 127.0.0.1:%1: ").arg(porta))) << e.Message().toStdString();
  }
  EXPECT_FALSE(link_.IsOpen());
  EXPECT_FALSE(link_.ErrorString().isEmpty());
  link_.SetPort(0);
  EXPECT_THROW(link_.Connect(1s), ELinkError);
  link_.SetPort(porta);
  link_.SetHost(" ");
  EXPECT_THROW(link_.Connect(1s), ELinkError);
}

}  // namespace
