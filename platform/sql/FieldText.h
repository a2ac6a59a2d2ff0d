#pragma once

#include <QString>
#include <QVariant>

#include "platform/sql/FieldType.h"

/// The text a control shows for a column's value: decimals with a comma and the column's `decimals`
/// places (up to 4; two when unknown: "1234,50"), rounded once; dates as dd/MM/yyyy HH:mm:ss, empty
/// for null.
QString FieldDisplayText(const QVariant& value, TFieldType type, int decimals = -1);

/// The value that a control's text stands for in a column of that type: null for an empty text,
/// decimal text for a decimal column (comma or dot) rounded once, half away from zero, from the text
/// as typed to the column's `decimals` when known (else to 4), so every kind stores what is shown; a
/// number for an integer column, the text itself otherwise. Throws EConvertError naming the text when
/// it is not a value of that type, also for an amount that lies beyond the money range once rounded.
QVariant FieldValueFromText(const QString& text, TFieldType type, int decimals = -1);
