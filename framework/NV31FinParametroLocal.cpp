/*
 * Reads the receipt printer's model, port and cash-drawer settings from the PRINT section, each
 * with the default passed to its read.
 */
#include "framework/NV31FinParametroLocal.h"

namespace {
const QString kPrint = QStringLiteral("PRINT");
}  // namespace

TPosPrinterModelo TNV31FinParametroLocal::GetModeloImpressora() const {
  return PosPrinterModeloDoNome(LerTexto(kPrint, "MODELNAME", "ppTexto"));
}

QString TNV31FinParametroLocal::GetPortaImpressora() const { return LerTexto(kPrint, "PORT", ""); }

bool TNV31FinParametroLocal::GetAbrirGaveta() const { return LerBoolean(kPrint, "GAVETA", "FALSE"); }
