/*
 * Splits incoming bytes into commands by the length Tamanho gives for each first byte, holding an
 * incomplete tail in pendente_ for later Feed calls.
 */
#include "tools/sim/mdb/MdbComandos.h"

namespace {
qsizetype Tamanho(quint8 comando) {
  switch (comando) {
    case 0x0C:
    case 0x34:
      return 5;
    case 0x0F:
      return 3;
    case 0x35:
      return 2;
    default:
      return 1;
  }
}
}  // namespace

std::vector<QByteArray> TMdbComandoDecoder::Feed(const QByteArray& bytes) {
  pendente_ += bytes;
  std::vector<QByteArray> comandos;
  while (!pendente_.isEmpty()) {
    const qsizetype n = Tamanho(static_cast<quint8>(pendente_[0]));
    // E.g. 0F followed by one byte waits here for a third byte.
    if (pendente_.size() < n) break;
    comandos.push_back(pendente_.left(n));
    pendente_.remove(0, n);
  }
  return comandos;
}
