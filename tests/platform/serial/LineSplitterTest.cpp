/*
 * Exercises TLineSplitter, which gathers bytes given to Feed in chunks of any size and hands
 * complete lines out of Next, one at a time, until it returns none. A CR, an LF or a CR LF ends a
 * line, empty lines are skipped, and an unfinished tail waits for its terminator. The
 * constructor's first number limits a line's length and the second limits how many lines are held
 * unread.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/serial/LineSplitter.h"

namespace {

std::vector<TReceivedLine> Drain(TLineSplitter& s) {
  std::vector<TReceivedLine> lines;
  while (auto line = s.Next()) lines.push_back(*line);
  return lines;
}

TReceivedLine L(const char* text, bool overlong = false) { return TReceivedLine{QByteArray(text), overlong}; }

TEST(LineSplitterTest, Terminators_EndLinesAndEmptyLinesAreSkipped) {
  struct Case {
    const char* input;
    std::vector<TReceivedLine> lines;
  };
  const Case cases[] = {
      {"30 09\r\n", {L("30 09")}},
      {"30 09\n08 50 03\n", {L("30 09"), L("08 50 03")}},
      {"30 09\r08 50\r", {L("30 09"), L("08 50")}},
      {"\r\n\r\n30 80 09\r\n\r\n", {L("30 80 09")}},
      {"30 9", {}},
  };
  for (const Case& c : cases) {
    TLineSplitter s;
    s.Feed(c.input);
    EXPECT_EQ(Drain(s), c.lines) << c.input;
  }
}

TEST(LineSplitterTest, BytesFedOneAtATime_GiveTheSameLines) {
  const QByteArray stream("30 90 09\r\n08 52 03\r\n30 A1 09\r\n");
  TLineSplitter whole;
  whole.Feed(stream);
  TLineSplitter piecewise;
  for (const char c : stream) piecewise.Feed(QByteArray(1, c));
  const auto lines = Drain(piecewise);
  EXPECT_EQ(lines, Drain(whole));
  EXPECT_EQ(lines.size(), 3u);
}

TEST(LineSplitterTest, OverlongLine_IsCutMarkedAndTheNextLineSurvives) {
  TLineSplitter s(8);
  s.Feed("0123456789ABCDEF");
  s.Feed("GHIJ\r\n30 09\r\n");
  const auto lines = Drain(s);
  ASSERT_EQ(lines.size(), 2u);
  // The line is cut at the limit of 8 and marked overlong. The rest of it, up to its CR LF, is
  // discarded rather than becoming a line of its own.
  EXPECT_EQ(lines[0], L("01234567", true));
  EXPECT_EQ(lines[1], L("30 09"));
}

TEST(LineSplitterTest, LineOfExactlyTheLimit_IsNotOverlong) {
  TLineSplitter s(8);
  s.Feed("30 80 09\r\n");
  EXPECT_EQ(Drain(s), std::vector<TReceivedLine>{L("30 80 09")});
}

TEST(LineSplitterTest, TooManyUnreadLines_DropsTheOldestAndCountsThem) {
  TLineSplitter s(16, 2);
  s.Feed("a\nb\nc\nd\n");
  // With room for 2 unread lines, a and b are dropped when c and d arrive.
  EXPECT_EQ(s.DroppedLines(), 2u);
  EXPECT_EQ(Drain(s), (std::vector<TReceivedLine>{L("c"), L("d")}));
}

TEST(LineSplitterTest, Clear_ForgetsPartialAndQueuedLines) {
  TLineSplitter s;
  s.Feed("30 09\r\n30 8");
  s.Clear();
  s.Feed("0 09\r\n");
  EXPECT_EQ(Drain(s), std::vector<TReceivedLine>{L("0 09")});
}

}  // namespace
