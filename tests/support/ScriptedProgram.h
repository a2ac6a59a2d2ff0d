#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

/// One of our command-line programs (bin/<name> of the build) driven as a script drives it:
/// commands on its standard input, its output read line by line. Released, it ends the program by
/// closing its input (killing it when that does not end it).
class ScriptedProgram {
 public:
  ScriptedProgram() = default;
  ~ScriptedProgram();
  ScriptedProgram(const ScriptedProgram&) = delete;
  ScriptedProgram& operator=(const ScriptedProgram&) = delete;

  /// The program's path in the build.
  static QString Path(const QString& name);
  /// Starts it with `args`, its standard error merged into its output; false when it does not start.
  bool Start(const QString& name, const QStringList& args);

  /// Writes one line to its input.
  void Command(const QString& line);
  /// The next output line that starts with `start` (earlier lines are passed over); empty when none
  /// comes within 5 s.
  QString Line(const QString& start);
  /// Sends "wait <arguments>" and gives its answer, the next line that begins with "ok " or
  /// "timeout "; empty when none comes within 5 s.
  QString Wait(const QString& arguments);

  QProcess& Process() { return process_; }

 private:
  QString NextLine(const std::function<bool(const QString&)>& wanted);

  QProcess process_;
};
