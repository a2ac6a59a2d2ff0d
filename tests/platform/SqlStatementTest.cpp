/*
 * Checks the statement helpers on fixed SQL text. Named parameters are rewritten to positional
 * markers, and their order is recorded. Colons inside quoted strings, quoted identifiers, comments
 * and a double-colon cast stay untouched. The tests also check the table name taken from a select
 * and which text counts as returning rows.
 */
#include <gtest/gtest.h>

#include "platform/sql/SqlStatement.h"

namespace {

TEST(SqlStatement, NamedParametersBecomePositional) {
  struct Case {
    QString sql;
    QString positional;
    QStringList order;
  };
  const Case cases[] = {
      {"select * from T where A = :A and B = :b", "select * from T where A = ? and B = ?", {"A", "b"}},
      {"x = :V or y = :V", "x = ? or y = ?", {"V", "V"}},
      {"select ':NOT' from T where n = :N", "select ':NOT' from T where n = ?", {"N"}},
      {"select 'it''s :X' from T", "select 'it''s :X' from T", {}},
      {"select \"A:B\" from T -- :C\n where d = :D", "select \"A:B\" from T -- :C\n where d = ?", {"D"}},
      {"/* :E */ select 1 from T where f = :F_1", "/* :E */ select 1 from T where f = ?", {"F_1"}},
      {"select a::int from t", "select a::int from t", {}},
      {"values (:ID, current_timestamp, :TX_LOG, 1)", "values (?, current_timestamp, ?, 1)", {"ID", "TX_LOG"}},
  };
  for (const Case& c : cases) {
    const TParsedStatement p = ParseNamedParams(c.sql);
    EXPECT_EQ(p.Sql, c.positional) << c.sql.toStdString();
    // A name used twice appears twice in ParamOrder, once per marker.
    EXPECT_EQ(p.ParamOrder, c.order) << c.sql.toStdString();
  }
  // UniqueNames lists ":X" and ":x" once, under the first spelling.
  EXPECT_EQ(ParseNamedParams("a = :X or b = :x").UniqueNames, QStringList({"X"}));
}

TEST(SqlStatement, TableOfASelect) {
  EXPECT_EQ(SelectTableName("select * from FIN_MOVTO where ID is null"), "FIN_MOVTO");
  EXPECT_EQ(SelectTableName("SELECT a,b\nFROM\n  vuvav_movto m"), "vuvav_movto");
  // A select with no from clause gives an empty name.
  EXPECT_EQ(SelectTableName("select 1"), "");
  // Leading whitespace does not hide the select.
  EXPECT_TRUE(ReturnsRows("  select 1"));
  EXPECT_FALSE(ReturnsRows("insert into t values (1)"));
}

}  // namespace
