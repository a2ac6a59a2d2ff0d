/*
 * Runs the installed service binary as a child process and judges it by its exit code, its
 * standard error and output, and the rows it writes to SYS_LOG. ServerFolder lays out the
 * installed binary and its conf folder, and DatabaseIni points the service at a database. The
 * first tests cover the command-line switches, the quoting of words for unit lines, and the
 * reports given when the service cannot start. ServiceRunTest runs it against a Firebird test
 * database seeded with working, broken, unknown and inactive devices. It checks which workers
 * start, that a device added or repaired later starts on a later pass, and that SIGTERM or SIGINT
 * stops every worker with exit code 0.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>

#include "server/ServiceShellUnit.h"
#include "tests/server/support/ServerFolder.h"
#include "tests/server/support/Servico.h"
#include "tests/server/support/Wait.h"
#include "tests/support/TestDatabase.h"

namespace {
using namespace std::chrono_literals;

TEST(ServiceShellTest, NoSwitch_PrintsUsage_WrongSwitch_Fails) {
  ServerFolder folder;
  const QString srv = folder.Instalar(kSrv);
  // With no switch the service prints its usage and exits 0.
  const Resultado uso = Rodar(srv, {});
  EXPECT_EQ(uso.codigo, 0);
  EXPECT_TRUE(uso.saida.contains("--install")) << uso.saida.toStdString();
  EXPECT_TRUE(uso.saida.contains("--run"));
  EXPECT_FALSE(QFile::exists(folder.Conf()));  // usage builds nothing
  // Exit code 2 means the arguments were refused: here an unknown switch, then two actions at
  // once.
  EXPECT_EQ(Rodar(srv, {"--desconhecida"}).codigo, 2);
  EXPECT_EQ(Rodar(srv, {"--install", "--run"}).codigo, 2);
  // The install settings go with --install only, and a user name goes to useradd only when the
  // tools take it as a name (never as an option or a second word).
  for (const QStringList& args :
       {QStringList{"--run", "--user", "zelvor"}, QStringList{"--uninstall", "--allow-low-ports"},
        QStringList{"--install", "--user", "-r"}, QStringList{"--install", "--user", "Zelvor"},
        QStringList{"--install", "--user", "zel vor"}, QStringList{"--install", "--user", "9zelvor"},
        QStringList{"--install", "--user", QString(33, 'z')}, QStringList{"--install", "--user", ""}}) {
    // Each case must be refused with code 2: an install-only setting after another action, or a
    // user name that starts with a dash, has a capital letter or a blank, starts with a digit, is
    // 33 characters long, or is empty.
    const Resultado r = Rodar(srv, args);
    EXPECT_EQ(r.codigo, 2) << args.join(' ').toStdString() << ": " << r.erros.toStdString();
  }
  // None of the refused runs may have written the conf file either.
  EXPECT_FALSE(QFile::exists(folder.Conf()));
}

TEST(ServiceShellTest, UnitWords_QuotedWhenTheyHaveABlank_SpecialsEscaped) {
  struct Case {
    QString caminho, execStart, pasta;
  };
  for (const Case& c : {
           Case{"/opt/zelvor/bin/ZelvorSRV", "/opt/zelvor/bin/ZelvorSRV", "/opt/zelvor/bin/ZelvorSRV"},
           Case{"/opt/NV31 Zelvor/conf", "\"/opt/NV31 Zelvor/conf\"", "\"/opt/NV31 Zelvor/conf\""},
           Case{"/opt/100%/conf", "/opt/100%%/conf", "/opt/100%%/conf"},
           // Only command lines expand $NAME.
           Case{"/opt/$HOME/conf", "/opt/$$HOME/conf", "/opt/$HOME/conf"},
           Case{"/opt/a\"b/conf", "\"/opt/a\\\"b/conf\"", "\"/opt/a\\\"b/conf\""},
       }) {
    // Both functions quote a word that holds a blank, escape `"` as `\"` and double `%`. Only
    // PalavraExecStart also doubles `$`, so "/opt/$HOME/conf" becomes "/opt/$$HOME/conf" there but
    // stays as it is in PalavraCaminho.
    EXPECT_EQ(ZVRServiceShell::PalavraExecStart(c.caminho), c.execStart) << c.caminho.toStdString();
    EXPECT_EQ(ZVRServiceShell::PalavraCaminho(c.caminho), c.pasta) << c.caminho.toStdString();
  }
}

TEST(ServiceShellTest, Run_DatabaseDown_ReportsWhyAndExitsNonZero) {
  ServerFolder folder;
  const QString srv = folder.Instalar(kSrv);
  folder.DatabaseIni(nullptr, 1);  // nothing listens on port 1
  const auto before = std::chrono::steady_clock::now();
  const Resultado r = Rodar(srv, {"--run"});
  // The connection failure must be reported within 20 seconds rather than left to hang.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
  EXPECT_NE(r.codigo, 0);
  EXPECT_TRUE(r.erros.startsWith("ZelvorSRV: the service did not start: ")) << r.erros.toStdString();
  // The prefix alone is not enough: at least a few characters of reason must follow it.
  EXPECT_GT(r.erros.size(), QString("ZelvorSRV: the service did not start: ").size() + 5);
}

TEST(ServiceShellTest, Run_UnknownDriver_NamesTheAcceptedOnesAndExitsNonZero) {
  ServerFolder folder;
  const QString srv = folder.Instalar(kSrv);
  QDir().mkpath(folder.Root() + "/conf");
  QFile ini(folder.Conf());
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[CONN_01]\ndriver=SQLite\ndatabase=data/dados.db\n");
  ini.close();
  const Resultado r = Rodar(srv, {"--run"});
  // An unknown driver name is refused with exit code 1, and the message lists the names that are
  // accepted.
  EXPECT_EQ(r.codigo, 1);
  EXPECT_TRUE(r.erros.startsWith("ZelvorSRV: cannot create the service: Unknown database driver \"SQLite\""))
      << r.erros.toStdString();
  EXPECT_TRUE(r.erros.contains("accepted: FB, MSSQLServer, SQLite3")) << r.erros.toStdString();
}

/// The service run against a real database: the test driver stands in for the real drivers of
/// models 1, 8 and 9.
class ServiceRunTest : public testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Firebird, "servicerun");
    // Of the six devices, only Entrada and Totem can start at first. Param ruim has PORTA 'x1',
    // Desconhecido uses model 6 whose class has no driver, Inativo is itself inactive, and Modelo
    // inativo uses model 9, which this update deactivates.
    db_->Exec(
        "insert into ACS_EQUIPMODELO (ID, DE_EQUIPMODELO, NM_CLASS, GEN_SITUACAO_ID) values (6, 'sem driver', "
        "'TDesconhecido', 1);"
        "update ACS_EQUIPMODELO set GEN_SITUACAO_ID = 0 where ID = 9;"
        "insert into ACS_EQUIPAMENTO (ID, DE_EQUIPAMENTO, FL_DEBUG, ACS_EQUIPMODELO_ID, GEN_SITUACAO_ID) values "
        "(1, 'Param ruim', 0, 1, 1);"
        "insert into ACS_EQUIPAMENTO (ID, DE_EQUIPAMENTO, FL_DEBUG, ACS_EQUIPMODELO_ID, GEN_SITUACAO_ID) values "
        "(2, 'Entrada', 1, 1, 1);"
        "insert into ACS_EQUIPAMENTO (ID, DE_EQUIPAMENTO, FL_DEBUG, ACS_EQUIPMODELO_ID, GEN_SITUACAO_ID) values "
        "(3, 'Totem', 0, 8, 1);"
        "insert into ACS_EQUIPAMENTO (ID, DE_EQUIPAMENTO, FL_DEBUG, ACS_EQUIPMODELO_ID, GEN_SITUACAO_ID) values "
        "(4, 'Desconhecido', 0, 6, 1);"
        "insert into ACS_EQUIPAMENTO (ID, DE_EQUIPAMENTO, FL_DEBUG, ACS_EQUIPMODELO_ID, GEN_SITUACAO_ID) values "
        "(5, 'Inativo', 0, 1, 0);"
        "insert into ACS_EQUIPAMENTO (ID, DE_EQUIPAMENTO, FL_DEBUG, ACS_EQUIPMODELO_ID, GEN_SITUACAO_ID) values "
        "(6, 'Modelo inativo', 0, 9, 1);"
        "insert into ACS_EQUIP_PARAMS (ID, ACS_EQUIP_ID, MM_PARAM, PR_CHAR_100) values (1, 1, 'PORTA', 'x1');"
        "insert into SEG_EMPRESA (ID, NM_EMPRESA) values (1, 'Estacionamento')");
    folder_.DatabaseIni(db_.get());
    srv_ = folder_.Instalar(kSrvTeste);
  }
  // Counts the log rows whose text equals `texto` exactly.
  int Linhas(const QString& texto) const {
    return db_->Scalar("select count(*) from SYS_LOG where TX_LOG = '" + texto + "'").toInt();
  }
  int Comecando(const QString& prefixo) const {
    // Counts by prefix with Firebird's `starting with`, for lines whose tail varies.
    return db_->Scalar("select count(*) from SYS_LOG where TX_LOG starting with '" + prefixo + "'").toInt();
  }

  std::unique_ptr<TestDatabase> db_;
  ServerFolder folder_;
  QString srv_;
};

TEST_F(ServiceRunTest, StartsTheExpectedWorkers_PicksUpNewDevices_AndStopsCleanlyOnSigterm) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Sets the interval between supervisor passes to 300 ms, so new and repaired devices are picked
  // up while Eventually still waits.
  env.insert("ZELVOR_SUPERVISOR_INTERVAL_MS", "300");
  p.setProcessEnvironment(env);
  p.start(srv_, {"--run"});
  ASSERT_TRUE(p.waitForStarted());

  ASSERT_TRUE(Eventually([&] {
    return Linhas("Iniciando serviço equipamento Entrada") == 1 && Linhas("Iniciando serviço equipamento Totem") == 1;
  })) << p.readAllStandardError().toStdString();
  ASSERT_TRUE(Eventually(
      [&] { return Comecando("Falha ao iniciar serviço equipamento Param ruim: Parâmetro PORTA inválido: x1") >= 1; }));

  // A device added while the service runs is started at the next pass; the broken one once mended.
  db_->Exec(
      "insert into ACS_EQUIPAMENTO (ID, DE_EQUIPAMENTO, FL_DEBUG, ACS_EQUIPMODELO_ID, GEN_SITUACAO_ID) values "
      "(7, 'Nova saida', 0, 8, 1);"
      "update ACS_EQUIP_PARAMS set PR_CHAR_100 = '4001' where ID = 1");
  ASSERT_TRUE(Eventually([&] {
    return Linhas("Iniciando serviço equipamento Nova saida") == 1 &&
           Linhas("Iniciando serviço equipamento Param ruim") == 1;
  }));
  // Entrada has no PORTA row, so porta=3000 is the port the test driver received without one, and
  // debug=1 comes from its FL_DEBUG.
  EXPECT_TRUE(Eventually([&] { return Linhas("TZVRTestDriver Entrada modelo=1 debug=1 porta=3000") == 1; }));

  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(p.waitForFinished(5000));
  // A worker that does not notice the stop promptly would push this past one second.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  // Exactly the expected workers ran, and each was joined: its end line is there.
  EXPECT_EQ(Comecando("Iniciando serviço equipamento "), 4);
  for (const char* nome : {"Param ruim", "Entrada", "Totem", "Nova saida"}) {
    EXPECT_EQ(Linhas(QStringLiteral("Iniciando serviço equipamento ") + nome), 1) << nome;
    EXPECT_EQ(Linhas(QStringLiteral("Encerrando serviço equipamento ") + nome), 1) << nome;
  }
  // The console shows the log blocks.
  const QString saida = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(saida.contains("Iniciando serviço equipamento Entrada")) << saida.toStdString();
  EXPECT_TRUE(saida.contains(" Cód. Log: "));
}

TEST_F(ServiceRunTest, Sigint_AlsoStopsCleanly) {
  QProcess p;
  // `-r` is expected to run the service just as `--run` does.
  p.start(srv_, {"-r"});
  ASSERT_TRUE(p.waitForStarted());
  ASSERT_TRUE(Eventually([&] { return Linhas("Iniciando serviço equipamento Totem") == 1; }));
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(5000));
  EXPECT_EQ(p.exitCode(), 0);
  // SIGINT must also end Entrada's worker, not only the one that was waited for.
  EXPECT_EQ(Linhas("Encerrando serviço equipamento Totem"), 1);
  EXPECT_EQ(Linhas("Encerrando serviço equipamento Entrada"), 1);
}

}  // namespace
