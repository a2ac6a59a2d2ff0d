/*
 * TMoney holds an amount as an int64 count of ten-thousandths, so raw 5000 is 0.50. These tests
 * cover parsing with either '.' or ',' as the separator, rounding the fifth decimal half away from
 * zero, conversion from doubles, and overflow-checked arithmetic and rounding. Every out-of-range
 * result is refused with a false return or an EConvertError rather than wrapped, and the target is
 * left as it was. Formatting is covered up to INT64_MIN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/Exception.h"
#include "platform/Money.h"

namespace {

TEST(Money, ParsesEitherDecimalSeparatorExactly) {
  struct Case {
    const char* text;
    int64_t raw;
  };
  // Worked cases: "1.23456" keeps 12345 from four decimals and its fifth digit 6 rounds it up to
  // 12346, while "-1.00005" rounds away from zero to -10001; blanks around the number are ignored.
  const Case cases[] = {
      {"0.50", 5000},   {"0,50", 5000},       {"12", 120000},     {"-0.07", -700}, {"+3.1", 31000},
      {".5", 5000},     {"1.23456", 12346},   {"1.23454", 12345}, {"-1.00005", -10001},
      {"  7,25 ", 72500}, {"1234567.89", 12345678900},
  };
  for (const Case& c : cases) {
    TMoney m;
    ASSERT_TRUE(TMoney::TryParse(c.text, m)) << c.text;
    EXPECT_EQ(m.Raw(), c.raw) << c.text;
  }
}

TEST(Money, RefusesWhatIsNotANumber) {
  // Only one separator and no grouping are accepted, so "1,234.50" and "1 000" fail, as do an
  // exponent, a bare sign and a bare separator.
  for (const char* bad : {"", "abc", "1.2.3", "1,234.50", "1 000", "-", ".", "12a", "1e5"}) {
    TMoney m;
    EXPECT_FALSE(TMoney::TryParse(bad, m)) << bad;
  }
  EXPECT_THROW(TMoney::Parse("x"), Exception);
}

TEST(Money, EdgesOfTheRange_RefusedNeverWrapped) {
  constexpr int64_t kMax = INT64_MAX;
  struct Case {
    const char* text;
    bool ok;
    int64_t raw;
  };
  // INT64_MAX read as ten-thousandths is 922337203685477.5807, the largest accepted text; leading
  // zeros do not count against the range.
  const Case cases[] = {
      {"922337203685477.5807", true, kMax},
      {"-922337203685477.5807", true, -kMax},
      {"922337203685477.58074", true, kMax},  // the fifth decimal rounds down, into the range
      {"922337203685477.58075", false, 0},    // and up, out of it
      {"922337203685477.5808", false, 0},
      {"922337203685477.9999", false, 0},
      {"-922337203685477.5808", false, 0},  // the lowest int64 has no positive counterpart
      {"-922337203685477.9999", false, 0},
      {"922337203685478", false, 0},
      {"99999999999999999999", false, 0},
      {"000000000000000000000000922337203685477", true, 922337203685477LL * 10000},
  };
  for (const Case& c : cases) {
    // The target is seeded with 42 so that a refusal can be seen to leave it untouched.
    TMoney m = TMoney::FromRaw(42);
    EXPECT_EQ(TMoney::TryParse(c.text, m), c.ok) << c.text;
    EXPECT_EQ(m.Raw(), c.ok ? c.raw : 42) << c.text;
  }
  EXPECT_THROW(TMoney::Parse("922337203685477.5808"), Exception);

  // Doubles beyond the range, or no number at all.
  for (double bad : {1e15, -1e15, 9.3e14, std::numeric_limits<double>::infinity(), std::nan("")}) {
    TMoney m;
    EXPECT_FALSE(TMoney::TryFromDouble(bad, m)) << bad;
    EXPECT_THROW(TMoney::FromDouble(bad), EConvertError) << bad;
  }
  // 9.2e14 times 10000 is 9.2e18, which still fits under INT64_MAX of about 9.22e18.
  EXPECT_EQ(TMoney::FromDouble(9.2e14).Raw(), 9200000000000000000LL);
  EXPECT_EQ(TMoney::FromDouble(-9.2e14).Raw(), -9200000000000000000LL);
}

TEST(Money, ExtremeAmountsFormatWithoutOverflow) {
  const TMoney lowest = TMoney::FromRaw(INT64_MIN);
  const TMoney highest = TMoney::FromRaw(INT64_MAX);
  EXPECT_EQ(highest.ToDecimalString(), "922337203685477.5807");
  // INT64_MIN has no positive counterpart, so its text must be built without negating the raw
  // value; rounded to 0 decimals, .5808 goes away from zero to ...478.
  EXPECT_EQ(lowest.ToDecimalString(), "-922337203685477.5808");
  EXPECT_EQ(highest.ToDecimalString(2), "922337203685477.58");
  EXPECT_EQ(lowest.ToDecimalString(2), "-922337203685477.58");
  EXPECT_EQ(lowest.ToDecimalString(0), "-922337203685478");
  EXPECT_EQ(FormatMoneyBR(lowest), "-922.337.203.685.477,58");
  // What the database is handed reads back the same.
  EXPECT_EQ(TMoney::Parse(highest.ToDecimalString()), highest);
}

TEST(Money, DoublesRoundToTheFourthDecimal) {
  // The binary error of 0.1 + 0.2 disappears at four decimals, giving raw 3000; -0.00005 lands on
  // raw -1, away from zero.
  EXPECT_EQ(TMoney::FromDouble(0.1 + 0.2).Raw(), 3000);
  EXPECT_EQ(TMoney::FromDouble(2.675).Raw(), 26750);
  EXPECT_EQ(TMoney::FromDouble(-0.00005).Raw(), -1);
}

TEST(Money, SumsAreExact) {
  TMoney sum;
  // Each 0.10 adds exactly raw 1000, so a thousand of them make raw 1000000, which is 100.
  for (int i = 0; i < 1000; ++i) sum += TMoney::Parse("0.10");
  EXPECT_EQ(sum, TMoney::Parse("100"));
}

TEST(Money, ParsedToFewerDecimals_IsRoundedOnceFromTheExactText_AndRefusedWhenItNoLongerFits) {
  struct Case {
    const char* text;
    int decimals;
    bool ok;
    int64_t raw;
  };
  // With a decimals argument, the exact text is rounded once to that many places; for example
  // "2,5" to 0 gives 3. A result that rounds past the range is refused: "922337203685477,5" to 0
  // becomes ...478.
  const Case cases[] = {
      {"12,34499", 2, true, 123400},  // rounding to 4 decimals first would make it 12.3450, then 12.35
      {"0,00499", 2, true, 0},
      {"1,00049", 3, true, 10000},
      {"12,345", 2, true, 123500},
      {"-12,345", 2, true, -123500},
      {"2,5", 0, true, 30000},
      {"-2,5", 0, true, -30000},
      {"1,23456", 9, true, 12346},  // no more than the type's 4 decimals
      {"922337203685477,56", 1, false, 0},
      {"922337203685477,54", 1, true, 9223372036854775000},
      {"922337203685477,5", 0, false, 0},
      {"-922337203685477,4", 0, true, -9223372036854770000},
      {"922337203685477,585", 2, false, 0},
      {"-922337203685477,58", 2, true, -9223372036854775800},
      {"922337203685477,5805", 3, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " to " + std::to_string(c.decimals));
    TMoney m = TMoney::FromRaw(42);
    EXPECT_EQ(TMoney::TryParse(c.text, m, c.decimals), c.ok);
    EXPECT_EQ(m.Raw(), c.ok ? c.raw : 42);
  }
}

TEST(Money, ArithmeticAndRoundingBeyondTheRange_AreRefusedNeverWrapped) {
  const TMoney highest = TMoney::FromRaw(INT64_MAX);
  // This lowest is -INT64_MAX, not INT64_MIN.
  const TMoney lowest = -highest;
  const TMoney unit = TMoney::FromRaw(1);
  EXPECT_THROW(highest + unit, EConvertError);
  EXPECT_THROW(lowest - unit, EConvertError);
  // 0 minus INT64_MIN would be +2^63, one more than the range holds.
  EXPECT_THROW(TMoney() - TMoney::FromRaw(INT64_MIN), EConvertError);
  EXPECT_THROW(highest * 2, EConvertError);
  // FromCents multiplies by 100, so INT64_MAX / 10 cents overflows.
  EXPECT_THROW(TMoney::FromCents(INT64_MAX / 10), EConvertError);
  EXPECT_THROW(highest.MulDiv(3, 2), EConvertError);
  // Rounding .5807 to one place gives .6, past the maximum, while two places give .58, which fits.
  EXPECT_THROW(highest.RoundedTo(1), EConvertError);
  EXPECT_THROW(lowest.RoundedTo(0), EConvertError);
  TMoney sum = highest;
  EXPECT_THROW(sum += unit, EConvertError);
  EXPECT_EQ(sum, highest) << "left as it was";
  EXPECT_EQ(highest.RoundedTo(2), TMoney::Parse("922337203685477.58"));
  EXPECT_EQ(lowest + highest, TMoney());
}

TEST(Money, RoundingAndFormatting) {
  // Halves round away from zero in both signs, so 1.005 becomes 1.01 and -1.005 becomes -1.01.
  EXPECT_EQ(TMoney::Parse("1.005").RoundedToCents(), TMoney::Parse("1.01"));
  EXPECT_EQ(TMoney::Parse("-1.005").RoundedToCents(), TMoney::Parse("-1.01"));
  EXPECT_EQ(TMoney::Parse("10").MulDiv(1, 3), TMoney::Parse("3.3333"));
  EXPECT_EQ(TMoney::Parse("-12.5").ToDecimalString(), "-12.5000");
  EXPECT_EQ(TMoney::Parse("0.005").ToDecimalString(2), "0.01");
  // FormatMoneyBR groups thousands with '.', uses ',' before exactly two decimals, and keeps the
  // minus sign.
  EXPECT_EQ(FormatMoneyBR(TMoney::Parse("1234.5")), "1.234,50");
  EXPECT_EQ(FormatMoneyBR(TMoney::Parse("1234567.891")), "1.234.567,89");
  EXPECT_EQ(FormatMoneyBR(TMoney::Parse("-0.5")), "-0,50");
  EXPECT_EQ(FormatMoneyBR(TMoney::Parse("999")), "999,00");
}

}  // namespace
