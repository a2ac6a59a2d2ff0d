/*
 * Finds a system tool first in PATH and then in fixed system folders, and runs it to completion. A
 * missing tool, a timeout, a crash or a nonzero exit becomes an Exception.
 */
#include "server/ServiceShellFerramenta.h"

#include <QProcess>
#include <QStandardPaths>

#include "platform/Exception.h"

namespace ZVRServiceShell {
namespace {
constexpr int kEsperaFerramentaMs = 60000;
}  // namespace

QString AcharFerramenta(const QString& nome) {
  const QString achada = QStandardPaths::findExecutable(nome);
  if (!achada.isEmpty()) return achada;
  // An administrator's PATH under sudo or su may lack the sbin folders.
  return QStandardPaths::findExecutable(nome, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
}

void RodarFerramenta(const QString& nome, const QStringList& args) {
  const QString programa = AcharFerramenta(nome);
  if (programa.isEmpty()) throw Exception(nome + " not found");
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(programa, args);
  // Any of these three fails the run: a crashed or timed-out tool counts as failed even if its
  // exit code reads 0. kill stops a tool still running after the wait, and the merged channels put
  // its error output into the message.
  if (!p.waitForFinished(kEsperaFerramentaMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    p.kill();
    throw Exception(nome + ' ' + args.join(' ') + " failed: " + QString::fromLocal8Bit(p.readAll()).trimmed());
  }
}

}  // namespace ZVRServiceShell
