#pragma once

#include <QString>

#include "framework/VekDBConnection.h"

/// The statements that differ between database kinds.
namespace VekDBDialect {
/// Next value of a generator; empty for kinds without generators.
QString SequenceStatement(TVekDBType kind, const QString& generator);
/// The server's current date and time; empty for kinds without a statement.
QString ServerDateTimeStatement(TVekDBType kind);
/// The insert of a log row (parameters ID, TX_LOG and, on SQLite, DH_LOG). DH_LOG is the server's
/// time; on SQLite, where the program's machine is the server, the time of the call is bound, local
/// as on the other kinds (SQLite's current_timestamp is UTC), since the row may be written later.
QString LogInsertStatement(TVekDBType kind);
/// The Qt driver that serves the kind; empty for kinds without one.
QString QtDriverName(TVekDBType kind);
/// Upper case of the letters a to z only.
QString AsciiUpper(const QString& s);
}  // namespace VekDBDialect
