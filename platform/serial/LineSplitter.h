#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

/// One text line received from a device, without its terminator.
struct TReceivedLine {
  QByteArray text;
  /// The device sent more than the longest line allowed before a terminator: `text` holds only
  /// the first bytes, the rest up to the next terminator was discarded.
  bool overlong = false;

  bool operator==(const TReceivedLine&) const = default;
};

/// Cuts a byte stream into lines ended by a carriage return, a line feed or both. Bytes that arrive
/// in pieces are joined; empty lines are skipped. Both the line length and the number of complete
/// lines kept unread are bounded: an overlong line is cut and marked, and when too many lines wait
/// the oldest is dropped and counted.
class TLineSplitter {
 public:
  static constexpr std::size_t kDefaultMaxLineLength = 256;
  static constexpr std::size_t kDefaultMaxQueuedLines = 1024;

  explicit TLineSplitter(std::size_t maxLineLength = kDefaultMaxLineLength,
                         std::size_t maxQueuedLines = kDefaultMaxQueuedLines);

  /// Adds received bytes; every line they complete becomes available to Next.
  void Feed(const QByteArray& bytes);
  /// The oldest complete line not taken yet.
  std::optional<TReceivedLine> Next();
  bool HasLine() const { return !lines_.empty(); }
  /// Forgets the partial line and every line not taken (a new connection starts clean).
  void Clear();
  /// Complete lines dropped so far because too many were waiting.
  std::uint64_t DroppedLines() const { return dropped_; }

 private:
  void EndLine();
  void Queue(TReceivedLine line);

  std::size_t maxLineLength_;
  std::size_t maxQueuedLines_;
  QByteArray partial_;
  bool discarding_ = false;  // inside an overlong line, until its terminator
  std::deque<TReceivedLine> lines_;
  std::uint64_t dropped_ = 0;
};
