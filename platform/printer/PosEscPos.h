#pragma once

#include <QByteArray>
#include <QString>

/// How a receipt text is laid out for the printer.
struct TPosLayout {
  /// Characters per line in the normal font (a "</Linha_Simples>" is this many "-").
  int Colunas = 48;
  /// True: tags become printer commands; false: they are printed as written.
  bool DecodificarTags = true;
  /// True: the printer is set to code page 850 and the text converted to it (Portuguese accents print);
  /// false: the text goes as UTF-8 and the printer's code page is left alone.
  bool CodificarPagina = true;
};

/// ESC/POS (Epson command set) bytes the receipt printer understands.
namespace EscPos {
inline constexpr char ESC = 0x1B;
inline constexpr char GS = 0x1D;
inline constexpr char LF = 0x0A;
/// ESC t: the code page in which the text is written; 2 is PC850 (Multilingual Latin I).
inline constexpr char kPaginaPC850 = 2;
/// GS k symbologies (function B): EAN-13 and interleaved 2 of 5.
inline constexpr int kBarrasEan13 = 67;
inline constexpr int kBarrasInterleaved = 70;
/// Barcode settings after a reset: digits under the bars, narrowest bar 3 dots, bars 162 dots high.
inline constexpr bool kBarraMostrarPadrao = true;
inline constexpr int kBarraLarguraPadrao = 3;
inline constexpr int kBarraAlturaPadrao = 162;
/// Range the printer takes for GS w (bar width) and GS h (bar height).
inline constexpr int kBarraLarguraMin = 2, kBarraLarguraMax = 6;
inline constexpr int kBarraAlturaMin = 1, kBarraAlturaMax = 255;
/// ESC p drawer pulse: on 50 x 2 ms, off 200 x 2 ms.
inline constexpr char kGavetaPulsoLigado = 50;
inline constexpr char kGavetaPulsoDesligado = static_cast<char>(200);
}  // namespace EscPos

/// Renders a receipt text in the tag language to ESC/POS bytes (Epson command set); a pure function.
///
/// With `CodificarPagina` the bytes start with ESC t 2 (PC850) and "</zera>" gives ESC @ followed by ESC t 2
/// again, since the reset brings the printer back to its own code page. Tags: "</lf>" LF; "</ae>", "</ce>",
/// "</ad>" ESC a 0/1/2; "</Linha_Simples>" a line of "-" as wide as `Colunas`, then LF; "</corte_parcial>"
/// GS V 66 0 and "</corte_total>" GS V 65 0 (the printer feeds to its cutter before cutting); barcodes
/// GS H, GS w, GS h with the current settings, then GS k 67 (EAN-13, 12 data digits: the printer adds the
/// check digit) or GS k 70 (interleaved 2 of 5). A reset, a line, a cut and a barcode first finish a line
/// that holds text, so nothing already written is lost or cut through. A barcode whose data its symbology
/// cannot carry is printed as text on a line of its own; an empty one prints nothing. A setting whose
/// value is not a number is ignored; out-of-range widths and heights are brought into the printer's range.
QByteArray PosRenderEscPos(const QString& texto, const TPosLayout& layout = {});

/// Text in code page 850. Characters the page lacks fall back to their letter without the accent
/// (when that is plain ASCII) or to "?".
QByteArray PosEncodePC850(const QString& texto);

/// ESC p: a pulse on the drawer kick-out connector; drawer 1 is pin 2, drawer 2 is pin 5.
QByteArray PosEscPosGaveta(int gaveta);
/// GS V 66 0 (partial cut) or GS V 65 0 (full cut).
QByteArray PosEscPosCorte(bool parcial);
