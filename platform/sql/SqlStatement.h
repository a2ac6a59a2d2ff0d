#pragma once

#include <QString>
#include <QStringList>

/// A statement with named parameters (":NAME") rewritten for positional binding ("?").
struct TParsedStatement {
  QString Sql;             // the text with every parameter replaced by "?"
  QStringList ParamOrder;  // the parameter names in the order of their "?"
  QStringList UniqueNames; // each name once, in order of first appearance
};

/// Finds ":NAME" outside quoted literals, quoted identifiers and comments. "::" is kept as written.
TParsedStatement ParseNamedParams(const QString& sql);

/// The table a "select ... from TABLE ..." statement reads, or empty when there is none.
QString SelectTableName(const QString& sql);

/// True for statements that return rows (select, with, and the like).
bool ReturnsRows(const QString& sql);

/// True for statements that change the schema (create, alter, drop, recreate).
bool ChangesSchema(const QString& sql);
