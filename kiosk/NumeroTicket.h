#pragma once

#include <QString>

/// The number a ticket read is looked up by. With the barcode type exactly "EAN13" (letter case
/// included) and the check digit ignored, a read of exactly 13 characters loses its 13th, the EAN-13
/// check digit the entry totem printed; any other type or length is looked up as read.
QString NumeroTicketParaConsulta(const QString& lido, const QString& tipoCodBar, bool ignorarDigitoVerificador);
