/*
 * Converts between TDateTime's day counts and Qt dates and times, all measured from one fixed
 * epoch. Any conversion to Qt first rounds the value to whole milliseconds. It then splits that
 * into a day count and a millisecond of the day, floored so that moments before the epoch still
 * get a valid time of day. Invalid Qt input gives the empty value 0.
 */
#include "platform/DateTime.h"

#include <cmath>

#include <QRegularExpression>

namespace {
// 1899-12-30 as a Julian day: a constant, so dates built during start-up are right too.
constexpr QDate kEpoch = QDate::fromJulianDay(2415019);

// llround rounds half away from zero, so float noise such as 0.4999999999 days lands on an exact
// millisecond. For example, 0.5 days becomes 43200000.
qint64 RoundMs(double days) { return std::llround(days * TDateTime::kSecondsPerDay * 1000.0); }
}  // namespace

TDateTime TDateTime::FromQDateTime(const QDateTime& dt) {
  if (!dt.isValid()) return TDateTime();
  const double days = static_cast<double>(kEpoch.daysTo(dt.date()));
  // The time of day as a fraction of 86400000 ms: 12:00 gives 0.5 and 06:00 gives 0.25.
  const double frac = dt.time().msecsSinceStartOfDay() / (kSecondsPerDay * 1000.0);
  return TDateTime(days + frac);
}

TDateTime TDateTime::FromDate(const QDate& d) {
  return d.isValid() ? TDateTime(static_cast<double>(kEpoch.daysTo(d))) : TDateTime();
}

TDateTime TDateTime::FromTime(const QTime& t) {
  return t.isValid() ? TDateTime(t.msecsSinceStartOfDay() / (kSecondsPerDay * 1000.0)) : TDateTime();
}

TDateTime TDateTime::Encode(int year, int month, int day, int hour, int minute, int second, int msec) {
  // An invalid date makes the QDateTime invalid, so the result is the empty value.
  return FromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec)));
}

TDateTime TDateTime::Now() { return FromQDateTime(QDateTime::currentDateTime()); }

TDateTime TDateTime::DateOnly() const {
  const qint64 ms = RoundMs(value_);
  const qint64 msPerDay = static_cast<qint64>(kSecondsPerDay) * 1000;
  qint64 days = ms / msPerDay;
  // Integer division truncates toward zero, so negative values are floored by hand. For example,
  // -0.25 days is -21600000 ms, which divides to 0; the remainder is not zero, so days becomes -1
  // and TimeOnly gives 0.75.
  if (ms < 0 && ms % msPerDay != 0) days -= 1;
  return TDateTime(static_cast<double>(days));
}

TDateTime TDateTime::TimeOnly() const { return TDateTime(value_ - DateOnly().value_); }

QDateTime TDateTime::ToQDateTime() const {
  const qint64 ms = RoundMs(value_);
  const qint64 msPerDay = static_cast<qint64>(kSecondsPerDay) * 1000;
  qint64 days = ms / msPerDay;
  qint64 rest = ms % msPerDay;
  // Moves a negative remainder into 0..msPerDay-1 and borrows a day, so fromMSecsSinceStartOfDay
  // never gets a negative time.
  if (rest < 0) {
    rest += msPerDay;
    days -= 1;
  }
  return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest)));
}

TDateTime TDateTime::AddMinutes(double minutes) const { return TDateTime(value_ + minutes / kMinutesPerDay); }

TDateTime TDateTime::AddSeconds(double seconds) const { return TDateTime(value_ + seconds / kSecondsPerDay); }

qint64 TDateTime::MinutesUntil(const TDateTime& later) const {
  // Truncates toward zero: 90 seconds later gives 1, and 90 seconds earlier gives -1.
  return (RoundMs(later.value_) - RoundMs(value_)) / 60000;
}

QString TDateTime::Format(const QString& pattern) const {
  QString qt = pattern;
  // Delphi uses "nn" for minutes and "mm" for month, while Qt uses "mm" and "MM". The minutes are
  // marked first, the remaining "mm" becomes "MM", and the mark is then removed. For example,
  // "dd/mm/yyyy hh:nn" becomes "dd/MM/yyyy hh:mm".
  qt.replace("nn", "mm_MIN_");
  // "mm" that is not minutes is the month.
  qt.replace(QRegularExpression("mm(?!_MIN_)"), "MM");
  qt.replace("mm_MIN_", "mm");
  return ToQDateTime().toString(qt);
}
