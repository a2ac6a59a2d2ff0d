#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

/// The card decisions recorded in the component's folder `pasta`: each file's name and text ("name"
/// alone for a folder in a file's place).
inline QStringList DecisoesGravadas(const QString& pasta) {
  QStringList gravadas;
  const QDir dir(pasta);
  for (const QString& nome : dir.entryList({"DecisaoTEF-*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile file(dir.filePath(nome));
    gravadas << nome + (file.open(QIODevice::ReadOnly) ? ": " + QString::fromUtf8(file.readAll()).trimmed() : "");
  }
  return gravadas;
}
