/*
 * Writes and reads the text form of TTefLinha. Texto joins the word and the `key=value` fields in
 * the order they were added, quoting a value when PrecisaAspas asks for it; Ler splits such text
 * back, and LerEntreAspas undoes ComAspas's escapes. Com appends with no checks, while Ler rejects
 * a field without "=", an invalid or repeated key, text stuck to a closing quote, an unclosed
 * quote and an unknown escape.
 */
#include "platform/tef/TefLinha.h"

#include "platform/tef/TefTipos.h"

namespace {

bool PrecisaAspas(const QString& valor) {
  // An empty value is quoted, so it is written as `key=""`.
  if (valor.isEmpty()) return true;
  for (QChar c : valor)
    if (c.isSpace() || c == '"' || c == '\\') return true;
  return false;
}

// Example: `a"b` becomes `"a\"b"`. Tabs and other blanks stay as they are inside the quotes.
QString ComAspas(const QString& valor) {
  QString texto = QStringLiteral("\"");
  for (QChar c : valor) {
    if (c == '"' || c == '\\')
      texto += QStringLiteral("\\") + c;
    else if (c == '\r')
      texto += QStringLiteral("\\r");
    else if (c == '\n')
      texto += QStringLiteral("\\n");
    else
      texto += c;
  }
  return texto + '"';
}

// Letters, digits, '_' and '-', so "53" and "operator-text" are valid keys.
bool ChaveValida(const QString& chave) {
  if (chave.isEmpty()) return false;
  for (QChar c : chave)
    if (!c.isLetterOrNumber() && c != '_' && c != '-') return false;
  return true;
}

// Reads the quoted value that starts at `texto[i]` (the opening quote); leaves `i` after the closing one.
QString LerEntreAspas(const QString& texto, qsizetype& i) {
  QString valor;
  for (++i; i < texto.size(); ++i) {
    const QChar c = texto[i];
    if (c == '"') {
      ++i;
      return valor;
    }
    if (c != '\\') {
      valor += c;
      continue;
    }
    // A backslash as the last character ends the loop, which reports unclosed quotes.
    if (++i == texto.size()) break;
    switch (texto[i].unicode()) {
      case '"':
      case '\\':
        valor += texto[i];
        break;
      case 'r':
        valor += '\r';
        break;
      case 'n':
        valor += '\n';
        break;
      default:
        // Any other escape, such as \t, is refused.
        throw ETef(QStringLiteral("escape desconhecido \"\\%1\"").arg(texto[i]));
    }
  }
  throw ETef(QStringLiteral("aspas não fechadas"));
}

}  // namespace

// Returns the first match. It gives an empty string both for a missing field and for an empty one;
// Tem tells them apart.
QString TTefLinha::Campo(const QString& chave) const {
  for (const auto& [k, v] : campos_)
    if (k == chave) return v;
  return {};
}

bool TTefLinha::Tem(const QString& chave) const {
  for (const auto& campo : campos_)
    if (campo.first == chave) return true;
  return false;
}

TTefLinha& TTefLinha::Com(const QString& chave, const QString& valor) {
  campos_.append({chave, valor});
  return *this;
}

QString TTefLinha::Texto() const {
  QString texto = palavra_;
  for (const auto& [chave, valor] : campos_)
    texto += QLatin1Char(' ') + chave + QLatin1Char('=') + (PrecisaAspas(valor) ? ComAspas(valor) : valor);
  return texto;
}

// The word is the first run of non-blanks; an empty text gives an empty word and no fields.
// Example: `CRT amount=12.50 53="REDE X"` reads as word CRT with amount=12.50 and 53=REDE X.
TTefLinha TTefLinha::Ler(const QString& texto) {
  TTefLinha linha;
  qsizetype i = 0;
  auto pularBrancos = [&] {
    while (i < texto.size() && texto[i].isSpace()) ++i;
  };
  pularBrancos();
  while (i < texto.size() && !texto[i].isSpace()) linha.palavra_ += texto[i++];
  for (pularBrancos(); i < texto.size(); pularBrancos()) {
    const qsizetype inicio = i;
    while (i < texto.size() && !texto[i].isSpace() && texto[i] != '=') ++i;
    const QString chave = texto.mid(inicio, i - inicio);
    if (i == texto.size() || texto[i] != '=') throw ETef(QStringLiteral("campo sem \"=\": \"%1\"").arg(chave));
    // A line like `=x` reaches here with an empty key and is reported as an invalid key.
    if (!ChaveValida(chave)) throw ETef(QStringLiteral("chave inválida: \"%1\"").arg(chave));
    if (linha.Tem(chave)) throw ETef(QStringLiteral("campo repetido: \"%1\"").arg(chave));
    ++i;
    QString valor;
    if (i < texto.size() && texto[i] == '"') {
      valor = LerEntreAspas(texto, i);
      // Refuses `x="a"b`, where text is stuck to the closing quote.
      if (i < texto.size() && !texto[i].isSpace())
        throw ETef(QStringLiteral("texto colado às aspas no campo \"%1\"").arg(chave));
    } else {
      while (i < texto.size() && !texto[i].isSpace()) valor += texto[i++];
    }
    linha.campos_.append({chave, valor});
  }
  return linha;
}
