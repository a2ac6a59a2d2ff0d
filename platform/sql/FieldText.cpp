#include "platform/sql/FieldText.h"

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

QString FieldDisplayText(const QVariant& value, TFieldType type) {
  if (!value.isValid() || value.isNull()) return QString();
  if (IsDecimal(type)) return SqlValue::ToMoney(value).RoundedToCents().ToDecimalString(2).replace('.', ',');
  return SqlValue::ToString(value);
}

QVariant FieldValueFromText(const QString& text, TFieldType type, int decimals) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return QVariant();
  if (IsDecimal(type)) {
    TMoney money;
    if (!TMoney::TryParse(trimmed, money))
      throw EConvertError(QStringLiteral("\"%1\" is not a valid number").arg(text));
    return SqlValue::FromMoney(decimals >= 0 ? money.RoundedTo(decimals) : money);
  }
  if (IsInteger(type)) {
    bool ok = false;
    const qint64 number = trimmed.toLongLong(&ok);
    if (!ok) throw EConvertError(QStringLiteral("\"%1\" is not a valid integer").arg(text));
    return number;
  }
  return text;
}
