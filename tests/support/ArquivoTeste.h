#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

/// Writes a file a test hands to the program (a seed, a script), replacing one already there.
/// False when it could not be written.
[[nodiscard]] inline bool EscreverArquivo(const QString& caminho, const QByteArray& texto) {
  QFile arquivo(caminho);
  return arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) && arquivo.write(texto) == texto.size();
}
