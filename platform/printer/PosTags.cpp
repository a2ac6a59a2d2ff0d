/*
 * Splits a receipt text into an ordered list of TPosTag pieces and checks barcode data.
 * PosParseTags collects plain text one character at a time and flushes it before each line feed or
 * tag piece, so the pieces keep their order. MatchTag reads a tag's name, and the two tables
 * decide whether it is a closing simple tag or an opening block tag whose contents run up to its
 * closing tag. Invalido builds the failed barcode result, which keeps the data as given.
 */
#include "platform/printer/PosTags.h"

#include <QHash>

namespace {

constexpr qsizetype kMaxDigitosInterleaved = 254;  // GS k carries the length in one byte, pairs only

// Tags written only in closing form ("</lf>") that carry no value; the keys are lower case because
// MatchTag lowers the name.
const QHash<QString, TPosTagTipo>& TagsSimples() {
  static const QHash<QString, TPosTagTipo> tags = {
      {"lf", TPosTagTipo::Lf},
      {"zera", TPosTagTipo::Zera},
      {"ae", TPosTagTipo::AlinharEsquerda},
      {"ce", TPosTagTipo::AlinharCentro},
      {"ad", TPosTagTipo::AlinharDireita},
      {"linha_simples", TPosTagTipo::LinhaSimples},
      {"corte_parcial", TPosTagTipo::CorteParcial},
      {"corte_total", TPosTagTipo::CorteTotal},
  };
  return tags;
}

// Tags written as an open and close pair; the text between them becomes the piece's value.
const QHash<QString, TPosTagTipo>& TagsBloco() {
  static const QHash<QString, TPosTagTipo> tags = {
      {"barra_mostrar", TPosTagTipo::BarraMostrar},
      {"barra_largura", TPosTagTipo::BarraLargura},
      {"barra_altura", TPosTagTipo::BarraAltura},
      {"ean13", TPosTagTipo::Ean13},
      {"inter", TPosTagTipo::Inter},
  };
  return tags;
}

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }

// A tag at `start` ("<name>" or "</name>"): its name, whether it closes, and the index after its ">".
bool MatchTag(const QString& s, qsizetype start, QString* name, bool* closing, qsizetype* end) {
  qsizetype i = start + 1;
  *closing = i < s.size() && s[i] == '/';
  if (*closing) ++i;
  const qsizetype nameStart = i;
  while (i < s.size() && IsNameChar(s[i])) ++i;
  // A name needs at least one letter, digit or underscore and must be followed at once by '>', so
  // "<ce >", "<>" and "</>" are not tags.
  if (i == nameStart || i >= s.size() || s[i] != '>') return false;
  *name = s.mid(nameStart, i - nameStart).toLower();
  *end = i + 1;
  return true;
}

bool AllDigits(const QString& s) {
  for (QChar c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

TPosBarcode Invalido(const QString& conteudo) { return {false, QString(), conteudo.simplified()}; }

}  // namespace

std::vector<TPosTag> PosParseTags(const QString& texto, bool decodificarTags) {
  std::vector<TPosTag> tags;
  QString text;
  auto flush = [&] {
    if (!text.isEmpty()) tags.push_back({TPosTagTipo::Texto, text});
    text.clear();
  };
  auto push = [&](TPosTagTipo tipo, QString valor = QString()) {
    flush();
    tags.push_back({tipo, std::move(valor)});
  };

  qsizetype i = 0;
  while (i < texto.size()) {
    const QChar c = texto[i];
    if (c == '\r' || c == '\n') {
      push(TPosTagTipo::Lf);
      // "\r\n" is one line feed; "\n\r" or "\r\r" give two.
      i += (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (c == '<' && decodificarTags) {
      QString name;
      bool closing = false;
      qsizetype end = 0;
      if (MatchTag(texto, i, &name, &closing, &end)) {
        if (closing && TagsSimples().contains(name)) {
          push(TagsSimples().value(name));
          i = end;
          continue;
        }
        if (!closing && TagsBloco().contains(name)) {
          const QString closeTag = "</" + name + ">";
          // The contents are taken as written up to the first matching close, so line breaks and
          // control characters inside it are not filtered; without a close, the '<' falls through
          // and becomes text.
          const qsizetype close = texto.indexOf(closeTag, end, Qt::CaseInsensitive);
          if (close >= 0) {
            push(TagsBloco().value(name), texto.mid(end, close - end));
            i = close + closeTag.size();
            continue;
          }
        }
      }
    }
    if (c == '\t')
      text += ' ';
    else if (c.category() != QChar::Other_Control)
      text += c;
    ++i;
  }
  flush();
  return tags;
}

int PosEan13DigitoVerificador(const QString& dozeDigitos) {
  int sum = 0;
  for (qsizetype i = 0; i < dozeDigitos.size() && i < 12; ++i)
    sum += (dozeDigitos[i].unicode() - '0') * (i % 2 == 0 ? 1 : 3);
  // Weights alternate 1 and 3 from the first digit; the outer % 10 turns a sum ending in 0 into 0
  // rather than 10. Example: "400638133393" sums to 89, which gives 1.
  return (10 - sum % 10) % 10;
}

TPosBarcode PosEan13(const QString& conteudo) {
  const QString digits = conteudo.trimmed();
  if (digits.isEmpty() || !AllDigits(digits) || digits.size() > 13) return Invalido(conteudo);
  if (digits.size() == 13) {
    const QString data = digits.left(12);
    if (PosEan13DigitoVerificador(data) != digits[12].unicode() - '0') return Invalido(conteudo);
    return {true, data, digits};
  }
  // Example: "123" pads to "000000000123", whose weighted sum is 3+2+9=14, so the readable text is
  // "0000000001236".
  const QString data = digits.rightJustified(12, '0');
  return {true, data, data + QString::number(PosEan13DigitoVerificador(data))};
}

TPosBarcode PosInterleaved2de5(const QString& conteudo) {
  QString digits = conteudo.trimmed();
  if (digits.isEmpty() || !AllDigits(digits)) return Invalido(conteudo);
  // Padding comes before the length check, so 253 digits pass as 254, while 255 become 256 and
  // fail.
  if (digits.size() % 2 != 0) digits.prepend('0');
  if (digits.size() > kMaxDigitosInterleaved) return Invalido(conteudo);
  return {true, digits, digits};
}
