#pragma once

#include <compare>
#include <cstdint>

#include <QString>

/// An amount of money as a whole number of ten-thousandths (4 decimals), so sums are exact.
/// Amounts range over ±922337203685477.5807: one read from outside (a text, a double) beyond it is
/// refused, and arithmetic or rounding that would leave it raises EConvertError; nothing wraps.
class TMoney {
 public:
  static constexpr int kScale = 10000;

  constexpr TMoney() = default;
  static constexpr TMoney FromRaw(int64_t units) { return TMoney(units); }
  static constexpr TMoney FromCents(int64_t cents) { return TMoney(Checked(Multiplied(cents, 100))); }
  /// A double as the domain records hold it: value x 10000 rounded to the nearest integer, or with
  /// fewer `decimals` (0 to 4), value x 10^decimals so rounded. False for a value that is not a
  /// number or lies beyond the range.
  static bool TryFromDouble(double value, TMoney& out, int decimals = 4);
  /// As TryFromDouble; throws EConvertError naming the value when it cannot be represented.
  static TMoney FromDouble(double value);
  /// Parses "1234.5", "-0,50", "12" (either decimal separator, no thousands separator), rounded
  /// once, half away from zero, from the exact text to `decimals` (0 to 4; more count as 4).
  /// Returns false on anything else, also for an amount that lies beyond the range once rounded.
  static bool TryParse(const QString& text, TMoney& out, int decimals = 4);
  /// As TryParse; throws Exception naming the text when it is not a number.
  static TMoney Parse(const QString& text);

  constexpr int64_t Raw() const { return units_; }
  double ToDouble() const { return static_cast<double>(units_) / kScale; }
  /// Rounded to 2 decimals (half away from zero), as stored in money columns.
  TMoney RoundedToCents() const { return RoundedTo(2); }
  /// Rounded to `decimals` (half away from zero); 4 or more leaves it as it is. Raises EConvertError
  /// when the rounded amount lies beyond the range.
  TMoney RoundedTo(int decimals) const;
  /// Plain decimal text with a dot and 4 decimals ("-12.5000"), for binding to the database.
  QString ToDecimalString(int decimals = 4) const;

  constexpr bool IsZero() const { return units_ == 0; }
  constexpr TMoney operator+(TMoney o) const { return TMoney(Checked(Added(units_, o.units_))); }
  constexpr TMoney operator-(TMoney o) const { return TMoney(Checked(Subtracted(units_, o.units_))); }
  constexpr TMoney operator-() const { return TMoney() - *this; }
  TMoney& operator+=(TMoney o) { return *this = *this + o; }
  TMoney& operator-=(TMoney o) { return *this = *this - o; }
  /// Multiplies by a whole quantity.
  constexpr TMoney operator*(int64_t n) const { return TMoney(Checked(Multiplied(units_, n))); }
  /// Multiplies by a ratio num/den, rounding half away from zero to the 4th decimal.
  TMoney MulDiv(int64_t num, int64_t den) const;

  constexpr auto operator<=>(const TMoney&) const = default;

 private:
  constexpr explicit TMoney(int64_t units) : units_(units) {}

  /// The result of one step of arithmetic on units, and whether it left the 64 bits.
  struct TStep {
    int64_t units;
    bool overflow;
  };
  static constexpr TStep Added(int64_t a, int64_t b) {
    TStep s{};
    s.overflow = __builtin_add_overflow(a, b, &s.units);
    return s;
  }
  static constexpr TStep Subtracted(int64_t a, int64_t b) {
    TStep s{};
    s.overflow = __builtin_sub_overflow(a, b, &s.units);
    return s;
  }
  static constexpr TStep Multiplied(int64_t a, int64_t b) {
    TStep s{};
    s.overflow = __builtin_mul_overflow(a, b, &s.units);
    return s;
  }
  /// The step's units; raises EConvertError when they left the range. The lowest int64 counts as out
  /// of range: it has no positive counterpart.
  static constexpr int64_t Checked(TStep step) {
    if (step.overflow || step.units == INT64_MIN) Overflow();
    return step.units;
  }
  [[noreturn]] static void Overflow();

  int64_t units_ = 0;
};

/// Brazilian money text: thousands with ".", decimals with "," ("1.234,50").
QString FormatMoneyBR(TMoney value, int decimals = 2);
