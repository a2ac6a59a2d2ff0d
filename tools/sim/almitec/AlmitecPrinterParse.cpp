/*
 * Walks the printer's byte stream once while building the current ticket. Text bytes gather into a
 * line that an LF closes, ESC and GS commands set ticket fields or are skipped over a fixed width,
 * and GS V marks the ticket cut and starts a fresh one. Whatever follows the last cut is returned
 * as an uncut ticket, but only if some byte was seen there.
 */
#include "tools/sim/almitec/AlmitecPrinterParse.h"

std::vector<TAlmitecTicketLido> LerTicketsImpressos(const QByteArray& bytes) {
  std::vector<TAlmitecTicketLido> tickets;
  TAlmitecTicketLido atual;
  QByteArray linha;
  bool temConteudo = false;
  // A read past the end gives -1, so a command cut short at the end of the stream matches no case
  // and never indexes out of range.
  const auto byteEm = [&](qsizetype i) -> int { return i < bytes.size() ? static_cast<quint8>(bytes[i]) : -1; };

  qsizetype i = 0;
  while (i < bytes.size()) {
    const int b = byteEm(i);
    if (b == 0x1B) {  // ESC
      const int cmd = byteEm(i + 1);
      const int arg = byteEm(i + 2);
      if (cmd == 'a') {
        atual.centrado = arg == '1' || arg == 1;
      } else if (cmd != 'E') {
        atual.desconhecidos << bytes.mid(i, 2).toHex(' ');
        i += 2;  // the reader does not know its parameters
        temConteudo = true;
        continue;
      }
      // ESC E takes the next byte as its parameter, whatever it is (an LF is not a line feed then).
      i += 3;
      temConteudo = true;
      continue;
    }
    if (b == 0x1D) {  // GS
      const int cmd = byteEm(i + 1);
      if (cmd == 'k' && byteEm(i + 2) == 'C') {
        const int n = byteEm(i + 3);
        atual.tamanhoCodigo = n;
        atual.codigoBarras = QString::fromLatin1(bytes.mid(i + 4, std::max(0, n)));
        i += 4 + std::max(0, n);
      } else if (cmd == 'V') {
        i += 3;
        if (!linha.isEmpty()) atual.linhas << QString::fromLatin1(linha);
        linha.clear();
        atual.cortado = true;
        tickets.push_back(atual);
        atual = {};
        temConteudo = false;
        continue;
      } else {
        if (cmd != 'w' && cmd != 'h' && cmd != 'H') atual.desconhecidos << bytes.mid(i, 3).toHex(' ');
        i += 3;
      }
      temConteudo = true;
      continue;
    }
    if (b == 0x0A) {
      atual.linhas << QString::fromLatin1(linha);
      linha.clear();
    } else {
      linha.append(static_cast<char>(b));
    }
    temConteudo = true;
    ++i;
  }
  if (!linha.isEmpty()) atual.linhas << QString::fromLatin1(linha);
  // A stream that ends right after a cut adds no empty trailing ticket.
  if (temConteudo) tickets.push_back(atual);
  return tickets;
}
