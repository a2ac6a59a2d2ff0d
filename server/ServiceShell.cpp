#include "server/ServiceShell.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/Exception.h"
#include "platform/sql/SqlConnection.h"
#include "server/ServiceShellConta.h"
#include "server/ServiceShellInstall.h"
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
             "  -i, --install          install the service (as root): completes conf/database.ini, creates the\n"
             "                         service's system user and group when missing, makes conf/ and log/ its\n"
             "                         own and the rest of the application read-only for it, and writes the\n"
             "                         systemd unit %3 (ExecStart = this program --run, started at\n"
             "                         boot, restarted on failure, fenced off from the rest of the system)\n"
             "      --user <name>      with --install: the service's user and group (default %5)\n"
             "      --allow-low-ports  with --install: let the service listen on ports below 1024 (a Henry\n"
             "                         command port set that low)\n"
             "  -u, --uninstall        remove the service's unit; its user and the files stay\n"
             "  -r, --run              run the service in the foreground (what systemd starts); SIGTERM or\n"
             "                         SIGINT stop it\n"
             "      --unit-dir <dir>   folder of the unit file (default %4, or ZELVOR_UNIT_DIR); with it,\n"
             "                         systemctl is not called\n"
             "  -h, --help             this text")
      .arg(kDescricao, kNomeServico, kArquivoUnidade, kPastaUnidadesPadrao, kUsuarioPadrao);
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

/// Prints what an installation or a removal did, or why it failed; the exit code.
int Relatar(const std::function<TRelato()>& acao) {
  try {
    const TRelato relato = acao();
    for (const QString& aviso : relato.avisos) Erro(aviso);
    Escrever(stdout, relato.feito.join('\n'));
    return 0;
  } catch (const std::exception& e) {
    Erro(ExceptionMessage(e));
    return 1;
  }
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

int Executar(QCoreApplication& app) {
  QCommandLineParser parser;
  const QCommandLineOption install({"i", "install"}, "install");
  const QCommandLineOption uninstall({"u", "uninstall"}, "uninstall");
  const QCommandLineOption run({"r", "run"}, "run");
  const QCommandLineOption unitDir("unit-dir", "unit folder", "dir");
  const QCommandLineOption user("user", "service user", "name");
  const QCommandLineOption lowPorts("allow-low-ports", "ports below 1024");
  const QCommandLineOption help({"h", "help"}, "help");
  parser.addOptions({install, uninstall, run, unitDir, user, lowPorts, help});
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

  if ((parser.isSet(user) || parser.isSet(lowPorts)) && !parser.isSet(install)) {
    Erro("--user and --allow-low-ports go with --install only");
    return 2;
  }

  TOpcoesInstalacao opcoes;
  if (parser.isSet(unitDir)) {
    opcoes.pastaUnidades = parser.value(unitDir);
    opcoes.pastaSobreposta = true;
  } else if (!qEnvironmentVariable("ZELVOR_UNIT_DIR").isEmpty()) {
    opcoes.pastaUnidades = qEnvironmentVariable("ZELVOR_UNIT_DIR");
    opcoes.pastaSobreposta = true;
  }
  if (parser.isSet(user)) opcoes.usuario = parser.value(user);
  if (!NomeDeContaValido(opcoes.usuario)) {
    Erro("invalid user name: \"" + opcoes.usuario +
         "\" (a lower-case letter or \"_\", then lower-case letters, digits, \"_\" or \"-\", at most 32)");
    return 2;
  }
  opcoes.portasBaixas = parser.isSet(lowPorts);
  if (parser.isSet(install)) return Relatar([&] { return Instalar(opcoes); });
  if (parser.isSet(uninstall)) return Relatar([&] { return Desinstalar(opcoes); });
  return Rodar(app);
}

}  // namespace ZVRServiceShell
