/*
 * Builds Henry frames and decodes a byte stream back into frame texts. EncodeFrame and Checksum
 * are used for sending; FrameDecoder keeps state between Feed calls (the partial frame, its length
 * and the pending stray bytes) and runs one state machine in Process. After a bad length, a
 * missing end byte or an Abandon, the bytes after the broken frame's start byte are placed back in
 * front of the input. Bytes that were already reported are marked quiet so they are not reported
 * twice as stray.
 */
#include "server/equipment/henry/HenryFrame.h"

#include "platform/Exception.h"

namespace henry {

namespace {
std::uint8_t XorOf(QByteArrayView bytes, std::uint8_t seed) {
  std::uint8_t sum = seed;
  for (char c : bytes) sum ^= static_cast<std::uint8_t>(c);
  return sum;
}
}  // namespace

std::uint8_t Checksum(QByteArrayView text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  // The seed is the XOR of the two length bytes. For the text "AB" (0x41 0x42): the seed is 0x02,
  // then 0x02^0x41 = 0x43, and 0x43^0x42 = 0x01.
  return XorOf(text, static_cast<std::uint8_t>((n & 0xFF) ^ ((n >> 8) & 0xFF)));
}

QByteArray EncodeFrame(QByteArrayView text) {
  // The size check comes before the cast, so n is known to fit the two length bytes.
  if (text.size() > kMaxEncodableText) {
    throw Exception(QStringLiteral("Texto de %1 bytes não cabe num quadro Henry").arg(text.size()));
  }
  const auto n = static_cast<std::uint32_t>(text.size());
  QByteArray frame;
  frame.reserve(text.size() + kFrameOverhead);
  frame.append(static_cast<char>(kStartByte));
  frame.append(static_cast<char>(n & 0xFF));
  frame.append(static_cast<char>((n >> 8) & 0xFF));
  frame.append(text.data(), text.size());
  frame.append(static_cast<char>(Checksum(text)));
  frame.append(static_cast<char>(kEndByte));
  // For "AB" the frame is 02 02 00 41 42 01 03.
  return frame;
}

const char* FrameErrorName(FrameError error) {
  switch (error) {
    case FrameError::StrayBytes:
      return "bytes fora de quadro";
    case FrameError::MissingEndByte:
      return "quadro sem byte final";
    case FrameError::Oversized:
      return "quadro acima do tamanho máximo";
    case FrameError::Truncated:
      return "quadro incompleto";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

FrameDecoder::FrameDecoder(int maxTextLength) : maxTextLength_(maxTextLength) {}

void FrameDecoder::FlushStray(std::vector<FrameEvent>& out) {
  if (stray_.isEmpty()) return;
  out.push_back({FrameEvent::Type::Error, FrameError::StrayBytes, stray_});
  stray_.clear();
}

// Returns the partial frame so the caller can log what was lost.
QByteArray FrameDecoder::Reset() {
  QByteArray dropped = frame_;
  frame_.clear();
  state_ = State::WaitStart;
  length_ = 0;
  return dropped;
}

std::vector<FrameEvent> FrameDecoder::Feed(QByteArrayView chunk) {
  std::vector<FrameEvent> out;
  // The chunk is copied because Process may splice rescanned bytes in front of the rest of its
  // input.
  Process(QByteArray(chunk.data(), chunk.size()), 0, out);
  return out;
}

std::vector<FrameEvent> FrameDecoder::Abandon() {
  std::vector<FrameEvent> out;
  // With no frame in progress there is nothing to give up.
  if (state_ == State::WaitStart) return out;
  out.push_back({FrameEvent::Type::Error, FrameError::Truncated, frame_});
  QByteArray again = frame_.mid(1);
  frame_.clear();
  state_ = State::WaitStart;
  const qsizetype quiet = again.size();
  // Every rescanned byte is quiet, since the truncated event above already covers them. A start
  // byte among them still begins a new frame.
  Process(std::move(again), quiet, out);
  return out;
}

void FrameDecoder::Process(QByteArray input, qsizetype quiet, std::vector<FrameEvent>& out) {
  qsizetype pos = 0;
  // Bytes put back for rescanning after a broken frame: an error for them has already been
  // reported, so any of them that turn out to be stray are dropped without a second report.
  qsizetype quietUntil = quiet;

  // Drops the current frame's start byte and scans its other bytes again, ahead of the rest.
  auto rescan = [&] {
    QByteArray again = frame_.mid(1);
    frame_.clear();
    state_ = State::WaitStart;
    // The rest of the input follows the rescanned bytes, so the stream order is kept.
    input = again + input.mid(pos);
    pos = 0;
    quietUntil = again.size();
  };

  while (pos < input.size()) {
    const auto byte = static_cast<std::uint8_t>(input[pos]);
    const bool quiet = pos < quietUntil;
    ++pos;
    switch (state_) {
      case State::WaitStart:
        if (byte == kStartByte) {
          FlushStray(out);
          frame_ = QByteArray(1, static_cast<char>(byte));
          state_ = State::LengthLow;
        } else if (!quiet) {
          stray_.append(static_cast<char>(byte));
        }
        break;
      case State::LengthLow:
        frame_.append(static_cast<char>(byte));
        length_ = byte;
        state_ = State::LengthHigh;
        break;
      case State::LengthHigh:
        frame_.append(static_cast<char>(byte));
        // Low byte first: the bytes 0x10 0x00 give 16. Bytes 0x01 0x04 give 1025, which is above
        // the default limit of 1024 and reported as Oversized.
        length_ |= byte << 8;
        if (length_ > maxTextLength_) {
          out.push_back({FrameEvent::Type::Error, FrameError::Oversized, frame_});
          rescan();
        } else {
          // A zero-length text has no Text state, so the next byte is the checksum.
          state_ = length_ == 0 ? State::Checksum : State::Text;
        }
        break;
      case State::Text: {
        // Take as much of the text as this chunk holds in one go.
        const qsizetype want = 3 + length_ - frame_.size();
        // For example, with length 5, three bytes in frame_ and ten bytes left including the
        // current one, take is 5 and pos moves past all five.
        const qsizetype take = std::min(want, input.size() - pos + 1);
        frame_.append(input.constData() + pos - 1, take);
        pos += take - 1;
        if (frame_.size() == 3 + length_) state_ = State::Checksum;
        break;
      }
      case State::Checksum:
        frame_.append(static_cast<char>(byte));
        state_ = State::End;
        break;
      case State::End:
        frame_.append(static_cast<char>(byte));
        if (byte != kEndByte) {
          out.push_back({FrameEvent::Type::Error, FrameError::MissingEndByte, frame_});
          rescan();
        } else {
          // The error field is only a placeholder for a frame. The text starts after the three
          // header bytes.
          FrameEvent event{FrameEvent::Type::Frame, FrameError::StrayBytes, frame_.mid(3, length_)};
          event.receivedChecksum = static_cast<std::uint8_t>(frame_[3 + length_]);
          event.checksumMismatch = Checksum(event.bytes) != event.receivedChecksum;
          out.push_back(std::move(event));
          frame_.clear();
          state_ = State::WaitStart;
        }
        break;
    }
  }
  // Stray bytes are reported at the end of each call rather than held until the next start byte.
  FlushStray(out);
}

}  // namespace henry
