// Database values read into the domain's types at the edges of their range: a value the type cannot
// hold raises the conversion error, never comes back wrapped.

#include <gtest/gtest.h>

#include <QVariant>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "platform/Exception.h"
#include "platform/sql/SqlValue.h"

namespace {

// One input to a reader: when ok is false the reader must throw, and expected is ignored.
struct EdgeCase {
  const char* name;
  QVariant value;
  bool ok;
  qint64 expected;  // integers: the value; money: its raw ten-thousandths
};

// Runs each case through the reader. A case marked ok must read back exactly the expected value.
// Any other case must raise EDatabaseError with a message that begins with a double quote. A
// reader that returns a value for such a case is reported as a failure, together with the value it
// gave.
void Check(const char* what, const std::function<qint64(const QVariant&)>& read,
           std::initializer_list<EdgeCase> cases) {
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(std::string(what) + ": " + c.name);
    if (c.ok) {
      EXPECT_EQ(read(c.value), c.expected);
    } else {
      try {
        const qint64 got = read(c.value);
        ADD_FAILURE() << "read as " << got;
      } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith('"')) << e.Message().toStdString();
      }
    }
  }
}

// The qint64 bounds, used as expected values at both ends of the range.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// -2^63 is exactly a double and is accepted, while 2^63 is the first double past the maximum and
// is refused. Fractions are cut toward zero, so -12.9 reads as -12 and -.5 as 0. Text is cut
// without rounding first, so 12.99995 gives 12. 922337203685477.5808 is too large for money yet
// reads here as 922337203685477.
TEST(SqlValueEdges, Int64) {
  Check("int64", SqlValue::ToInt64,
        {
            {"double 1e19", QVariant(1e19), false, 0},
            {"double -1e19", QVariant(-1e19), false, 0},
            {"double 2^63", QVariant(9223372036854775808.0), false, 0},
            {"double -2^63 is the lowest int64", QVariant(-9223372036854775808.0), true, kMin},
            {"double 9.2e18", QVariant(9.2e18), true, 9200000000000000000LL},
            {"double fraction cut", QVariant(-12.9), true, -12},
            {"double not a number", QVariant(std::nan("")), false, 0},
            {"double infinite", QVariant(std::numeric_limits<double>::infinity()), false, 0},
            {"float 1e19", QVariant(1e19f), false, 0},
            {"text max", QVariant(QString("9223372036854775807")), true, kMax},
            {"text max + 1", QVariant(QString("9223372036854775808")), false, 0},
            {"text NUMERIC beyond the range", QVariant(QString("10000000000000000000.0000")), false, 0},
            {"text NUMERIC beyond money's range", QVariant(QString("922337203685477.5808")), true, 922337203685477LL},
            {"text NUMERIC", QVariant(QString("-123.9000")), true, -123},
            {"text NUMERIC whose fraction is cut, not rounded first", QVariant(QString("12.99995")), true, 12},
            {"text NUMERIC without a whole part", QVariant(QString("-.5")), true, 0},
            {"text only a separator", QVariant(QString(".")), false, 0},
            {"unsigned max", QVariant(std::numeric_limits<qulonglong>::max()), false, 0},
            {"unsigned 2^63", QVariant(qulonglong(1) << 63), false, 0},
            {"unsigned in range", QVariant(qulonglong(kMax)), true, kMax},
            {"int64 min", QVariant(kMin), true, kMin},
        });
}

// 2147483648 is one past int32's top and -2147483649 one below its bottom; the neighbours inside
// the range read back unchanged.
TEST(SqlValueEdges, Int32) {
  Check("int32", [](const QVariant& v) { return qint64(SqlValue::ToInt32(v)); },
        {
            {"2^31 - 1", QVariant(qint64(2147483647)), true, 2147483647},
            {"2^31", QVariant(qint64(2147483648LL)), false, 0},
            {"-2^31", QVariant(qint64(-2147483648LL)), true, -2147483648LL},
            {"-2^31 - 1", QVariant(qint64(-2147483649LL)), false, 0},
            {"double 5e9", QVariant(5e9), false, 0},
            {"text 5000000000", QVariant(QString("5000000000")), false, 0},
        });
}

// Raw values are ten-thousandths: 9.2e14 gives 9.2e18. 0.1 + 0.2, which a double holds just above
// 0.3, still gives 3000. The integer edge 922337203685477 is kMax divided by 10000 with the
// fraction dropped, so one more is refused. The text 922337203685477.5807 reaches kMax exactly.
TEST(SqlValueEdges, Money) {
  Check("money", [](const QVariant& v) { return SqlValue::ToMoney(v).Raw(); },
        {
            {"double 1e15", QVariant(1e15), false, 0},
            {"double -1e15", QVariant(-1e15), false, 0},
            {"double not a number", QVariant(std::nan("")), false, 0},
            {"double 9.2e14", QVariant(9.2e14), true, 9200000000000000000LL},
            {"double 0.1 + 0.2", QVariant(0.1 + 0.2), true, 3000},
            {"integer at the edge", QVariant(qint64(922337203685477LL)), true, 922337203685477LL * 10000},
            {"integer past the edge", QVariant(qint64(922337203685478LL)), false, 0},
            {"negative integer past the edge", QVariant(qint64(-922337203685478LL)), false, 0},
            {"int64 max", QVariant(kMax), false, 0},
            {"unsigned max", QVariant(std::numeric_limits<qulonglong>::max()), false, 0},
            {"int", QVariant(int(-7)), true, -70000},
            {"text at the edge", QVariant(QString("922337203685477.5807")), true, kMax},
            {"text past the edge", QVariant(QString("922337203685477.5808")), false, 0},
            {"text NUMERIC(18,0) beyond", QVariant(QString("100000000000000000")), false, 0},
            {"text not a number", QVariant(QString("12,3,4")), false, 0},
        });
}

// Reading to 2 decimals rounds once. -0.005 becomes -0.01, that is raw -100, and 12.34499 becomes
// 12.34, not the 12.35 that rounding digit by digit would give. The raw value keeps four decimals,
// so cents show as multiples of 100. At the edge, .5807 rounds to .58, but .585 rounds to .59,
// which no longer fits.
TEST(SqlValueEdges, MoneyToFewerDecimals_IsRoundedOnce) {
  const auto toCents = [](const QVariant& v) { return SqlValue::ToMoney(v, 2).Raw(); };
  Check("money to 2 decimals", toCents,
        {
            {"text", QVariant(QString("12.34499")), true, 123400},
            {"text half", QVariant(QString("-0.005")), true, -100},
            {"double", QVariant(1.00499), true, 10000},
            {"double half", QVariant(2.5), true, 25000},
            {"integer", QVariant(qint64(-7)), true, -70000},
            {"text at the edge", QVariant(QString("922337203685477.5807")), true, 9223372036854775800LL},
            {"text past the edge once rounded", QVariant(QString("922337203685477.585")), false, 0},
            {"double past the edge once rounded", QVariant(922337203685477.625), false, 0},
        });
}

}  // namespace
