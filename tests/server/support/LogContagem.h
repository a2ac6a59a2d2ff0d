#pragma once

#include <QRegularExpression>
#include <QStringList>

/// The faults that rate-limited log rows stand for: each row itself and the others it says were not
/// written ("(mais N ocorrências não registradas)").
inline qint64 OcorrenciasNasLinhas(const QStringList& linhas) {
  static const QRegularExpression contagem(QStringLiteral("\\(mais (\\d+) ocorrências não registradas\\)"));
  qint64 total = 0;
  for (const QString& linha : linhas) {
    const auto m = contagem.match(linha);
    total += 1 + (m.hasMatch() ? m.captured(1).toLongLong() : 0);
  }
  return total;
}
