#pragma once

#include <QString>

#include "framework/BRX_ParametroLocal.h"
#include "platform/printer/PosPrinter.h"

/// The kiosk terminal's receipt-printer settings in CONFIG.INI.
class TNV31FinParametroLocal : public TBRXParametroLocal {
 public:
  using TBRXParametroLocal::TBRXParametroLocal;

  /// MODELNAME (default "ppTexto") compared exactly, letter case included; any other text gives ppTexto.
  TPosPrinterModelo GetModeloImpressora() const;
  /// Port of the receipt printer (PORT, default empty).
  QString GetPortaImpressora() const;
  /// The receipt opens the cash drawer (GAVETA, default FALSE).
  bool GetAbrirGaveta() const;
};
