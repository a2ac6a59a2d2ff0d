/*
 * Tests the three billing inserts of a paid exit (movement, item, financial link) against one
 * Firebird database shared by the suite. Given a transaction, the routines write within it and
 * leave commit or rollback to the caller; given none, each row is committed on return. Visibility
 * is judged through the suite database's own connection, which sees committed rows only, while a
 * query bound to the caller's transaction sees its uncommitted rows. The column test fixes what
 * each argument becomes in the stored row, and the last test shows a database error reaching the
 * caller unchanged.
 */
#include <memory>

#include <gtest/gtest.h>

#include "domain/FuncoesFaturamento.h"
#include "platform/Exception.h"
#include "tests/domain/QStringPrint.h"
#include "tests/support/TestDatabase.h"

namespace {

class BillingInserts : public testing::Test {
 protected:
  // The database is built once for the suite; each test gets a fresh application over it, so rows
  // left by earlier tests remain and ids keep growing.
  static void SetUpTestSuite() { db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Firebird, "billing"); }
  static void TearDownTestSuite() { db_.reset(); }
  void SetUp() override { app_ = std::make_unique<TestApp>(*db_); }

  // Counts rows as another connection sees them: committed rows only.
  static QString Committed(const QString& table, const QString& id) {
    // The count comes back as text, hence comparisons with "0" and "1".
    return db_->Scalar("select count(*) from " + table + " where ID = " + id);
  }

  // The three inserts of a paid exit, in the order the exit makes them.
  struct Ids {
    QString movto, item, fin;
  };
  // FromRaw(125000) is stored as 12.50 and FromRaw(10000) as a quantity of 1.0000, as
  // Columns_AsWritten reads back; "1" is the product and "50" the financial movement.
  static Ids InsertAll(TFuncoesFaturamento& f, TSQLTransaction* tr) {
    Ids ids;
    f.InserirFatMovto(ids.movto, tr, TDateTime::Encode(2024, 1, 10, 11, 0, 5), "", "", true);
    f.InserirFatMovtoItem(ids.item, tr, ids.movto, "1", TMoney::FromRaw(125000), TMoney::FromRaw(10000));
    f.InserirFatMovtoFin(ids.fin, tr, ids.movto, "50");
    return ids;
  }

  static inline std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TestApp> app_;
  TFuncoesFaturamento faturamento_;
};

TEST_F(BillingInserts, InCallersTransaction_NothingVisibleUntilItCommits) {
  auto tr = app_->Conexao->NewTransaction();
  tr->StartTransaction();
  const Ids ids = InsertAll(faturamento_, tr.get());
  ASSERT_FALSE(ids.movto.isEmpty());
  ASSERT_FALSE(ids.item.isEmpty());
  ASSERT_FALSE(ids.fin.isEmpty());
  EXPECT_TRUE(tr->Active()) << "the routines leave the commit to the caller";
  EXPECT_EQ(Committed("FAT_MOVTO", ids.movto), "0");
  EXPECT_EQ(Committed("FAT_MOVTO_ITEM", ids.item), "0");
  EXPECT_EQ(Committed("FAT_MOVTO_FIN", ids.fin), "0");
  // The caller's own transaction sees what it wrote.
  auto own = app_->Conexao->NewQuery("select count(*) as n from FAT_MOVTO_ITEM where FAT_MOVTO_ID = :m", tr.get());
  own->ParamByName("m").SetAsString(ids.movto);
  own->Open();
  EXPECT_EQ(own->FieldByName("n").AsInteger(), 1);
  // The query bound to the transaction is released before the commit ends that transaction.
  own.reset();

  tr->Commit();
  EXPECT_EQ(Committed("FAT_MOVTO", ids.movto), "1");
  EXPECT_EQ(Committed("FAT_MOVTO_ITEM", ids.item), "1");
  EXPECT_EQ(Committed("FAT_MOVTO_FIN", ids.fin), "1");
  EXPECT_EQ(db_->Scalar("select FIN_MOVTO_ID from FAT_MOVTO_FIN where ID = " + ids.fin), "50");
  EXPECT_EQ(db_->Scalar("select FAT_MOVTO_ID from FAT_MOVTO_FIN where ID = " + ids.fin), ids.movto);
}

TEST_F(BillingInserts, InCallersTransaction_RollbackLeavesNoRow) {
  auto tr = app_->Conexao->NewTransaction();
  tr->StartTransaction();
  const Ids ids = InsertAll(faturamento_, tr.get());
  tr->Rollback();
  EXPECT_EQ(Committed("FAT_MOVTO", ids.movto), "0");
  EXPECT_EQ(Committed("FAT_MOVTO_ITEM", ids.item), "0");
  EXPECT_EQ(Committed("FAT_MOVTO_FIN", ids.fin), "0");
  QString next;
  // Passing no transaction commits this row at once, so its id can be compared after the rollback.
  faturamento_.InserirFatMovto(next, nullptr, TDateTime::Encode(2024, 1, 10), "", "", false);
  EXPECT_GT(next.toLongLong(), ids.movto.toLongLong()) << "generator values are not given back";
}

TEST_F(BillingInserts, WithoutTransaction_EachRowIsCommittedOnReturn) {
  QString movto;
  faturamento_.InserirFatMovto(movto, nullptr, TDateTime::Encode(2024, 1, 10, 11, 0, 5), "", "", false);
  EXPECT_EQ(Committed("FAT_MOVTO", movto), "1");
  QString item;
  faturamento_.InserirFatMovtoItem(item, nullptr, movto, "1", TMoney::Parse("3.5"), TMoney::Parse("2"));
  EXPECT_EQ(Committed("FAT_MOVTO_ITEM", item), "1");
  QString fin;
  faturamento_.InserirFatMovtoFin(fin, nullptr, movto, "51");
  EXPECT_EQ(Committed("FAT_MOVTO_FIN", fin), "1");
}

TEST_F(BillingInserts, Columns_AsWritten) {
  QString fechado, aberto, comContrato, item;
  faturamento_.InserirFatMovto(fechado, nullptr, TDateTime::Encode(2024, 1, 10, 11, 0, 5), "", "", true);
  faturamento_.InserirFatMovto(aberto, nullptr, TDateTime::Encode(2024, 1, 10, 11, 0, 5), "", "", false);
  // The true flag gives billing status 4 and false gives 101; the two texts become the person and
  // contract ids, left null when empty.
  faturamento_.InserirFatMovto(comContrato, nullptr, TDateTime::Encode(2024, 1, 10), "8", "9", true);
  faturamento_.InserirFatMovtoItem(item, nullptr, fechado, "1", TMoney::FromRaw(125000), TMoney::FromRaw(10000));

  const QString row =
      "select GEN_SIT_FAT || '|' || coalesce(PES_PESSOA_ID, 'null') || '|' || "
      "coalesce(FAT_CONTRATO_ID, 'null') || '|' || GEN_SITUACAO_ID from FAT_MOVTO where ID = ";
  EXPECT_EQ(db_->Scalar(row + fechado), "4|null|null|1");
  EXPECT_EQ(db_->Scalar(row + aberto), "101|null|null|1");
  EXPECT_EQ(db_->Scalar(row + comContrato), "4|8|9|1");
  EXPECT_EQ(db_->Scalar("select cast(DH_MOVTO as varchar(30)) from FAT_MOVTO where ID = " + fechado),
            "2024-01-10 11:00:05.0000");
  EXPECT_EQ(db_->Scalar("select VL_ITEM || '|' || QT_ITEM || '|' || FAT_PRODUTO_ID || '|' || FAT_MOVTO_ID || '|' "
                        "|| GEN_SITUACAO_ID from FAT_MOVTO_ITEM where ID = " +
                        item),
            "12.50|1.0000|1|" + fechado + "|1");
}

TEST_F(BillingInserts, DatabaseError_ReachesTheCallerAndItsTransactionRollsBack) {
  auto tr = app_->Conexao->NewTransaction();
  tr->StartTransaction();
  // The output id starts as "kept" so the test can show a failed insert leaves it untouched.
  QString movto, item = "kept";
  faturamento_.InserirFatMovto(movto, tr.get(), TDateTime::Encode(2024, 1, 10), "", "", true);
  // A row already holds the generator's next value: the insert breaks the primary key.
  const qint64 next = db_->Scalar("select gen_id(GEN_FAT_MOVTO_ITEM_ID, 0) from RDB$DATABASE").toLongLong() + 1;
  // This row is committed through the suite connection, so the failing insert in the caller's
  // transaction collides with it.
  db_->Exec(QStringLiteral("insert into FAT_MOVTO_ITEM (ID) values (%1)").arg(next));
  EXPECT_THROW(faturamento_.InserirFatMovtoItem(item, tr.get(), movto, "1", TMoney::Parse("8"), TMoney::Parse("1")),
               EDatabaseError);
  EXPECT_EQ(item, "kept");
  tr->Rollback();
  // The movement written before the failure goes with the rollback as well.
  EXPECT_EQ(Committed("FAT_MOVTO", movto), "0");
}

}  // namespace
