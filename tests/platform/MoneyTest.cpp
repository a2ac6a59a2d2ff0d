#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "platform/Money.h"

namespace {

TEST(Money, ParsesEitherDecimalSeparatorExactly) {
  struct Case {
    const char* text;
    int64_t raw;
  };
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
  for (const char* bad : {"", "abc", "1.2.3", "1,234.50", "1 000", "-", ".", "12a", "1e5"}) {
    TMoney m;
    EXPECT_FALSE(TMoney::TryParse(bad, m)) << bad;
  }
  EXPECT_THROW(TMoney::Parse("x"), Exception);
}

TEST(Money, DoublesRoundToTheFourthDecimal) {
  EXPECT_EQ(TMoney::FromDouble(0.1 + 0.2).Raw(), 3000);
  EXPECT_EQ(TMoney::FromDouble(2.675).Raw(), 26750);
  EXPECT_EQ(TMoney::FromDouble(-0.00005).Raw(), -1);
}

TEST(Money, SumsAreExact) {
  TMoney sum;
  for (int i = 0; i < 1000; ++i) sum += TMoney::Parse("0.10");
  EXPECT_EQ(sum, TMoney::Parse("100"));
}

TEST(Money, RoundingAndFormatting) {
  EXPECT_EQ(TMoney::Parse("1.005").RoundedToCents(), TMoney::Parse("1.01"));
  EXPECT_EQ(TMoney::Parse("-1.005").RoundedToCents(), TMoney::Parse("-1.01"));
  EXPECT_EQ(TMoney::Parse("10").MulDiv(1, 3), TMoney::Parse("3.3333"));
  EXPECT_EQ(TMoney::Parse("-12.5").ToDecimalString(), "-12.5000");
  EXPECT_EQ(TMoney::Parse("0.005").ToDecimalString(2), "0.01");
  EXPECT_EQ(FormatMoneyBR(TMoney::Parse("1234.5")), "1.234,50");
  EXPECT_EQ(FormatMoneyBR(TMoney::Parse("1234567.891")), "1.234.567,89");
  EXPECT_EQ(FormatMoneyBR(TMoney::Parse("-0.5")), "-0,50");
  EXPECT_EQ(FormatMoneyBR(TMoney::Parse("999")), "999,00");
}

}  // namespace
