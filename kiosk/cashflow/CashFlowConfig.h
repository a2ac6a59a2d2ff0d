#pragma once

#include <QString>
#include <array>

#include "platform/Money.h"

class TZVRParametroLocal;
class TNV31DeviceCashFlowMDB2RS232WaferLife;

/// The cash acceptor's settings from the terminal's CONFIG.INI (section CASHFLOW, and MODODEBUGER of
/// section USER for the driver's log), read once when the kiosk creates the driver.
struct TCashFlowConfig {
  bool logAtivo = false;
  bool autoRecolherNota = false;
  bool aceitaMoeda = false;
  bool aceitaNota = false;
  QString porta;
  std::array<TMoney, 5> valorMoeda{};
  std::array<TMoney, 5> valorNota{};
  /// The coin change is paid out in.
  TMoney menorValor;

  /// Reads every key (writing back the defaults of missing ones). Raises Exception when MENORVALOR
  /// is not above 0: change and money given back are counted in coins of that value.
  static TCashFlowConfig Ler(const TZVRParametroLocal& parametros);
  /// Gives the settings to a driver that has not started yet.
  void Aplicar(TNV31DeviceCashFlowMDB2RS232WaferLife& driver) const;
};
