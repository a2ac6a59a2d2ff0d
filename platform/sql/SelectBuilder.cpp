/*
 * Collects the parts of a SELECT in the builder's fields and renders them only in AsString.
 * Select, Where and OrderBy append to what came before, while From, First and Skip overwrite it,
 * so the calls may come in any order. AsString first checks the table and the window values. It
 * then puts the row window either in the head after "select" or in a tail after "order by",
 * depending on the dialect.
 */
#include "platform/sql/SelectBuilder.h"

#include "platform/Exception.h"

TSelectBuilder& TSelectBuilder::Select(const QStringList& colunas) {
  colunas_ << colunas;
  return *this;
}

TSelectBuilder& TSelectBuilder::From(const QString& tabela) {
  tabela_ = tabela;
  return *this;
}

TSelectBuilder& TSelectBuilder::Where(const QString& condicao) {
  condicoes_ << condicao;
  return *this;
}

TSelectBuilder& TSelectBuilder::OrderBy(const QStringList& colunas) {
  ordem_ << colunas;
  return *this;
}

TSelectBuilder& TSelectBuilder::First(int linhas) {
  first_ = linhas;
  return *this;
}

TSelectBuilder& TSelectBuilder::Skip(int pular) {
  skip_ = pular;
  return *this;
}

QString TSelectBuilder::AsString() const {
  // These checks run before any text is built, so a negative First or Skip throws whatever the
  // dialect.
  if (tabela_.trimmed().isEmpty()) throw Exception("TSelectBuilder: tabela não informada");
  if (first_ && *first_ < 0)
    throw Exception(QStringLiteral("TSelectBuilder: número de linhas inválido: %1").arg(*first_));
  if (skip_ && *skip_ < 0) throw Exception(QStringLiteral("TSelectBuilder: deslocamento inválido: %1").arg(*skip_));

  // A window is written only when First or Skip was called, and a missing skip counts as 0:
  // First(10) on Firebird gives "select first 10 skip 0 ".
  const bool janela = first_.has_value() || skip_.has_value();
  const int skip = skip_.value_or(0);
  QString head = "select ";
  QString tail;
  if (janela) {
    switch (dialeto_) {
      case dbnFirebird:
      case dbnInterbase:
        if (first_) head += QStringLiteral("first %1 ").arg(*first_);
        head += QStringLiteral("skip %1 ").arg(skip);
        break;
      case dbnInformix:
        head += QStringLiteral("skip %1 ").arg(skip);
        if (first_) head += QStringLiteral("first %1 ").arg(*first_);
        break;
      case dbnMSSQL:
        // TOP is enough when nothing is skipped: First(5) with no Skip, or with Skip(0), gives
        // "select top 5 * from T".
        if (skip == 0 && first_) {
          head += QStringLiteral("top %1 ").arg(*first_);
        } else {
          // Skipping rows needs the window syntax of SQL Server 2012, which needs an order.
          if (ordem_.isEmpty()) throw Exception("TSelectBuilder: SQL Server só pula linhas com ordem");
          tail = QStringLiteral(" offset %1 rows").arg(skip);
          if (first_) tail += QStringLiteral(" fetch next %1 rows only").arg(*first_);
        }
        break;
      case dbnSQLite:
      case dbnMySQL:
      case dbnPostgreSQL:
        // SQLite and MySQL want a limit before an offset; -1 / a huge limit means "all the rest".
        tail = QStringLiteral(" limit %1 offset %2")
                   .arg(first_ ? QString::number(*first_)
                               : (dialeto_ == dbnPostgreSQL ? QStringLiteral("all")
                                                            : QStringLiteral("18446744073709551615")))
                   .arg(skip);
        // With no First, SQLite's limit becomes -1: Skip(20) gives " limit -1 offset 20", while
        // PostgreSQL gives " limit all offset 20".
        if (dialeto_ == dbnSQLite && !first_) tail = QStringLiteral(" limit -1 offset %1").arg(skip);
        break;
      case dbnOracle:
      case dbnDB2:
        tail = QStringLiteral(" offset %1 rows").arg(skip);
        if (first_) tail += QStringLiteral(" fetch first %1 rows only").arg(*first_);
        break;
      default:
        throw Exception(QStringLiteral("TSelectBuilder: dialeto sem janela de linhas: %1").arg(int(dialeto_)));
    }
  }
  QString sql = head + (colunas_.isEmpty() ? QStringLiteral("*") : colunas_.join(", ")) + " from " + tabela_;
  if (!condicoes_.isEmpty()) {
    QStringList partes;
    // A single condition stands bare. With several, each is bracketed so an "or" inside one cannot
    // reach across the "and": Where("a=1 or b=2").Where("c=3") gives "where (a=1 or b=2) and
    // (c=3)".
    for (const QString& c : condicoes_) partes << (condicoes_.size() > 1 ? "(" + c + ")" : c);
    sql += " where " + partes.join(" and ");
  }
  if (!ordem_.isEmpty()) sql += " order by " + ordem_.join(", ");
  // The tail comes after "order by", where the offset/fetch and limit clauses belong.
  return sql + tail;
}
