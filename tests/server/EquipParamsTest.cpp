/*
 * Checks that equipment parameters read by key from ACS_EQUIP_PARAMS are narrowed to one device
 * through ACS_EQUIP_ID, and that they come from that table alone. The reads run on every test
 * database kind: a missing row gives the caller's default and a null column gives an empty value.
 * TZVRUtils::Split is checked to keep empty pieces.
 */
#include <gtest/gtest.h>

#include "server/equipment/ZVREquipParams.h"
#include "server/equipment/ZVRUtils.h"
#include "tests/support/DatabaseKinds.h"

namespace {

TEST(EquipParamsTest, Statements_AddTheDeviceCondition) {
  TZVREquipParams params;
  EXPECT_EQ(params.Tabela(), "ACS_EQUIP_PARAMS");
  EXPECT_EQ(params.Generator(), "GEN_SYS_PARAMS_ID");
  // Both statements bind the key as :MM_PARAM and the device as :ACS_EQUIP_ID; GetSQLCampo selects
  // only the named column.
  EXPECT_EQ(params.GetSQLCampo("PR_INT"),
            " select PR_INT from ACS_EQUIP_PARAMS where MM_PARAM = :MM_PARAM  and ACS_EQUIP_ID = :ACS_EQUIP_ID ");
  EXPECT_EQ(params.GetSQLRegistro(),
            " select * from ACS_EQUIP_PARAMS where MM_PARAM = :MM_PARAM  and ACS_EQUIP_ID = :ACS_EQUIP_ID ");
}

// app_ is built over *db_ and declared after it, so it is destroyed first.
class EquipParamsDbTest : public testing::TestWithParam<TestDatabase::Kind> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(GetParam(), "equipparams");
    app_ = std::make_unique<TestApp>(*db_);
    // Two devices with the same key, and a row with a null value; a SYS_PARAMS row of the same key
    // must not be read.
    db_->Exec(
        "insert into ACS_EQUIP_PARAMS (ID, ACS_EQUIP_ID, MM_PARAM, PR_CHAR_100, PR_INT) values (1, 10, 'IP', "
        "'127.0.0.1', 3000);"
        "insert into ACS_EQUIP_PARAMS (ID, ACS_EQUIP_ID, MM_PARAM, PR_CHAR_100, PR_INT) values (2, 20, 'IP', "
        "'127.0.0.2', 4000);"
        "insert into ACS_EQUIP_PARAMS (ID, ACS_EQUIP_ID, MM_PARAM, PR_INT) values (3, 10, 'NULO', null);"
        "insert into SYS_PARAMS (ID, MM_PARAM, PR_INT) values (1, 'SOMENTE_SYS', 7)");
  }
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TestApp> app_;
};

TEST_P(EquipParamsDbTest, Getters_ReadTheRowOfTheirDevice) {
  TZVREquipParams a;
  a.ACS_EQUIP_ID = 10;
  TZVREquipParams b;
  b.ACS_EQUIP_ID = 20;
  // The same row gives its text column to GetString and its integer column to GetInteger.
  EXPECT_EQ(a.GetString("IP", "x"), "127.0.0.1");
  EXPECT_EQ(a.GetInteger("IP", 0), 3000);
  EXPECT_EQ(b.GetString("IP", "x"), "127.0.0.2");
  EXPECT_EQ(b.GetInteger("IP", 0), 4000);
}

TEST_P(EquipParamsDbTest, MissingRow_GivesDefault_NullColumn_GivesEmptyValue) {
  TZVREquipParams c;
  c.ACS_EQUIP_ID = 30;  // a device without rows
  EXPECT_EQ(c.GetString("IP", "192.0.2.1"), "192.0.2.1");
  EXPECT_EQ(c.GetInteger("IP", 3000), 3000);
  TZVREquipParams a;
  a.ACS_EQUIP_ID = 10;
  // A row whose column is null gives 0, not the default 9; only a missing row gives the default.
  EXPECT_EQ(a.GetInteger("NULO", 9), 0);
  EXPECT_EQ(a.GetInteger("SOMENTE_SYS", 5), 5);  // shared settings are another table
}

// Runs each test on every kind in kDatabaseKinds, naming the runs with DatabaseKindName.
INSTANTIATE_TEST_SUITE_P(Kinds, EquipParamsDbTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

// n separators give n + 1 pieces, with empty pieces kept. A trailing '+' adds an empty last piece,
// and the empty text is one empty piece.
TEST(ZVRUtilsTest, Split_GivesOnePieceMoreThanSeparators) {
  struct Case {
    QString texto;
    QStringList pecas;
  };
  const Case cases[] = {
      {"01+REON+00+", {"01", "REON", "00", ""}},
      {"", {""}},
      {"abc", {"abc"}},
      {"a++b", {"a", "", "b"}},
      {"+", {"", ""}},
      {"ção+é", {"ção", "é"}},
  };
  for (const Case& c : cases) EXPECT_EQ(TZVRUtils::Split(c.texto, '+'), c.pecas) << c.texto.toStdString();
}

}  // namespace
