/*
 * Collects bytes in partial_ until a terminator, then queues the line in lines_ for Next.
 * discarding_ marks the tail of an overlong line, which is skipped until the next terminator.
 */
#include "platform/serial/LineSplitter.h"

TLineSplitter::TLineSplitter(std::size_t maxLineLength, std::size_t maxQueuedLines)
    : maxLineLength_(maxLineLength), maxQueuedLines_(maxQueuedLines) {}

void TLineSplitter::Feed(const QByteArray& bytes) {
  for (const char c : bytes) {
    if (c == '\r' || c == '\n') {
      EndLine();
    } else if (discarding_) {
      continue;
    } else if (static_cast<std::size_t>(partial_.size()) < maxLineLength_) {
      partial_.append(c);
    } else {
      // The line is longer than any the device should send: keep its start, drop the rest.
      Queue(TReceivedLine{partial_, true});
      partial_.clear();
      discarding_ = true;
    }
  }
}

void TLineSplitter::EndLine() {
  // Also skips the empty line between "\r" and "\n", and an overlong line that was already queued.
  if (!discarding_ && !partial_.isEmpty()) Queue(TReceivedLine{partial_, false});
  partial_.clear();
  discarding_ = false;
}

void TLineSplitter::Queue(TReceivedLine line) {
  if (lines_.size() >= maxQueuedLines_) {
    lines_.pop_front();
    ++dropped_;
  }
  lines_.push_back(std::move(line));
}

std::optional<TReceivedLine> TLineSplitter::Next() {
  if (lines_.empty()) return std::nullopt;
  TReceivedLine line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

void TLineSplitter::Clear() {
  partial_.clear();
  discarding_ = false;
  lines_.clear();
}
