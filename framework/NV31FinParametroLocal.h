#pragma once

#include <QString>

#include "framework/BRX_ParametroLocal.h"

/// The kiosk terminal's receipt-printer settings in CONFIG.INI.
class TNV31FinParametroLocal : public TBRXParametroLocal {
 public:
  using TBRXParametroLocal::TBRXParametroLocal;

  /// Receipt printer models by number, as MODELNAME names them.
  enum TModeloImpressora {
    ppTexto = 0,
    ppEscPosEpson = 1,
    ppEscBematech = 2,
    ppEscDaruma = 3,
    ppEscVox = 4,
    ppEscDiebold = 5,
    ppEscEpsonP2 = 6,
    ppCustomPos = 7,
    ppEscPosStar = 8,
    ppEscZJiang = 9,
    ppEscGPrinter = 10,
    ppEscDatecs = 11,
    ppExterno = 12,
  };

  /// MODELNAME (default "ppTexto") compared exactly, letter case included; any other text gives ppTexto.
  TModeloImpressora GetModeloImpressora() const;
  /// Port of the receipt printer (PORT, default empty).
  QString GetPortaImpressora() const;
  /// The receipt opens the cash drawer (GAVETA, default FALSE).
  bool GetAbrirGaveta() const;

  /// The model named exactly `nome`, or ppTexto.
  static TModeloImpressora ModeloPorNome(const QString& nome);
};
