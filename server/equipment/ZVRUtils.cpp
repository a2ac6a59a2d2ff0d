/*
 * Splits text on one separator character, keeping every piece in order, empty ones included.
 */
#include "server/equipment/ZVRUtils.h"

QStringList TZVRUtils::Split(const QString& texto, QChar separador) {
  QStringList result;
  QString piece;
  for (QChar c : texto) {
    if (c == separador) {
      result << piece;
      piece.clear();
    } else {
      piece += c;
    }
  }
  // The text after the last separator is added here, so a trailing separator yields a final empty
  // piece.
  result << piece;
  return result;
}
