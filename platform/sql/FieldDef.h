#pragma once

#include <QString>

#include "platform/sql/FieldType.h"

/// The definition of a table column as the schema helpers describe it.
struct TFieldDef {
  QString Name;
  TFieldType DataType = TFieldType::ftUnknown;
  int Size = 0;
  bool Required = false;
  int FieldNo = 0;
  /// Digits after the decimal point of a decimal column; -1 when the catalogue does not say.
  int Decimals = -1;
};
