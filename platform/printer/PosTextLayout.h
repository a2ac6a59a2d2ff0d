#pragma once

#include <QString>

#include "platform/printer/PosEscPos.h"

/// Lays out a receipt text as plain text, the way the paper would show it; a pure function.
///
/// Each line is `Colunas` wide: a line longer than that continues on the next one, as on paper. "</ce>" and
/// "</ad>" centre or right-align the lines that start after them (a line takes the alignment in force when
/// its first character is written), "</ae>" aligns left. "</Linha_Simples>" is a line of "-", a barcode is
/// a line with its readable digits (EAN-13 with its check digit), a reset, a cut and a barcode finish a line
/// that holds text; the barcode settings print nothing. The result ends with a line break when not empty.
/// `CodificarPagina` has no effect: the text stays Unicode.
QString PosRenderTexto(const QString& texto, const TPosLayout& layout = {});
