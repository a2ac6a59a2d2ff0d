/*
 * Checks the database-backed settings on every database kind: the product set, the finance set and
 * their base class. Each test writes SYS_PARAMS rows through the fixture and reads them back
 * through the getters. A table of settings drives the no-row, stored-value and NULL-column cases
 * alike. Further tests cover a key shared by two settings, the binding of the key, the absence of
 * caching and of writes, and a descendant that reads another table with an extra device condition.
 */
#include <gtest/gtest.h>

#include <QVariant>
#include <functional>

#include "framework/BRX_ParametroGlobal.h"
#include "framework/NV31FinParametroGlobal.h"
#include "framework/ZVRParametroGlobal.h"
#include "platform/Exception.h"
#include "platform/sql/SqlQuery.h"
#include "tests/support/DatabaseKinds.h"

namespace {

class ParametroGlobalTest : public testing::TestWithParam<TestDatabase::Kind> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(GetParam(), "parametro_global");
    app_ = std::make_unique<TestApp>(*db_);
  }

  // Gives each row the next ID from lastID_, starting at 1. The key is put between quotes without
  // escaping, so the caller must double any quote in it. sqlValue goes in as raw SQL, so "null"
  // stores a NULL.
  void Row(const QString& key, const QString& column, const QString& sqlValue) {
    db_->Exec(QStringLiteral("insert into SYS_PARAMS (ID, MM_PARAM, %1) values (%2, '%3', %4)")
                  .arg(column)
                  .arg(++lastID_)
                  .arg(key, sqlValue));
  }

  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TestApp> app_;
  TZVRParametroGlobal produto_;
  TNV31FinParametroGlobal financeiro_;
  int lastID_ = 0;
};

/// One setting of the product or finance set: its row, its getter, its default, a stored value and
/// the empty value of its type.
struct Setting {
  const char* name;
  const char* key;
  const char* column;
  std::function<QVariant(TZVRParametroGlobal&, TNV31FinParametroGlobal&)> get;
  QVariant padrao;
  const char* storedSql;
  QVariant stored;
  // What the getter gives when the row exists but its column is NULL: the zero of the type, not
  // padrao.
  QVariant empty;
};

// Two entries share one key but read different columns of that row: GetToleranciaSaida reads
// PR_BIGINT and GetUsaNFS reads PR_FLAG. The stored 10000000000 is beyond the 32-bit range, so it
// only matches if the column is read as 64 bits.
const std::vector<Setting>& Settings() {
  static const std::vector<Setting> kSettings = {
      {"GetParam354E470A", "354E470A-2700-4941-9BC1-E0514C132C10", "PR_FLAG",
       [](auto& p, auto&) { return QVariant(p.GetParam354E470A()); }, true, "0", false, false},
      {"GetCodCartaoPerdido", "COD_CARTAO_PERDIDO", "PR_INT",
       [](auto& p, auto&) { return QVariant(p.GetCodCartaoPerdido()); }, 1, "7", 7, 0},
      {"GetParam43C0D69E", "43C0D69E-7A49-4552-A55F-6302883B6F2E", "PR_INT",
       [](auto& p, auto&) { return QVariant(p.GetParam43C0D69E()); }, 1, "8", 8, 0},
      {"GetParam43C1F6B5", "43C1F6B5-84D3-4E28-8940-6029E12E7564", "PR_INT",
       [](auto& p, auto&) { return QVariant(p.GetParam43C1F6B5()); }, 3, "9", 9, 0},
      {"GetParam33D277C0", "33D277C0-31C2-4BE8-9B30-49297BB96D9D", "PR_INT",
       [](auto& p, auto&) { return QVariant(p.GetParam33D277C0()); }, 2, "11", 11, 0},
      {"GetToleranciaSaida", "85E1BC48-0B2F-4843-9E33-1C6D880BA480", "PR_BIGINT",
       [](auto& p, auto&) { return QVariant(p.GetToleranciaSaida()); }, qint64(5), "10000000000", qint64(10000000000),
       qint64(0)},
      {"GetUsaNFS", "85E1BC48-0B2F-4843-9E33-1C6D880BA480", "PR_FLAG",
       [](auto& p, auto&) { return QVariant(p.GetUsaNFS()); }, false, "1", true, false},
      {"GetFecharCaixaDiaAnterior", "2C289929-AA9D-4744-8C71-516CB229FBB1", "PR_FLAG",
       [](auto&, auto& f) { return QVariant(f.GetFecharCaixaDiaAnterior()); }, true, "0", false, false},
  };
  return kSettings;
}

TEST_P(ParametroGlobalTest, EverySetting_NoRow_GivesDefault) {
  // A row of another key must not be taken for the asked one.
  Row("OUTRA_CHAVE", "PR_INT", "99");
  for (const Setting& s : Settings()) EXPECT_EQ(s.get(produto_, financeiro_), s.padrao) << s.name;
}

TEST_P(ParametroGlobalTest, EverySetting_RowWithValue_GivesValue) {
  for (const Setting& s : Settings()) {
    // Each setting is checked alone on an emptied table, so the key shared by two entries never
    // yields two rows.
    db_->Exec("delete from SYS_PARAMS");
    Row(s.key, s.column, s.storedSql);
    EXPECT_EQ(s.get(produto_, financeiro_), s.stored) << s.name;
  }
}

// For example, GetCodCartaoPerdido has the default 1 but gives 0 once its row holds NULL in
// PR_INT.
TEST_P(ParametroGlobalTest, EverySetting_RowWithNullColumn_GivesEmptyValueNotDefault) {
  for (const Setting& s : Settings()) {
    db_->Exec("delete from SYS_PARAMS");
    Row(s.key, s.column, "null");
    EXPECT_EQ(s.get(produto_, financeiro_), s.empty) << s.name;
  }
}

// One row holding PR_BIGINT 10 and PR_FLAG 0 answers both settings, each from its own column.
TEST_P(ParametroGlobalTest, SharedRow_ToleranceAndKioskSwitchReadTheirOwnColumns) {
  db_->Exec(
      "insert into SYS_PARAMS (ID, MM_PARAM, PR_BIGINT, PR_FLAG) "
      "values (1, '85E1BC48-0B2F-4843-9E33-1C6D880BA480', 10, 0)");
  EXPECT_EQ(produto_.GetToleranciaSaida(), 10);
  EXPECT_FALSE(produto_.GetUsaNFS());
}

TEST_P(ParametroGlobalTest, BaseGetters_ReadTheirColumns_AnyNonZeroFlagIsTrue) {
  db_->Exec(
      "insert into SYS_PARAMS (ID, MM_PARAM, PR_CHAR_100, PR_INT, PR_BIGINT, PR_FLAG) "
      "values (1, 'K', 'texto com ''aspas''', -3, -9000000000, 2)");
  // The doubled quote in the SQL literal is stored as a single quote. PR_FLAG 2 reads as true
  // below.
  EXPECT_EQ(produto_.GetString("K", "padrao"), "texto com 'aspas'");
  EXPECT_EQ(produto_.GetInteger("K", 1), -3);
  EXPECT_EQ(produto_.GetBigInt("K", 1), -9000000000LL);
  EXPECT_TRUE(produto_.GetFlag("K", false));
  EXPECT_EQ(produto_.GetString("AUSENTE", "padrao"), "padrao");
}

TEST_P(ParametroGlobalTest, KeyIsBound_QuoteInKeyMatchesOnlyItsOwnRow) {
  Row("A", "PR_INT", "1");
  // The key reaches the query as a bound parameter, so this quote-laden key matches nothing, not
  // even row A, and the default 42 comes back.
  EXPECT_EQ(produto_.GetInteger("X' or '1'='1", 42), 42);
  Row("O''BRIEN", "PR_INT", "5");  // the fixture writes the key into its statement
  // The doubled quote in the fixture's statement stores O'BRIEN, which the getter finds with a
  // single quote.
  EXPECT_EQ(produto_.GetInteger("O'BRIEN", 42), 5);
}

TEST_P(ParametroGlobalTest, NothingCached_ChangedRowSeenAtNextRead) {
  EXPECT_EQ(produto_.GetCodCartaoPerdido(), 1);
  Row("COD_CARTAO_PERDIDO", "PR_INT", "4");
  EXPECT_EQ(produto_.GetCodCartaoPerdido(), 4);
  // A change made straight in the table is seen on the next read, so no earlier value is kept.
  db_->Exec("update SYS_PARAMS set PR_INT = 6 where MM_PARAM = 'COD_CARTAO_PERDIDO'");
  EXPECT_EQ(produto_.GetCodCartaoPerdido(), 6);
}

TEST_P(ParametroGlobalTest, NoWrite_ReadsLeaveTheTableEmpty) {
  for (const Setting& s : Settings()) s.get(produto_, financeiro_);
  EXPECT_EQ(db_->Scalar("select count(*) from SYS_PARAMS"), "0");
}

/// A per-device set as the server builds one: another table, and the device's ID as an extra condition.
class DeviceParams : public TBRXParametroGlobal {
 public:
  // Points the base at another table through FTabela. The base statements are then built from that
  // table, as the expected SQL below shows.
  explicit DeviceParams(qint64 equipID, QString tabela = "TST_EQUIP_PARAMS") : ACS_EQUIP_ID(equipID) {
    FTabela = std::move(tabela);
  }
  // Appends the device condition after the base statement's trailing blank, which gives the two
  // spaces before "and".
  QString GetSQLCampo(const QString& campo) const override {
    return TBRXParametroGlobal::GetSQLCampo(campo) + " and ACS_EQUIP_ID = :ACS_EQUIP_ID ";
  }
  // Binds MM_PARAM through the base, then binds the device's ID to the extra placeholder that
  // GetSQLCampo adds.
  void SetParametros(TSQLQuery& query) override {
    TBRXParametroGlobal::SetParametros(query);
    query.ParamByName("ACS_EQUIP_ID").SetAsInteger(ACS_EQUIP_ID);
  }
  qint64 ACS_EQUIP_ID;
};

TEST_P(ParametroGlobalTest, Descendant_ReadsItsTableWithItsExtraCondition) {
  db_->Exec(
      "create table TST_EQUIP_PARAMS (ID bigint not null primary key, MM_PARAM varchar(100), "
      "PR_CHAR_100 varchar(100), PR_INT integer, PR_BIGINT bigint, PR_FLAG smallint, ACS_EQUIP_ID bigint)");
  db_->Exec(
      "insert into TST_EQUIP_PARAMS (ID, MM_PARAM, PR_INT, ACS_EQUIP_ID) values (1, 'PORTA', 3000, 1);"
      "insert into TST_EQUIP_PARAMS (ID, MM_PARAM, PR_INT, ACS_EQUIP_ID) values (2, 'PORTA', 3001, 2)");
  Row("PORTA", "PR_INT", "1");  // the shared table must not be read

  DeviceParams first(1), second(2), third(3);
  EXPECT_EQ(first.GetSQLCampo("PR_INT"),
            " select PR_INT from TST_EQUIP_PARAMS where MM_PARAM = :MM_PARAM  and ACS_EQUIP_ID = :ACS_EQUIP_ID ");
  EXPECT_EQ(first.GetInteger("PORTA", 0), 3000);
  EXPECT_EQ(second.GetInteger("PORTA", 0), 3001);
  // Device 3 has no row in its table, so the default 77 comes back even though SYS_PARAMS holds
  // PORTA.
  EXPECT_EQ(third.GetInteger("PORTA", 77), 77);
  EXPECT_EQ(first.Generator(), "GEN_SYS_PARAMS_ID");
}

TEST_P(ParametroGlobalTest, DatabaseError_ReachesTheCaller) {
  DeviceParams missingTable(1, "TABELA_INEXISTENTE");
  // The query fails on the missing table, and the exception comes out of the getter instead of
  // turning into the default.
  EXPECT_THROW(missingTable.GetInteger("PORTA", 0), Exception);
}

TEST(ParametroGlobalStatements, BaseStatementsKeepTheirBlanks) {
  TBRXParametroGlobal p;
  EXPECT_EQ(p.Tabela(), "SYS_PARAMS");
  EXPECT_EQ(p.Generator(), "GEN_SYS_PARAMS_ID");
  EXPECT_EQ(p.GetSQLCampo("PR_INT"), " select PR_INT from SYS_PARAMS where MM_PARAM = :MM_PARAM ");
  EXPECT_EQ(p.GetSQLRegistro(), " select * from SYS_PARAMS where MM_PARAM = :MM_PARAM ");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ParametroGlobalTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
