#pragma once

#include <compare>
#include <cstdint>

#include <QString>

/// An amount of money as a whole number of ten-thousandths (4 decimals), so sums are exact.
/// Amounts read from outside (texts, doubles) range over ±922337203685477.5807; anything beyond
/// is refused, never wrapped.
class TMoney {
 public:
  static constexpr int kScale = 10000;

  constexpr TMoney() = default;
  static constexpr TMoney FromRaw(int64_t units) { return TMoney(units); }
  static constexpr TMoney FromCents(int64_t cents) { return TMoney(cents * 100); }
  /// A double as the domain records hold it: value x 10000 rounded to the nearest integer. False
  /// for a value that is not a number or lies beyond the range.
  static bool TryFromDouble(double value, TMoney& out);
  /// As TryFromDouble; throws EConvertError naming the value when it cannot be represented.
  static TMoney FromDouble(double value);
  /// Parses "1234.5", "-0,50", "12" (either decimal separator, no thousands separator).
  /// Digits past the fourth decimal are rounded half away from zero. Returns false on anything else,
  /// also for an amount beyond the range.
  static bool TryParse(const QString& text, TMoney& out);
  /// As TryParse; throws Exception naming the text when it is not a number.
  static TMoney Parse(const QString& text);

  constexpr int64_t Raw() const { return units_; }
  double ToDouble() const { return static_cast<double>(units_) / kScale; }
  /// Rounded to 2 decimals (half away from zero), as stored in money columns.
  TMoney RoundedToCents() const { return RoundedTo(2); }
  /// Rounded to `decimals` (half away from zero); 4 or more leaves it as it is.
  TMoney RoundedTo(int decimals) const;
  /// Plain decimal text with a dot and 4 decimals ("-12.5000"), for binding to the database.
  QString ToDecimalString(int decimals = 4) const;

  constexpr bool IsZero() const { return units_ == 0; }
  constexpr TMoney operator+(TMoney o) const { return TMoney(units_ + o.units_); }
  constexpr TMoney operator-(TMoney o) const { return TMoney(units_ - o.units_); }
  constexpr TMoney operator-() const { return TMoney(-units_); }
  TMoney& operator+=(TMoney o) {
    units_ += o.units_;
    return *this;
  }
  TMoney& operator-=(TMoney o) {
    units_ -= o.units_;
    return *this;
  }
  /// Multiplies by a whole quantity.
  constexpr TMoney operator*(int64_t n) const { return TMoney(units_ * n); }
  /// Multiplies by a ratio num/den, rounding half away from zero to the 4th decimal.
  TMoney MulDiv(int64_t num, int64_t den) const;

  constexpr auto operator<=>(const TMoney&) const = default;

 private:
  constexpr explicit TMoney(int64_t units) : units_(units) {}
  int64_t units_ = 0;
};

/// Brazilian money text: thousands with ".", decimals with "," ("1.234,50").
QString FormatMoneyBR(TMoney value, int decimals = 2);
