// The MDB adapter simulator: its command decoder, and bin/sim_mdb driven as a script drives it
// (commands on its standard input, one answer line per "wait") while this test plays the kiosk on
// the port it names.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <chrono>
#include <vector>

#include "platform/serial/SerialLine.h"
#include "tests/support/ScriptedProgram.h"
#include "tools/sim/mdb/MdbComandos.h"

using namespace std::chrono_literals;

namespace {

// Turns hex text into raw bytes.
QByteArray H(const char* hex) { return QByteArray::fromHex(hex); }

TEST(MdbComandoDecoderTest, CutsCommandsByTheirLengthWhetherTheyComeWholeOrByteByByte) {
  // Nine commands of different lengths, run together. The decoder must cut them by the length each
  // first byte implies: 08 and 06 stand alone, 0C takes 4 more bytes, 0F takes 2, 34 takes 4, 35
  // takes 1.
  const QByteArray fluxo =
      H("08"
        "0CFFFFFFFF"
        "0F02FF"
        "06"
        "34001F001F"
        "3501"
        "3500"
        "AA"
        "0C00000000");
  const std::vector<QByteArray> esperados = {H("08"),   H("0CFFFFFFFF"), H("0F02FF"), H("06"),        H("34001F001F"),
                                             H("3501"), H("3500"),       H("AA"),     H("0C00000000")};
  TMdbComandoDecoder inteiro;
  EXPECT_EQ(inteiro.Feed(fluxo), esperados);

  TMdbComandoDecoder aos_poucos;
  std::vector<QByteArray> recebidos;
  // Feeding one byte at a time must give the same commands in the same order.
  for (const char b : fluxo) {
    for (const QByteArray& c : aos_poucos.Feed(QByteArray(1, b))) recebidos.push_back(c);
  }
  EXPECT_EQ(recebidos, esperados);
}

TEST(MdbComandoDecoderTest, HalfACommand_WaitsForTheRest) {
  TMdbComandoDecoder d;
  // Three of 34's five bytes are held back; the next Feed completes that command and also yields
  // the 08 that follows.
  EXPECT_TRUE(d.Feed(H("34001F")).empty());
  EXPECT_EQ(d.Feed(H("001F08")), (std::vector<QByteArray>{H("34001F001F"), H("08")}));
}

class SimMdbScript : public testing::Test {
 protected:
  void SetUp() override {
    if (!QFileInfo(ScriptedProgram::Path("sim_mdb")).isExecutable()) GTEST_SKIP() << "sim_mdb not built";
    // The simulator prints "port <name>"; mid(5) strips the "port " prefix.
    ASSERT_TRUE(sim_.Start("sim_mdb", {"--idle", "0"}));
    porta_ = Linha("port ").mid(5);
    ASSERT_FALSE(porta_.isEmpty());
    ASSERT_TRUE(linha_.Open(porta_)) << linha_.ErrorString().toStdString();
  }

  void Comando(const QString& texto) { sim_.Command(texto); }
  QString Linha(const QString& inicio) { return sim_.Line(inicio); }
  // Returns the line received within 2 s as Latin-1 text, or an empty string if none came.
  QString Recebida() {
    const auto linha = linha_.ReadLine(2s);
    return linha ? QString::fromLatin1(linha->text) : QString();
  }

  ScriptedProgram sim_;
  QString porta_;
  TSleeper sleeper_;
  TSerialLine linha_{sleeper_};
};

TEST_F(SimMdbScript, AnswersCommandsAndPlaysTheCustomer) {
  Comando("coin A");
  // No commands have reached the simulator yet, so the coin is refused.
  EXPECT_EQ(Linha("coin refused"), "coin refused (changer off or bad type)");

  // Two commands written in one go, 0CFFFFFFFF and 34001F001F, so the wait sees a count of 2.
  linha_.Write(H("0CFFFFFFFF34001F001F"));
  EXPECT_EQ(sim_.Wait("commands 2 3000"), "ok commands 2");
  Comando("coin A");
  EXPECT_EQ(Recebida(), "08 50 03");
  Comando("coin e box");
  EXPECT_EQ(Recebida(), "08 44 03");
  Comando("note C");
  EXPECT_EQ(Recebida(), "30 92 09");
  linha_.Write(H("3500"));
  EXPECT_EQ(Recebida(), "30 A3 09");
  // "line" sends the given bytes as they are.
  Comando("line 30 09");
  EXPECT_EQ(Recebida(), "30 09");

  linha_.Write(H("0F02FF0F0205"));
  EXPECT_EQ(sim_.Wait("payout 260 3000"), "ok payout 260");
  Comando("state");
  // Commands so far: 2, then 3500, then the two 0F02 commands, which makes 5.
  EXPECT_EQ(Linha("plugged in"), "plugged in, changer on, validator on, escrow none, coins paid out 260, commands 5");
}

TEST_F(SimMdbScript, UnplugAndReplug_KeepThePortName) {
  Comando("unplug");
  Comando("state");
  EXPECT_EQ(Linha("unplugged").left(9), "unplugged");
  // While unplugged the port cannot be opened; after replug it opens again under the same name.
  EXPECT_FALSE(linha_.Open(porta_));
  Comando("replug");
  Comando("state");
  EXPECT_EQ(Linha("plugged in").left(10), "plugged in");
  ASSERT_TRUE(linha_.Open(porta_)) << linha_.ErrorString().toStdString();
  Comando("line 08 52 03");
  EXPECT_EQ(Recebida(), "08 52 03");
}

}  // namespace
