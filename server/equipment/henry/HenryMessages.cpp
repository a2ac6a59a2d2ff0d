/*
 * Builds the texts the server sends to the Henry controller and reads the texts it sends back.
 * Reply codes come from CamposDelimitados splitting at "+", then TextoParaInt64 converting the
 * third field, then a range check down to int. Dates are read with one anchored pattern and
 * checked by QDate/QTime. THenryRequisicao splits its text once at "]" in the constructor, and
 * every accessor reads those stored fields. Nothing here keeps state between calls.
 */
#include "server/equipment/henry/HenryMessages.h"

#include <limits>

#include <QRegularExpression>

namespace henry {

namespace {
// Every code point up to the space counts as blank, so tabs, CR and LF separate fields just as
// spaces do.
bool IsBlank(QChar c) { return c.unicode() <= ' '; }
}  // namespace

QByteArray TextoParaBytes(const QString& text) { return text.toUtf8(); }

// Each byte becomes the character of the same code, so any byte sequence converts without loss.
QString BytesParaTexto(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

QString TextoLiberacao(const QString& indice, int codigoLiberacao) {
  return indice + "+REON+00+" + QString::number(codigoLiberacao) + "]3]L I B E R A D O]1";
}

QString TextoMensagem(const QString& indice, const QString& mensagem, int numero) {
  return indice + "+REON+00+30]3]" + mensagem + "]" + QString::number(numero);
}

QString TextoDataHora(const TDateTime& dataHora) {
  return "01+EH+00+" + dataHora.Format("dd/mm/yy hh:nn:ss") + "]00/00/00]00/00/00";
}

// Example with '+': a+"b""c"+ gives ["a", "b\"c", ""], and a++b gives ["a", "", "b"]. A blank ends
// an unquoted field, so "a b" gives two fields.
QStringList CamposDelimitados(const QString& text, QChar delimiter) {
  QStringList fields;
  const qsizetype n = text.size();
  qsizetype i = 0;
  auto skipBlanks = [&] {
    while (i < n && IsBlank(text[i])) ++i;
  };
  // Leading blanks are dropped, so a text of only blanks gives an empty list.
  skipBlanks();
  while (i < n) {
    QString field;
    if (text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          // A doubled quote adds one quote and the field goes on. A quote that is never closed
          // takes the rest of the text.
          if (i + 1 < n && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
    } else {
      while (i < n && !IsBlank(text[i]) && text[i] != delimiter) field += text[i++];
    }
    fields << field;
    skipBlanks();
    if (i < n && text[i] == delimiter) {
      ++i;
      skipBlanks();
      // Only a delimiter with nothing after it adds the empty last field; the loop would not
      // produce one otherwise.
      if (i >= n) fields << QString();
    }
  }
  return fields;
}

qint64 TextoParaInt64(const QString& text) {
  // The pattern allows leading whitespace and a sign, then digits only, so "0042" gives 42 while
  // "4 2" or "12a" is rejected.
  static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+$"));
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  // Both checks are required: the pattern shapes the text, and ok is false when the digits
  // overflow qint64.
  if (!number.match(text).hasMatch() || !ok) {
    throw EConvertError("\"" + text + "\" não é um número inteiro válido");
  }
  return value;
}

int GetCodigoRetorno(const QString& resposta) {
  qsizetype first = 0;
  qsizetype last = resposta.size();
  while (first < last && IsBlank(resposta[first])) ++first;
  while (last > first && IsBlank(resposta[last - 1])) --last;
  // A reply of only blanks or control characters counts as no reply, the same as an empty one.
  if (first == last) return kSemResposta;
  const QStringList fields = CamposDelimitados(resposta.mid(first, last - first), '+');
  if (fields.size() < 3) throw EConvertError("Resposta do equipamento sem código de retorno: " + resposta);
  // Example: "01+REON+000+0]..." splits into ["01", "REON", "000", "0]..."], so the code is 0.
  const qint64 code = TextoParaInt64(fields[2]);
  // TextoParaInt64 returns 64 bits, so a larger value is rejected here rather than truncated.
  if (code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max()) {
    throw EConvertError("\"" + fields[2] + "\" não é um número inteiro válido");
  }
  return static_cast<int>(code);
}

TDateTime LerDataHoraEquipamento(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
  const auto m = pattern.match(text);
  if (m.hasMatch()) {
    int year = m.captured(3).toInt();
    // "05/03/24" gives year 2024. A missing time, or missing seconds, reads as 0 because toInt of
    // an empty capture is 0.
    if (m.captured(3).size() == 2) year += 2000;
    // QDate rejects impossible days, so "31/02/2024" fails isValid and reaches the throw.
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (date.isValid() && time.isValid()) return TDateTime::FromQDateTime(QDateTime(date, time));
  }
  throw EConvertError("\"" + text + "\" não é uma data e hora válida");
}

THenryRequisicao::THenryRequisicao(QString texto)
    : texto_(std::move(texto)), campos_(texto_.split(']', Qt::KeepEmptyParts)) {}

QString THenryRequisicao::Indice() const { return campos_[0].left(2); }

QString THenryRequisicao::Tipo() const { return campos_[0].mid(2, 20).trimmed(); }

bool THenryRequisicao::EhAcesso() const {
  const QString tipo = Tipo();
  // The field count is checked first: an event needs field 5, so at least six fields.
  return TemCamposDeEvento() && (tipo == kTipoAcesso || tipo == kTipoAcessoCurto);
}

bool THenryRequisicao::EhPassagem() const { return TemCamposDeEvento() && Tipo() == kTipoPassagem; }

bool THenryRequisicao::EhEvento() const { return EhAcesso() || EhPassagem(); }

bool THenryRequisicao::TemCamposDeEvento() const { return campos_.size() > kCampoLeitora; }

const QString& THenryRequisicao::Campo(int i) const {
  if (i < 0 || i >= campos_.size()) {
    throw Exception(QStringLiteral("Campo %1 ausente na mensagem do equipamento: ").arg(i) + texto_);
  }
  return campos_[i];
}

int THenryRequisicao::Leitora() const {
  // Converted through 64 bits, then range-checked down to int, as GetCodigoRetorno does.
  const qint64 x = TextoParaInt64(Campo(kCampoLeitora));
  if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) {
    throw EConvertError("\"" + Campo(kCampoLeitora) + "\" não é um número inteiro válido");
  }
  return static_cast<int>(x);
}

}  // namespace henry
