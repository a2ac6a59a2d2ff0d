#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Exception.h"
#include "platform/Sleeper.h"
#include "platform/serial/LineSplitter.h"

/// A serial line that cannot be written; the message names the port and the cause.
class ESerialError : public Exception {
 public:
  using Exception::Exception;
};

/// How a serial line is driven: baud rate, data bits, parity ('N', 'E', 'O', 'M' or 'S'), stop bits
/// (1 or 2) and flow control. The defaults are 9600 8N1 without flow control.
struct TSerialSettings {
  std::int32_t baudRate = 9600;
  int dataBits = 8;
  char parity = 'N';
  int stopBits = 1;
  bool softwareFlowControl = false;
  bool hardwareFlowControl = false;
};

/// A serial port that reads text lines and writes raw bytes, safe to use from several threads: one
/// thread may wait for lines while others write. The port lives on a thread of its own that
/// collects what arrives into complete lines (a line split across reads is joined, never lost to a
/// time-out) and runs each open, close and write as one task, so a write always goes out whole
/// before anything else touches the port. A device that vanishes (a USB adapter pulled out) closes
/// the port; the owner opens it again.
///
/// Needs a Qt application object (the port's thread runs an event loop); without one the
/// constructor raises ESerialError.
class TSerialLine {
 public:
  /// How long a write may take before it fails.
  static constexpr std::chrono::milliseconds kWriteWindow{1000};

  /// `sleeper` paces the line waits and cuts them short on a stop request.
  explicit TSerialLine(TSleeper& sleeper);
  ~TSerialLine();
  TSerialLine(const TSerialLine&) = delete;
  TSerialLine& operator=(const TSerialLine&) = delete;

  /// Settings for the next Open.
  void Configure(const TSerialSettings& settings);
  /// Closes the port if open, then opens `name` (a device path, or a name below /dev) with the
  /// configured settings; received bytes not read yet are dropped. False when it cannot, with
  /// ErrorString() telling why.
  bool Open(const QString& name);
  /// Closes the port; lines received complete before the close can still be read.
  void Close();
  bool IsOpen() const;
  /// Why the last open failed or the port closed by itself; empty when nothing went wrong.
  QString ErrorString() const;

  /// The next complete line, waiting up to `wait` (nominal) for one; nothing when no line came in
  /// time, the port is closed or a stop was requested.
  std::optional<TReceivedLine> ReadLine(TClock::Nominal wait);
  /// Writes every byte, in order, within `window` (nominal). Raises ESerialError when the port is
  /// closed or the bytes could not all be written.
  void Write(const QByteArray& bytes, TClock::Nominal window = kWriteWindow);
  /// Complete lines dropped because they were not read in time (see TLineSplitter).
  std::uint64_t DroppedLines() const;

 private:
  struct Port;
  TSleeper& sleeper_;
  std::unique_ptr<Port> port_;
};
