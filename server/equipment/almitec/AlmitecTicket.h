#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "platform/DateTime.h"

/// The entry ticket the Almitec entry totem prints: raw ESC/POS bytes, one write per piece.
namespace almitec {

/// What the entry ticket shows: the company record's fields and the new movement.
struct TAlmitecTicketEntrada {
  QString nomeEmpresa;   ///< NM_EMPRESA
  QString cnpj;          ///< NU_CNPJ
  QString logradouro;    ///< DE_LOGRADOURO (line left out when empty)
  QString bairro;        ///< DE_BAIRRO (line left out when empty)
  QString cidade;        ///< DE_CIDADE
  QString uf;            ///< DE_UF (city line left out when both are empty)
  QString movimentoID;   ///< ID of the new parking movement, printed on the "Tiket" line
  TDateTime entrada;     ///< entry date-time
  QString numeroTicket;  ///< the 12-digit ticket number the EAN-13 barcode carries
};

/// The ticket as the printer receives it: the pieces up to the barcode, then the footer and the cut.
/// Each piece is one write on the printer link.
struct TAlmitecTicketPecas {
  std::vector<QByteArray> cabecalho;  ///< centring, emphasis byte, company lines, ticket, entry, barcode
  std::vector<QByteArray> rodape;     ///< "Sistema Zelvor", "Seja bem vindo", feed, cut
  QByteArray Bytes() const;
};

/// Lays the ticket out. Raises Exception when the ticket number is not 12 digits, since the printer
/// cannot print it as an EAN-13 barcode.
TAlmitecTicketPecas AlmitecTicketEntrada(const TAlmitecTicketEntrada& dados);

/// A text of the company record as the printer link carries it: accents dropped (the printer's
/// code page is unknown), control characters as blanks (they would be taken as printer commands),
/// any other character outside ASCII as "?".
QByteArray TextoImpressora(const QString& texto);

}  // namespace almitec
