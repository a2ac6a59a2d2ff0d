/*
 * Builds the connection string for SQL Server through FreeTDS and reads values from "name=value"
 * parameter lines.
 */
#include "platform/sql/OdbcConnectionString.h"

namespace {
QString Braced(const QString& value) {
  QString escaped = value;
  // A password a}b becomes {a}}b}, so the value stays inside its braces.
  escaped.replace('}', "}}");
  return '{' + escaped + '}';
}
}  // namespace

QString ParamValue(const QStringList& params, const QString& name, const QString& fallback) {
  for (const QString& line : params) {
    const int eq = line.indexOf('=');
    // The first line whose trimmed name matches wins; a line without '=', or one that starts with
    // '=', is skipped.
    if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1).trimmed();
  }
  return fallback;
}

QString OdbcConnectionString(const TSQLConnectionSettings& s) {
  QString text;
  text += "DRIVER={FreeTDS};";
  text += "SERVER=" + Braced(s.HostName) + ';';
  text += "PORT=" + Braced(ParamValue(s.Params, "port", "1433")) + ';';
  text += "DATABASE=" + Braced(s.DatabaseName) + ';';
  text += "UID=" + Braced(s.UserName) + ';';
  text += "PWD=" + Braced(s.Password) + ';';
  if (!s.CharSet.isEmpty()) text += "ClientCharset=" + Braced(s.CharSet) + ';';
  text += "TDS_Version=7.4;";
  return text;
}
