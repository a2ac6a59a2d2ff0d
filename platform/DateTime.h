#pragma once

#include <compare>

#include <QDate>
#include <QDateTime>
#include <QTime>

/// A point in time as days since 1899-12-30, the time of day as the fraction; 0 means "empty".
class TDateTime {
 public:
  static constexpr double kMinutesPerDay = 24.0 * 60.0;
  static constexpr double kSecondsPerDay = 24.0 * 60.0 * 60.0;

  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double days) : value_(days) {}

  static TDateTime FromQDateTime(const QDateTime& dt);
  static TDateTime FromDate(const QDate& d);
  static TDateTime FromTime(const QTime& t);
  static TDateTime Encode(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);
  static TDateTime Now();

  constexpr double Value() const { return value_; }
  constexpr bool IsEmpty() const { return value_ == 0.0; }

  /// The whole days (the date alone, midnight).
  TDateTime DateOnly() const;
  /// The fraction of the day (the time alone, on day zero).
  TDateTime TimeOnly() const;

  QDateTime ToQDateTime() const;
  QDate ToQDate() const { return ToQDateTime().date(); }
  QTime ToQTime() const { return ToQDateTime().time(); }

  TDateTime AddDays(double days) const { return TDateTime(value_ + days); }
  TDateTime AddMinutes(double minutes) const;
  TDateTime AddSeconds(double seconds) const;

  /// Whole minutes from this moment to `later` (rounded to the nearest millisecond first).
  qint64 MinutesUntil(const TDateTime& later) const;

  /// Formats with Delphi-style patterns: dd, mm, yyyy, hh, nn, ss, zzz.
  QString Format(const QString& pattern) const;

  constexpr auto operator<=>(const TDateTime&) const = default;

 private:
  double value_ = 0.0;
};
