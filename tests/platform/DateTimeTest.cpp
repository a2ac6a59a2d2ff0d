/*
 * Checks TDateTime's day-count encoding: whole days since 1899-12-30, with the time of day as a
 * fraction of a day. For example, noon adds 0.5. It also checks the split into date and time
 * parts, a millisecond round trip through QDateTime, minute arithmetic and formatting.
 */
#include <gtest/gtest.h>

#include "platform/DateTime.h"

namespace {

TEST(DateTime, DaysSince18991230) {
  EXPECT_EQ(TDateTime::Encode(1899, 12, 30).Value(), 0.0);
  // 1900-01-01 lies two days after the zero date, so its value is 2.0.
  EXPECT_EQ(TDateTime::Encode(1900, 1, 1).Value(), 2.0);
  EXPECT_DOUBLE_EQ(TDateTime::Encode(2024, 5, 31, 12).Value(), 45443.5);
  EXPECT_TRUE(TDateTime().IsEmpty());
}

TEST(DateTime, DateAndTimeParts) {
  const TDateTime t = TDateTime::Encode(2024, 5, 31, 23, 59, 59);
  EXPECT_EQ(t.DateOnly().ToQDateTime(), QDateTime(QDate(2024, 5, 31), QTime(0, 0)));
  EXPECT_EQ(t.TimeOnly().ToQTime(), QTime(23, 59, 59));
  // A time-only value carries no whole days.
  EXPECT_EQ(t.TimeOnly().DateOnly().Value(), 0.0);
}

TEST(DateTime, RoundTripsThroughQDateTimeToTheMillisecond) {
  const QDateTime q(QDate(2026, 12, 12), QTime(14, 3, 7, 250));
  EXPECT_EQ(TDateTime::FromQDateTime(q).ToQDateTime(), q);
}

TEST(DateTime, MinutesAndFormat) {
  const TDateTime a = TDateTime::Encode(2024, 1, 1, 23, 30);
  EXPECT_EQ(a.MinutesUntil(a.AddMinutes(61)), 61);
  // 59 seconds is short of a minute, so only whole minutes are counted.
  EXPECT_EQ(a.MinutesUntil(a.AddSeconds(59)), 0);
  // 23:30 plus 45 minutes crosses midnight, to 00:15 on the next day.
  EXPECT_EQ(a.AddMinutes(45).ToQDateTime(), QDateTime(QDate(2024, 1, 2), QTime(0, 15)));
  // In the format, "mm" is the month, "nn" the minutes and "zzz" the milliseconds padded to three
  // digits.
  EXPECT_EQ(TDateTime::Encode(2024, 3, 4, 5, 6, 7, 8).Format("dd-mm-yyyy hh:nn:ss zzz"), "04-03-2024 05:06:07 008");
}

}  // namespace
