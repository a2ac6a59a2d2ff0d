#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

/// A pseudo-terminal pair in raw mode: its slave path is a serial port for the program under test,
/// its master end plays the device behind that port (device simulators and tests). Bytes pass
/// unchanged both ways. The object keeps the slave open too, so the pair stays up while the
/// program closes and opens the port again.
class TPseudoTerminal {
 public:
  /// Opens a new pair. Throws Exception when the system has none to give.
  TPseudoTerminal();
  ~TPseudoTerminal();
  TPseudoTerminal(const TPseudoTerminal&) = delete;
  TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

  /// The port the program opens (/dev/pts/N).
  const QString& SlavePath() const { return slavePath_; }
  /// The master's descriptor, for poll(); -1 once closed.
  int MasterFd() const { return master_; }
  bool IsOpen() const { return master_ >= 0; }

  /// Sends bytes to the program, all of them. Throws Exception when the pair is closed or broken.
  void Write(const QByteArray& bytes);
  /// What the program wrote, waiting up to `wait` (real time) for the first byte; empty when
  /// nothing came or the pair is closed.
  QByteArray Read(std::chrono::milliseconds wait);
  /// Closes both ends: the program's port sees the device vanish.
  void Close();

 private:
  int master_ = -1;
  int slave_ = -1;
  QString slavePath_;
};
