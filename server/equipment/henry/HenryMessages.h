#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/DateTime.h"
#include "platform/Exception.h"

/// Henry 8X message texts: what the server sends (release, display, clock) and what the controller
/// sends (requests, passage reports, replies). Pure text work, no I/O.
namespace henry {

/// Request kinds the controller sends; the two access kinds are handled alike.
inline const QString kTipoAcesso = QStringLiteral("+REON+000+0");
inline const QString kTipoAcessoCurto = QStringLiteral("+REON+00+0");
inline const QString kTipoPassagem = QStringLiteral("+REON+000+1");

/// Reply codes from this value up are errors the controller reports.
inline constexpr int kPrimeiroCodigoErro = 10;
/// `GetCodigoRetorno` of an empty reply (none arrived).
inline constexpr int kSemResposta = -1;

/// An error the controller itself reported (a reply code of 10 or more).
class EHenryDeviceError : public Exception {
 public:
  EHenryDeviceError(QString message, int code) : Exception(std::move(message)), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

/// The link to the controller failed (closed, refused, write or read error).
class EHenryLinkError : public Exception {
 public:
  using Exception::Exception;
};

/// The bytes of a text as they go into a frame: plain ASCII as it is; the one non-ASCII text the
/// server sends ("Valide o cartão") goes out in its UTF-8 form.
QByteArray TextoParaBytes(const QString& text);
/// A received frame's text: one character per byte.
QString BytesParaTexto(const QByteArray& bytes);

/// index + "+REON+00+" + code + "]3]L I B E R A D O]1"
QString TextoLiberacao(const QString& indice, int codigoLiberacao);
/// index + "+REON+00+30]3]" + message + "]" + number
QString TextoMensagem(const QString& indice, const QString& mensagem, int numero);
/// "01+EH+00+" + "dd/mm/yy hh:nn:ss" + "]00/00/00]00/00/00" (always 44 characters)
QString TextoDataHora(const TDateTime& dataHora);

/// The reply code: the reply trimmed of blanks and control characters; empty gives -1; otherwise the
/// third field of the reply split at "+" (blanks also separate, double quotes enclose) as an integer.
/// Throws EConvertError when that field is missing or not a number.
int GetCodigoRetorno(const QString& resposta);

/// A text split into fields at `delimiter` with the delimited-text rules of a string list: blanks and
/// control characters also separate, a field may be enclosed in double quotes (a doubled quote
/// inside stands for one), a delimiter followed by nothing gives a last empty field.
QStringList CamposDelimitados(const QString& text, QChar delimiter);

/// A whole decimal number with an optional sign; throws EConvertError naming the text otherwise.
qint64 TextoParaInt64(const QString& text);

/// Reads the controller's date-time "dd/mm/yyyy hh:nn:ss" (day, month, year; a two-digit year is
/// taken as 20yy; the time, or its seconds, may be left out). Throws EConvertError when it is not one.
TDateTime LerDataHoraEquipamento(const QString& text);

/// One message the controller sent, split at "]" into its fields (empty fields kept).
class THenryRequisicao {
 public:
  explicit THenryRequisicao(QString texto);

  const QString& Texto() const { return texto_; }
  /// K[0], K[1], ...: n separators give n + 1 fields.
  const QStringList& Campos() const { return campos_; }
  /// The first two characters of K[0], echoed in every answer.
  QString Indice() const;
  /// Characters 3 to 22 of K[0], trimmed ("+REON+000+0").
  QString Tipo() const;
  /// An access request: an event of one of the two access kinds.
  bool EhAcesso() const;
  /// A passage report: an event of the passage kind.
  bool EhPassagem() const;
  /// A message the controller raises by itself (an access request or a passage report), as opposed
  /// to the reply to a command the server sent: one of the event kinds that also carries the fields
  /// the decision reads, K[1] to K[5] (the number, the controller's time, the reader). A reply may
  /// begin like a request ("01+REON+000+0]"): what follows the code field is the controller's own.
  bool EhEvento() const;

  /// Field `i`; throws Exception naming the field when the message has fewer fields.
  const QString& Campo(int i) const;
  /// K[1]: the card or ticket number as sent.
  const QString& Numero() const { return Campo(1); }
  /// K[1] as a number (leading zeros dropped); throws when it is not one.
  qint64 NumeroInt64() const { return TextoParaInt64(Numero()); }
  /// K[2] read as the controller's date-time.
  TDateTime DataHora() const { return LerDataHoraEquipamento(Campo(2)); }
  /// K[5], the reader that reported the read.
  int Leitora() const;

 private:
  /// K[5], the last field an event must carry.
  static constexpr int kCampoLeitora = 5;
  bool TemCamposDeEvento() const;

  QString texto_;
  QStringList campos_;
};

}  // namespace henry
