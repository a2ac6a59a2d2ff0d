#include "tests/support/ProcessStacks.h"

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMap>
#include <QStringList>
#include <QtEndian>

namespace process_stacks {
namespace {

/// gdb in batch mode with `commands` run on `target`, its output; a gdb that is missing or never
/// ends is said so.
QString Gdb(const QStringList& commands, const QStringList& target) {
  QStringList args{"-batch", "-nx", "-ex", "set pagination off"};
  for (const QString& c : commands) args << "-ex" << c;
  QProcess gdb;
  gdb.setProcessChannelMode(QProcess::MergedChannels);
  gdb.start("gdb", args + target);
  if (!gdb.waitForStarted()) return QStringLiteral("(gdb could not be started: %1)").arg(gdb.errorString());
  if (!gdb.waitForFinished(60000)) {
    gdb.kill();
    gdb.waitForFinished();
    return QStringLiteral("(gdb did not finish within 60 s)");
  }
  return QString::fromLocal8Bit(gdb.readAll());
}

/// "a.b.c.d:port" of an address of /proc/net/tcp ("0100007F:0BEA").
QString Endpoint(const QString& hex) {
  const QStringList parts = hex.split(':');
  if (parts.size() != 2) return hex;
  return QHostAddress(qFromBigEndian(parts[0].toUInt(nullptr, 16))).toString() + ':' +
         QString::number(parts[1].toUInt(nullptr, 16));
}

/// The process's descriptors; a TCP socket with its two ends and state (hex, as the kernel gives it).
QString Descriptors(qint64 pid) {
  const QString proc = QStringLiteral("/proc/%1").arg(pid);
  QMap<QString, QString> tcp;  // socket inode -> "local -> remote state"
  QFile table(proc + "/net/tcp");
  if (table.open(QIODevice::ReadOnly)) {
    table.readLine();
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
      const QStringList f = QString::fromLatin1(line).simplified().split(' ');
      if (f.size() > 9) tcp[f[9]] = Endpoint(f[1]) + " -> " + Endpoint(f[2]) + " state " + f[3];
    }
  }
  QString text = "descriptors:\n";
  const QDir fds(proc + "/fd");
  for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
    const QString link = QFileInfo(fds.filePath(fd)).symLinkTarget().section('/', -1);
    const QString inode = link.startsWith("socket:[") ? link.mid(8).chopped(1) : QString();
    text += "  " + fd + ": " + link + (tcp.contains(inode) ? " tcp " + tcp[inode] : QString()) + '\n';
  }
  return text;
}

}  // namespace

void AllowCore(QProcess& process) {
  process.setChildProcessModifier([] {
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_CORE, &unlimited);
  });
}

QString OfRunning(qint64 pid) {
  // Each thread's stack, then the descriptors its waits in poll are on.
  return Gdb({"thread apply all bt", "thread apply all -s -- frame apply all -s -- p *fds"},
             {"-p", QString::number(pid)}) +
         Descriptors(pid);
}

QString OfCore(const QString& program, const QString& folder) {
  const QStringList cores = QDir(folder).entryList({"core*"}, QDir::Files, QDir::Time);
  if (cores.isEmpty()) {
    QFile pattern("/proc/sys/kernel/core_pattern");
    pattern.open(QIODevice::ReadOnly);
    return QStringLiteral("(no core file in %1; kernel.core_pattern is \"%2\")")
        .arg(folder, QString::fromLocal8Bit(pattern.readAll()).trimmed());
  }
  const QString core = folder + "/" + cores.first();
  const QString stacks = Gdb({"thread apply all bt"}, {program, core});
  QFile::remove(core);  // read once: a later crash of the same program leaves its own
  return stacks;
}

}  // namespace process_stacks
