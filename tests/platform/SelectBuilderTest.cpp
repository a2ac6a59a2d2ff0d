/*
 * Checks that TSelectBuilder assembles a select from its columns, table, conditions and order,
 * then writes the row window in each dialect's own syntax. Firebird and Interbase put first/skip
 * after "select". MSSQL uses top when nothing is skipped and offset/fetch next otherwise. SQLite,
 * MySQL and PostgreSQL append limit/offset, while Oracle appends offset/fetch first. Statements
 * that cannot be written raise an Exception.
 */
#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "platform/sql/SelectBuilder.h"

namespace {

struct Case {
  TDBName dialeto;
  const char* esperado;
};

TEST(SelectBuilderTest, FirstRowOfTable_PerDialect) {
  const Case cases[] = {
      {dbnFirebird, "select first 1 skip 0 * from SEG_EMPRESA order by ID"},
      {dbnInterbase, "select first 1 skip 0 * from SEG_EMPRESA order by ID"},
      {dbnMSSQL, "select top 1 * from SEG_EMPRESA order by ID"},
      {dbnSQLite, "select * from SEG_EMPRESA order by ID limit 1 offset 0"},
      {dbnMySQL, "select * from SEG_EMPRESA order by ID limit 1 offset 0"},
      {dbnPostgreSQL, "select * from SEG_EMPRESA order by ID limit 1 offset 0"},
      {dbnOracle, "select * from SEG_EMPRESA order by ID offset 0 rows fetch first 1 rows only"},
  };
  for (const Case& c : cases) {
    // Skip(0) still counts as no skip for MSSQL, which keeps top; the other dialects still print
    // offset 0 or skip 0.
    EXPECT_EQ(TSelectBuilder(c.dialeto).Select("*").From("SEG_EMPRESA").OrderBy("ID").First(1).Skip(0).AsString(),
              c.esperado)
        << int(c.dialeto);
  }
}

TEST(SelectBuilderTest, ColumnsConditionOrderAndWindow_PerDialect) {
  const Case cases[] = {
      {dbnFirebird,
       "select first 1 skip 0 ID, DH_ENTRADA from VUVAV_MOVTO where (NU_TICKET = :NU_TICKET) and (DH_SAIDA is null) "
       "order by DH_ENTRADA desc, ID desc"},
      {dbnMSSQL,
       "select top 1 ID, DH_ENTRADA from VUVAV_MOVTO where (NU_TICKET = :NU_TICKET) and (DH_SAIDA is null) "
       "order by DH_ENTRADA desc, ID desc"},
      {dbnSQLite,
       "select ID, DH_ENTRADA from VUVAV_MOVTO where (NU_TICKET = :NU_TICKET) and (DH_SAIDA is null) "
       "order by DH_ENTRADA desc, ID desc limit 1 offset 0"},
  };
  for (const Case& c : cases) {
    // Each Where call adds a condition in parentheses, joined with "and"; multiple columns and
    // order terms are joined with ", ".
    EXPECT_EQ(TSelectBuilder(c.dialeto)
                  .Select({"ID", "DH_ENTRADA"})
                  .From("VUVAV_MOVTO")
                  .Where("NU_TICKET = :NU_TICKET")
                  .Where("DH_SAIDA is null")
                  .OrderBy({"DH_ENTRADA desc", "ID desc"})
                  .First(1)
                  .AsString(),
              c.esperado)
        << int(c.dialeto);
  }
}

TEST(SelectBuilderTest, NoWindow_IsPlainSelect) {
  // Without Select the column list is "*"; a single condition stays unparenthesized, and without
  // First or Skip no window clause is written.
  EXPECT_EQ(TSelectBuilder(dbnFirebird).From("SEG_EMPRESA").Where("ID = :ID").AsString(),
            "select * from SEG_EMPRESA where ID = :ID");
}

TEST(SelectBuilderTest, SkippedRows_PerDialect) {
  EXPECT_EQ(TSelectBuilder(dbnFirebird).From("T").OrderBy("ID").First(5).Skip(10).AsString(),
            "select first 5 skip 10 * from T order by ID");
  // A nonzero skip switches MSSQL from top to offset/fetch next, which is only valid after an
  // order by.
  EXPECT_EQ(TSelectBuilder(dbnMSSQL).From("T").OrderBy("ID").First(5).Skip(10).AsString(),
            "select * from T order by ID offset 10 rows fetch next 5 rows only");
  // SQLite has no offset without a limit, so a skip alone is written as limit -1.
  EXPECT_EQ(TSelectBuilder(dbnSQLite).From("T").OrderBy("ID").Skip(10).AsString(),
            "select * from T order by ID limit -1 offset 10");
}

TEST(SelectBuilderTest, StatementsThatCannotBeBuilt_Raise) {
  // The cases are: no table, an MSSQL skip with no order, a negative row count, and a dialect
  // value outside the enum.
  EXPECT_THROW(TSelectBuilder(dbnFirebird).First(1).AsString(), Exception);                 // no table
  EXPECT_THROW(TSelectBuilder(dbnMSSQL).From("T").First(1).Skip(3).AsString(), Exception);  // skip needs an order
  EXPECT_THROW(TSelectBuilder(dbnFirebird).From("T").First(-1).AsString(), Exception);
  EXPECT_THROW(TSelectBuilder(static_cast<TDBName>(99)).From("T").First(1).AsString(), Exception);
}

}  // namespace
