/*
 * Tests the Henry worker's link to a controller against the simulator on a loopback port and a
 * Firebird test database: connecting, setting the clock, reassembling frames, handling replies,
 * reconnecting and serving the command port. TestHenry swaps the access decision for an immediate
 * release and records each request's text and outcome. It also counts passes and can run a step on
 * the worker's own thread. Each case writes the device's settings into ACS_EQUIP_PARAMS under
 * kEquipID and starts the worker as the supervisor does. It then checks the frames the simulator
 * received, the SYS_LOG rows and the simulator's connection count. TClock is scaled down in SetUp
 * and restored in TearDown, so the nominal times in comments are real times divided by kEscala.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "platform/Sleeper.h"
#include "server/equipment/henry/ZVREquipServiceHenry8x.h"
#include "tests/server/support/Wait.h"
#include "tests/support/TestDatabase.h"
#include "tools/sim/henry/HenrySimulator.h"

using namespace std::chrono_literals;
using Kind = HenrySimulator::Received::Kind;
using Mode = HenrySimulator::ReplyMode;

namespace {

// Every settings row and the worker share this ID; log lines name the device by its description
// "Cancela 1", not by this number.
constexpr qint64 kEquipID = 31;
// Waits run at a twentieth of their nominal length: the 2 s error pause takes 100 ms.
constexpr double kEscala = 0.05;

/// The Henry worker with a stand-in access decision: an access request is answered with a release
/// (its failure fails the pass, as the real decision's does); every message is recorded.
class TestHenry : public TZVREquipServiceHenry8x {
 public:
  // What one request came to, kept in arrival order so cases can check both the order in which
  // requests were served and their results.
  struct Outcome {
    QString request;
    QString result;  // "ok" or the exception's message
  };

  // Returns a copy taken under the lock, so the test thread can read it while the worker thread
  // appends.
  std::vector<Outcome> Outcomes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return outcomes_;
  }
  // Counts calls to Processar; used to show that a worker with no usable address pauses between
  // passes instead of looping.
  int Passes() const { return passes_.load(); }
  /// Runs `fn` on the worker's thread at the start of its next pass and waits for it.
  void OnWorker(std::function<void(TestHenry&)> fn) {
    std::promise<void> done;
    auto ran = done.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hook_ = [&, fn] {
        fn(*this);
        done.set_value();
      };
    }
    ASSERT_EQ(ran.wait_for(5s), std::future_status::ready);
  }
  // Meant to be called through OnWorker, so the counter is written on the thread that reads it.
  // Values near kIntervaloDataHora make a clock set due.
  void SetContador(qint32 value) { FContadorDataHora = value; }
  TVekDBConnection& Conexao() { return *FConn; }

 protected:
  // The pass is counted before the hook runs, so a hook's pass counts too.
  void Processar() override {
    ++passes_;
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hook.swap(hook_);
    }
    if (hook) hook();
    TZVREquipServiceHenry8x::Processar();
  }
  // Only access requests get a release, code 1; any other message is recorded as "ok" with nothing
  // sent. A std::exception is recorded with its message and rethrown, so the base pass fails as it
  // would with the real decision. Other exception types propagate unrecorded.
  void ProcessarRequisicao(const henry::THenryRequisicao& r) override {
    Outcome outcome{r.Texto(), "ok"};
    try {
      if (r.EhAcesso()) EnviarLiberacao(r.Indice(), 1);
    } catch (const std::exception& e) {
      outcome.result = ExceptionMessage(e);
      Record(outcome);
      throw;
    }
    Record(outcome);
  }

 private:
  void Record(const Outcome& o) {
    std::lock_guard<std::mutex> lock(mutex_);
    outcomes_.push_back(o);
  }
  std::mutex mutex_;
  std::vector<Outcome> outcomes_;
  std::function<void()> hook_;
  std::atomic<int> passes_{0};
};

// Listening on port 0 lets the OS pick a free port. The listener closes when `probe` is destroyed
// on return, leaving the port for the worker's command server.
quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Reader 3 is also the default NU_LEITORAACESSO that DefaultsWithoutSettings checks, so requests
// come from the access reader.
QString Request(const QString& index, const QString& number, int reader = 3) {
  return HenrySimulator::RequestText(index, henry::kTipoAcesso, number, "12/05/2024 10:20:30", reader);
}

class HenryLinkTest : public testing::Test {
 protected:
  // One Firebird database serves the whole suite; each SetUp clears the rows the previous case
  // left.
  static void SetUpTestSuite() { db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Firebird, "henry_link"); }
  static void TearDownTestSuite() { db_.reset(); }

  // The simulator starts before the settings are written, because NU_PORTA must name the port the
  // OS gave it. port_ is kept so later restarts can reuse that port and the settings row stays
  // valid.
  void SetUp() override {
    app_ = std::make_unique<TestApp>(*db_);
    db_->Exec("delete from ACS_EQUIP_PARAMS; delete from SYS_LOG");
    oldScale_ = TClock::Scale();
    TClock::SetScale(kEscala);
    port_ = sim_.Start(0);
    Param("NU_IPEQUIPAMENTO", "127.0.0.1");
    Param("NU_PORTA", port_);
  }
  // The worker goes first, so it stops using the link and the database before the simulator stops
  // and the app goes.
  void TearDown() override {
    worker_.reset();
    sim_.Stop();
    TClock::SetScale(oldScale_);
    app_.reset();
  }

  // The key and value are pasted into the SQL text; both come only from the cases below.
  static void Param(const QString& key, int value) {
    db_->Exec(QString("insert into ACS_EQUIP_PARAMS (ID, ACS_EQUIP_ID, MM_PARAM, PR_INT) "
                      "values (gen_id(GEN_ACS_EQUIP_PARAMS_ID, 1), %1, '%2', %3)")
                  .arg(kEquipID)
                  .arg(key)
                  .arg(value));
  }
  static void Param(const QString& key, const QString& value) {
    db_->Exec(QString("insert into ACS_EQUIP_PARAMS (ID, ACS_EQUIP_ID, MM_PARAM, PR_CHAR_100) "
                      "values (gen_id(GEN_ACS_EQUIP_PARAMS_ID, 1), %1, '%2', '%3')")
                  .arg(kEquipID)
                  .arg(key)
                  .arg(value));
  }

  /// Sets the worker up as the supervisor does, and starts it.
  TestHenry& Start(bool debug = false) {
    // CarregarParametros reads the rows written in SetUp and by the case, so every Param call must
    // come before Start.
    worker_ = TBRX_Thread::New<TestHenry>(true);
    worker_->SetID(kEquipID);
    worker_->FDescricao = "Cancela 1";
    worker_->FDebug = debug;
    worker_->CarregarParametros();
    worker_->Start();
    return *worker_;
  }
  /// The worker is up: connected and its first clock set received.
  void StartConnected(bool debug = false) {
    // The first clock frame arrives only after a completed connect, so it marks the link as up.
    Start(debug);
    ASSERT_TRUE(sim_.WaitForReceived([](const auto& r) { return r.kind == Kind::Clock; }, 5s));
  }

  // Ordered by ID, so rows come out in the order the worker inserted them.
  static QStringList LogRows() {
    QStringList rows;
    auto q = App()->Conexao->NewQuery("select TX_LOG from SYS_LOG order by ID");
    q->Open();
    while (!q->Eof()) {
      rows << q->FieldByName("TX_LOG").AsString();
      q->Next();
    }
    return rows;
  }
  static bool HasLog(const QString& text) { return LogRows().contains(text); }
  static bool HasLogStarting(const QString& start) {
    const QStringList rows = LogRows();
    return std::any_of(rows.begin(), rows.end(), [&](const QString& r) { return r.startsWith(start); });
  }
  // Counts frames of one kind among everything the simulator has recorded, clock sets included.
  int Count(Kind kind) {
    const auto got = sim_.ReceivedFrames();
    return static_cast<int>(std::count_if(got.begin(), got.end(), [&](const auto& r) { return r.kind == kind; }));
  }
  // Does not fail on timeout: it returns whatever was recorded, and callers assert on the size.
  std::vector<TestHenry::Outcome> WaitOutcomes(size_t n) {
    Eventually([&] { return worker_->Outcomes().size() >= n; }, 5s);
    return worker_->Outcomes();
  }

  static std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TestApp> app_;
  HenrySimulator sim_;
  quint16 port_ = 0;
  TBRX_ThreadPtr<TestHenry> worker_;
  double oldScale_ = 1.0;
};

std::unique_ptr<TestDatabase> HenryLinkTest::db_;

}  // namespace

// With no rows each getter falls back to a default; the credential reader falls back to 3, the
// same as the access reader. Rows inserted after `params` was built are seen by the next call, so
// the getters read the database on each call.
TEST_F(HenryLinkTest, DefaultsWithoutSettings) {
  db_->Exec("delete from ACS_EQUIP_PARAMS");
  TZVREquipHenry8XParams params;
  params.ACS_EQUIP_ID = kEquipID;
  EXPECT_EQ(params.GetTipoExpedidorAcesso(), 2);
  EXPECT_EQ(params.GetLeitoraAcesso(), 3);
  EXPECT_EQ(params.GetLeitoraCredenciado(), 3);
  EXPECT_EQ(params.GetIPEquipamento(), "192.168.0.200");
  EXPECT_EQ(params.GetPorta(), 3000);
  EXPECT_EQ(params.GetPortaService(), 0);
  EXPECT_EQ(params.GetTempoValidade(), 10);
  EXPECT_EQ(params.GetIPsPortaService(), "127.0.0.1");
  Param("NU_PORTA", 4001);
  Param("TX_IPS_PORTASERVICE", "10.0.0.1,10.0.0.2");
  EXPECT_EQ(params.GetPorta(), 4001);
  EXPECT_EQ(params.GetIPsPortaService(), "10.0.0.1,10.0.0.2");
}

TEST_F(HenryLinkTest, ConnectSetsTheClockFromTheDatabaseAndLogs) {
  StartConnected();
  HenrySimulator::Received clock;
  // The clock text is 44 bytes without the frame's start, length, checksum and end bytes.
  ASSERT_TRUE(sim_.WaitForReceived([](const auto& r) { return r.kind == Kind::Clock; }, 1s, &clock));
  EXPECT_EQ(clock.text.size(), 44);
  // The controller gets "dd/MM/yy HH:mm:ss". Inserting "20" after the first six characters turns
  // "12/05/24 10:20:30" into "12/05/2024 10:20:30", which parses only day-first. The result must
  // lie within a minute of the database server's time.
  const QDateTime sentDayFirst =
      QDateTime::fromString(clock.clock.left(6) + "20" + clock.clock.mid(6), "dd/MM/yyyy HH:mm:ss");
  ASSERT_TRUE(sentDayFirst.isValid()) << clock.clock.toStdString();
  const QDateTime dbNow = App()->Conexao->GetServerDateTime().ToQDateTime();
  EXPECT_LE(std::abs(sentDayFirst.secsTo(dbNow)), 60);

  // Waits for the fourth row, spelled as the worker writes it, before checking that the first four
  // rows came in this order.
  ASSERT_TRUE(Eventually([] { return HasLog("Atualizanda data e hora equipamento Cancela 1"); }, 5s));
  const QStringList rows = LogRows();
  const QStringList expected = {
      "Iniciando serviço equipamento Cancela 1", "Equipamento conectado com sucesso.Cancela 1 / 127.0.0.1",
      "Atualizando data e hora equipamento Cancela 1", "Atualizanda data e hora equipamento Cancela 1"};
  EXPECT_EQ(rows.mid(0, 4), expected);
  // No second clock set on the same link.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Count(Kind::Clock), 1);
}

TEST_F(HenryLinkTest, ClockIsSetAgainWhenThirtyMinutesOfPassesHaveGone) {
  StartConnected();
  // Putting the counter 250 short of the interval makes the worker set the clock again after that
  // many more passes, on the same link (one connection).
  worker_->OnWorker([](TestHenry& w) { w.SetContador(TZVREquipServiceHenry8x::kIntervaloDataHora - 250); });
  EXPECT_TRUE(Eventually([&] { return Count(Kind::Clock) == 2; }, 5s));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Count(Kind::Clock), 2);
  EXPECT_EQ(sim_.Connections(), 1);
}

/// The cases that depend on how the controller lays out its reply to a release run with both forms.
class HenryLinkReplyTest : public HenryLinkTest, public testing::WithParamInterface<HenrySimulator::ReplyForm> {
 protected:
  // Each reply form gets the whole base SetUp first; only the form differs.
  void SetUp() override {
    HenryLinkTest::SetUp();
    sim_.SetReplyForm(GetParam());
  }
  QString Reply(const QString& index, int code) const { return HenrySimulator::ReplyText(GetParam(), index, code); }
};

INSTANTIATE_TEST_SUITE_P(ReplyForms, HenryLinkReplyTest,
                         testing::Values(HenrySimulator::ReplyForm::Short, HenrySimulator::ReplyForm::Long),
                         [](const auto& info) {
                           return std::string(info.param == HenrySimulator::ReplyForm::Short ? "Short" : "Long");
                         });

// Error code 12 fails the pass and drops the link, while code 9 counts as success. Silence and a
// reply split over chunks both end as "ok". The expected error text is "Erro no envio de mensagem:
// \r" followed by the reply text.
TEST_P(HenryLinkReplyTest, ReleaseRepliesDecideTheOutcome) {
  struct Case {
    Mode mode;
    int code;
    bool ok;  // otherwise the error names the reply
    bool linkKept;
  };
  const Case cases[] = {
      {Mode::Ok, 0, true, true},       {Mode::Silence, 0, true, true}, {Mode::Split, 0, true, true},
      {Mode::Error, 12, false, false}, {Mode::Error, 9, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    SCOPED_TRACE(c.code);
    // Cleared per case, so the log checks see only this case's rows.
    db_->Exec("delete from SYS_LOG");
    sim_.SetReply(c.mode, c.code, 10ms);
    StartConnected();
    sim_.SendRaw({henry::EncodeFrame(Request("01", "1234").toLatin1())});
    const QString outcome = c.ok ? QString("ok") : "Erro no envio de mensagem: \r" + Reply("01", c.code);
    const auto outcomes = WaitOutcomes(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].result, outcome);
    if (c.linkKept) {
      std::this_thread::sleep_for(200ms);
      EXPECT_EQ(sim_.Connections(), 1);
      EXPECT_FALSE(HasLogStarting("Erro no Equipamento"));
      // The reply was the release's: it never comes back as a message of the controller's own.
      EXPECT_EQ(worker_->Outcomes().size(), 1u);
    } else {
      // A device error fails the pass: logged, link closed, and made again after the pause.
      EXPECT_TRUE(Eventually([&] { return sim_.Connections() == 2; }, 5s));
      EXPECT_TRUE(HasLog(QString("Erro no Equipamento Cancela 1 / 127.0.0.1\n") + outcome));
    }
    // The worker and simulator are restarted on the same port, so the NU_PORTA row written in
    // SetUp still matches.
    worker_.reset();
    sim_.Stop();
    port_ = sim_.Start(port_);
  }
}

TEST_F(HenryLinkTest, SilentControllerCostsTheReplyWindowOnly) {
  sim_.SetReply(Mode::Silence);
  StartConnected();
  QElapsedTimer t;
  t.start();
  sim_.SendRaw({henry::EncodeFrame(Request("01", "1").toLatin1())});
  ASSERT_EQ(WaitOutcomes(1).size(), 1u);
  // Dividing the real elapsed time by the scale gives nominal time. At 0.05, 50 ms real is 1000 ms
  // nominal, the full reply window.
  const double nominal = t.elapsed() / kEscala;
  EXPECT_GE(nominal, 900);   // waited its 1 s window
  EXPECT_LE(nominal, 5000);  // and not much longer
}

// The second request is sent in the same chunk as, and ahead of, the reply to the first release.
// It must be kept and served next, not dropped while the worker waits for the reply.
TEST_P(HenryLinkReplyTest, RequestArrivingWithTheReplyIsKeptAndAnsweredNext) {
  StartConnected();
  // The controller's reply to the first release comes in one chunk behind a second request.
  sim_.SetBeforeNextReply(henry::EncodeFrame(Request("02", "2222").toLatin1()));
  sim_.SendRaw({henry::EncodeFrame(Request("01", "1111").toLatin1())});
  const auto outcomes = WaitOutcomes(2);
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].request, Request("01", "1111"));
  EXPECT_EQ(outcomes[1].request, Request("02", "2222"));
  EXPECT_EQ(outcomes[0].result, "ok");
  EXPECT_EQ(outcomes[1].result, "ok");
  ASSERT_TRUE(Eventually([&] { return Count(Kind::Release) == 2; }, 5s));
  const auto got = sim_.ReceivedFrames();
  QStringList releases;
  for (const auto& r : got) {
    if (r.kind == Kind::Release) releases << r.index;
  }
  EXPECT_EQ(releases, (QStringList{"01", "02"}));
}

TEST_F(HenryLinkTest, FramesAreReassembledFromTheStream) {
  // With Silence, no reply frames are mixed into the request bytes.
  sim_.SetReply(Mode::Silence);  // no reply cuts into the chunks below
  StartConnected();
  const QByteArray a = henry::EncodeFrame(Request("01", "11").toLatin1());
  const QByteArray b = henry::EncodeFrame(Request("02", "22").toLatin1());
  const QByteArray c = henry::EncodeFrame(Request("03", "33").toLatin1());
  QByteArray bad = henry::EncodeFrame(Request("09", "99").toLatin1());
  // Without its end byte the frame is reported and dropped, and frame c behind it still decodes.
  bad[bad.size() - 1] = 'X';  // no end byte: the frame is dropped
  // "lixo" is 4 bytes, so the first 7-byte chunk carries the garbage plus a's start byte and both
  // length bytes. The next chunks cut inside frames or carry several frames.
  const QByteArray stream = "lixo" + a + b + bad + c;
  // Split in the middle of frames, several frames per chunk, with gaps longer than a pass (and
  // shorter than the time after which a stalled frame is given up).
  sim_.SendRaw({stream.left(7), stream.mid(7, 30), stream.mid(37, a.size() + 9), stream.mid(37 + a.size() + 9)}, 10ms);
  const auto outcomes = WaitOutcomes(3);
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].request, Request("01", "11"));
  EXPECT_EQ(outcomes[1].request, Request("02", "22"));
  EXPECT_EQ(outcomes[2].request, Request("03", "33"));
  EXPECT_TRUE(Eventually(
      [] { return HasLogStarting("Quadro inválido recebido do equipamento (quadro sem byte final): 02"); }, 5s));
  // The stray bytes are logged in hex, one pair per byte of "lixo".
  EXPECT_TRUE(HasLogStarting("Quadro inválido recebido do equipamento (bytes fora de quadro): 6c 69 78 6f"));
  std::this_thread::sleep_for(100ms);
  const auto after = worker_->Outcomes();
  // A fourth outcome after the pause would mean the damaged request was served.
  ASSERT_EQ(after.size(), 3u) << after.back().request.toStdString();  // the damaged request was taken for nothing
  EXPECT_EQ(sim_.Connections(), 1);
}

TEST_F(HenryLinkTest, StalledFrameWithAWrongLengthDoesNotHoldBackTheNextRequest) {
  StartConnected();
  // A length of 0x40 with 3 bytes behind it: the request that follows is swallowed as its text
  // until the frame is given up for lack of bytes.
  const QByteArray broken = QByteArray::fromHex("024000") + "abc";
  sim_.SendRaw({broken + henry::EncodeFrame(Request("01", "4321").toLatin1())});
  const auto outcomes = WaitOutcomes(1);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].request, Request("01", "4321"));
  EXPECT_EQ(outcomes[0].result, "ok");
  EXPECT_TRUE(HasLogStarting("Quadro inválido recebido do equipamento (quadro incompleto): 02 40 00 61 62 63"));
}

TEST_P(HenryLinkReplyTest, StaleReplyIsNotTakenForTheNextCommandsReply) {
  sim_.SetReply(Mode::Error, 12);
  StartConnected();
  // A request with, behind it, a reply that no command of the server is waiting for.
  sim_.SendRaw({henry::EncodeFrame(Request("02", "2").toLatin1()) + henry::EncodeFrame(Reply("01", 0).toLatin1())});
  const auto outcomes = WaitOutcomes(1);
  ASSERT_GE(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].result, "Erro no envio de mensagem: \r" + Reply("02", 12));
  EXPECT_TRUE(HasLog("Resposta do equipamento fora do prazo descartada: " + Reply("01", 0)));
}

TEST_F(HenryLinkTest, ChecksumMismatchIsServedAndWrittenOnlyWithTheDebugFlag) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    db_->Exec("delete from SYS_LOG");
    StartConnected(debug);
    QByteArray frame = henry::EncodeFrame(Request("01", "77").toLatin1());
    const auto sum = static_cast<quint8>(frame[frame.size() - 2]);
    // Flipping bit 0x20 of the checksum keeps the frame intact, so only the checksum differs.
    frame[frame.size() - 2] = static_cast<char>(sum ^ 0x20);
    sim_.SendRaw({frame});
    const auto outcomes = WaitOutcomes(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].request, Request("01", "77"));
    EXPECT_EQ(outcomes[0].result, "ok");
    // Both checksums are written as two lowercase hex digits, followed by the request text.
    const QString line = QStringLiteral("Quadro do equipamento com checksum divergente (recebido %1, calculado %2): ")
                             .arg(sum ^ 0x20, 2, 16, QChar('0'))
                             .arg(sum, 2, 16, QChar('0')) +
                         Request("01", "77");
    // Without the debug flag the line must not appear; the 300 ms bound only limits how long that
    // check waits.
    EXPECT_EQ(Eventually([&] { return HasLog(line); }, debug ? 5s : 300ms), debug);
    EXPECT_FALSE(HasLogStarting("Quadro inválido"));
    EXPECT_EQ(sim_.Connections(), 1);
    worker_.reset();
    sim_.Stop();
    port_ = sim_.Start(port_);
  }
}

TEST_F(HenryLinkTest, ControllerThatDropsTheLinkIsReconnectedAfterThePause) {
  StartConnected();
  QElapsedTimer t;
  t.start();
  sim_.DropConnection();
  ASSERT_TRUE(sim_.WaitForConnections(2, 5s));
  const double nominal = t.elapsed() / kEscala;
  // 1800 ms nominal allows for timer slack against the 2 s pause.
  EXPECT_GE(nominal, 1800);  // the 2 s pause after the failed pass
  EXPECT_TRUE(HasLogStarting("Erro no Equipamento Cancela 1 / 127.0.0.1\nConexão com o equipamento encerrada"));
  // The clock was set 0 passes ago: the new link does not get it again.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Count(Kind::Clock), 1);
  // And the new link works.
  sim_.SendRaw({henry::EncodeFrame(Request("01", "5").toLatin1())});
  EXPECT_TRUE(sim_.WaitForReceived([](const auto& r) { return r.kind == Kind::Release; }, 5s));
}

TEST_F(HenryLinkTest, ControllerNotListeningIsLoggedAndTriedAgain) {
  sim_.Stop();
  Start();
  // The refused connect is logged, and the worker keeps trying until the simulator listens on the
  // same port again.
  ASSERT_TRUE(Eventually([] { return HasLog("Equipamento não conectado: Cancela 1 / 127.0.0.1"); }, 5s));
  sim_.Start(port_);
  EXPECT_TRUE(sim_.WaitForReceived([](const auto& r) { return r.kind == Kind::Clock; }, 5s));
  EXPECT_TRUE(HasLog("Equipamento conectado com sucesso.Cancela 1 / 127.0.0.1"));
}

TEST_F(HenryLinkTest, NoAddressOrPortPausesInsteadOfSpinning) {
  for (const char* what : {"ip", "port"}) {
    db_->Exec("delete from ACS_EQUIP_PARAMS");
    if (QString(what) == "ip") {
      Param("NU_IPEQUIPAMENTO", "");
      Param("NU_PORTA", port_);
    } else {
      Param("NU_IPEQUIPAMENTO", "127.0.0.1");
      Param("NU_PORTA", 0);
    }
    // A free command port is configured, so an inactive command server cannot be put down to a
    // bind failure.
    Param("NU_PORTASERVICE", FreePort());
    Start();
    // At 0.05, 400 ms real is 8 s nominal. With no address or no port the worker must pause and
    // never connect; its command server stays inactive too.
    std::this_thread::sleep_for(400ms);  // 8 s nominal: two passes at most
    EXPECT_LE(worker_->Passes(), 3) << what;
    EXPECT_EQ(sim_.Connections(), 0) << what;
    ASSERT_NE(worker_->ServidorComando(), nullptr);
    EXPECT_FALSE(worker_->ServidorComando()->Active()) << what;
    worker_.reset();
  }
}

TEST_F(HenryLinkTest, ClockSetWithoutDatabaseKeepsTheLink) {
  StartConnected();
  QString goodName;
  // Pointing the connection at a missing file and reconnecting makes database calls fail. The
  // counter at the interval makes a clock set due, and that set must be skipped without closing
  // the link.
  worker_->OnWorker([&](TestHenry& w) {
    goodName = w.Conexao().DatabaseName;
    w.Conexao().DatabaseName = "/nao/existe.fdb";
    try {
      w.Conexao().Connect();
    } catch (...) {
    }
    w.SetContador(TZVREquipServiceHenry8x::kIntervaloDataHora);
  });
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(sim_.Connections(), 1);
  EXPECT_EQ(Count(Kind::Clock), 1);
  // The controller is still served meanwhile.
  sim_.SendRaw({henry::EncodeFrame(Request("01", "7").toLatin1())});
  EXPECT_TRUE(sim_.WaitForReceived([](const auto& r) { return r.kind == Kind::Release; }, 5s));

  // With the database back, the next due clock set goes out on the same link.
  worker_->OnWorker([&](TestHenry& w) {
    w.Conexao().DatabaseName = goodName;
    w.Conexao().Connect();
    w.SetContador(TZVREquipServiceHenry8x::kIntervaloDataHora);
  });
  EXPECT_TRUE(Eventually([&] { return Count(Kind::Clock) == 2; }, 5s));
  EXPECT_EQ(sim_.Connections(), 1);
}

TEST_F(HenryLinkTest, RequestIsAnsweredWithoutWaitingOutThePass) {
  // Real time here, so the latencies are real milliseconds.
  TClock::SetScale(1.0);
  StartConnected();
  std::vector<qint64> latencies;
  for (int i = 0; i < 5; ++i) {
    const size_t before = static_cast<size_t>(Count(Kind::Release));
    QElapsedTimer t;
    t.start();
    sim_.SendRaw({henry::EncodeFrame(Request("01", QString::number(i)).toLatin1())});
    ASSERT_TRUE(Eventually([&] { return static_cast<size_t>(Count(Kind::Release)) > before; }, 5s));
    latencies.push_back(t.elapsed());
    // The 37 ms gap makes each request land at a different point of the worker's pass.
    std::this_thread::sleep_for(37ms);
  }
  std::sort(latencies.begin(), latencies.end());
  // A blind 100 ms pause per pass would put the middle one near 50 ms.
  EXPECT_LT(latencies[2], 30);
}

// ---- Command port ----

class HenryCommandPortTest : public HenryLinkTest {
 protected:
  // The settings must exist before StartConnected, which loads them. The case waits until the
  // command server is listening.
  void StartWithPort(const QString& allowed) {
    commandPort_ = FreePort();
    Param("NU_PORTASERVICE", commandPort_);
    Param("TX_IPS_PORTASERVICE", allowed);
    StartConnected();
    ASSERT_TRUE(Eventually([&] { return worker_->ServidorComando()->Active(); }, 5s));
  }
  // A client of the command port; true when the link is still open after `text` was sent.
  struct Client {
    // The test thread has no event loop, so the client relies on the socket's blocking waits.
    QTcpSocket socket;
    bool Connect(quint16 port) {
      socket.connectToHost(QHostAddress::LocalHost, port);
      return socket.waitForConnected(2000);
    }
    void Send(const QByteArray& text) {
      socket.write(text);
      socket.waitForBytesWritten(1000);
    }
    // Reads for `window`; returns the bytes received, and whether the link was closed.
    QByteArray Read(std::chrono::milliseconds window, bool* closed) {
      QByteArray got;
      QElapsedTimer t;
      t.start();
      *closed = false;
      while (t.elapsed() < window.count()) {
        socket.waitForReadyRead(10);
        got += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState) {
          *closed = true;
          break;
        }
      }
      return got;
    }
  };
  quint16 commandPort_ = 0;
};

TEST_F(HenryCommandPortTest, AllowedPeerCommandsReachTheControllerAndNothingIsAnswered) {
  StartWithPort("10.1.1.1, 127.0.0.1");
  Client client;
  ASSERT_TRUE(client.Connect(commandPort_));

  // Commands are accepted with or without a line end, and each goes to the controller at index 01.
  client.Send("ACS-LIBERAR\r\n");
  HenrySimulator::Received release;
  ASSERT_TRUE(sim_.WaitForReceived([](const auto& r) { return r.kind == Kind::Release; }, 5s, &release));
  EXPECT_EQ(release.index, "01");
  EXPECT_EQ(release.releaseCode, 1);

  client.Send("ACS-NEGAR");
  HenrySimulator::Received denial;
  ASSERT_TRUE(sim_.WaitForReceived([](const auto& r) { return r.kind == Kind::Message; }, 5s, &denial));
  EXPECT_EQ(denial.index, "01");
  EXPECT_EQ(denial.message, "Acesso negado");

  // Not a command, or the clock that is not due: nothing reaches the controller.
  const size_t before = sim_.ReceivedFrames().size();
  client.Send("ACS-NEGA");
  client.Send("XYZ-LIBERAR");
  client.Send("ACS-ATU-DATAHORA\n");
  bool closed = false;
  const QByteArray answered = client.Read(300ms, &closed);
  EXPECT_TRUE(answered.isEmpty());
  EXPECT_FALSE(closed);
  EXPECT_EQ(sim_.ReceivedFrames().size(), before);
}

TEST_F(HenryCommandPortTest, ClockCommandSetsTheClockWhenDue) {
  StartWithPort("127.0.0.1");
  // Moving the counter far past the interval makes a clock set due, so the command is acted on.
  worker_->OnWorker([](TestHenry& w) { w.SetContador(TZVREquipServiceHenry8x::kIntervaloDataHora + 1000000); });
  Client client;
  ASSERT_TRUE(client.Connect(commandPort_));
  client.Send("ACS-ATU-DATAHORA");
  EXPECT_TRUE(Eventually([&] { return Count(Kind::Clock) == 2; }, 5s));
}

TEST_F(HenryCommandPortTest, OtherPeerIsLoggedIgnoredAndClosed) {
  StartWithPort("127.0.0.2");
  Client client;
  ASSERT_TRUE(client.Connect(commandPort_));
  client.Send("ACS-LIBERAR\r\n");
  bool closed = false;
  const QByteArray answered = client.Read(2s, &closed);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(answered.isEmpty());
  EXPECT_TRUE(Eventually(
      [&] {
        return HasLog(
            QString("Porta de comando %1: conexão recusada de 127.0.0.1 (endereço não autorizado) / Cancela 1")
                .arg(commandPort_));
      },
      5s));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Count(Kind::Release), 0);
}

TEST_F(HenryCommandPortTest, PortThatCannotBindIsRetriedWithoutDroppingTheController) {
  // Listening on every address takes the port, so the worker's command server cannot bind to it.
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
  commandPort_ = squatter.serverPort();
  Param("NU_PORTASERVICE", commandPort_);
  StartConnected();
  ASSERT_TRUE(Eventually(
      [&] {
        return HasLogStarting(QString("Porta de comando %1 do equipamento Cancela 1 não ativada: ").arg(commandPort_));
      },
      5s));
  EXPECT_FALSE(worker_->ServidorComando()->Active());
  // The controller is served all the same.
  sim_.SendRaw({henry::EncodeFrame(Request("01", "8").toLatin1())});
  EXPECT_TRUE(sim_.WaitForReceived([](const auto& r) { return r.kind == Kind::Release; }, 5s));
  EXPECT_EQ(sim_.Connections(), 1);

  // Once the port is free, the bind is retried after 30 s nominal, 1.5 s real at this scale. The
  // controller link is untouched throughout.
  squatter.close();
  // Tried again 30 s (nominal) later.
  ASSERT_TRUE(Eventually([&] { return worker_->ServidorComando()->Active(); }, 10s));
  Client client;
  ASSERT_TRUE(client.Connect(commandPort_));
  client.Send("ACS-NEGAR");
  EXPECT_TRUE(sim_.WaitForReceived([](const auto& r) { return r.kind == Kind::Message; }, 5s));
  EXPECT_EQ(sim_.Connections(), 1);
}

// A command received while the controller is down is dropped, not queued. After the simulator is
// back and reconnected, no release arrives.
TEST_F(HenryCommandPortTest, CommandsWhileTheControllerIsDownAreNotReplayedLater) {
  StartWithPort("127.0.0.1");
  sim_.Stop();
  // The worker sees the link go and tries to reconnect (refused) meanwhile.
  ASSERT_TRUE(Eventually([] { return HasLog("Equipamento não conectado: Cancela 1 / 127.0.0.1"); }, 5s));
  Client client;
  ASSERT_TRUE(client.Connect(commandPort_));
  client.Send("ACS-LIBERAR");
  std::this_thread::sleep_for(100ms);
  sim_.Start(port_);
  ASSERT_TRUE(sim_.WaitForConnections(1, 5s));
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(Count(Kind::Release), 0);
}
