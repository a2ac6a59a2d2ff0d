/*
 * Turns a reader's raw bytes into the text a totem keeps, and rewrites hexadecimal card numbers in
 * decimal.
 */
#include "server/equipment/almitec/AlmitecLeitura.h"

#include <cctype>

#include "platform/Exception.h"

namespace almitec {

namespace {
bool Mantido(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'U') || (c >= 'W' && c <= 'Y') || (c >= 'a' && c <= 'u') ||
         (c >= 'w' && c <= 'y');
}
}  // namespace

QString FiltrarLeitura(QByteArrayView bytes) {
  QString texto;
  // The i + 1 bound leaves out the last byte, the terminator; one byte or none gives an empty
  // text.
  for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
    if (Mantido(bytes[i])) texto.append(QLatin1Char(bytes[i]));
  }
  return texto;
}

QString HexParaDecimal(const QString& hex) {
  bool ok = false;
  const qint64 valor = hex.toLongLong(&ok, 16);
  // toLongLong also takes a sign, blanks and "0x"; a reader's number is bare hexadecimal digits.
  bool digitos = !hex.isEmpty();
  for (const QChar c : hex) digitos = digitos && std::isxdigit(static_cast<unsigned char>(c.toLatin1())) != 0;
  if (!ok || !digitos || valor < 0) {
    throw Exception(QString("\"%1\" não é um número hexadecimal válido").arg(hex));
  }
  return QString::number(valor);
}

}  // namespace almitec
