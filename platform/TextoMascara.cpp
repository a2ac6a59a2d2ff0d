/*
 * Trims, filters and masks text for touch dialogs; both mask functions trim first, then walk mask
 * and text position by position.
 */
#include "platform/TextoMascara.h"

namespace texto_mascara {
namespace {
constexpr QChar kPosicao = u'*';

// Space and every control character, all at or below U+0020.
bool Branco(QChar c) { return c.unicode() <= u' '; }
}  // namespace

QString Aparar(const QString& texto) {
  qsizetype inicio = 0;
  qsizetype fim = texto.size();
  while (inicio < fim && Branco(texto[inicio])) ++inicio;
  while (fim > inicio && Branco(texto[fim - 1])) --fim;
  return texto.mid(inicio, fim - inicio);
}

QString SomenteDigitos(const QString& texto) {
  QString digitos;
  for (const QChar c : texto)
    if (c >= u'0' && c <= u'9') digitos += c;
  return digitos;
}

QString RemoverMascara(const QString& texto, const QString& mascara) {
  const QString t = Aparar(texto);
  const qsizetype n = std::min(t.size(), mascara.size());
  QString digitado;
  for (qsizetype i = 0; i < n; ++i)
    if (mascara[i] == kPosicao || t[i] != mascara[i]) digitado += t[i];
  return digitado;
}

QString AplicarMascara(const QString& texto, const QString& mascara) {
  const QString t = Aparar(texto);
  QString exibido;
  qsizetype proximo = 0;
  for (qsizetype i = 0; i < mascara.size() && proximo < t.size(); ++i)
    exibido += mascara[i] == kPosicao ? t[proximo++] : mascara[i];
  return exibido;
}

}  // namespace texto_mascara
