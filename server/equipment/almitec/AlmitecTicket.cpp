/*
 * Lays out the entry ticket as ESC/POS byte pieces. Company texts go through TextoImpressora
 * before they are written. The ticket number must be 12 digits, because it goes into an EAN-13
 * barcode command with a length byte of 12. The header pieces end with the barcode, and the footer
 * pieces end with the cut. Bytes() joins both for a single write.
 */
#include "server/equipment/almitec/AlmitecTicket.h"

#include "platform/Exception.h"

namespace almitec {

namespace {
constexpr char LF = 0x0A;
constexpr int kDigitosTicket = 12;

QByteArray Bytes(std::initializer_list<int> valores) {
  QByteArray b;
  for (const int v : valores) b.append(static_cast<char>(v));
  return b;
}

QByteArray Linha(const QString& texto) { return TextoImpressora(texto) + LF; }

bool SoDigitos(const QString& texto) {
  for (const QChar c : texto) {
    if (c < QChar('0') || c > QChar('9')) return false;
  }
  return true;
}
}  // namespace

QByteArray TextoImpressora(const QString& texto) {
  // Form D splits an accented letter into its base and a combining mark, and the loop drops the
  // mark: "São" gives "Sao", while "€" has no base letter and becomes "?".
  const QString decomposto = texto.normalized(QString::NormalizationForm_D);
  QByteArray bytes;
  bytes.reserve(decomposto.size());
  for (const QChar c : decomposto) {
    if (c.category() == QChar::Mark_NonSpacing) continue;
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F) {
      bytes.append(' ');
    } else if (u < 0x80) {
      bytes.append(static_cast<char>(u));
    } else {
      bytes.append('?');
    }
  }
  return bytes;
}

// Header first, then footer, in push order, which is the order the printer must receive them.
QByteArray TAlmitecTicketPecas::Bytes() const {
  QByteArray todos;
  for (const QByteArray& p : cabecalho) todos += p;
  for (const QByteArray& p : rodape) todos += p;
  return todos;
}

TAlmitecTicketPecas AlmitecTicketEntrada(const TAlmitecTicketEntrada& d) {
  // Checked before any piece is built, so a bad number yields no partial ticket.
  if (d.numeroTicket.size() != kDigitosTicket || !SoDigitos(d.numeroTicket)) {
    throw Exception(
        QString("Número de ticket \"%1\" não tem 12 dígitos para o código de barras EAN-13").arg(d.numeroTicket));
  }
  TAlmitecTicketPecas t;
  auto& c = t.cabecalho;
  c.push_back(Bytes({0x1B, 0x61, 0x31}));  // ESC a "1": centred
  // ESC E takes the next byte written as its parameter: the first LF below (bit 0 clear: not bold).
  c.push_back(Bytes({0x1B, 0x45}));
  c.push_back(Bytes({LF, LF}));
  c.push_back(Linha(d.nomeEmpresa));
  c.push_back(TextoImpressora("CNPJ: ") + TextoImpressora(d.cnpj) + LF);
  if (!d.logradouro.isEmpty()) c.push_back(Linha(d.logradouro));
  if (!d.bairro.isEmpty()) c.push_back(Linha(d.bairro));
  // Either of the two parts is enough to print the line, so a missing city prints " - SP".
  if (!d.cidade.isEmpty() || !d.uf.isEmpty()) c.push_back(Linha(d.cidade + " - " + d.uf));
  c.push_back(Linha("  Tiket: " + d.movimentoID));
  c.push_back(Linha("Entrada: " + d.entrada.Format("dd/mm/yyyy - hh:nn:ss")));
  QByteArray barras = Bytes({0x1D, 0x77, 0x03,    // GS w 3: module width
                             0x1D, 0x68, 0x7F,    // GS h 127: height
                             0x1D, 0x48, 0x02,    // GS H 2: digits below
                             0x1D, 0x6B, 0x43});  // GS k "C": EAN-13, length and digits follow
  // The length byte comes before the digits: 0x0C, then the twelve Latin-1 digits, then LF.
  barras.append(static_cast<char>(kDigitosTicket));
  barras.append(d.numeroTicket.toLatin1());
  barras.append(LF);
  c.push_back(barras);

  auto& r = t.rodape;
  r.push_back(Linha("Sistema Zelvor"));
  r.push_back(Linha("Seja bem vindo"));
  // Three pairs, six line feeds, move the printed text past the cutter before GS V.
  for (int i = 0; i < 3; ++i) r.push_back(Bytes({LF, LF}));
  r.push_back(Bytes({0x1D, 0x56, 0x00}));  // GS V 0: cut
  return t;
}

}  // namespace almitec
