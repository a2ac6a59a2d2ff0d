/*
 * Keeps the component's journal: Registrar holds each line in memory and, when arquivo_ is set,
 * appends its text to that file; Linhas and Palavras read back the memory copy; LerArquivo parses
 * a journal file into lines.
 */
#include "platform/tef/TefDiario.h"

#include <QFile>

#include "platform/tef/TefTipos.h"

// The line stays in memory even when the file cannot be opened; a failed open or write is not
// reported.
void TTefDiario::Registrar(const TTefLinha& linha) {
  linhas_.append(linha);
  if (arquivo_.isEmpty()) return;
  QFile file(arquivo_);
  if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
    file.write((linha.Texto() + QLatin1Char('\n')).toUtf8());
}

QList<TTefLinha> TTefDiario::Linhas(const QString& palavra) const {
  QList<TTefLinha> linhas;
  for (const TTefLinha& linha : linhas_)
    if (linha.Palavra() == palavra) linhas.append(linha);
  return linhas;
}

QStringList TTefDiario::Palavras() const {
  QStringList palavras;
  for (const TTefLinha& linha : linhas_) palavras << linha.Palavra();
  return palavras;
}

QList<TTefLinha> TTefDiario::LerArquivo(const QString& arquivo) {
  QFile file(arquivo);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw ETef(QStringLiteral("Diário do TEF \"%1\": %2").arg(arquivo, file.errorString()));
  QList<TTefLinha> linhas;
  // Empty lines are skipped, so the line number a failure reports counts only non-empty lines.
  const QStringList textos = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  for (int i = 0; i < textos.size(); ++i) {
    try {
      // The first line that TTefLinha::Ler rejects fails the whole read; none of the file's lines
      // are returned.
      linhas.append(TTefLinha::Ler(textos[i]));
    } catch (const ETef& e) {
      throw ETef(QStringLiteral("Diário do TEF \"%1\", linha %2: %3").arg(arquivo).arg(i + 1).arg(e.Message()));
    }
  }
  return linhas;
}
