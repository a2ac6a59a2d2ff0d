/*
 * Converts values read from a database driver into the types the domain uses, and domain
 * date-times and money back into values for binding. Each reader first treats an invalid or null
 * variant as empty, then switches on the variant's type id; text gets its own parsing instead of
 * Qt's conversion. Out-of-range or unparsable input throws EDatabaseError through NotAnInteger or
 * NotMoney, whose message shows the value as ToString renders it. ToInt32 narrows what ToInt64
 * returns, and ToMoney leaves doubles and text to TMoney's own try-functions.
 */
#include "platform/sql/SqlValue.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Exception.h"

namespace SqlValue {

namespace {
// Both an untyped variant and a typed one holding null count as null.
bool IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// C locale with 15 significant digits: the decimal mark is always '.', and 0.1 prints as "0.1"
// rather than with binary noise.
QString FormatDouble(double d) { return QLocale::c().toString(d, 'g', 15); }

EDatabaseError NotAnInteger(const QVariant& v) {
  return EDatabaseError(QStringLiteral("\"%1\" is not a valid integer value").arg(ToString(v)));
}

EDatabaseError NotMoney(const QVariant& v) {
  return EDatabaseError(QStringLiteral("\"%1\" is not a valid money value").arg(ToString(v)));
}

/// The whole part of a double when an int64 holds it (the fraction is cut, as a cast would).
bool DoubleToInt64(double d, qint64& out) {
  // 2^63 as a double: the first value an int64 cannot hold; -2^63 is the lowest it can.
  constexpr double kLimit = 9223372036854775808.0;
  const double whole = std::trunc(d);
  if (!std::isfinite(whole) || whole >= kLimit || whole < -kLimit) return false;
  out = static_cast<qint64>(whole);
  return true;
}

// Unsigned types are read through toULongLong so that values above int64's maximum can be caught
// before the cast.
bool IsUnsigned(const QVariant& v) {
  return v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong || v.typeId() == QMetaType::UInt;
}
}  // namespace

QString ToString(const QVariant& v) {
  if (IsNull(v)) return QString();
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return FormatDouble(v.toDouble());
    case QMetaType::QDateTime:
      // Date-times, dates and times use day-first formats, and booleans read "True"/"False", so
      // messages built on this show that form.
      return v.toDateTime().toString("dd/MM/yyyy HH:mm:ss");
    case QMetaType::QDate:
      return v.toDate().toString("dd/MM/yyyy");
    case QMetaType::QTime:
      return v.toTime().toString("HH:mm:ss");
    case QMetaType::Bool:
      return v.toBool() ? "True" : "False";
    case QMetaType::QString:
      return v.toString();
    default:
      return v.toString();
  }
}

qint64 ToInt64(const QVariant& v) {
  if (IsNull(v)) return 0;
  bool ok = false;
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      qint64 n = 0;
      if (!DoubleToInt64(v.toDouble(), n)) throw NotAnInteger(v);
      return n;
    }
    // Plain integer text such as " 42 " is parsed first. Otherwise "12.9" gives 12, "-3,5" gives
    // -3, ".5" and "-.5" give 0, while ".", "1e3" and "1,234.5" throw.
    case QMetaType::QString: {
      // Decimal text (a NUMERIC column) has its fraction cut, as a double's is: exactly, from the
      // digits, never after a rounding that could carry into the whole part.
      static const QRegularExpression kDecimal(QStringLiteral(R"(^([+-]?)(\d*)[.,](\d*)$)"));
      const QString s = v.toString().trimmed();
      qint64 n = s.toLongLong(&ok);
      if (ok) return n;
      const QRegularExpressionMatch decimal = kDecimal.match(s);
      if (!decimal.hasMatch() || decimal.captured(2).size() + decimal.captured(3).size() == 0) throw NotAnInteger(s);
      if (decimal.captured(2).isEmpty()) return 0;
      // The sign is kept on the whole digits; a whole part too large for int64 fails here and
      // throws.
      n = (decimal.captured(1) + decimal.captured(2)).toLongLong(&ok);
      if (!ok) throw NotAnInteger(s);
      return n;
    }
    default: {
      if (IsUnsigned(v)) {
        const qulonglong u = v.toULongLong(&ok);
        // Example: 18446744073709551615 as ULongLong exceeds int64's maximum and throws instead of
        // turning negative.
        if (!ok || u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) throw NotAnInteger(v);
        return static_cast<qint64>(u);
      }
      qint64 n = v.toLongLong(&ok);
      if (!ok) throw NotAnInteger(v);
      return n;
    }
  }
}

// Example: 3000000000 passes ToInt64 but lies outside int32, so it throws, naming the original
// value.
qint32 ToInt32(const QVariant& v) {
  const qint64 n = ToInt64(v);
  if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()) throw NotAnInteger(v);
  return static_cast<qint32>(n);
}

double ToDouble(const QVariant& v) {
  if (IsNull(v)) return 0.0;
  bool ok = false;
  if (v.typeId() == QMetaType::QString) {
    QString s = v.toString().trimmed();
    // A comma is taken as the decimal mark: "1,5" reads as 1.5, while "1.234,5" becomes "1.234.5"
    // and throws.
    double d = QLocale::c().toDouble(s.replace(',', '.'), &ok);
    if (!ok) throw EDatabaseError(QStringLiteral("\"%1\" is not a valid floating point value").arg(v.toString()));
    return d;
  }
  double d = v.toDouble(&ok);
  if (!ok) throw EDatabaseError(QStringLiteral("\"%1\" is not a valid floating point value").arg(v.toString()));
  return d;
}

bool ToBool(const QVariant& v) {
  if (IsNull(v)) return false;
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed().toLower();
    // Trimmed, case-insensitive: "1", "true", "t", "y" and "s" are true; any other text, "yes" and
    // "0" included, is false.
    return s == "1" || s == "true" || s == "t" || s == "y" || s == "s";
  }
  return v.toBool();
}

TDateTime ToDateTime(const QVariant& v) {
  if (IsNull(v)) return TDateTime();
  switch (v.typeId()) {
    case QMetaType::QDateTime:
      return TDateTime::FromQDateTime(v.toDateTime());
    case QMetaType::QDate:
      return TDateTime::FromDate(v.toDate());
    case QMetaType::QTime:
      return TDateTime::FromTime(v.toTime());
    // A double is taken as TDateTime's own numeric value.
    case QMetaType::Double:
    case QMetaType::Float:
      return TDateTime(v.toDouble());
    // Tried in order: ISO with milliseconds, "yyyy-MM-dd HH:mm:ss", the same with ".zzz", a date
    // alone, then a time with or without milliseconds. Blank text is empty, and anything else
    // throws.
    case QMetaType::QString: {
      const QString s = v.toString().trimmed();
      if (s.isEmpty()) return TDateTime();
      QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
      if (!dt.isValid()) dt = QDateTime::fromString(s, "yyyy-MM-dd HH:mm:ss");
      if (!dt.isValid()) dt = QDateTime::fromString(s, "yyyy-MM-dd HH:mm:ss.zzz");
      if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, "yyyy-MM-dd");
        if (d.isValid()) return TDateTime::FromDate(d);
        QTime t = QTime::fromString(s, "HH:mm:ss");
        if (!t.isValid()) t = QTime::fromString(s, "HH:mm:ss.zzz");
        if (t.isValid()) return TDateTime::FromTime(t);
        throw EDatabaseError(QStringLiteral("\"%1\" is not a valid date-time value").arg(s));
      }
      return TDateTime::FromQDateTime(dt);
    }
    // Types not listed above, integers included, throw instead of being converted.
    default:
      throw EDatabaseError(QStringLiteral("\"%1\" is not a valid date-time value").arg(v.toString()));
  }
}

TMoney ToMoney(const QVariant& v, int decimals) {
  if (IsNull(v)) return TMoney();
  TMoney m;
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      if (!TMoney::TryFromDouble(v.toDouble(), m, decimals)) throw NotMoney(v);
      return m;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
      // Bound on the whole units, so that n * kScale cannot overflow int64. An unsigned value is
      // clamped to one past the bound before the cast, so a huge one fails the check instead of
      // wrapping negative.
      constexpr qint64 kMaiorInteiro = std::numeric_limits<qint64>::max() / TMoney::kScale;
      bool ok = false;
      const qint64 n = IsUnsigned(v) ? static_cast<qint64>(std::min<qulonglong>(v.toULongLong(&ok), kMaiorInteiro + 1))
                                     : v.toLongLong(&ok);
      if (!ok || n > kMaiorInteiro || n < -kMaiorInteiro) throw NotMoney(v);
      return TMoney::FromRaw(n * TMoney::kScale);
    }
    // Other types, text among them, go through their string form to TMoney::TryParse.
    default:
      if (!TMoney::TryParse(v.toString(), m, decimals)) throw NotMoney(v);
      return m;
  }
}

// Null and invalid match each other; otherwise QVariant's own equality decides.
bool Same(const QVariant& a, const QVariant& b) {
  const bool aNull = IsNull(a);
  const bool bNull = IsNull(b);
  return aNull || bNull ? aNull == bNull : a == b;
}

QVariant FromDateTime(const TDateTime& dt) { return QVariant(dt.ToQDateTime()); }

// Four decimals, so all of TMoney's precision reaches the driver.
QVariant FromMoney(const TMoney& m) { return QVariant(m.ToDecimalString(4)); }

}  // namespace SqlValue
