#pragma once

#include <QByteArrayView>
#include <QString>

/// What the totems make of the bytes a card or barcode reader sends.
namespace almitec {

/// The characters a totem keeps from a read: among all bytes but the last (the reader's
/// terminator), in order, those that are "0"-"9", "A"-"U", "W"-"Y", "a"-"u" or "w"-"y".
QString FiltrarLeitura(QByteArrayView bytes);

/// A hexadecimal text written in decimal ("00000001F4" gives "500"). Raises Exception when the
/// text is empty, is not hexadecimal or does not fit in 63 bits.
QString HexParaDecimal(const QString& hex);

}  // namespace almitec
