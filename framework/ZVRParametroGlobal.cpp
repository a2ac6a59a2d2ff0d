#include "framework/ZVRParametroGlobal.h"

bool TZVRParametroGlobal::GetParam354E470A() { return GetFlag(kParam354E470A, true); }

qint32 TZVRParametroGlobal::GetCodCartaoPerdido() { return GetInteger(kCodCartaoPerdido, 1); }

qint32 TZVRParametroGlobal::GetParam43C0D69E() { return GetInteger(kParam43C0D69E, 1); }

qint32 TZVRParametroGlobal::GetParam43C1F6B5() { return GetInteger(kParam43C1F6B5, 3); }

qint32 TZVRParametroGlobal::GetParam33D277C0() { return GetInteger(kParam33D277C0, 2); }

qint64 TZVRParametroGlobal::GetToleranciaSaida() { return GetBigInt(kParam85E1BC48, 5); }

bool TZVRParametroGlobal::GetUsaNFS() { return GetFlag(kParam85E1BC48, false); }
