/*
 * Builds a parking receipt as one string of printer tags from a TReciboDados, reading nothing
 * itself. Each text line is wrapped in an alignment tag and a line-feed tag. The order is fixed:
 * company header, movement lines, amounts and payments, an optional barcode, optional card text,
 * the footer and a partial cut.
 */
#include "domain/Recibo.h"

#include "domain/ZVRFuncoesAcesso.h"

namespace {

constexpr int kLarguraValor = 10;
constexpr int kLarguraFormaPgto = 11;
constexpr int kDigitosCodigoBarras = 12;
constexpr int kLinhasFinais = 4;

QString Momento(TDateTime momento) { return momento.Format("dd/mm/yyyy - hh:nn:ss"); }

QString Centro(const QString& texto) { return "</ce>" + texto + "</lf>"; }
QString Esquerda(const QString& texto) { return "</ae>" + texto + "</lf>"; }

}  // namespace

QString FormatarValorRecibo(TMoney valor, QChar separadorDecimal) {
  QString texto = valor.ToDecimalString(2);
  texto.replace('.', separadorDecimal);
  // For example, 1234.5 gives "1234.50", then "1234,50" with ',' as the separator, then "
  // 1234,50".
  return texto.rightJustified(kLarguraValor, ' ');
}

QString CodigoBarrasRecibo(const QString& numTicket) {
  const QString numero = TZVRFuncoesAcesso::LimparNumero(numTicket);
  // For example, " 123 " gives "000000000123", and "12345678901234" gives "123456789012".
  return numero.size() >= kDigitosCodigoBarras ? numero.left(kDigitosCodigoBarras)
                                               : numero.rightJustified(kDigitosCodigoBarras, '0');
}

QString MontarTextoRecibo(const TReciboDados& d) {
  const auto valor = [&d](TMoney v) { return FormatarValorRecibo(v, d.SeparadorDecimal); };

  QString t = "</zera></lf>";
  t += Centro(d.NM_EMPRESA);
  t += "</ce>CNPJ: " + d.NU_CNPJ + "</lf>";
  t += Centro(d.DE_LOGRADOURO);
  t += Centro(d.DE_BAIRRO);
  t += Centro(d.DE_CIDADE + " - " + d.DE_UF);
  t += "</ae></Linha_Simples>";

  t += Esquerda("  Recibo Nr: " + d.MovtoID);
  t += Esquerda("      Placa: " + d.Placa);
  t += Esquerda("    Entrada: " + Momento(d.DhEntrada));
  t += Esquerda("  Pagamento: " + Momento(d.DhCalculo));
  if (d.MostrarSaida) {
    t += Esquerda("      Saida: " + Momento(d.DhSaida));
    t += Esquerda("Permanencia: " + d.PermanenciaTexto);
  } else {
    t += Esquerda("  Saida ate: " + Momento(d.DhLiberado));
  }
  t += Esquerda("     Tabela: " + d.NM_PRODUTO);
  // The agreement share is not the driver's to pay and is not printed.
  t += Esquerda("      Total: R$ " + valor(d.Valor));
  for (const TReciboPagamento& p : d.Pagamentos)
    t += Esquerda(TZVRFuncoesAcesso::LimparNumero(p.DE_FORMA_PGTO).rightJustified(kLarguraFormaPgto, ' ') + ": R$ " +
                  valor(p.VL_BAIXA));
  t += Esquerda("      Troco: R$ " + valor(d.Troco));
  t += "</Linha_Simples></lf>";

  if (d.CodBarrasSaida) {
    // These barcode settings are written before the type check, so they are printed for any
    // TipoCodBar.
    t += "<barra_mostrar>1</barra_mostrar><barra_largura>5</barra_largura><barra_altura>120</barra_altura>";
    const QString codigo = CodigoBarrasRecibo(d.NumTicketExibicao);
    if (d.TipoCodBar == "EAN13")
      t += "</ce><ean13>" + codigo + "</ean13>";
    else if (d.TipoCodBar == "CODE25")
      t += "</ce><inter>" + codigo + "</inter>";
    t += "</Linha_Simples>";
  }

  if (!d.TextoCartao.isEmpty()) t += "</Linha_Simples>" + d.TextoCartao + "</Linha_Simples>";

  t += Centro("Sistema Zelvor");
  t += Centro("OBRIGADO PELA PREFERENCIA");
  t += Centro("VOLTE SEMPRE");
  for (int i = 0; i < kLinhasFinais; ++i) t += "</ae> </lf>";
  t += "</corte_parcial>";
  return t;
}
