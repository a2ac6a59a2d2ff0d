#pragma once

#include <QString>
#include <QVariant>

#include "platform/DateTime.h"
#include "platform/Money.h"

/// Conversions between database values (QVariant) and the types the domain reads and writes.
/// NULL reads as the type's empty value: "", 0, empty date-time, zero money, false. A value the
/// asked type cannot hold (1e19 as an integer, 1e15 as money) raises EDatabaseError naming it; it is
/// never wrapped.
namespace SqlValue {
QString ToString(const QVariant& v);
qint64 ToInt64(const QVariant& v);
/// As ToInt64, for a 32-bit integer.
qint32 ToInt32(const QVariant& v);
double ToDouble(const QVariant& v);
bool ToBool(const QVariant& v);
TDateTime ToDateTime(const QVariant& v);
/// Exact for decimal text and integers, rounded once, half away from zero, to `decimals` (0 to 4):
/// decimal text from its exact digits, a double as value x 10^decimals rounded.
TMoney ToMoney(const QVariant& v, int decimals = 4);

/// Two values as a driver or a control gave them: both null, or neither and equal as they stand.
bool Same(const QVariant& a, const QVariant& b);

QVariant FromDateTime(const TDateTime& dt);
/// Money is handed to the driver as decimal text so no binary fraction creeps in.
QVariant FromMoney(const TMoney& m);
}  // namespace SqlValue
