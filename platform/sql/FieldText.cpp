#include "platform/sql/FieldText.h"

#include <algorithm>
#include <cstddef>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "platform/Exception.h"
#include "platform/Money.h"
#include "platform/sql/SqlValue.h"

namespace {

bool IsDecimal(TFieldType type) {
  return type == TFieldType::ftBCD || type == TFieldType::ftFMTBcd || type == TFieldType::ftCurrency ||
         type == TFieldType::ftFloat;
}

bool IsInteger(TFieldType type) {
  return type == TFieldType::ftSmallint || type == TFieldType::ftInteger || type == TFieldType::ftWord ||
         type == TFieldType::ftLargeint || type == TFieldType::ftAutoInc;
}

// How a control shows a date, a time and a date-time, and what else it reads back: the ISO forms a
// date is written in elsewhere (with a space or a 'T', the seconds optional, milliseconds allowed).
constexpr auto kShownDate = "dd/MM/yyyy";
constexpr auto kShownTime = "HH:mm:ss";
constexpr auto kShownDateTime = "dd/MM/yyyy HH:mm:ss";
constexpr const char* kTimeFormats[] = {"HH:mm:ss", "HH:mm", "HH:mm:ss.zzz"};
constexpr const char* kDateFormats[] = {"dd/MM/yyyy", "yyyy-MM-dd"};
constexpr const char* kDateTimeFormats[] = {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm",         "yyyy-MM-dd HH:mm:ss",
                                            "yyyy-MM-dd HH:mm",    "yyyy-MM-dd HH:mm:ss.zzz",  "yyyy-MM-dd'T'HH:mm:ss",
                                            "yyyy-MM-dd'T'HH:mm",  "yyyy-MM-dd'T'HH:mm:ss.zzz"};

/// The first valid reading of `text` in one of `formats`, or an invalid value.
template <typename T, size_t N>
T Read(const QString& text, const char* const (&formats)[N]) {
  for (const char* format : formats) {
    const T value = T::fromString(text, QString::fromLatin1(format));
    if (value.isValid()) return value;
  }
  return T();
}

bool IsTemporal(TFieldType type) {
  return type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime;
}

/// A date, time or date-time value as the control shows it; the driver may hand it over as a
/// date-time value or as ISO text (SQLite), which reads through the same conversion.
QString TemporalText(const QVariant& value, TFieldType type) {
  try {
    const TDateTime moment = SqlValue::ToDateTime(value);
    if (type == TFieldType::ftDate) return moment.ToQDate().toString(kShownDate);
    if (type == TFieldType::ftTime) return moment.ToQTime().toString(kShownTime);
    return moment.ToQDateTime().toString(kShownDateTime);
  } catch (const std::exception&) {
    // A stored text that is no date is shown as it is: showing never fails.
    return SqlValue::ToString(value);
  }
}

QVariant TemporalValue(const QString& text, const QString& trimmed, TFieldType type) {
  switch (type) {
    case TFieldType::ftDate:
      if (const QDate date = Read<QDate>(trimmed, kDateFormats); date.isValid()) return date;
      throw EConvertError(QStringLiteral("\"%1\" is not a valid date").arg(text));
    case TFieldType::ftTime:
      if (const QTime time = Read<QTime>(trimmed, kTimeFormats); time.isValid()) return time;
      throw EConvertError(QStringLiteral("\"%1\" is not a valid time").arg(text));
    default:
      if (const QDateTime moment = Read<QDateTime>(trimmed, kDateTimeFormats); moment.isValid()) return moment;
      throw EConvertError(QStringLiteral("\"%1\" is not a valid date and time").arg(text));
  }
}

}  // namespace

QString FieldDisplayText(const QVariant& value, TFieldType type, int decimals) {
  if (!value.isValid() || value.isNull()) return QString();
  if (IsDecimal(type)) {
    const int shown = decimals < 0 ? 2 : std::min(decimals, 4);
    return SqlValue::ToMoney(value, shown).ToDecimalString(shown).replace('.', ',');
  }
  if (IsTemporal(type)) return TemporalText(value, type);
  return SqlValue::ToString(value);
}

QVariant FieldValueFromText(const QString& text, TFieldType type, int decimals) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return QVariant();
  if (IsDecimal(type)) {
    TMoney money;
    if (!TMoney::TryParse(trimmed, money, decimals >= 0 ? decimals : 4))
      throw EConvertError(QStringLiteral("\"%1\" is not a valid number").arg(text));
    return SqlValue::FromMoney(money);
  }
  if (IsInteger(type)) {
    bool ok = false;
    const qint64 number = trimmed.toLongLong(&ok);
    if (!ok) throw EConvertError(QStringLiteral("\"%1\" is not a valid integer").arg(text));
    return number;
  }
  if (IsTemporal(type)) return TemporalValue(text, trimmed, type);
  return text;
}
