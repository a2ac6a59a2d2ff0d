#pragma once

// Other writers of a database while the program under test holds it open (a form left open).
//
//   EXPECT_EQ(OutrosGravam(db, [] { return QString("insert into T (ID) values (%1)").arg(++n); }), "");

#include <QProcess>
#include <QString>
#include <functional>

#include "platform/Exception.h"
#include "tests/support/TestDatabase.h"

/// Runs `sql` on an SQLite database file from another process, the sqlite3 shell, which waits at
/// most `esperaMs` for the file's write lock. Empty when it ran, otherwise what the shell answered.
inline QString SqliteOutroProcesso(const QString& arquivo, const QString& sql, int esperaMs = 1000) {
  QProcess shell;
  shell.setProcessChannelMode(QProcess::MergedChannels);
  shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), QStringLiteral("-cmd"),
                                          QStringLiteral(".timeout %1").arg(esperaMs), arquivo, sql});
  if (!shell.waitForFinished(esperaMs + 10000)) {
    shell.kill();
    shell.waitForFinished();
    return QStringLiteral("sqlite3 did not finish");
  }
  const QString saida = QString::fromUtf8(shell.readAll()).trimmed();
  if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
    return saida.isEmpty() ? QStringLiteral("sqlite3 failed") : saida;
  return saida;
}

/// Writes a row of `linha` (a new statement at each call) from this program through a connection of
/// its own and, on SQLite, another from another process. Empty when both were written, else what
/// failed.
inline QString OutrosGravam(const TestDatabase& db, const std::function<QString()>& linha) {
  try {
    db.Exec(linha());
  } catch (const std::exception& e) {
    return "this program: " + ExceptionMessage(e);
  }
  if (db.kind() != TestDatabase::Kind::SQLite) return QString();
  const QString falha = SqliteOutroProcesso(db.Path(), linha());
  return falha.isEmpty() ? QString() : "another process: " + falha;
}
