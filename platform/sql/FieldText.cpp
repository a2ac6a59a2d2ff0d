#include "platform/sql/FieldText.h"

#include <algorithm>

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

}  // namespace

QString FieldDisplayText(const QVariant& value, TFieldType type, int decimals) {
  if (!value.isValid() || value.isNull()) return QString();
  if (IsDecimal(type)) {
    const int shown = decimals < 0 ? 2 : std::min(decimals, 4);
    return SqlValue::ToMoney(value, shown).ToDecimalString(shown).replace('.', ',');
  }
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
  return text;
}
