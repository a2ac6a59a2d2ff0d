// Installing and removing the service: the unit, the service's system account, and which files it
// may write. These tests run ZelvorSRV --install as root and create real system accounts, each
// removed when its test ends.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "framework/BRX_FuncoesINI.h"
#include "server/ServiceShellUnit.h"
#include "tests/server/support/ServerFolder.h"
#include "tests/server/support/Servico.h"

namespace {

// lstat describes a link itself, not its target. A path that cannot be read leaves the zeroed
// struct, so uid 0 and mode 0.
struct stat Estado(const QString& caminho) {
  struct stat st {};
  ::lstat(caminho.toLocal8Bit().constData(), &st);
  return st;
}

void Escrever(const QString& caminho, const QByteArray& texto, QFile::Permissions permissoes) {
  QDir().mkpath(QFileInfo(caminho).path());
  QFile f(caminho);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(texto);
  f.close();
  // Permissions are set after writing, so they replace whatever mode the new file was created
  // with.
  QFile::setPermissions(caminho, permissoes);
}

// Read and write for everyone (0666), so the tests can see install tighten files to 0600.
constexpr QFile::Permissions kParaTodos =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;

/// An application folder with the real ZelvorSRV in bin/, and the system account it is installed for.
class ServiceInstallTest : public testing::Test {
 protected:
  void SetUp() override {
    // Without root the whole suite is skipped, not failed.
    if (!ComoRoot()) GTEST_SKIP() << "installing needs root";
    AbrirCaminho(folder_);
    // The program is copied into bin/ of the folder, and the unit goes to units/ under the same
    // root.
    srv_ = folder_.Instalar(kSrv);
    unidades_ = folder_.Root() + "/units";
  }
  Resultado Instalar(const QStringList& mais = {}, const QProcessEnvironment& env = {}) {
    // Extra arguments go after the account and unit-folder options.
    return Rodar(srv_, QStringList{"--install", "--user", conta_.Nome(), "--unit-dir", unidades_} + mais, env);
  }
  QString Unidade() const { return Ler(unidades_ + "/" + ZVRServiceShell::kArquivoUnidade); }
  QString App(const QString& sub) const { return folder_.Root() + "/" + sub; }
  // Always writes the [CONN_01] header and leaves the file open to all, so each test can check
  // that install closes it again.
  void DatabaseIni(const QString& linhas) { Escrever(folder_.Conf(), ("[CONN_01]\n" + linhas).toUtf8(), kParaTodos); }
  uid_t Uid() const {
    const passwd* pw = ::getpwnam(conta_.Nome().toLocal8Bit().constData());
    // A missing account gives 0, root's uid.
    return pw ? pw->pw_uid : 0;
  }

  ContaDeTeste conta_;
  ServerFolder folder_;
  QString srv_;
  QString unidades_;
};

/// Install and uninstall, in a folder with and without a blank, the unit folder by option or by
/// environment.
TEST_F(ServiceInstallTest, InstallThenUninstall_WritesAndRemovesTheUnit_CompletesDatabaseIni_LeavesAccountAndFiles) {
  struct Case {
    QString sub;
    bool porAmbiente;
  };
  // The second folder has a blank in its name and takes the unit folder from ZELVOR_UNIT_DIR
  // instead of from --unit-dir.
  for (const Case& c : {Case{"", false}, Case{"NV31 Zelvor", true}}) {
    SCOPED_TRACE(c.sub.toStdString());
    ServerFolder folder(c.sub);
    AbrirCaminho(folder);
    const QString srv = folder.Instalar(kSrv);
    const QString unidades = folder.Root() + "/units";
    QStringList args{"--install", "--user", conta_.Nome()};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (c.porAmbiente)
      env.insert("ZELVOR_UNIT_DIR", unidades);
    else
      args << "--unit-dir" << unidades;

    // No database.ini yet: install writes it with the Firebird defaults, pointing at a database that
    // does not exist. Installing still succeeds: it never connects.
    const Resultado r = Rodar(srv, args, env);
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    const QString unidade = Ler(unidades + "/ZVRServerZelvor.service");
    // A path with a blank is quoted in ExecStart.
    const QString execStart = c.sub.contains(' ') ? '"' + srv + '"' : srv;
    EXPECT_TRUE(unidade.contains("\nDescription=NV31 Daruroride - Servidor Zelvor\n")) << unidade.toStdString();
    EXPECT_TRUE(unidade.contains("\nExecStart=" + execStart + " --run\n")) << unidade.toStdString();
    EXPECT_TRUE(unidade.contains("\nUser=" + conta_.Nome() + "\nGroup=" + conta_.Nome() + "\n"));
    EXPECT_TRUE(unidade.contains("\n[Install]\nWantedBy=multi-user.target\n"));
    auto key = [&](const char* name) { return TBRX_FuncoesINI::LerIni(folder.Conf(), "CONN_01", name, "<none>"); };
    EXPECT_EQ(key("driver"), "FB");
    EXPECT_EQ(key("server"), "127.0.0.1");
    EXPECT_EQ(key("database"), folder.Root() + "/data/dados.fdb");
    EXPECT_EQ(key("username"), "SYSDBA");
    EXPECT_EQ(key("password"), "plovender");
    EXPECT_EQ(key("SQLDialect"), "3");
    EXPECT_EQ(key("port"), "3050");

    // With the environment variable set, the long --uninstall alone finds the unit; otherwise the
    // short -u is given with --unit-dir.
    const Resultado u =
        Rodar(srv, c.porAmbiente ? QStringList{"--uninstall"} : QStringList{"-u", "--unit-dir", unidades}, env);
    EXPECT_EQ(u.codigo, 0) << u.erros.toStdString();
    EXPECT_FALSE(QFile::exists(unidades + "/ZVRServerZelvor.service"));
    // Uninstalling removes only the unit; the account and database.ini stay.
    EXPECT_TRUE(u.saida.contains("left in place: the system user " + conta_.Nome())) << u.saida.toStdString();
    EXPECT_NE(::getpwnam(conta_.Nome().toLocal8Bit().constData()), nullptr);
    EXPECT_TRUE(QFile::exists(folder.Conf()));
    // Nothing left to remove: reported as a failure.
    const Resultado outra = Rodar(srv, {"--uninstall", "--unit-dir", unidades});
    // A second uninstall of the same folder finds no unit and exits 1.
    EXPECT_EQ(outra.codigo, 1);
    EXPECT_TRUE(outra.erros.contains("not installed")) << outra.erros.toStdString();
  }
}

// The files start out open to all, and a link in conf/ points to a root-owned file elsewhere. bin/
// is made writable by group and others, and lib/ belongs to root. Install must tighten, hand over
// or leave each of these.
TEST_F(ServiceInstallTest, Install_CreatesTheAccount_HandsItConfAndLog_AndNothingElse) {
  DatabaseIni("driver=FB\nserver=127.0.0.1\n");
  Escrever(App("conf/CONFIG.INI"), "[TERMINAL]\n", kParaTodos);
  Escrever(App("log/antigo.txt"), "x", kParaTodos);
  // A link in conf/ to a file elsewhere: handing conf/ over must not hand over the file.
  QTemporaryDir fora;
  const QString alheio = fora.filePath("alheio.txt");
  Escrever(alheio, "x", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
  QFile::link(alheio, App("conf/link.txt"));
  // Folders of the program that the service could write.
  QFile::setPermissions(App("bin"), QFile::permissions(App("bin")) | QFile::WriteGroup | QFile::WriteOther);
  QDir().mkpath(App("lib"));
  ::chown(App("lib").toLocal8Bit().constData(), 0, 0);

  // Installing twice must give the same result; only the account message changes.
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    const Resultado r = Instalar();
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    EXPECT_TRUE(r.saida.contains(vez == 1 ? "(created now)" : "(already there)")) << r.saida.toStdString();

    const passwd* pw = ::getpwnam(conta_.Nome().toLocal8Bit().constData());
    const group* gr = ::getgrnam(conta_.Nome().toLocal8Bit().constData());
    ASSERT_NE(pw, nullptr);
    ASSERT_NE(gr, nullptr);
    EXPECT_LT(pw->pw_uid, 1000u);  // a system account
    EXPECT_EQ(pw->pw_gid, gr->gr_gid);
    // The account has no login shell.
    EXPECT_TRUE(QString(pw->pw_shell).endsWith("nologin") || QString(pw->pw_shell) == "/bin/false") << pw->pw_shell;
    const uid_t uid = pw->pw_uid;

    struct Esperado {
      QString caminho;
      mode_t modo;
    };
    // conf/ and log/ and the files in them go to the account with owner-only modes: 0700 for
    // folders, 0600 for files.
    for (const Esperado& e :
         {Esperado{App("conf"), 0700}, Esperado{App("log"), 0700}, Esperado{App("conf/database.ini"), 0600},
          Esperado{App("conf/CONFIG.INI"), 0600}, Esperado{App("log/antigo.txt"), 0600}}) {
      const struct stat st = Estado(e.caminho);
      EXPECT_EQ(st.st_uid, uid) << e.caminho.toStdString();
      EXPECT_EQ(st.st_gid, gr->gr_gid) << e.caminho.toStdString();
      EXPECT_EQ(st.st_mode & 07777, e.modo) << e.caminho.toStdString();
    }
    // The link itself is handed over, but its target keeps root as owner and its 0604 mode, made
    // of ReadOwner, WriteOwner and ReadOther.
    EXPECT_EQ(Estado(App("conf/link.txt")).st_uid, uid);
    EXPECT_EQ(Estado(alheio).st_uid, 0u);
    EXPECT_EQ(Estado(alheio).st_mode & 07777, 0604u);
    // The program's folders and binary stay out of the account's hands, and they lose the group
    // and other write bits set above.
    for (const QString& caminho : {folder_.Root(), App("bin"), App("lib"), srv_}) {
      const struct stat st = Estado(caminho);
      EXPECT_NE(st.st_uid, uid) << caminho.toStdString();
      EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << caminho.toStdString();
    }
    const QString unidade = Unidade();
    // Only conf and log are writable by the service, in that order.
    EXPECT_TRUE(unidade.contains("\nReadWritePaths=" + App("conf") + ' ' + App("log") + '\n')) << unidade.toStdString();
  }
}

// Each case must exit 1 with its reason on standard error and leave no unit file behind.
TEST_F(ServiceInstallTest, Install_RefusesWhatWouldLeaveTheServiceUnsafeOrUnstartable_WritesNoUnit) {
  struct Case {
    const char* nome;
    std::function<Resultado()> instalar;
    const char* motivo;
  };
  // Looked up on PATH; empty when it is not found.
  const QString setpriv = QStandardPaths::findExecutable("setpriv");
  const std::vector<Case> casos{
      {"as root",
       [&] {
         // Naming root itself as the service account is refused.
         return Rodar(srv_, {"--install", "--user", "root", "--unit-dir", unidades_});
       },
       "must not run as root"},
      {"database file beside the program",
       [&] {
         // A SQLite file inside bin/ would make the service write the program's folder.
         DatabaseIni("driver=SQLite3\ndatabase=" + App("bin/zelvor.db") + "\n");
         return Instalar();
       },
       "which the service must not write"},
      {"folder the user cannot pass",
       [&] {
         DatabaseIni("driver=FB\n");
         // Mode 0700 on the application root keeps every other account from passing through it.
         // AbrirCaminho then reopens the path for the cases that follow.
         QFile::setPermissions(folder_.Root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         const Resultado r = Instalar();
         AbrirCaminho(folder_);
         return r;
       },
       "cannot reach"},
      {"not root",
       [&] {
         if (setpriv.isEmpty()) return Resultado{1, {}, "needs root (setpriv missing, case not run)"};
         // setpriv runs the install under another uid and gid with no extra groups, so it does not
         // run as root.
         return Rodar(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", srv_, "--install", "--user",
                                conta_.Nome(), "--unit-dir", unidades_});
       },
       "needs root"},
  };
  for (const Case& c : casos) {
    SCOPED_TRACE(c.nome);
    const Resultado r = c.instalar();
    EXPECT_EQ(r.codigo, 1) << r.erros.toStdString();
    EXPECT_TRUE(r.erros.contains(c.motivo)) << r.erros.toStdString();
    EXPECT_FALSE(QFile::exists(unidades_ + "/" + ZVRServiceShell::kArquivoUnidade));
  }
}

// Either way the file's folder joins ReadWritePaths. Only a folder inside the application changes
// owner; one outside is reported as left as it is.
TEST_F(ServiceInstallTest, Install_SQLiteFile_ItsFolderBecomesWritable_InTheAppOrLeftAsItIsOutside) {
  QTemporaryDir outra;
  struct Case {
    QString arquivo;
    bool entregue;  // the folder is handed over to the service
  };
  for (const Case& c : {Case{App("data/zelvor.db"), true}, Case{outra.filePath("zelvor.db"), false}}) {
    SCOPED_TRACE(c.arquivo.toStdString());
    DatabaseIni("driver=SQLite3\ndatabase=" + c.arquivo + "\n");
    const Resultado r = Instalar();
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    // QFileInfo::path gives the folder that holds the file.
    const QString pasta = QFileInfo(c.arquivo).path();
    EXPECT_TRUE(Unidade().contains("\nReadWritePaths=" + App("conf") + ' ' + App("log") + ' ' + pasta + '\n'))
        << Unidade().toStdString();
    EXPECT_EQ(Estado(pasta).st_uid == Uid(), c.entregue);
    EXPECT_EQ(r.erros.contains("left as they are"), !c.entregue) << r.erros.toStdString();
  }
}

TEST_F(ServiceInstallTest, Install_WaitsForTheLocalFirebirdServer_OnlyWhenTheDatabaseIsOnIt) {
  QTemporaryDir sistema;
  int linha = 0;
  struct Case {
    QString servidor;
    const char* unidadeInstalada;  // nullptr: no Firebird server installed
    QString depois;
  };
  for (const Case& c :
       {Case{"127.0.0.1", "firebird3.0.service", "network-online.target firebird3.0.service"},
        Case{"localhost", "firebird-superserver.service", "network-online.target firebird-superserver.service"},
        Case{"db.example", "firebird3.0.service", "network-online.target"},
        Case{"127.0.0.1", nullptr, "network-online.target"}}) {
    SCOPED_TRACE(c.servidor.toStdString() + " " + (c.unidadeInstalada ? c.unidadeInstalada : "-"));
    // ++linha gives each case its own folder, 1 to 4, so a unit from one case is not seen by the
    // next.
    const QString pastaUnidades = sistema.filePath(QString::number(++linha));
    QDir().mkpath(pastaUnidades);
    // The file is empty; its name is what the case varies.
    if (c.unidadeInstalada) Escrever(QDir(pastaUnidades).filePath(c.unidadeInstalada), "", kParaTodos);
    DatabaseIni("driver=FB\nserver=" + c.servidor + "\n");
    const Resultado r = Instalar({}, AmbienteCom("ZELVOR_SYSTEMD_UNIT_PATH", pastaUnidades));
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    // The same list goes into both Wants and After.
    EXPECT_TRUE(Unidade().contains("\nWants=" + c.depois + "\nAfter=" + c.depois + "\n")) << Unidade().toStdString();
  }
}

// The option adds only CAP_NET_BIND_SERVICE, both as the one capability allowed and as one granted
// to the service at start.
TEST_F(ServiceInstallTest, Install_AllowLowPorts_GivesTheServiceOnlyTheBindCapability) {
  const Resultado r = Instalar({"--allow-low-ports"});
  ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
  EXPECT_TRUE(
      Unidade().contains("\nCapabilityBoundingSet=CAP_NET_BIND_SERVICE\n"
                         "AmbientCapabilities=CAP_NET_BIND_SERVICE\n"))
      << Unidade().toStdString();
}

}  // namespace
