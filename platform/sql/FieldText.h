#pragma once

#include <QString>
#include <QVariant>

#include "platform/sql/FieldType.h"

/// The text a control shows for a column's value: decimals with a comma and two places ("1234,50"),
/// dates as dd/MM/yyyy HH:mm:ss, empty for null.
QString FieldDisplayText(const QVariant& value, TFieldType type);

/// The value that a control's text stands for in a column of that type: null for an empty text,
/// decimal text for a decimal column (comma or dot) rounded half away from zero to the column's
/// `decimals` when known, so every kind stores what is shown; a number for an integer column, the
/// text itself otherwise. Throws EConvertError naming the text when it is not a value of that type.
QVariant FieldValueFromText(const QString& text, TFieldType type, int decimals = -1);
