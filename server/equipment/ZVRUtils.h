#pragma once

#include <QString>
#include <QStringList>

/// Small text helpers of the server's drivers.
class TZVRUtils {
 public:
  /// The pieces of `texto` between the separators: n separators give n + 1 pieces (the empty text
  /// gives one empty piece; neighbouring separators give empty pieces between them).
  static QStringList Split(const QString& texto, QChar separador);
};
