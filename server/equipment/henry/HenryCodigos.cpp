/*
 * Turns numbers read at a Henry controller into the codes that movements are recorded under, and
 * checks which reader reported a read and whether a released exit is still within its deadline.
 * CodigoTicketEntrada picks between a code taken from the number and one taken from the
 * controller's clock.
 */
#include "server/equipment/henry/HenryCodigos.h"

#include <algorithm>

#include <QDateTime>

#include "server/equipment/henry/HenryMessages.h"

namespace henry {

namespace {
// Tickets whose number carries the code inside it: characters 9 to 20.
constexpr qsizetype kInicioCodigoInterno = 8;
constexpr qsizetype kTamanhoCodigoInterno = 12;
// A tolerance beyond any real setting is cut here, so the deadline stays a valid time.
constexpr qint64 kMaiorToleranciaMinutos = 1000LL * 365 * 24 * 60;
}  // namespace

QString CodigoDoNumero(const QString& numero) { return QString::number(TextoParaInt64(numero)); }

QString CodigoDaDataHora(const TDateTime& dataHora) {
  // Qt's "ss", "mm" and "HH" are seconds, minutes and hours in that order, so a clock at 14:07:09
  // ends the code in "090714".
  return dataHora.ToQDateTime().toString(QStringLiteral("yyMMddssmmHH"));
}

QString CodigoTicketEntrada(const QString& numero, const TDateTime& dataHoraEquipamento) {
  if (numero.startsWith(QLatin1String("88"))) return CodigoDoNumero(numero);
  if (numero.startsWith(QLatin1String("00")) || numero.startsWith(QLatin1String("90"))) {
    return CodigoDoNumero(numero.mid(kInicioCodigoInterno, kTamanhoCodigoInterno));
  }
  return CodigoDaDataHora(dataHoraEquipamento);
}

bool LeitoraConfigurada(qint64 leitora, qint64 leitoraAcesso, qint64 leitoraCredenciado) {
  // The range check comes first, so a number outside 0 to kMaiorLeitora is not a match even when a
  // configured reader holds the same value (for example -1 on both sides).
  if (leitora < 0 || leitora > kMaiorLeitora) return false;
  return leitora == leitoraAcesso || leitora == leitoraCredenciado;
}

bool SaidaNoPrazo(const TDateTime& liberado, qint64 toleranciaMinutos, const TDateTime& agora) {
  // The clamp keeps minutes * 60 and addSecs within range. With a release at 10:00 and a tolerance
  // of 15, 10:15:00.000 is still in time and 10:15:00.001 is not.
  const qint64 minutos = std::clamp(toleranciaMinutos, -kMaiorToleranciaMinutos, kMaiorToleranciaMinutos);
  const QDateTime limite = liberado.ToQDateTime().addSecs(minutos * 60);
  return agora.ToQDateTime() <= limite;
}

}  // namespace henry
