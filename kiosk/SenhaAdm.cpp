/*
 * Password comparison over the UTF-8 bytes, folding every byte difference into one accumulator.
 */
#include "kiosk/SenhaAdm.h"

#include <QByteArray>

bool SenhaConfere(const QString& digitada, const QString& esperada) {
  const QByteArray a = digitada.toUtf8();
  const QByteArray b = esperada.toUtf8();
  const qsizetype tamanho = qMax(a.size(), b.size());
  // Unequal lengths already fail; past its end the shorter side reads as zero bytes, so the loop
  // still covers every position.
  unsigned diferenca = a.size() == b.size() ? 0u : 1u;
  for (qsizetype i = 0; i < tamanho; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    diferenca |= static_cast<unsigned>(x ^ y);
  }
  return diferenca == 0;
}
