/*
 * Builds the text of the service's systemd unit from a TDefinicaoUnidade. TextoUnidade
 * concatenates, in order, the [Unit] section, the run settings, the capability and file-system
 * settings, the fixed fences and [Install]. Paths go through PalavraCaminho so each stays one
 * word. ValorDaUnidade reads a setting back from an installed unit. PastasDeUnidadesDoSistema and
 * UnidadeFirebirdInstalada look for a local Firebird server's unit to order the service after.
 */
#include "server/ServiceShellUnit.h"

#include <QDir>
#include <QFileInfo>

namespace ZVRServiceShell {
namespace {

/// The local Firebird server's unit: Debian's package, then the upstream installer's names.
const char* const kUnidadesFirebird[] = {"firebird3.0.service", "firebird-superserver.service", "firebird.service"};

/// systemd's folders of system units, most specific first.
const char* const kPastasSystemd[] = {"/etc/systemd/system", "/run/systemd/system", "/usr/local/lib/systemd/system",
                                      "/usr/lib/systemd/system", "/lib/systemd/system"};

/// The fences every installation gets, after the user, the capabilities and the file system.
constexpr const char* kCercasFixas =
    R"(# The devices are reached over TCP and UDP; the service opens no serial port or printer device.
PrivateDevices=yes
ProtectKernelTunables=yes
ProtectKernelModules=yes
ProtectKernelLogs=yes
ProtectControlGroups=yes
ProtectClock=yes
ProtectHostname=yes
ProtectProc=invisible
ProcSubset=pid
PrivateMounts=yes
# TCP and UDP to the devices and the database server, AF_UNIX for user and host lookups. Without
# AF_NETLINK the C library's address lookups take both IPv4 and IPv6 as present.
RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX
RestrictNamespaces=yes
LockPersonality=yes
# Qt's regular expressions fall back from their JIT compiler to the interpreter.
MemoryDenyWriteExecute=yes
RestrictRealtime=yes
RestrictSUIDSGID=yes
RemoveIPC=yes
SystemCallArchitectures=native
SystemCallFilter=@system-service
SystemCallFilter=~@privileged @resources
# A refused call fails with an error that the program reports, instead of killing the service.
SystemCallErrorNumber=EPERM
)";

QString SecaoUnit(const TDefinicaoUnidade& d) {
  QString depois = "network-online.target";
  QString porque = "# The devices are reached over the network";
  if (!d.unidadeBanco.isEmpty()) {
    depois += ' ' + d.unidadeBanco;
    porque += " and the database is served by " + d.unidadeBanco;
  }
  return QStringLiteral(
             "[Unit]\n"
             "Description=%1\n"
             "%2: start after them.\n"
             "# A failed start (the database not up yet) is retried for as long as it takes.\n"
             "Wants=%3\n"
             "After=%3\n"
             "StartLimitIntervalSec=0\n")
      .arg(kDescricao, porque, depois);
}

QString Capacidades(const TDefinicaoUnidade& d) {
  // Both settings left empty give the service no capabilities at all, which is what the unit's
  // least-privilege comment states.
  if (!d.portasBaixas) return "CapabilityBoundingSet=\nAmbientCapabilities=\n";
  return "# Listening on a port below 1024 (a Henry command port set that low) takes this one capability.\n"
         "CapabilityBoundingSet=CAP_NET_BIND_SERVICE\n"
         "AmbientCapabilities=CAP_NET_BIND_SERVICE\n";
}

QString SistemaDeArquivos(const TDefinicaoUnidade& d) {
  QStringList palavras;
  for (const QString& pasta : d.pastasGravaveis) palavras << PalavraCaminho(pasta);
  QString texto = "# The system is read-only but for these folders: conf/ (database.ini is completed there), log/";
  if (!d.arquivoBancoLocal.isEmpty()) {
    texto += ",\n# and the folder of the database file " + d.arquivoBancoLocal + ", which the service opens itself";
  }
  // The folders are written in pastasGravaveis order, each quoted or escaped as needed so that a
  // blank in a path does not split it into two entries.
  texto += ".\nProtectSystem=strict\nReadWritePaths=" + palavras.join(' ') + '\n';
  texto +=
      "# The Firebird client reaches its server over TCP and keeps no lock files of its own (/tmp/firebird\n"
      "# is the server's).\n"
      "PrivateTmp=yes\n";
  // ProtectHome=yes would hide a program below /home, /root or /run/user from the service, so
  // ExecStart could not run it; read-only keeps it reachable but unwritable.
  if (d.programaEmHome) {
    texto +=
        "# The program lies below a home folder: homes are read-only for the service, not hidden.\n"
        "ProtectHome=read-only\n";
  } else {
    texto += "ProtectHome=yes\n";
  }
  return texto;
}

}  // namespace

// The result is built in one pass. For example, "/opt/my app/50%" becomes "/opt/my app/50%%"
// wrapped in double quotes: the % is doubled and the blank turns quoting on. A backslash or a
// double quote gets a backslash before it and also forces quotes.
QString PalavraCaminho(const QString& caminho) {
  QString word;
  bool quote = false;
  for (QChar c : caminho) {
    if (c == '%') {
      word += "%%";  // systemd specifier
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

// $ is doubled only here, because ReadWritePaths does not expand variables; "/opt/a$b" becomes
// "/opt/a$$b". The % doubling then comes from PalavraCaminho.
QString PalavraExecStart(const QString& programa) {
  // systemd expands $NAME in command lines only.
  return PalavraCaminho(QString(programa).replace('$', "$$"));
}

QString TextoUnidade(const TDefinicaoUnidade& d) {
  QString t =
      QStringLiteral("# %1: written by ZelvorSRV --install; removed by ZelvorSRV --uninstall.\n").arg(kNomeServico);
  t += SecaoUnit(d);
  t += "\n[Service]\nType=simple\n";
  t += "ExecStart=" + PalavraExecStart(d.programa) + " --run\n";
  t += "KillSignal=SIGTERM\nRestart=on-failure\nRestartSec=5s\n";
  t += "# Least privilege: a system user of its own, no capabilities, files private to that user.\n";
  t += "User=" + d.usuario + "\nGroup=" + d.usuario + "\nUMask=0077\nNoNewPrivileges=yes\n";
  t += Capacidades(d);
  t += SistemaDeArquivos(d);
  t += kCercasFixas;
  t += "\n[Install]\nWantedBy=multi-user.target\n";
  return t;
}

// Each matching line overwrites the value, so the last one wins. Only lines that begin exactly
// with "chave=" match, so an indented line or a different case is ignored. The value is trimmed.
QString ValorDaUnidade(const QString& texto, const QString& chave) {
  QString valor;
  const QString prefixo = chave + '=';
  for (const QString& linha : texto.split('\n')) {
    if (linha.startsWith(prefixo)) valor = linha.mid(prefixo.size()).trimmed();
  }
  return valor;
}

QStringList PastasDeUnidadesDoSistema() {
  const QString sobreposta = qEnvironmentVariable("ZELVOR_SYSTEMD_UNIT_PATH");
  // isNull, not isEmpty: a variable that is set but empty yields no folders, so no Firebird unit
  // is found, rather than falling back to the defaults.
  if (!sobreposta.isNull()) return sobreposta.split(':', Qt::SkipEmptyParts);
  QStringList pastas;
  for (const char* pasta : kPastasSystemd) pastas << pasta;
  return pastas;
}

QString UnidadeFirebirdInstalada(const QStringList& pastas) {
  // Names form the outer loop, so name order beats folder order: firebird3.0.service in
  // /lib/systemd/system wins over firebird.service in /etc/systemd/system.
  for (const char* unidade : kUnidadesFirebird) {
    for (const QString& pasta : pastas) {
      if (QFileInfo::exists(QDir(pasta).filePath(unidade))) return unidade;
    }
  }
  return QString();
}

}  // namespace ZVRServiceShell
