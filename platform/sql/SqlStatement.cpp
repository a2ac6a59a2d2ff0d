/*
 * Walks the statement text one character at a time and rewrites ":NAME" parameters as "?", copying
 * quoted literals, quoted identifiers, comments and "::" unchanged; it also finds the first table
 * named after "from" and sorts a statement by its first word.
 */
#include "platform/sql/SqlStatement.h"

#include <QRegularExpression>

namespace {
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }
}  // namespace

TParsedStatement ParseNamedParams(const QString& sql) {
  TParsedStatement out;
  out.Sql.reserve(sql.size());
  const int n = sql.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = sql[i];
    if (c == '\'' || c == '"') {
      const int start = i;
      for (++i; i < n; ++i) {
        // A doubled quote is an escaped quote and stays inside the literal: in 'it''s' the scan
        // skips the second quote and goes on; a quote never closed copies the rest of the text.
        if (sql[i] == c) {
          if (i + 1 < n && sql[i + 1] == c) {
            ++i;
            continue;
          }
          break;
        }
      }
      out.Sql += sql.mid(start, i - start + 1);
      continue;
    }
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      const int end = sql.indexOf('\n', i);
      const int stop = end < 0 ? n : end;
      out.Sql += sql.mid(i, stop - i);
      i = stop - 1;
      continue;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const int end = sql.indexOf("*/", i + 2);
      const int stop = end < 0 ? n : end + 2;
      out.Sql += sql.mid(i, stop - i);
      i = stop - 1;
      continue;
    }
    if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      out.Sql += "::";
      ++i;
      continue;
    }
    if (c == ':' && i + 1 < n && IsNameChar(sql[i + 1])) {
      int j = i + 1;
      while (j < n && IsNameChar(sql[j])) ++j;
      const QString name = sql.mid(i + 1, j - i - 1);
      out.ParamOrder << name;
      bool known = false;
      // Names are matched without regard to case: for "a = :X or b = :x", ParamOrder is [X, x]
      // while UniqueNames holds only X.
      for (const QString& u : out.UniqueNames) known = known || u.compare(name, Qt::CaseInsensitive) == 0;
      if (!known) out.UniqueNames << name;
      out.Sql += '?';
      // The loop's own increment moves past the name, so i stops on its last character.
      i = j - 1;
      continue;
    }
    out.Sql += c;
  }
  return out;
}

QString SelectTableName(const QString& sql) {
  // Only the first match counts, and the name must begin with a letter or underscore, so a quoted
  // table name yields empty.
  static const QRegularExpression re(R"(\bfrom\s+([A-Za-z_][A-Za-z0-9_$]*))",
                                     QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(sql);
  return m.hasMatch() ? m.captured(1) : QString();
}

bool ReturnsRows(const QString& sql) {
  // The first word of the trimmed text, lowercased, decides the kind.
  const QString head = sql.trimmed().section(QRegularExpression("\\s+"), 0, 0).toLower();
  return head == "select" || head == "with" || head == "pragma" || head == "values" || head == "show";
}

bool ChangesSchema(const QString& sql) {
  const QString head = sql.trimmed().section(QRegularExpression("\\s+"), 0, 0).toLower();
  return head == "create" || head == "alter" || head == "drop" || head == "recreate";
}
