/*
 * Runs the kiosk executable as a separate process with the ticket-lookup option and checks what it
 * prints and the exit code it ends with. Consult puts a copy of the built program into the fixture
 * folder's bin/, starts it with Qt's offscreen platform so it needs no display, and collects
 * stdout and stderr once it ends. The tests expect exit code 0 with the ticket's lines for a known
 * ticket, 2 for an unknown one, and 1 with the reason on stderr when the login is refused.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "tests/domain/QStringPrint.h"
#include "tests/kiosk/support/KioskFixture.h"

namespace {

using kiosk_fixture::KioskTest;

/// ZelvorRuroDar run as the demo runs it: its own copy in the application folder's bin/, offscreen.
class KioskProgramTest : public KioskTest {
 protected:
  // exitCode stays -1 when the process never finished, so a hung run fails every exit-code
  // expectation instead of matching one.
  struct Run {
    int exitCode = -1;
    QString out;
    QString err;
  };

  Run Consult(const QString& ticket) {
    const QString exe = folder_.ExecutablePath();
    QDir().mkpath(folder_.Path("bin"));
    // The copy is made only when none is there yet, so later tests that use the same folder reuse
    // it.
    if (!QFile::exists(exe)) QFile::copy(ZELVOR_RURODAR_BIN, exe);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(exe, {"--consultar-ticket", ticket});
    Run r;
    // On timeout the process is killed and reaped, and the returned Run keeps -1 and empty texts.
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }
};

TEST_F(KioskProgramTest, ConsultarTicket_PrintsWhatThePaymentPageShows) {
  const QString id = AddTicket("250101140001", 40);
  const Run r = Consult("250101140001");
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The entry time is read back from the database in the format the program prints, so the
  // expected text follows whatever the fixture stored.
  const QString entrada = Base().MovtoDateTime(id, "DH_ENTRADA").Format("dd/mm/yyyy hh:nn");
  EXPECT_EQ(r.out, "TICKET 250101140001\nENTRADA " + entrada + "\nVALOR 5,00\n");
}

TEST_F(KioskProgramTest, ConsultarTicket_OfAnUnknownTicket_SaysSoAndEndsWithTwo) {
  const Run r = Consult("999999999999");
  EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("TICKET NÃO LOCALIZADO\n"));
}

TEST_F(KioskProgramTest, ConsultarTicket_WithARefusedLogin_EndsWithOneAndTheReason) {
  // A different stored password makes the program's login fail.
  folder_.SetConfig("VEVAZAV", "SENHAUSUARIO", "outra");
  const Run r = Consult("250101140001");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("Usuáro ou senha inválido.\n"))) << r.err.toStdString();
}

}  // namespace
