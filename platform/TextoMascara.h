#pragma once

#include <QString>

/// Text utilities of the touch dialogs: digit filters and input masks.
///
/// A mask is a text where "*" marks a position for one typed character and any other character is
/// a literal shown as it is ("**/**" shows 12/34 for the typed 1234). Both directions work position
/// by position on the text with blanks and control characters trimmed from both ends.
namespace texto_mascara {

/// The text without blanks and control characters (anything up to U+0020) at either end.
QString Aparar(const QString& texto);

/// Only the digits "0" to "9" of the text, in order.
QString SomenteDigitos(const QString& texto);

/// The typed characters of a masked text: for each position up to the shorter of mask and text, the
/// character stays where the mask has "*" or where it differs from the mask's literal; a character
/// equal to the literal at its position is dropped, and so is everything beyond the mask's length.
QString RemoverMascara(const QString& texto, const QString& mascara);

/// Lays typed characters into the mask: each "*" takes the next character, every other mask
/// character is copied; it stops as soon as either the mask or the text is used up, so literals
/// after the last filled position are not added ("**/**" with 123 gives 12/3, with 12 gives 12).
QString AplicarMascara(const QString& texto, const QString& mascara);

}  // namespace texto_mascara
