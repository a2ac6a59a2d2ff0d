#pragma once

#include <QString>
#include <vector>

/// Kind of one piece of a receipt text written in the printer's tag language.
enum class TPosTagTipo {
  Texto,            // printable text, without line breaks
  Lf,               // "</lf>", or a line break written in the text
  Zera,             // "</zera>": reset the printer
  AlinharEsquerda,  // "</ae>"
  AlinharCentro,    // "</ce>"
  AlinharDireita,   // "</ad>"
  LinhaSimples,     // "</linha_simples>": a full line of "-"
  CorteParcial,     // "</corte_parcial>"
  CorteTotal,       // "</corte_total>"
  BarraMostrar,     // "<barra_mostrar>n</barra_mostrar>": digits under the bars (0 = no)
  BarraLargura,     // "<barra_largura>n</barra_largura>": width of the narrowest bar
  BarraAltura,      // "<barra_altura>n</barra_altura>": height of the bars in dots
  Ean13,            // "<ean13>digits</ean13>"
  Inter,            // "<inter>digits</inter>": interleaved 2 of 5
};

/// One piece of a receipt text: a tag, or the text between tags.
struct TPosTag {
  TPosTagTipo Tipo = TPosTagTipo::Texto;
  /// The text of a Texto piece, or the contents of a block tag (barcode data, a setting's value).
  QString Valor;
  bool operator==(const TPosTag&) const = default;
};

/// Splits a receipt text into tags and text. Tag names match regardless of letter case ("</Linha_Simples>").
/// Anything that looks like a tag but is not one the printer knows (an unknown name, a block tag without its
/// closing tag, a closing tag alone) stays text and is printed as written, so no character of the receipt
/// is lost. With `decodificarTags` false every tag is text.
/// Line breaks in the text ("\r\n", "\n" or "\r") become line feeds; a tab becomes a blank; every other
/// control character is dropped, so no text can slip printer commands onto the paper.
std::vector<TPosTag> PosParseTags(const QString& texto, bool decodificarTags = true);

/// A barcode's data as the printer takes it.
struct TPosBarcode {
  /// False when the symbology cannot carry the data (letters, too long, a wrong EAN-13 check digit).
  bool Valido = false;
  /// The digits sent to the printer (EAN-13: the 12 data digits, the printer adds the check digit).
  QString Dados;
  /// The text a reader sees under the bars (EAN-13: all 13 digits); for invalid data, the data as given.
  QString Legivel;
};

/// EAN-13: up to 12 digits are filled on the left with zeros to 12; 13 digits must end in their check digit.
TPosBarcode PosEan13(const QString& conteudo);
/// Interleaved 2 of 5: digits only, in pairs; an odd count gets a leading zero (the number it reads is
/// the same). At most 254 digits.
TPosBarcode PosInterleaved2de5(const QString& conteudo);
/// The EAN-13 check digit of 12 digits.
int PosEan13DigitoVerificador(const QString& dozeDigitos);
