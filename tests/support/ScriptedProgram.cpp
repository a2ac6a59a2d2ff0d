/*
 * Drives a child program through its standard input and output. Start launches it with standard
 * error merged into the output, and Command writes one line at a time. Line and Wait both read
 * through NextLine, which passes over output lines until one fits, within one 5 s limit. The
 * destructor ends the child by closing its input.
 */
#include "tests/support/ScriptedProgram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

namespace {
constexpr int kPrazoMs = 5000;
}  // namespace

ScriptedProgram::~ScriptedProgram() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.closeWriteChannel();
  // A child that does not end on end of input is killed after 5 s, so a test never hangs while
  // leaving.
  if (!process_.waitForFinished(kPrazoMs)) process_.kill();
}

QString ScriptedProgram::Path(const QString& name) {
  // A test binary in build/tests resolves to build/tests/../bin/name.
  return QCoreApplication::applicationDirPath() + "/../bin/" + name;
}

bool ScriptedProgram::Start(const QString& name, const QStringList& args) {
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(Path(name), args);
  return process_.waitForStarted(kPrazoMs);
}

void ScriptedProgram::Command(const QString& line) {
  process_.write((line + "\n").toUtf8());
  process_.waitForBytesWritten(1000);
}

QString ScriptedProgram::Line(const QString& start) {
  return NextLine([&](const QString& line) { return line.startsWith(start); });
}

QString ScriptedProgram::Wait(const QString& arguments) {
  Command("wait " + arguments);
  static const QRegularExpression kResposta("^(ok|timeout) ");
  return NextLine([](const QString& line) { return kResposta.match(line).hasMatch(); });
}

QString ScriptedProgram::NextLine(const std::function<bool(const QString&)>& wanted) {
  QElapsedTimer relogio;
  relogio.start();
  // The 5 s covers the whole search, not each line; lines read and not wanted are gone for later
  // calls.
  while (relogio.elapsed() < kPrazoMs) {
    while (process_.canReadLine()) {
      const QString line = QString::fromUtf8(process_.readLine()).trimmed();
      if (wanted(line)) return line;
    }
    process_.waitForReadyRead(100);
  }
  return QString();
}
