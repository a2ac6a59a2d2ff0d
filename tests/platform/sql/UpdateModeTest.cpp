/*
 * Tests on each database kind that an upWhereAll query refuses to write over a row changed or
 * deleted behind it, and tests, with no database, that typed amounts and shown amounts are rounded
 * to the column's decimals. Each test gets a fresh row 1, a new connection, a transaction that
 * stays read-only until it writes, and a query already open on the table. A test changes the row
 * through db_ directly, then edits, posts and applies through the query; ApplyUpdates throws
 * ERecordChanged when the stored row no longer matches what was read.
 */
#include <gtest/gtest.h>

#include <string>

#include <QDateTime>

#include "platform/Exception.h"
#include "platform/sql/FieldText.h"
#include "platform/sql/SqlQuery.h"
#include "tests/support/DatabaseKinds.h"
#include "tests/support/TestDatabase.h"

namespace {

// One row read by a query that writes only over what it read (upWhereAll), in a transaction that,
// like a form's, reads until it writes.
class UpdateModeTest : public testing::TestWithParam<TestDatabase::Kind> {
 protected:
  void SetUp() override {
    std::unique_ptr<TestDatabase>& base = bases_[static_cast<int>(GetParam())];
    if (base == nullptr) {
      base = std::make_unique<TestDatabase>(GetParam(), "update_mode");
      // Firebird gets the column as timestamp, any other kind as datetime.
      const QString dataHora = GetParam() == TestDatabase::Kind::Firebird ? "timestamp" : "datetime";
      base->Exec("create table T_LINHA (ID bigint not null primary key, NM varchar(20), VL numeric(15,2), DH " +
                 dataHora + ")");
    }
    db_ = base.get();
    // The row is reset before the query opens, so each test reads NM 'um' and VL 1.00.
    db_->Exec("delete from T_LINHA; insert into T_LINHA (ID, NM, VL) values (1, 'um', 1.00)");
    conn_ = db_->Connect();
    tr_ = conn_->NewTransaction();
    tr_->ReadOnlyUntilWrite = true;
    q_ = std::make_unique<TSQLQuery>(conn_->Connection(), tr_.get());
    q_->UpdateMode = TUpdateMode::upWhereAll;
    q_->SetSQL("select * from T_LINHA order by ID");
    q_->Open();
  }
  // Released in reverse order: the query before its transaction, the transaction before its
  // connection.
  void TearDown() override {
    q_.reset();
    tr_.reset();
    conn_.reset();
  }
  static void TearDownTestSuite() {
    for (auto& base : bases_) base.reset();
  }
  QString Linha(int id) {
    // VL times 10000 as an integer compares amounts without decimal formatting: 1.00 gives
    // "um|10000", 5.00 gives "do outro|50000".
    return db_->Scalar(
        QStringLiteral("select NM || '|' || cast(VL * 10000 as integer) from T_LINHA where ID = %1").arg(id));
  }

  static inline std::unique_ptr<TestDatabase> bases_[std::size(kDatabaseKinds)];
  TestDatabase* db_ = nullptr;
  std::unique_ptr<TVekDBConnection> conn_;
  std::unique_ptr<TSQLTransaction> tr_;
  std::unique_ptr<TSQLQuery> q_;
};

TEST_P(UpdateModeTest, ARowChangedSinceItWasRead_RefusesTheUpdate_AndOnceReadAgainTakesWhatWasTyped) {
  // Changes a column the query will not touch, after the query read 'um'.
  db_->Exec("update T_LINHA set NM = 'do outro' where ID = 1");
  q_->Edit();
  q_->FieldByName("VL").SetAsMoney(TMoney::FromCents(500));
  q_->Post();

  EXPECT_THROW(q_->ApplyUpdates(), ERecordChanged);
  // Retaining keeps the transaction usable for the reread and the second write.
  tr_->RollbackRetaining();
  EXPECT_EQ(Linha(1), "do outro|10000");

  q_->RereadStoredRows();
  EXPECT_EQ(q_->FieldByName("NM").AsString(), "do outro") << "the column not typed shows what is stored";
  EXPECT_EQ(q_->FieldByName("VL").AsMoney(), TMoney::FromCents(500)) << "the typed one keeps what was typed";
  q_->ApplyUpdates();
  tr_->CommitRetaining();
  EXPECT_EQ(Linha(1), "do outro|50000");
}

TEST_P(UpdateModeTest, ARowDeletedSinceItWasRead_RefusesTheUpdate) {
  db_->Exec("delete from T_LINHA where ID = 1");
  q_->Edit();
  q_->FieldByName("NM").SetAsString("mudado");
  q_->Post();
  EXPECT_THROW(q_->ApplyUpdates(), ERecordChanged);
}

// The second round of edits matches only if each row is compared with the values stored by the
// first write, not with 12.3456 or the exact milliseconds that were set.
TEST_P(UpdateModeTest, SavingAgain_ComparesWithWhatTheDatabaseStored_NotWithWhatWasWritten) {
  // Firebird rounds the amount to the column's 2 decimals; date-times come back in the driver's form.
  const TDateTime quando = TDateTime::FromQDateTime(QDateTime(QDate(2024, 12, 25), QTime(8, 5, 9, 123)));
  q_->Edit();
  q_->FieldByName("VL").SetAsMoney(TMoney::Parse("12.3456"));
  q_->FieldByName("DH").SetAsDateTime(quando);
  q_->Post();
  q_->Append();
  q_->FieldByName("ID").SetAsInteger(2);
  q_->FieldByName("VL").SetAsMoney(TMoney::Parse("0.0051"));
  q_->FieldByName("DH").SetAsDateTime(quando);
  q_->Post();
  q_->ApplyUpdates();
  tr_->CommitRetaining();

  // Every row is edited, the updated one and the appended one, so both comparisons are checked.
  for (q_->First(); !q_->Eof(); q_->Next()) {
    q_->Edit();
    q_->FieldByName("NM").SetAsString("de novo");
    q_->Post();
  }
  EXPECT_NO_THROW(q_->ApplyUpdates());
  tr_->CommitRetaining();
  EXPECT_EQ(db_->Scalar("select count(*) from T_LINHA where NM = 'de novo'"), "2");
}

TEST_P(UpdateModeTest, FieldDefs_GiveTheDecimalsThatADecimalColumnDeclares) {
  const auto& defs = q_->FieldDefs();
  ASSERT_EQ(defs.size(), 4u);
  EXPECT_EQ(defs[2].Decimals, 2) << "numeric(15,2)";
  // Index 1 is NM and index 2 is VL, in the table's declared column order.
  EXPECT_EQ(defs[1].Decimals, -1) << "not a decimal column";
}

INSTANTIATE_TEST_SUITE_P(Kinds, UpdateModeTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

// Rounding happens once from the typed digits, so 12,34499 gives 12.34 rather than rounding first
// to 12,345 and then to 12.35. Decimals of -1 keep every typed digit. Results carry four decimals,
// and 922337203685477,5807 is the largest amount accepted. Rounding past it refuses the text: ,56
// to 1 decimal gives ,6 and ,5 to 0 decimals gives ...478.
TEST(FieldTextTest, TypedAmounts_AreRoundedOnceHalfAwayFromZeroToTheColumnsDecimals_OrRefusedWhenTheyNoLongerFit) {
  struct Caso {
    const char* texto;
    int decimais;
    const char* valor;  // empty: refused as no amount
  };
  const Caso casos[] = {
      {"12,345", 2, "12.3500"},
      {"-12,345", 2, "-12.3500"},
      {"12,3449", 2, "12.3400"},
      {"12,34499", 2, "12.3400"},
      {"0,00499", 2, "0.0000"},
      {"1,00049", 3, "1.0000"},
      {"-1,0005", 3, "-1.0010"},
      {"12,34567", 4, "12.3457"},
      {"-0,00005", 4, "-0.0001"},
      {"0,05", 1, "0.1000"},
      {"2,5", 0, "3.0000"},
      {"12,345", -1, "12.3450"},
      {"922337203685477,5807", 4, "922337203685477.5807"},
      {"-922337203685477,5807", 4, "-922337203685477.5807"},
      {"922337203685477,5808", 4, ""},
      {"922337203685477,56", 1, ""},
      {"922337203685477,58", 2, "922337203685477.5800"},
      {"-922337203685477,585", 2, ""},
      {"922337203685477,5", 0, ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.texto) + " to " + std::to_string(caso.decimais));
    // An empty expected value marks a case that must be refused with a message quoting the text.
    if (QString(caso.valor).isEmpty()) {
      try {
        FieldValueFromText(caso.texto, TFieldType::ftBCD, caso.decimais);
        ADD_FAILURE() << "accepted";
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("\"%1\" is not a valid number").arg(caso.texto));
      }
    } else {
      EXPECT_EQ(FieldValueFromText(caso.texto, TFieldType::ftBCD, caso.decimais), QVariant(caso.valor));
    }
  }
}

// Amounts show with a comma and the column's decimals, rounded once; decimals of -1 show two, so
// 12.3456 shows as 12,35, and the double 1.00499 shows as 1,00.
TEST(FieldTextTest, AmountsShow_TheirColumnsDecimals_RoundedOnce) {
  struct Caso {
    QVariant valor;
    int decimais;
    const char* texto;
  };
  const Caso casos[] = {
      {QString("1.0010"), 3, "1,001"},   {QString("-1.5"), 4, "-1,5000"},
      {QString("12.34499"), 2, "12,34"}, {1.00499, 2, "1,00"},
      {QString("12.3456"), -1, "12,35"}, {QString("7"), 0, "7"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    EXPECT_EQ(FieldDisplayText(caso.valor, TFieldType::ftBCD, caso.decimais), caso.texto);
  }
}

}  // namespace
