#pragma once

#include <QString>
#include <QtGlobal>

#include "platform/DateTime.h"

/// The movement codes of the Henry access decision and the small rules it applies to them: how a
/// number read at the controller becomes the code that movements are looked up and recorded under,
/// which reader reported a read, and whether a released movement may still leave. Pure, no I/O.
namespace henry {

/// Highest reader number the controller reports; a number outside 0 to this counts as no reader.
inline constexpr int kMaiorLeitora = 255;
/// The reader whose exits the controller opens with release code 6.
inline constexpr int kLeitoraCodigo6 = 10;

/// A number read at the controller as a code: read as a 64-bit integer and written back in decimal,
/// so leading zeros go ("000123" gives "123"). Throws EConvertError when it is not a whole number.
QString CodigoDoNumero(const QString& numero);

/// The code an entry controller's clock gives a ticket: year, month and day, then seconds, minutes
/// and hours, two digits each ("yymmddssnnhh", 12 digits).
QString CodigoDaDataHora(const TDateTime& dataHora);

/// The code of a ticket read at the ticket reader of an entry controller: a number that begins with
/// "88" is its own code; one that begins with "00" or "90" carries its code in characters 9 to 20;
/// any other is recorded under the code of the controller's clock (CodigoDaDataHora). Throws
/// EConvertError when the part that makes the code is not a whole number.
QString CodigoTicketEntrada(const QString& numero, const TDateTime& dataHoraEquipamento);

/// True when `leitora` is one of the two configured readers, as the controller's reader numbers go
/// (0 to kMaiorLeitora; any other number is neither).
bool LeitoraConfigurada(qint64 leitora, qint64 leitoraAcesso, qint64 leitoraCredenciado);

/// True when a movement released until `liberado` may still leave at `agora`: up to and including
/// `toleranciaMinutos` after the release time (to the millisecond).
bool SaidaNoPrazo(const TDateTime& liberado, qint64 toleranciaMinutos, const TDateTime& agora);

}  // namespace henry
