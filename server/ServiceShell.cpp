#include "server/ServiceShell.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/Exception.h"
#include "platform/sql/SqlConnection.h"
#include "server/ZVRServerZelvor.h"

namespace ZVRServiceShell {
namespace {

void Escrever(std::FILE* stream, const QString& text) {
  const QByteArray bytes = (text + '\n').toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}

void Erro(const QString& text) { Escrever(stderr, QStringLiteral("ZelvorSRV: ") + text); }

QString Uso() {
  return QStringLiteral(
             "ZelvorSRV - %1 (service %2)\n"
             "\n"
             "Usage: ZelvorSRV <option>\n"
             "  -i, --install          install the service: completes conf/database.ini and writes the systemd\n"
             "                         unit %3 (ExecStart = this program --run, started at boot)\n"
             "  -u, --uninstall        remove the service's unit\n"
             "  -r, --run              run the service in the foreground (what systemd starts); SIGTERM or\n"
             "                         SIGINT stop it\n"
             "      --unit-dir <dir>   folder of the unit file (default %4, or ZELVOR_UNIT_DIR); with it,\n"
             "                         systemctl is not called\n"
             "  -h, --help             this text")
      .arg(kDescricao, kNomeServico, kArquivoUnidade, kPastaUnidadesPadrao);
}

/// SIGTERM and SIGINT, blocked in every thread and read from a descriptor by the event loop. No
/// handler runs at all: the Firebird client library installs handlers of its own that shut it down
/// from another thread, racing the orderly stop below; a signal that is blocked everywhere never
/// reaches them.
int BloquearSinais() {
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGTERM);
  sigaddset(&sinais, SIGINT);
  // Threads started later (workers, database client threads) inherit the mask.
  if (pthread_sigmask(SIG_BLOCK, &sinais, nullptr) != 0) return -1;
  // A device link that the peer closed must give an error on write, never end the process.
  struct sigaction ignorar {};
  ignorar.sa_handler = SIG_IGN;
  sigemptyset(&ignorar.sa_mask);
  sigaction(SIGPIPE, &ignorar, nullptr);
  return ::signalfd(-1, &sinais, SFD_CLOEXEC | SFD_NONBLOCK);
}

/// How long database calls may still take once the service is told to stop: the workers' last log
/// lines and commits fit well within it, and a database that does not answer never holds the stop.
constexpr std::chrono::milliseconds kPrazoBancoNaParada{1000};

/// The run's exit code. An attach that hangs in the database client cannot be cut, and the client's
/// clean-up at exit waits for it, up to the client's own connection time-out: then the process ends
/// without that clean-up (every session of ours is closed by now).
int Encerrar(int codigo) {
  if (TSQLConnection::HangingOpens() > 0) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(codigo);
  }
  return codigo;
}

std::optional<std::chrono::milliseconds> IntervaloDoAmbiente() {
  const QString text = qEnvironmentVariable("ZELVOR_SUPERVISOR_INTERVAL_MS");
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 ms = text.toLongLong(&ok);
  if (!ok || ms <= 0) throw Exception("invalid ZELVOR_SUPERVISOR_INTERVAL_MS: " + text);
  return std::chrono::milliseconds(ms);
}

/// Runs systemctl with `args`; false with the reason when it fails.
bool Systemctl(const QStringList& args, QString& erro) {
  const QString systemctl = QStandardPaths::findExecutable("systemctl");
  if (systemctl.isEmpty()) {
    erro = "systemctl not found";
    return false;
  }
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(systemctl, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    erro = "systemctl " + args.join(' ') + " failed: " + QString::fromLocal8Bit(p.readAll()).trimmed();
    return false;
  }
  return true;
}

struct TPastaUnidades {
  QString pasta;
  bool sobreposta = false;  // given by option or environment: tests, packaging; no systemctl then
};

// Creates the service as the service manager does for installing or removing it: the application
// object is built, which completes database.ini with its defaults; nothing connects.
bool CriarServico() {
  TZVRServerZelvor modulo;
  try {
    modulo.DataModuleCreate();
    return true;
  } catch (const std::exception& e) {
    Erro("cannot create the service: " + ExceptionMessage(e));
    return false;
  }
}

int Instalar(const TPastaUnidades& unidades) {
  if (!CriarServico()) return 1;
  if (unidades.sobreposta && !QDir().mkpath(unidades.pasta)) {
    Erro("cannot create the unit folder " + unidades.pasta);
    return 1;
  }
  const QString arquivo = QDir(unidades.pasta).filePath(kArquivoUnidade);
  QSaveFile file(arquivo);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(TextoUnidade(QCoreApplication::applicationFilePath()).toUtf8()) < 0 || !file.commit()) {
    Erro("cannot write " + arquivo + ": " + file.errorString());
    return 1;
  }
  if (!unidades.sobreposta) {
    QString erro;
    if (QStandardPaths::findExecutable("systemctl").isEmpty()) {
      Erro("warning: systemctl not found; run 'systemctl enable " + QString(kArquivoUnidade) + "' where systemd runs");
    } else if (!Systemctl({"daemon-reload"}, erro) || !Systemctl({"enable", kArquivoUnidade}, erro)) {
      Erro(erro);
      return 1;
    }
  }
  Escrever(stdout, QStringLiteral("Service %1 installed: %2").arg(kNomeServico, arquivo));
  return 0;
}

int Desinstalar(const TPastaUnidades& unidades) {
  if (!CriarServico()) return 1;
  const QString arquivo = QDir(unidades.pasta).filePath(kArquivoUnidade);
  if (!QFileInfo::exists(arquivo)) {
    Erro(QStringLiteral("service %1 is not installed (%2 not found)").arg(kNomeServico, arquivo));
    return 1;
  }
  const bool usaSystemctl = !unidades.sobreposta && !QStandardPaths::findExecutable("systemctl").isEmpty();
  QString erro;
  // A unit that was never enabled makes disable fail; removing it is what matters.
  if (usaSystemctl && !Systemctl({"disable", kArquivoUnidade}, erro)) Erro("warning: " + erro);
  if (!QFile::remove(arquivo)) {
    Erro("cannot remove " + arquivo);
    return 1;
  }
  if (usaSystemctl && !Systemctl({"daemon-reload"}, erro)) Erro("warning: " + erro);
  Escrever(stdout, QStringLiteral("Service %1 uninstalled: %2").arg(kNomeServico, arquivo));
  return 0;
}

int Rodar(QCoreApplication& app) {
  const int sinais = BloquearSinais();
  if (sinais < 0) {
    Erro(QStringLiteral("cannot take over SIGTERM and SIGINT: %1").arg(std::strerror(errno)));
    return 1;
  }
  // A stop asked for during the start is read as soon as the loop runs.
  QSocketNotifier notificador(sinais, QSocketNotifier::Read);
  QObject::connect(&notificador, &QSocketNotifier::activated, &app, [&app, sinais] {
    signalfd_siginfo info;
    while (::read(sinais, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    app.quit();
  });

  TZVRServerZelvor modulo;
  try {
    modulo.IntervaloSupervisor = IntervaloDoAmbiente();
    modulo.DataModuleCreate();
  } catch (const std::exception& e) {
    Erro("cannot create the service: " + ExceptionMessage(e));
    return 1;
  }
  QString erro;
  if (!modulo.DataModuleStart(erro)) {
    Erro("the service did not start: " + erro);
    TSQLConnection::StopCalls(kPrazoBancoNaParada);
    modulo.DataModuleDestroy();
    return Encerrar(1);
  }
  app.exec();
  TSQLConnection::StopCalls(kPrazoBancoNaParada);
  modulo.DataModuleDestroy();
  ::close(sinais);
  return Encerrar(0);
}

}  // namespace

QString PalavraExecStart(const QString& programa) {
  QString word;
  bool quote = false;
  for (QChar c : programa) {
    if (c == '%') {
      word += "%%";  // systemd specifier
    } else if (c == '$') {
      word += "$$";  // systemd variable
    } else if (c == '\\' || c == '"') {
      word += '\\';
      word += c;
      quote = true;
    } else {
      if (c.isSpace()) quote = true;
      word += c;
    }
  }
  return quote ? '"' + word + '"' : word;
}

QString TextoUnidade(const QString& programa) {
  return QStringLiteral(
             "# %1: written by ZelvorSRV --install; removed by ZelvorSRV --uninstall.\n"
             "[Unit]\n"
             "Description=%2\n"
             "\n"
             "[Service]\n"
             "Type=simple\n"
             "ExecStart=%3 --run\n"
             "KillSignal=SIGTERM\n"
             "\n"
             "[Install]\n"
             "WantedBy=multi-user.target\n")
      .arg(kNomeServico, kDescricao, PalavraExecStart(programa));
}

int Executar(QCoreApplication& app) {
  QCommandLineParser parser;
  const QCommandLineOption install({"i", "install"}, "install");
  const QCommandLineOption uninstall({"u", "uninstall"}, "uninstall");
  const QCommandLineOption run({"r", "run"}, "run");
  const QCommandLineOption unitDir("unit-dir", "unit folder", "dir");
  const QCommandLineOption help({"h", "help"}, "help");
  parser.addOptions({install, uninstall, run, unitDir, help});
  if (!parser.parse(app.arguments())) {
    Erro(parser.errorText());
    Escrever(stderr, Uso());
    return 2;
  }
  if (!parser.positionalArguments().isEmpty()) {
    Erro("unexpected argument: " + parser.positionalArguments().first());
    Escrever(stderr, Uso());
    return 2;
  }
  const int acoes = int(parser.isSet(install)) + int(parser.isSet(uninstall)) + int(parser.isSet(run));
  if (parser.isSet(help) || acoes == 0) {
    Escrever(stdout, Uso());
    return 0;
  }
  if (acoes > 1) {
    Erro("choose one of --install, --uninstall and --run");
    return 2;
  }

  TPastaUnidades unidades{kPastaUnidadesPadrao, false};
  if (parser.isSet(unitDir)) {
    unidades = {parser.value(unitDir), true};
  } else if (!qEnvironmentVariable("ZELVOR_UNIT_DIR").isEmpty()) {
    unidades = {qEnvironmentVariable("ZELVOR_UNIT_DIR"), true};
  }
  if (parser.isSet(install)) return Instalar(unidades);
  if (parser.isSet(uninstall)) return Desinstalar(unidades);
  return Rodar(app);
}

}  // namespace ZVRServiceShell
