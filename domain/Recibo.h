#pragma once

#include <QChar>
#include <QString>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Money.h"

class TZVRAcesso;

/// One payment line of a receipt.
struct TReciboPagamento {
  QString DE_FORMA_PGTO;
  TMoney VL_BAIXA;
};

/// Everything a paid exit's receipt shows, gathered from the movement, its price table, the company
/// record, the payments and the settings.
struct TReciboDados {
  // Company header (SEG_EMPRESA).
  QString NM_EMPRESA;
  QString NU_CNPJ;
  QString DE_LOGRADOURO;
  QString DE_BAIRRO;
  QString DE_CIDADE;
  QString DE_UF;

  QString MovtoID;
  QString Placa;
  TDateTime DhEntrada;
  /// The moment the stay was charged up to.
  TDateTime DhCalculo;
  TDateTime DhSaida;
  /// The release deadline: the exit must happen before it.
  TDateTime DhLiberado;
  QString PermanenciaTexto;
  QString NM_PRODUTO;
  TMoney Valor;
  std::vector<TReciboPagamento> Pagamentos;
  TMoney Troco;
  QString NumTicketExibicao;
  QString TextoCartao;

  /// Exit time and permanence printed; otherwise the release deadline ("Saida ate").
  bool MostrarSaida = true;
  /// The ticket's barcode printed (CODBARRASSAIDA).
  bool CodBarrasSaida = true;
  /// "EAN13" or "CODE25"; any other text prints the barcode settings but no barcode.
  QString TipoCodBar;
  /// Decimal separator of the amounts (the system's).
  QChar SeparadorDecimal = QLatin1Char(',');
};

/// An amount as the receipt shows it: two decimals with the given separator, filled on the left with
/// blanks to 10 characters (a longer text stays whole).
QString FormatarValorRecibo(TMoney valor, QChar separadorDecimal);

/// The barcode digits of a ticket number: blanks at its ends removed, filled on the left with zeros to
/// 12 characters, or cut to its first 12 when longer.
QString CodigoBarrasRecibo(const QString& numTicket);

/// The receipt of one copy in the receipt printer's tag language; a pure function.
QString MontarTextoRecibo(const TReciboDados& dados);

/// The receipt's data for a paid exit, read afresh: the movement, its price table's product, the
/// company record, the settlements of its financial movement, the settings and the system's decimal
/// separator. Throws Exception when the price table, its product, a settlement's payment form or an
/// application member it reads is missing.
TReciboDados ColetarDadosRecibo(TZVRAcesso& acesso, const QString& textoCartao, TMoney troco);
