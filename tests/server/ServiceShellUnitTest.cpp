// The service's unit text: what it tells systemd, and how systemd's own tools rate and check it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "server/ServiceShellUnit.h"
#include "tests/server/support/ServerFolder.h"
#include "tests/server/support/Servico.h"

namespace {

using ZVRServiceShell::TDefinicaoUnidade;

/// The highest exposure (0 to 10) that systemd rates "OK" or better.
constexpr double kExposicaoMaxima = 2.5;

// Every variant starts from this definition. The "database elsewhere" variant leaves it unchanged,
// so its expected lines describe exactly this: two writable folders and no capabilities.
TDefinicaoUnidade Definicao() {
  TDefinicaoUnidade d;
  d.programa = kSrv;
  d.usuario = "zelvor";
  d.pastasGravaveis = {"/opt/zelvor/conf", "/opt/zelvor/log"};
  return d;
}

/// The installations that write different units, each with the lines that tell it apart.
struct Variante {
  const char* nome;
  // Changes a fresh copy of Definicao. presentes must each occur in the unit text, and ausentes
  // must not occur.
  std::function<void(TDefinicaoUnidade&)> mudar;
  QStringList presentes;
  QStringList ausentes;
};

const std::vector<Variante>& Variantes() {
  // Built once on first call and returned by reference, so the text test and the systemd tests
  // check the same five variants.
  static const std::vector<Variante> kVariantes{
      {"database elsewhere",
       [](TDefinicaoUnidade&) {},
       {"Wants=network-online.target\n", "After=network-online.target\n", "CapabilityBoundingSet=\n",
        "AmbientCapabilities=\n", "ReadWritePaths=/opt/zelvor/conf /opt/zelvor/log\n", "ProtectHome=yes\n"},
       {"CAP_NET_BIND_SERVICE"}},
      {"local Firebird server",
       [](TDefinicaoUnidade& d) { d.unidadeBanco = "firebird3.0.service"; },
       {"Wants=network-online.target firebird3.0.service\n", "After=network-online.target firebird3.0.service\n"},
       {}},
      {"command port below 1024",
       [](TDefinicaoUnidade& d) { d.portasBaixas = true; },
       {"CapabilityBoundingSet=CAP_NET_BIND_SERVICE\n", "AmbientCapabilities=CAP_NET_BIND_SERVICE\n"},
       {"CapabilityBoundingSet=\n"}},
      {"SQLite file, folder with a blank",
       [](TDefinicaoUnidade& d) {
         d.arquivoBancoLocal = "/opt/NV31 Zelvor/data/zelvor.db";
         // Every path contains a blank, so the expected ReadWritePaths line quotes each one. The
         // unit text must also name the database file in a sentence.
         d.pastasGravaveis = {"/opt/NV31 Zelvor/conf", "/opt/NV31 Zelvor/log", "/opt/NV31 Zelvor/data"};
       },
       {"ReadWritePaths=\"/opt/NV31 Zelvor/conf\" \"/opt/NV31 Zelvor/log\" \"/opt/NV31 Zelvor/data\"\n",
        "the database file /opt/NV31 Zelvor/data/zelvor.db, which the service opens itself"},
       {}},
      {"program below a home folder",
       [](TDefinicaoUnidade& d) { d.programaEmHome = true; },
       {"ProtectHome=read-only\n"},
       {"ProtectHome=yes\n"}},
  };
  return kVariantes;
}

// For each variant, every common line must appear, then its own presentes, and none of its
// ausentes.
TEST(ServiceUnitTest, UnitText_RestartsAfterNetworkAndDatabase_RunsFenced_PerInstallation) {
  for (const Variante& v : Variantes()) {
    SCOPED_TRACE(v.nome);
    TDefinicaoUnidade d = Definicao();
    v.mudar(d);
    const QString texto = ZVRServiceShell::TextoUnidade(d);
    // Every unit: restarted after a crash or a failed start, for as long as it takes, as its own
    // user with private files, on a read-only system.
    for (const char* linha :
         {"\nExecStart=", "\nRestart=on-failure\n", "\nRestartSec=5s\n", "\nStartLimitIntervalSec=0\n",
          "\nUser=zelvor\nGroup=zelvor\n", "\nUMask=0077\n", "\nNoNewPrivileges=yes\n", "\nProtectSystem=strict\n",
          "\nPrivateTmp=yes\n", "\nPrivateDevices=yes\n", "\nRestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX\n",
          "\nMemoryDenyWriteExecute=yes\n", "\nSystemCallFilter=@system-service\n",
          "\nSystemCallArchitectures=native\n", "\n[Install]\nWantedBy=multi-user.target\n"}) {
      // The newline on each side of an expected line makes it match a whole line, not the tail of
      // a longer key. On failure, the whole unit text is printed.
      EXPECT_TRUE(texto.contains(linha)) << linha << "\n" << texto.toStdString();
    }
    for (const QString& linha : v.presentes) EXPECT_TRUE(texto.contains(linha)) << linha.toStdString();
    for (const QString& linha : v.ausentes) EXPECT_FALSE(texto.contains(linha)) << linha.toStdString();
  }
}

/// systemd-analyze, or the reason it cannot rate units offline here.
QString SystemdAnalyze(QString& motivo) {
  // findExecutable searches PATH. An empty result means the tool is absent, and the caller then
  // skips the test.
  const QString programa = QStandardPaths::findExecutable("systemd-analyze");
  if (programa.isEmpty()) {
    motivo = "systemd-analyze not found";
    return QString();
  }
  // Offline rating is detected by finding "--offline" in the help output, rather than by asking
  // for a version.
  if (!Rodar(programa, {"security", "--help"}).saida.contains("--offline")) {
    motivo = "this systemd-analyze cannot rate a unit offline";
    return QString();
  }
  return programa;
}

/// systemd's rating of a unit file: its overall exposure, and its checks when they find something.
void ConferirComSystemd(const QString& analyze, const QString& arquivo, const std::string& rotulo) {
  const Resultado seguranca = Rodar(analyze, {"security", "--offline=true", arquivo});
  const QRegularExpressionMatch nivel =
      QRegularExpression(R"(Overall exposure level for \S+: (\d+\.\d+))").match(seguranca.saida);
  ASSERT_TRUE(nivel.hasMatch()) << seguranca.saida.toStdString() << seguranca.erros.toStdString();
  EXPECT_LE(nivel.captured(1).toDouble(), kExposicaoMaxima) << seguranca.saida.toStdString();
  // The score is recorded as a test property, so it appears in gtest's XML report even when the
  // test passes.
  testing::Test::RecordProperty("exposure of " + rotulo, nivel.captured(1).toStdString());

  // verify loads the unit as systemd would and checks that ExecStart's program exists.
  const Resultado verificacao = Rodar(analyze, {"verify", arquivo});
  EXPECT_EQ(verificacao.codigo, 0) << verificacao.erros.toStdString();
  // A clean verify must print nothing on either stream. Trimming lets pure whitespace pass.
  EXPECT_EQ(verificacao.erros.trimmed() + verificacao.saida.trimmed(), QString());
}

TEST(ServiceUnitTest, EveryUnit_RatedOkBySystemd_AndVerifiedClean) {
  QString motivo;
  const QString analyze = SystemdAnalyze(motivo);
  if (analyze.isEmpty()) GTEST_SKIP() << motivo.toStdString();
  QTemporaryDir pasta;
  // One file, named as the real unit file, is reused for every variant.
  const QString arquivo = pasta.filePath(ZVRServiceShell::kArquivoUnidade);
  for (const Variante& v : Variantes()) {
    SCOPED_TRACE(v.nome);
    TDefinicaoUnidade d = Definicao();
    v.mudar(d);
    QFile f(arquivo);
    // Truncate keeps a shorter unit from leaving the tail of the previous variant in the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ZVRServiceShell::TextoUnidade(d).toUtf8());
    f.close();
    ConferirComSystemd(analyze, arquivo, v.nome);
  }
}

TEST(ServiceUnitTest, InstalledUnit_RatedOkBySystemd_AndVerifiedClean) {
  QString motivo;
  const QString analyze = SystemdAnalyze(motivo);
  if (analyze.isEmpty()) GTEST_SKIP() << motivo.toStdString();
  if (!ComoRoot()) GTEST_SKIP() << "installing needs root";
  ContaDeTeste conta;
  ServerFolder folder;
  AbrirCaminho(folder);
  const QString srv = folder.Instalar(kSrv);
  const QString unidades = folder.Root() + "/units";
  // The program installs its own unit into a units folder under the test root, as the test
  // account's user. The rating is then done on the file it wrote.
  const Resultado r = Rodar(srv, {"--install", "--user", conta.Nome(), "--unit-dir", unidades});
  ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
  ConferirComSystemd(analyze, unidades + "/" + ZVRServiceShell::kArquivoUnidade, "the installed unit");
}

// With no unit present, the result is empty. firebird.service in etc is found, but once
// firebird3.0.service exists in lib it wins, even though lib comes second. With only etc searched,
// the result falls back to firebird.service.
TEST(ServiceUnitTest, FirebirdServerUnit_FoundInTheUnitFolders_DebiansNameFirst) {
  QTemporaryDir raiz;
  const QString etc = raiz.filePath("etc"), lib = raiz.filePath("lib");
  QDir().mkpath(etc);
  QDir().mkpath(lib);
  auto criar = [](const QString& pasta, const char* nome) {
    // Opening with WriteOnly creates an empty file, which is closed when f goes out of scope.
    QFile f(QDir(pasta).filePath(nome));
    f.open(QIODevice::WriteOnly);
  };
  EXPECT_EQ(ZVRServiceShell::UnidadeFirebirdInstalada({etc, lib}), QString());
  criar(etc, "firebird.service");
  EXPECT_EQ(ZVRServiceShell::UnidadeFirebirdInstalada({etc, lib}), "firebird.service");
  criar(lib, "firebird3.0.service");
  EXPECT_EQ(ZVRServiceShell::UnidadeFirebirdInstalada({etc, lib}), "firebird3.0.service");
  EXPECT_EQ(ZVRServiceShell::UnidadeFirebirdInstalada({etc}), "firebird.service");
}

}  // namespace
