/*
 * Tests for three parts of the application: the folders derived from the executable's path,
 * reading and writing settings files with LerIni and GravarIni, and GravarLog, which stores a row
 * in SYS_LOG and prints a block to standard output. IniTest gives each test an empty temporary
 * folder and a settings file that does not exist yet. LogTest builds a Firebird test database and
 * a TestApp bound to it, and captures what is printed. LogLostTest repeats one failure case on
 * each database kind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "framework/BRX_App.h"
#include "framework/BRX_FuncoesINI.h"
#include "tests/support/DatabaseKinds.h"

namespace {

// Nothing checks whether the file opened, so an unopened file yields an empty read and compares as
// "".
QString ReadFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return QString::fromUtf8(f.readAll());
}

// The application folder is the parent of the executable's folder: ".../Zelvor/bin/ZelvorSRV"
// gives ".../Zelvor". The conf folder is only created when GetConfPath is first called, and log
// and lib follow the same pattern.
TEST(AppFolders, AreBelowTheParentOfTheExecutablesFolder) {
  QTemporaryDir dir;
  TBRX_App app;
  app.ExecutablePath = dir.path() + "/Zelvor/bin/ZelvorSRV";
  EXPECT_EQ(app.GetAppPath(), dir.path() + "/Zelvor");
  EXPECT_TRUE(QFileInfo(dir.path() + "/Zelvor").isDir()) << "the application folder is created";
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Zelvor/conf")) << "a folder is created at its first request";
  EXPECT_EQ(app.GetConfPath(), dir.path() + "/Zelvor/conf");
  EXPECT_TRUE(QFileInfo(app.GetConfPath()).isDir());
  EXPECT_EQ(app.GetLogPath(), dir.path() + "/Zelvor/log");
  EXPECT_EQ(app.GetLibPath(), dir.path() + "/Zelvor/lib");
}

// The executable's folder is /bin, and its parent is the root "/".
TEST(AppFolders, ExecutableInARootFolderGivesTheRoot) {
  TBRX_App app;
  app.ExecutablePath = "/bin/ZelvorSRV";
  EXPECT_EQ(app.GetAppPath(), "/");
}

// The first GetConfPath fixes the result. Changing ExecutablePath afterwards does not move it, so
// the path must be set before any folder is asked for.
TEST(AppFolders, AreComputedOnce) {
  QTemporaryDir dir;
  TBRX_App app;
  app.ExecutablePath = dir.path() + "/a/bin/x";
  const QString first = app.GetConfPath();
  app.ExecutablePath = dir.path() + "/b/bin/x";
  EXPECT_EQ(app.GetConfPath(), first);
}

class IniTest : public testing::Test {
 protected:
  QTemporaryDir dir;
  QString file() const { return dir.path() + "/test.ini"; }
};

// A missing file is created holding the section and the key with its default. Masking the group
// and other read bits must give zero.
TEST_F(IniTest, MissingKey_WritesDefaultBackAndReturnsIt) {
  EXPECT_EQ(TBRX_FuncoesINI::LerIni(file(), "CONN_01", "driver", "FB"), "FB");
  EXPECT_EQ(ReadFile(file()), "[CONN_01]\ndriver=FB\n");
  EXPECT_EQ(QFileInfo(file()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0)
      << "a new settings file is readable by its owner only";
}

// Section and key names match without regard to case, and spaces around "=" are trimmed on read
// ("user = abc" gives "abc"). The rewrite fills only the empty value and keeps comments, blank
// lines and the other lines as they were.
TEST_F(IniTest, EmptyValue_IsReplacedByDefault) {
  QFile f(file());
  f.open(QIODevice::WriteOnly);
  f.write("; comment\n[conn_01]\npassword=\nuser = abc\n\n[OTHER]\nx=C:\\path\\y\n");
  f.close();
  EXPECT_EQ(TBRX_FuncoesINI::LerIni(file(), "CONN_01", "PASSWORD", "plovender"), "plovender");
  EXPECT_EQ(TBRX_FuncoesINI::LerIni(file(), "CONN_01", "user", "x"), "abc") << "keys compare without case";
  EXPECT_EQ(TBRX_FuncoesINI::LerIni(file(), "OTHER", "x", ""), "C:\\path\\y") << "backslashes kept verbatim";
  EXPECT_EQ(ReadFile(file()), "; comment\n[conn_01]\npassword=plovender\nuser = abc\n\n[OTHER]\nx=C:\\path\\y\n");
}

// The second call finds the key already present with an empty value, so no duplicate line is added
// and the file stays byte for byte the same.
TEST_F(IniTest, EmptyDefault_AddsTheKeyWithEmptyValue) {
  EXPECT_EQ(TBRX_FuncoesINI::LerIni(file(), "S", "k", ""), "");
  EXPECT_EQ(ReadFile(file()), "[S]\nk=\n");
  EXPECT_EQ(TBRX_FuncoesINI::LerIni(file(), "S", "k", ""), "");
  EXPECT_EQ(ReadFile(file()), "[S]\nk=\n");
}

// A line without "=", a header missing "]" and a key-less "=novalue" are all kept verbatim.
// GravarIni appends the new key at the end of the existing [S] section.
TEST_F(IniTest, MalformedLines_AreKeptAndDoNotStopTheRead) {
  QFile f(file());
  f.open(QIODevice::WriteOnly);
  f.write("garbage without equals\n[S\n=novalue\n[S]\nk=v\n");
  f.close();
  EXPECT_EQ(TBRX_FuncoesINI::LerIni(file(), "S", "k", "d"), "v");
  TBRX_FuncoesINI::GravarIni(file(), "S", "n", "1");
  EXPECT_EQ(ReadFile(file()), "garbage without equals\n[S\n=novalue\n[S]\nk=v\nn=1\n");
}

// The folder does not exist, so the file cannot be written, yet the default is still returned and
// nothing is thrown.
TEST_F(IniTest, UnwritableFolder_StillReturnsTheDefault) {
  EXPECT_EQ(TBRX_FuncoesINI::LerIni(dir.path() + "/missing/dir/x.ini", "S", "k", "d"), "d");
}

// A folder sitting at the file's path makes the read fail, and that raises an exception, unlike
// the failed write above.
TEST_F(IniTest, UnreadableFile_Raises) {
  QDir().mkdir(file());  // a folder where the file should be
  EXPECT_ANY_THROW(TBRX_FuncoesINI::LerIni(file(), "S", "k", "d"));
}

/// Captures what GravarLog prints on standard output.
class LogTest : public testing::Test {
 protected:
  // ConsoleProgram is set to true so that GravarLog prints the block the tests read.
  void SetUp() override {
    db = std::make_unique<TestDatabase>(TestDatabase::Kind::Firebird, "log");
    app = std::make_unique<TestApp>(*db);
    app->ConsoleProgram = true;
  }
  // id is in/out: GravarLog replaces it with the key of the new row. conn is passed on unchanged.
  QString Logged(const QString& msg, QString& id, TVekDBConnection* conn = nullptr) {
    testing::internal::CaptureStdout();
    app->GravarLog(id, msg, conn);
    return QString::fromStdString(testing::internal::GetCapturedStdout());
  }
  std::unique_ptr<TestDatabase> db;
  std::unique_ptr<TestApp> app;
};

// Splitting on "\n" gives six pieces: the header with the id, the timestamp (dd-MM-yyyy hh:mm:ss
// plus three digits), two message lines, a rule of 84 asterisks, and an empty piece after the
// final newline. Continuation lines are indented by 11 spaces.
TEST_F(LogTest, StoresRowAndPrintsBlock) {
  QString id = "old";
  const QString out = Logged("primeira\nsegunda", id);
  ASSERT_FALSE(id.isEmpty());
  EXPECT_NE(id, "old");
  EXPECT_EQ(db->Scalar("select TX_LOG from SYS_LOG where ID = " + id), "primeira\nsegunda");
  EXPECT_EQ(db->Scalar("select GEN_SITUACAO_ID from SYS_LOG where ID = " + id), "1");
  const QStringList lines = out.split('\n');
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[0], " Cód. Log: " + id);
  EXPECT_TRUE(QRegularExpression("^Data Hora: \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d \\d{3}$").match(lines[1]).hasMatch())
      << lines[1].toStdString();
  EXPECT_EQ(lines[2], "primeira");
  EXPECT_EQ(lines[3], QString(11, ' ') + "segunda");
  EXPECT_EQ(lines[4], QString(84, '*'));
}

// mid(2, size - 4) drops the two header lines, the rule and the trailing empty piece. An empty
// message prints "Log sem mensagem", a trailing newline adds no line, "\r" is kept, and an empty
// inner line still gets its 11-space indent.
TEST_F(LogTest, MessageLinesOfTheBlock) {
  struct Case {
    QString msg;
    QStringList expected;
  };
  const Case cases[] = {
      {"", {"Log sem mensagem"}},
      {"palavra\n", {"palavra"}},
      {"a\r\nb", {"a\r", QString(11, ' ') + "b"}},
      {"x\n\ny", {"x", QString(11, ' '), QString(11, ' ') + "y"}},
  };
  for (const Case& c : cases) {
    QString id;
    const QStringList lines = Logged(c.msg, id).split('\n');
    EXPECT_EQ(lines.mid(2, lines.size() - 4), c.expected) << c.msg.toStdString();
  }
}

// The placeholder text is only printed. The stored TX_LOG is the empty string, not null, which
// coalesce would turn into 'null'.
TEST_F(LogTest, EmptyMessage_StoresEmptyText) {
  QString id;
  Logged("", id);
  EXPECT_EQ(db->Scalar("select coalesce(TX_LOG, 'null') from SYS_LOG where ID = " + id), "");
}

// Dropping the generator makes fetching the key fail. id becomes "", the header is printed with no
// id, no row is stored, and standard error gets one line ending with the message; nothing is
// thrown.
TEST_F(LogTest, FailingGenerator_PrintsEmptyIdStoresNothingAndDoesNotRaise) {
  db->Exec("drop generator GEN_SYS_LOG_ID");
  QString id = "kept";
  testing::internal::CaptureStderr();
  const QString out = Logged("msg", id);
  const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
  EXPECT_TRUE(out.startsWith(" Cód. Log: \n"));
  EXPECT_EQ(id, "");
  EXPECT_EQ(db->Scalar("select count(*) from SYS_LOG"), "0");
  EXPECT_TRUE(errors.startsWith("GravarLog: log row without ID not stored (")) << errors.toStdString();
  EXPECT_TRUE(errors.endsWith("): msg\n")) << errors.toStdString();
}

// The connection points to a file that does not exist, yet the message is still printed and
// GravarLog returns normally.
TEST_F(LogTest, DeadDatabase_StillPrintsAndDoesNotRaise) {
  auto dead = std::make_unique<TVekDBConnection>(dbtFirebird);
  dead->LoadConfig("HostName=127.0.0.1\nDatabaseName=/nonexistent/x.fdb\nUserName=SYSDBA\nPassword=x\n");
  QString id;
  const QString out = Logged("sem banco", id, dead.get());
  EXPECT_TRUE(out.contains("sem banco"));
}

// With ConsoleProgram false nothing reaches standard output, but the row is still stored.
TEST_F(LogTest, NotAConsoleProgram_StoresRowOnly) {
  app->ConsoleProgram = false;
  QString id;
  EXPECT_EQ(Logged("quiet", id), "");
  EXPECT_EQ(db->Scalar("select TX_LOG from SYS_LOG where ID = " + id), "quiet");
}

/// A log row the database refuses is not lost without a trace, on any kind.
class LogLostTest : public testing::TestWithParam<TestDatabase::Kind> {};

// The key is taken from the generator before the insert fails on the dropped table. The error line
// therefore names that key: "GravarLog: log row <id> not stored (<reason>): <message>".
TEST_P(LogLostTest, RowThatCannotBeStored_LeavesALineOnStandardError) {
  TestDatabase db(GetParam(), "log_lost");
  TestApp app(db);
  db.Exec("drop table SYS_LOG");
  QString id;
  testing::internal::CaptureStderr();
  app.GravarLog(id, "Acesso liberado: 42");
  const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
  ASSERT_FALSE(id.isEmpty()) << "the key was taken";
  EXPECT_TRUE(errors.startsWith("GravarLog: log row " + id + " not stored (")) << errors.toStdString();
  EXPECT_TRUE(errors.endsWith("): Acesso liberado: 42\n")) << errors.toStdString();
}

// One instance per entry of kDatabaseKinds, named by DatabaseKindName.
INSTANTIATE_TEST_SUITE_P(Kinds, LogLostTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
