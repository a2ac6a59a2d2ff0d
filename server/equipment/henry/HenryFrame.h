#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>

/// Henry 8X frames: 0x02, text length (16 bits, low byte first), the text, an XOR checksum of the
/// length bytes and the text, 0x03. Pure byte work: no socket, no thread, no clock.
namespace henry {

inline constexpr std::uint8_t kStartByte = 0x02;
inline constexpr std::uint8_t kEndByte = 0x03;
/// Start, two length bytes, checksum and end around the text.
inline constexpr int kFrameOverhead = 5;
/// Longest text the length field can carry.
inline constexpr int kMaxEncodableText = 0xFFFF;
/// Longest text the decoder accepts: controller messages are a few dozen characters, so a longer
/// length field means the stream is out of step (or hostile) and the decoder resynchronises.
inline constexpr int kDefaultMaxTextLength = 1024;

/// XOR of the two length bytes and every text byte (the start byte is not included).
std::uint8_t Checksum(QByteArrayView text);

/// The frame around `text` (one byte per character, as given). Throws Exception when the text is
/// longer than the 16-bit length field can tell.
QByteArray EncodeFrame(QByteArrayView text);

/// What went wrong in the byte stream; each is reported once and the decoder carries on. A checksum
/// that does not match is no error: the frame is taken (see FrameEvent::checksumMismatch).
enum class FrameError {
  StrayBytes,      ///< bytes outside any frame (before a start byte)
  MissingEndByte,  ///< the byte after the checksum is not 0x03: the length was wrong or the frame cut short
  Oversized,       ///< the length field is above the decoder's limit
  Truncated,       ///< a frame that stopped short: no more bytes came for it in time
};

const char* FrameErrorName(FrameError error);

/// One result of decoding: a frame's text, or an error with the bytes it concerns.
struct FrameEvent {
  enum class Type { Frame, Error };
  Type type = Type::Frame;
  FrameError error = FrameError::StrayBytes;
  /// Frame: its text. Error: the bytes it concerns (the dropped frame or the stray bytes).
  QByteArray bytes;
  /// Frame: its checksum byte differs from the one computed over its length and text. The frame is
  /// taken all the same: over TCP the bytes are already guarded, and a controller whose firmware
  /// sums other bytes must still be served.
  bool checksumMismatch = false;
  /// Frame: the checksum byte as received.
  std::uint8_t receivedChecksum = 0;

  bool IsFrame() const { return type == Type::Frame; }
};

/// Streaming frame decoder: feed it whatever the transport read (any split, several frames at once);
/// it hands back each complete frame's text in order, and an error for anything malformed. After
/// an error it resynchronises on the next start byte, rescanning the bytes of the broken frame so
/// that a frame hidden behind a truncated one is not lost.
class FrameDecoder {
 public:
  explicit FrameDecoder(int maxTextLength = kDefaultMaxTextLength);

  std::vector<FrameEvent> Feed(QByteArrayView chunk);
  /// True while part of a frame waits for more bytes.
  bool HasPartialFrame() const { return state_ != State::WaitStart; }
  /// Gives up on a partial frame that has stalled (its length was wrong, or a byte was lost): reports
  /// it as truncated and scans its bytes after the start byte again, so that whole frames caught
  /// inside it come out. The transport calls it when no byte has come for a while.
  std::vector<FrameEvent> Abandon();
  /// Drops a partial frame (the link was closed); returns the bytes dropped.
  QByteArray Reset();
  int MaxTextLength() const { return maxTextLength_; }

 private:
  enum class State { WaitStart, LengthLow, LengthHigh, Text, Checksum, End };

  void FlushStray(std::vector<FrameEvent>& out);
  /// Runs the state machine over `input`; its first `quiet` bytes are being scanned again after an
  /// error already reported, so stray bytes among them are dropped without a second report.
  void Process(QByteArray input, qsizetype quiet, std::vector<FrameEvent>& out);

  int maxTextLength_;
  State state_ = State::WaitStart;
  int length_ = 0;
  QByteArray frame_;  // the bytes of the frame in progress, from its start byte
  QByteArray stray_;  // stray bytes not yet reported
};

}  // namespace henry
