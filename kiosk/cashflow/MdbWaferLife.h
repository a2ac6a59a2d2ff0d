#pragma once

#include <QByteArray>
#include <QString>

#include "kiosk/cashflow/CashFlowValor.h"

/// The MDB-to-RS-232 adapter's language: the MDB command bytes it passes to the coin changer
/// (address 08) and the note validator (address 30) as they are, and the text lines of hexadecimal
/// bytes it reports their answers in. No port, no thread: bytes and lines in, bytes and values out.
namespace mdb {

/// RESET of the coin changer: 08.
QByteArray ResetMoedeiro();
/// COIN TYPE: accept every coin type with manual dispense (0C FF FF FF FF), or none (0C 00 00 00 00).
QByteArray TiposMoeda(bool aceitar);
/// EXPANSION alternative payout of `quantidade` units of the coin scaling factor: 0F 02 n.
QByteArray PagarMoedas(quint8 quantidade);
/// RESET of the note validator: 06.
QByteArray ResetNoteiro();
/// BILL TYPE: note types 0 to 4 with escrow (34 00 1F 00 1F), or none (34 00 00 00 00).
QByteArray TiposNota(bool aceitar);
/// ESCROW: stack the note held (35 01) or return it (35 00).
QByteArray Escrow(bool empilhar);

/// What one reply line means.
struct TResposta {
  enum class Tipo {
    Desconhecida,   ///< no known answer: logged only
    NoteiroOcioso,  ///< "30 09": the note validator is there and idle
    Valor,          ///< a note or coin: `valor` without its amount (the driver's setting)
  };
  Tipo tipo = Tipo::Desconhecida;
  TCashFlowValor valor;
};

/// Reads one line (without its terminator). The line must equal a known answer exactly; a coin line
/// of 8 characters ("08 50 03") is read without its last byte, the tube count.
TResposta LerResposta(const QString& linha);

}  // namespace mdb
