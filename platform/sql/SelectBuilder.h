#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/sql/SqlDialect.h"

/// Builds the few SELECT statements the programs put together at run time, in the dialect of the
/// database kind: the columns, the table, a condition, the order and a first-rows window, whose
/// syntax differs per kind (Firebird "select first 1 skip 0 ...", SQL Server "select top 1 ...",
/// SQLite "... limit 1 offset 0"). Values never go into the text: the condition carries named
/// parameters (":ID") that the caller binds.
class TSelectBuilder {
 public:
  explicit TSelectBuilder(TDBName dialeto) : dialeto_(dialeto) {}

  /// Columns to read ("*" when none is given).
  TSelectBuilder& Select(const QStringList& colunas);
  TSelectBuilder& Select(const QString& coluna) { return Select(QStringList{coluna}); }
  TSelectBuilder& From(const QString& tabela);
  /// The condition; a second call joins it to the first with "and".
  TSelectBuilder& Where(const QString& condicao);
  TSelectBuilder& OrderBy(const QStringList& colunas);
  TSelectBuilder& OrderBy(const QString& coluna) { return OrderBy(QStringList{coluna}); }
  /// Only the first `linhas` rows (after `pular` rows skipped).
  TSelectBuilder& First(int linhas);
  TSelectBuilder& Skip(int pular);

  /// The statement; throws Exception for a dialect without a first-rows syntax here, for a missing
  /// table, and for a skip on SQL Server without an order.
  QString AsString() const;

 private:
  TDBName dialeto_;
  QStringList colunas_;
  QString tabela_;
  QStringList condicoes_;
  QStringList ordem_;
  std::optional<int> first_;
  std::optional<int> skip_;
};
