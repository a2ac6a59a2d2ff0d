/*
 * Tests TSerialLine on the slave end of a pseudo-terminal, whose master writes what a device would
 * send and reads what the program writes. ReadLine waits up to its window for a whole line, keeps
 * a partial line across calls, and gives nothing on timeout or once the TSleeper passed to the
 * line is asked to stop. Write keeps commands from concurrent callers whole and raises
 * ESerialError while the port is closed. A port whose device disappears closes itself and can then
 * be opened on another path.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <QSet>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/serial/PseudoTerminal.h"
#include "platform/serial/SerialLine.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// A serial line on the slave end of a pseudo-terminal whose master plays the device.
class SerialLineTest : public testing::Test {
 protected:
  void SetUp() override {
    TClock::SetScale(1.0);  // the waits below are measured in real time
    ASSERT_TRUE(line_.Open(device_.SlavePath())) << line_.ErrorString().toStdString();
  }
  void TearDown() override { TClock::SetScale(escalaAnterior_); }

  /// Everything the program wrote, read until `count` bytes came or 2 s passed.
  QByteArray ReceivedByDevice(qsizetype count) {
    QByteArray got;
    const auto end = Clock::now() + 2s;
    while (got.size() < count && Clock::now() < end) got += device_.Read(20ms);
    return got;
  }

  // Read when the fixture is built, before SetUp changes the scale, so TearDown can put the
  // earlier value back.
  const double escalaAnterior_ = TClock::Scale();
  // Declared before line_, which takes it by reference in its initialiser; members are built in
  // declaration order.
  TSleeper sleeper_;
  TPseudoTerminal device_;
  TSerialLine line_{sleeper_};
};

TEST_F(SerialLineTest, Open_Sets9600Baud8N1WithoutFlowControl) {
  // The terminal's settings are shared by every descriptor of it: read them through our own.
  const int fd = ::open(device_.SlavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
  if (fd < 0) GTEST_SKIP() << "port held exclusively";
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  ::close(fd);
  EXPECT_EQ(cfgetispeed(&t), B9600);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  // Eight data bits, no parity, one stop bit and no hardware flow control.
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
}

TEST_F(SerialLineTest, ReadLine_GivesEachLineTheDeviceSends) {
  device_.Write("30 09\r\n08 50 03\r\n");
  auto first = line_.ReadLine(500ms);
  auto second = line_.ReadLine(500ms);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->text, "30 09");
  EXPECT_EQ(second->text, "08 50 03");
  EXPECT_FALSE(line_.ReadLine(50ms).has_value());
}

TEST_F(SerialLineTest, ReadLine_LineSplitAcrossReadWindows_IsJoinedNotDropped) {
  device_.Write("30 8");
  // Each short window ends with the fragment kept inside the line, so the three pieces join into
  // "30 80 09".
  EXPECT_FALSE(line_.ReadLine(60ms).has_value());
  device_.Write("0 0");
  EXPECT_FALSE(line_.ReadLine(60ms).has_value());
  device_.Write("9\r\n");
  const auto line = line_.ReadLine(500ms);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->text, "30 80 09");
  EXPECT_FALSE(line->overlong);
}

TEST_F(SerialLineTest, ReadLine_NothingArrives_WaitsItsWindowThenGivesNothing) {
  const auto start = Clock::now();
  EXPECT_FALSE(line_.ReadLine(100ms).has_value());
  const auto took = Clock::now() - start;
  // The lower bound allows some timer slack below 100 ms; the upper bound shows the call did not
  // wait far beyond its window.
  EXPECT_GE(took, 90ms);
  EXPECT_LT(took, 600ms);
}

TEST_F(SerialLineTest, ReadLine_StopRequested_ReturnsAtOnce) {
  std::thread stopper([this] {
    std::this_thread::sleep_for(50ms);
    sleeper_.RequestStop();
  });
  const auto start = Clock::now();
  // The 10 s window would outlast the 1 s limit, so only the stop request sent after 50 ms can end
  // the call in time.
  EXPECT_FALSE(line_.ReadLine(10s).has_value());
  stopper.join();
  EXPECT_LT(Clock::now() - start, 1s);
}

TEST_F(SerialLineTest, Write_FromSeveralThreads_EachCommandArrivesWhole) {
  // Two callers write five-byte commands at the same time; the device must never see one cut by
  // the other.
  const QByteArray enable = QByteArray::fromHex("0CFFFFFFFF");
  const QByteArray disable = QByteArray::fromHex("3400000000");
  constexpr int kEach = 200;
  auto writer = [this](const QByteArray& command) {
    for (int i = 0; i < kEach; ++i) line_.Write(command);
  };
  QByteArray got;
  std::thread a(writer, enable), b(writer, disable);
  const auto end = Clock::now() + 10s;
  while (got.size() < 2 * kEach * 5 && Clock::now() < end) got += device_.Read(20ms);
  a.join();
  b.join();
  ASSERT_EQ(got.size(), 2 * kEach * 5);
  int enables = 0;
  // Stepping in 5-byte strides lands on command starts only if no command was cut by the other.
  for (qsizetype i = 0; i < got.size(); i += 5) {
    const QByteArray command = got.mid(i, 5);
    ASSERT_TRUE(command == enable || command == disable) << "at byte " << i << ": " << command.toHex(' ').data();
    enables += command == enable;
  }
  EXPECT_EQ(enables, kEach);
}

TEST_F(SerialLineTest, Open_MissingPort_FailsWithTheReason) {
  TSerialLine other(sleeper_);
  EXPECT_FALSE(other.Open("/dev/zelvor-no-such-port"));
  EXPECT_FALSE(other.IsOpen());
  EXPECT_TRUE(other.ErrorString().contains("/dev/zelvor-no-such-port"));
  // A port that failed to open gives nothing when read rather than raising, while writing raises.
  EXPECT_FALSE(other.ReadLine(30ms).has_value());
  EXPECT_THROW(other.Write(QByteArray::fromHex("08")), ESerialError);
}

TEST_F(SerialLineTest, Close_WriteRaisesAndOpenAgainWorks) {
  line_.Close();
  EXPECT_FALSE(line_.IsOpen());
  EXPECT_THROW(line_.Write(QByteArray::fromHex("06")), ESerialError);
  ASSERT_TRUE(line_.Open(device_.SlavePath()));
  line_.Write(QByteArray::fromHex("3501"));
  EXPECT_EQ(ReceivedByDevice(2), QByteArray::fromHex("3501"));
}

TEST_F(SerialLineTest, Open_DropsAHalfLineLeftFromBefore) {
  device_.Write("30 9");
  // This leaves "30 9" buffered. Open must drop it, or the next line would read "30 908 50 03".
  EXPECT_FALSE(line_.ReadLine(60ms).has_value());
  ASSERT_TRUE(line_.Open(device_.SlavePath()));
  device_.Write("08 50 03\r\n");
  const auto line = line_.ReadLine(500ms);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->text, "08 50 03");
}

TEST_F(SerialLineTest, WritesWhileTheDeviceTalks_ThePortStaysOpenAndEveryLineArrives) {
  // A write waits on the port while lines come in: the read that finds them already taken is no
  // vanished device.
  std::atomic<bool> fim{false};
  std::thread dispositivo([&] {
    while (!fim) {
      device_.Write("30 09\r\n");
      device_.Read(2ms);
    }
  });
  int escritas = 0;
  // The loop stops early if the port closed itself, which the final checks then report.
  for (; escritas < 200 && line_.IsOpen(); ++escritas) {
    ASSERT_NO_THROW(line_.Write("\x35\x00")) << escritas;
    std::this_thread::sleep_for(2ms);
  }
  fim = true;
  dispositivo.join();
  EXPECT_TRUE(line_.IsOpen()) << line_.ErrorString().toStdString();
  EXPECT_EQ(escritas, 200);
}

TEST_F(SerialLineTest, DeviceVanishes_PortClosesItselfAndOpensOnANewDevice) {
  // Closing the master makes the device vanish; the line notices this on its own within 3 s and
  // records why.
  device_.Close();
  const auto end = Clock::now() + 3s;
  while (line_.IsOpen() && Clock::now() < end) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(line_.IsOpen());
  EXPECT_FALSE(line_.ErrorString().isEmpty());

  TPseudoTerminal replugged;
  ASSERT_TRUE(line_.Open(replugged.SlavePath())) << line_.ErrorString().toStdString();
  replugged.Write("30 09\r\n");
  const auto line = line_.ReadLine(500ms);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->text, "30 09");
}

}  // namespace
