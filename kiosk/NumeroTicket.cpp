/*
 * Trims the check digit off 13-character EAN13 reads when set to ignore it; any other read is
 * looked up unchanged.
 */
#include "kiosk/NumeroTicket.h"

namespace {
constexpr int kTamanhoEan13 = 13;
}  // namespace

QString NumeroTicketParaConsulta(const QString& lido, const QString& tipoCodBar, bool ignorarDigitoVerificador) {
  if (tipoCodBar == QLatin1String("EAN13") && ignorarDigitoVerificador && lido.size() == kTamanhoEan13)
    return lido.left(kTamanhoEan13 - 1);
  return lido;
}
