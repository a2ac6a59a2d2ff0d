/*
 * Drives HenrySimulator in-process while ServerSide plays the server over a plain TCP socket,
 * sending frames built by the henry encoders and decoding what comes back. The simulator records
 * every frame it receives, sorted by kind, answers release frames as SetReply and SetReplyForm
 * say, and can send requests or raw chunks of its own. Frames arrive asynchronously, so each test
 * first waits on the simulator's counters (WaitForConnections, WaitForCount) and only then
 * inspects ReceivedFrames and Errors.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include "server/equipment/henry/HenryFrame.h"
#include "server/equipment/henry/HenryMessages.h"
#include "tools/sim/henry/HenrySimulator.h"

using namespace std::chrono_literals;
using Kind = HenrySimulator::Received::Kind;
using Mode = HenrySimulator::ReplyMode;

namespace {

// Plays the server's side of the link: raw socket plus the frame decoder.
class ServerSide {
 public:
  // Blocks for up to 2 s on the connect and keeps the outcome in connected_, which each test then
  // asserts.
  explicit ServerSide(quint16 port) {
    socket_.connectToHost(QHostAddress::LocalHost, port);
    connected_ = socket_.waitForConnected(2000);
  }
  bool Connected() const { return connected_; }

  void Send(const QString& text) { SendRaw(henry::EncodeFrame(henry::TextoParaBytes(text))); }
  void SendRaw(const QByteArray& bytes) {
    socket_.write(bytes);
    socket_.waitForBytesWritten(1000);
  }

  // Frames (and how many reads they took) that arrive within `window`.
  QStringList Read(std::chrono::milliseconds window, int* reads = nullptr) {
    QStringList frames;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < window.count()) {
      if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(10)) {
        if (socket_.state() != QAbstractSocket::ConnectedState) break;
        continue;
      }
      if (reads != nullptr) ++*reads;
      // The decoder keeps a partial frame between Feed calls, so a frame cut across two reads
      // comes out whole. Entries that are not frames are dropped.
      for (const auto& e : decoder_.Feed(socket_.readAll())) {
        if (e.IsFrame()) frames << henry::BytesParaTexto(e.bytes);
      }
    }
    return frames;
  }
  // True once the simulator has closed the link.
  bool WaitClosed(std::chrono::milliseconds window) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < window.count()) {
      socket_.waitForReadyRead(10);
      socket_.readAll();
      if (socket_.state() != QAbstractSocket::ConnectedState) return true;
    }
    return false;
  }

 private:
  QTcpSocket socket_;
  henry::FrameDecoder decoder_;
  bool connected_ = false;
};

class HenrySimulatorTest : public testing::Test {
 protected:
  // Start(0) lets the simulator pick a free port and returns it.
  void SetUp() override { port_ = sim_.Start(0); }
  HenrySimulator sim_;
  quint16 port_ = 0;
};

}  // namespace

TEST_F(HenrySimulatorTest, RecordsAndClassifiesWhatTheServerSends) {
  ServerSide server(port_);
  ASSERT_TRUE(server.Connected());
  ASSERT_TRUE(sim_.WaitForConnections(1, 2s));
  // Frames are recorded in arrival order, and the clock is kept as dd/mm/yy text: 12 May 2024
  // becomes "12/05/24".
  server.Send(henry::TextoDataHora(TDateTime::Encode(2024, 5, 12, 10, 20, 30)));
  server.Send(henry::TextoMensagem("04", QString::fromUtf8("Valide o cartão"), 1));
  server.Send(henry::TextoLiberacao("04", 6));
  // Text the simulator does not recognise is classed as Other, not as an error.
  server.Send("qualquer coisa");
  ASSERT_TRUE(sim_.WaitForCount(4, 2s));

  const auto got = sim_.ReceivedFrames();
  EXPECT_EQ(got[0].kind, Kind::Clock);
  EXPECT_EQ(got[0].clock, "12/05/24 10:20:30");
  EXPECT_EQ(got[1].kind, Kind::Message);
  EXPECT_EQ(got[1].index, "04");
  EXPECT_EQ(got[1].message, QString::fromUtf8("Valide o cartão"));
  EXPECT_EQ(got[2].kind, Kind::Release);
  EXPECT_EQ(got[2].releaseCode, 6);
  EXPECT_EQ(got[3].kind, Kind::Other);
  EXPECT_TRUE(sim_.Errors().isEmpty());
}

TEST_F(HenrySimulatorTest, AnswersReleasesAsConfigured) {
  using Form = HenrySimulator::ReplyForm;
  struct Case {
    Mode mode;
    int code;
    Form form;
    QStringList replies;
    int minReads;
  };
  // The short form carries a two-digit code ("+12"); the long form carries three digits plus "+0]"
  // ("+012+0]"). Split must take at least 2 reads yet still decode to one frame. Silence gives no
  // reply within 300 ms.
  const Case cases[] = {
      {Mode::Ok, 0, Form::Short, {"01+REON+00"}, 1},
      {Mode::Error, 12, Form::Short, {"01+REON+12"}, 1},
      {Mode::Silence, 0, Form::Short, {}, 0},
      {Mode::Split, 0, Form::Short, {"01+REON+00"}, 2},
      {Mode::Ok, 0, Form::Long, {"01+REON+000+0]"}, 1},
      {Mode::Error, 12, Form::Long, {"01+REON+012+0]"}, 1},
      {Mode::Split, 0, Form::Long, {"01+REON+000+0]"}, 2},
  };
  for (const auto& c : cases) {
    sim_.SetReply(c.mode, c.code, 60ms);
    sim_.SetReplyForm(c.form);
    // Each case opens a fresh link; the previous ServerSide closes its socket at the end of its
    // iteration.
    ServerSide server(port_);
    ASSERT_TRUE(server.Connected());
    server.Send(henry::TextoLiberacao("01", 1));
    int reads = 0;
    const QStringList replies = server.Read(300ms, &reads);
    EXPECT_EQ(replies, c.replies) << static_cast<int>(c.mode);
    EXPECT_GE(reads, c.minReads) << static_cast<int>(c.mode);
    if (!replies.isEmpty()) {
      // GetCodigoRetorno reads the same code, 12, from both "+12" and "+012".
      EXPECT_EQ(henry::GetCodigoRetorno(replies[0]), c.code);
    }
  }
  // Displays and clock sets get no reply.
  sim_.SetReply(Mode::Ok);
  sim_.SetReplyForm(Form::Short);
  ServerSide server(port_);
  server.Send(henry::TextoMensagem("01", "Acesso negado", 1));
  EXPECT_TRUE(server.Read(150ms).isEmpty());
}

TEST_F(HenrySimulatorTest, SendsRequestsAndRawChunks) {
  ServerSide server(port_);
  ASSERT_TRUE(sim_.WaitForConnections(1, 2s));
  // The request is parsed back: card "00012345" reads as 12345, reader 3, index "02".
  sim_.SendRequest("02", henry::kTipoAcesso, "00012345", "12/05/2024 10:20:30", 3);
  const QStringList frames = server.Read(200ms);
  ASSERT_EQ(frames.size(), 1);
  const henry::THenryRequisicao r(frames[0]);
  EXPECT_EQ(r.Indice(), "02");
  EXPECT_TRUE(r.EhAcesso());
  EXPECT_EQ(r.NumeroInt64(), 12345);
  EXPECT_EQ(r.DataHora(), TDateTime::Encode(2024, 5, 12, 10, 20, 30));
  EXPECT_EQ(r.Leitora(), 3);

  // The cut at byte 4 falls inside the first frame, so the decoder must rejoin the pieces and
  // still yield "A" then "B".
  const QByteArray two = henry::EncodeFrame("A") + henry::EncodeFrame("B");
  sim_.SendRaw({two.left(4), two.mid(4)}, 30ms);
  EXPECT_EQ(server.Read(200ms), (QStringList{"A", "B"}));
}

TEST_F(HenrySimulatorTest, RequestCrossingTheReplyGoesInTheSameWrite) {
  ServerSide server(port_);
  ASSERT_TRUE(sim_.WaitForConnections(1, 2s));
  // The queued request must reach the server before the release reply it precedes.
  sim_.SetBeforeNextReply(henry::EncodeFrame("01+REON+000+0]5]12/05/2024 10:20:30]1]0]3]"));
  server.Send(henry::TextoLiberacao("01", 1));
  EXPECT_EQ(server.Read(200ms), (QStringList{"01+REON+000+0]5]12/05/2024 10:20:30]1]0]3]", "01+REON+00"}));
}

TEST_F(HenrySimulatorTest, ChecksEveryFrame) {
  ServerSide server(port_);
  ASSERT_TRUE(sim_.WaitForConnections(1, 2s));
  QByteArray bad = henry::EncodeFrame(henry::TextoLiberacao("01", 1).toLatin1());
  // Flipping the low bit of the second-to-last byte makes the frame fail its checksum.
  bad[bad.size() - 2] = static_cast<char>(bad[bad.size() - 2] ^ 1);
  // The good frame right after the broken one shows the decoder recovers: only "ok" is recorded,
  // plus one error.
  server.SendRaw(bad + henry::EncodeFrame("ok"));
  ASSERT_TRUE(sim_.WaitForCount(1, 2s));
  EXPECT_EQ(sim_.ReceivedFrames().size(), 1u);
  EXPECT_EQ(sim_.ReceivedFrames()[0].text, "ok");
  ASSERT_EQ(sim_.Errors().size(), 1);
  EXPECT_TRUE(sim_.Errors()[0].startsWith("checksum"));
  // The broken release was not answered.
  EXPECT_TRUE(server.Read(100ms).isEmpty());
}

TEST_F(HenrySimulatorTest, DropsTheLinkAndAcceptsTheNextOne) {
  {
    ServerSide server(port_);
    ASSERT_TRUE(sim_.WaitForConnections(1, 2s));
    sim_.DropConnection();
    EXPECT_TRUE(server.WaitClosed(2s));
  }
  ServerSide again(port_);
  // The connection count is cumulative, so the second link brings it to 2.
  ASSERT_TRUE(sim_.WaitForConnections(2, 2s));
  again.Send(henry::TextoLiberacao("01", 1));
  EXPECT_EQ(again.Read(200ms), QStringList{"01+REON+00"});
}
