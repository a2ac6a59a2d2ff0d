#include "framework/SqliteSequenceTables.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

/// Every "INSERT INTO seq.SYS_SEQUENCE SELECT '<sequence>', COALESCE(MAX(ID), 0) FROM <table>;" line of
/// the file that makes the sequences, as sequence -> table.
QHash<QString, QString> ReadPairs() {
  QFile file(QStringLiteral(":/db/sqlite/seq/sequences.sql"));
  if (!file.open(QIODevice::ReadOnly)) qFatal("the key sequences' statements are not built into the program");
  static const QRegularExpression pair(
      QStringLiteral(R"(^INSERT INTO seq\.SYS_SEQUENCE SELECT '(\w+)', COALESCE\(MAX\(ID\), 0\) FROM (\w+);)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  QHash<QString, QString> pairs;
  for (const QRegularExpressionMatch& m : pair.globalMatch(QString::fromUtf8(file.readAll())))
    pairs.insert(m.captured(1).toUpper(), m.captured(2).toUpper());
  return pairs;
}

}  // namespace

QString SqliteSequenceTable(const QString& sequence) {
  static const QHash<QString, QString> pairs = ReadPairs();
  return pairs.value(sequence.toUpper());
}
