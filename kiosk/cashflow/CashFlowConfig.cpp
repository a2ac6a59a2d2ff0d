/*
 * Builds the cash acceptor's settings from the local parameters and copies them onto a driver.
 */
#include "kiosk/cashflow/CashFlowConfig.h"

#include "framework/ZVRParametroLocal.h"
#include "kiosk/cashflow/NV31DeviceCashFlowMDB2RS232WaferLife.h"
#include "platform/Exception.h"

TCashFlowConfig TCashFlowConfig::Ler(const TZVRParametroLocal& p) {
  TCashFlowConfig c;
  c.logAtivo = p.GetModoDebug();
  c.autoRecolherNota = p.GetCashFlowAutoRecolherNota();
  c.aceitaMoeda = p.GetCashFlowAceitaMoeda();
  c.aceitaNota = p.GetCashFlowAceitaNota();
  c.porta = p.GetPorta();
  // Keys A to E land at indexes 0 to 4, the Indice that a reported note or coin carries.
  c.valorMoeda = {p.GetValorMoedaA(), p.GetValorMoedaB(), p.GetValorMoedaC(), p.GetValorMoedaD(), p.GetValorMoedaE()};
  c.valorNota = {p.GetValorNotaA(), p.GetValorNotaB(), p.GetValorNotaC(), p.GetValorNotaD(), p.GetValorNotaE()};
  c.menorValor = p.GetMenorValor();
  // A zero or negative value stops the read with an exception, since payback divides amounts by
  // this value.
  if (c.menorValor <= TMoney()) {
    throw Exception(QStringLiteral("CONFIG.INI, seção CASHFLOW: MENORVALOR deve ser maior que zero quando "
                                   "USACASHFLOW está ligado (valor lido: %1).")
                        .arg(FormatMoneyBR(c.menorValor)));
  }
  return c;
}

// menorValor is not copied to the driver here.
void TCashFlowConfig::Aplicar(TNV31DeviceCashFlowMDB2RS232WaferLife& driver) const {
  driver.SetLog(logAtivo);
  driver.AutoRecolherNota = autoRecolherNota;
  driver.AceitaMoeda = aceitaMoeda;
  driver.AceitaNota = aceitaNota;
  driver.SetPorta(porta);
  driver.ValorMoeda = valorMoeda;
  driver.ValorNota = valorNota;
}
