/*
 * Reads the product's shared settings through the base class's typed getters, each passing its row
 * key, the default named in its declaration and, where given, the caller's transaction.
 */
#include "framework/ZVRParametroGlobal.h"

bool TZVRParametroGlobal::GetParam354E470A() { return GetFlag(kParam354E470A, true); }

qint32 TZVRParametroGlobal::GetCodCartaoPerdido(TSQLTransaction* transacao) {
  return GetInteger(kCodCartaoPerdido, 1, transacao);
}

qint32 TZVRParametroGlobal::GetParam43C0D69E(TSQLTransaction* transacao) {
  return GetInteger(kParam43C0D69E, 1, transacao);
}

qint32 TZVRParametroGlobal::GetParam43C1F6B5(TSQLTransaction* transacao) {
  return GetInteger(kParam43C1F6B5, 3, transacao);
}

qint32 TZVRParametroGlobal::GetParam33D277C0(TSQLTransaction* transacao) {
  return GetInteger(kParam33D277C0, 2, transacao);
}

qint64 TZVRParametroGlobal::GetToleranciaSaida(TSQLTransaction* transacao) {
  return GetBigInt(kParam85E1BC48, 5, transacao);
}

// Reads the flag column of the same row whose integer column GetToleranciaSaida reads, so changing
// kParam85E1BC48 moves both settings together.
bool TZVRParametroGlobal::GetUsaNFS() { return GetFlag(kParam85E1BC48, false); }
