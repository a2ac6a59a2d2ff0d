#pragma once

#include <QList>
#include <QPair>
#include <QString>

/// One line of a simulated network's script or of the back-end's journal: a word, then fields
/// `key=value` separated by blanks. A value with blanks, quotes, backslashes or line breaks, or an
/// empty one, is written in double quotes, where \" \\ \r and \n stand for a quote, a backslash, a
/// carriage return and a line feed:
///     CRT amount=12.50 53="REDE X" document=""
class TTefLinha {
 public:
  TTefLinha() = default;
  explicit TTefLinha(QString palavra) : palavra_(std::move(palavra)) {}

  const QString& Palavra() const { return palavra_; }
  const QList<QPair<QString, QString>>& Campos() const { return campos_; }
  /// The value of a field; empty when the line has none.
  QString Campo(const QString& chave) const;
  bool Tem(const QString& chave) const;

  /// Adds a field at the end (no check for repeats: the writer's keys are fixed).
  TTefLinha& Com(const QString& chave, const QString& valor);
  TTefLinha& Com(const QString& chave, const char* valor) { return Com(chave, QString::fromUtf8(valor)); }
  TTefLinha& Com(const QString& chave, bool valor) { return Com(chave, QString(valor ? "1" : "0")); }
  TTefLinha& Com(const QString& chave, int valor) { return Com(chave, QString::number(valor)); }

  /// The line as written.
  QString Texto() const;
  /// Reads a line. Throws ETef naming what is wrong: a field without "=", an empty or repeated key,
  /// an unclosed quote, an unknown escape.
  static TTefLinha Ler(const QString& texto);

 private:
  QString palavra_;
  QList<QPair<QString, QString>> campos_;
};
