/*
 * Reads one finance flag from the shared settings, defaulting to true.
 */
#include "framework/NV31FinParametroGlobal.h"

bool TNV31FinParametroGlobal::GetFecharCaixaDiaAnterior() { return GetFlag(kFecharCaixaDiaAnterior, true); }
