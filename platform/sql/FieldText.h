#pragma once

#include <QString>
#include <QVariant>

#include "platform/sql/FieldType.h"

/// The text a control shows for a column's value: decimals with a comma and the column's `decimals`
/// places (up to 4; two when unknown: "1234,50"), rounded once; a date-time as dd/MM/yyyy HH:mm:ss, a
/// date as dd/MM/yyyy and a time as HH:mm:ss, also when the driver hands them over as ISO text (a
/// stored text that is no date is shown as it is); empty for null. Never throws.
QString FieldDisplayText(const QVariant& value, TFieldType type, int decimals = -1);

/// The value that a control's text stands for in a column of that type: null for an empty text,
/// decimal text for a decimal column (comma or dot) rounded once, half away from zero, from the text
/// as typed to the column's `decimals` when known (else to 4), so every kind stores what is shown; a
/// number for an integer column; a QDateTime, QDate or QTime for a date-time, date or time column,
/// read as the control shows it or in ISO form ("2024-06-05 11:00", "2024-06-05T11:00:00", "11:00");
/// the text itself otherwise. Throws EConvertError naming the text when it is not a value of that
/// type, also for an amount that lies beyond the money range once rounded, or a day the calendar lacks.
QVariant FieldValueFromText(const QString& text, TFieldType type, int decimals = -1);
