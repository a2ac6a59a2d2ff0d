#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

/// One ticket read back from the raw ESC/POS bytes a totem's printer received.
struct TAlmitecTicketLido {
  QStringList linhas;      ///< the text lines, in order (empty lines included)
  QString codigoBarras;    ///< digits of the last EAN-13 barcode (GS k "C"), empty when none
  int tamanhoCodigo = -1;  ///< the length byte sent with it
  bool centrado = false;   ///< ESC a "1" seen
  bool cortado = false;    ///< ended by a cut (GS V); a ticket without one is still being printed
  /// Commands the reader did not know, as hex (they would show as garbage on a real printer).
  QStringList desconhecidos;
};

/// Reads the printer's byte stream as tickets: a cut ends a ticket. The commands the entry ticket
/// uses are understood (ESC a, ESC E, GS w, GS h, GS H, GS k C, GS V); text bytes are Latin-1.
std::vector<TAlmitecTicketLido> LerTicketsImpressos(const QByteArray& bytes);
