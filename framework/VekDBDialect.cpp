/*
 * Maps each database kind to the SQL text and Qt driver name the connector needs, returning an
 * empty string for kinds it does not cover so callers can test for that.
 */
#include "framework/VekDBDialect.h"

namespace VekDBDialect {

QString AsciiUpper(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - 32);
  return out;
}

QString SequenceStatement(TVekDBType kind, const QString& generator) {
  if (kind == dbtFirebird) return "select gen_id(" + AsciiUpper(generator) + ", 1) as seq from RDB$DATABASE";
  // The generator is looked up in the dbo schema; both kinds return the value under the column
  // name seq.
  if (kind == dbtMSSQLServer) return "SELECT NEXT VALUE FOR dbo." + AsciiUpper(generator) + " as seq;";
  return QString();
}

QString ServerDateTimeStatement(TVekDBType kind) {
  switch (kind) {
    // Every kind names its column datetime, so the caller reads one name.
    case dbtFirebird: return "select first 1 LOCALTIMESTAMP as datetime from RDB$DATABASE";
    case dbtMSSQLServer: return "select GETDATE()  as datetime";
    case dbtPostgreSQL: return "select CURRENT_TIMESTAMP as datetime";
    // Local time, as the other kinds give it.
    case dbtSQLite3: return "select DATETIME('now', 'localtime') as datetime";
    default: return QString();
  }
}

QString LogInsertStatement(TVekDBType kind) {
  if (kind == dbtSQLite3)
    return "insert into SYS_LOG (ID, DH_LOG, TX_LOG, GEN_SITUACAO_ID)              values (:ID, :DH_LOG, :TX_LOG, 1)";
  return "insert into SYS_LOG (ID, DH_LOG, TX_LOG, GEN_SITUACAO_ID)              values (:ID, current_timestamp, "
         ":TX_LOG, 1)";
}

QString QtDriverName(TVekDBType kind) {
  switch (kind) {
    case dbtFirebird: return "QIBASE";
    case dbtMSSQLServer: return "QODBC";
    case dbtPostgreSQL: return "QPSQL";
    case dbtSQLite3: return "QSQLITE";
    case dbtMySQL51:
    case dbtMySQL55:
    case dbtMySQL80: return "QMYSQL";
    default: return QString();
  }
}

}  // namespace VekDBDialect
