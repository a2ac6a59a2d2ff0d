// Statements prepared once per session and executed again with new values: the cache itself, the
// layer on SQLite and Firebird (each statement prepared once per session, or once per transaction on
// Firebird, whose Qt driver ties a statement to its transaction), a change of the schema, and a
// session that the server ends under a statement it keeps.

#include <gtest/gtest.h>

#include <memory>

#include "platform/Exception.h"
#include "platform/sql/SqlCounts.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqlStatementCache.h"
#include "platform/sql/SqlTransaction.h"
#include "tests/support/TestDatabase.h"

namespace {

QString Texto(int i) { return QStringLiteral("select %1 from T").arg(i); }

TEST(SqlStatementCache, KeepsTheMostRecentlyUsedUpToTheLimit) {
  TSqlStatementCache cache;
  for (int i = 0; i < static_cast<int>(TSqlStatementCache::kLimit); ++i) cache.Keep(Texto(i), QSqlQuery(), 1);
  ASSERT_NE(cache.Find(Texto(0), 1), nullptr);  // used again: now the most recent
  cache.Keep(Texto(1000), QSqlQuery(), 1);
  EXPECT_EQ(cache.Size(), TSqlStatementCache::kLimit);
  EXPECT_NE(cache.Find(Texto(0), 1), nullptr);
  EXPECT_EQ(cache.Find(Texto(1), 1), nullptr) << "the least recently used goes";
  EXPECT_NE(cache.Find(Texto(1000), 1), nullptr);
}

TEST(SqlStatementCache, ForgetAndASchemaChangeDropStatements) {
  TSqlStatementCache cache;
  QSqlQuery& kept = cache.Keep(Texto(1), QSqlQuery(), 1);
  cache.Keep(Texto(2), QSqlQuery(), 1);
  EXPECT_EQ(cache.Find(Texto(1), 1), &kept);
  cache.Forget(Texto(1));
  EXPECT_EQ(cache.Find(Texto(1), 1), nullptr);
  EXPECT_EQ(cache.Find(Texto(2), 2), nullptr) << "prepared before the schema changed";
  EXPECT_EQ(cache.Size(), 0u);
}

class SqlStatementReuseTest : public testing::TestWithParam<TestDatabase::Kind> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(GetParam(), "statement_reuse");
    db_->Exec("create table REUSE_ROW (ID integer not null primary key, TX varchar(20))");
    db_->Exec("insert into REUSE_ROW (ID, TX) values (1, 'um'); insert into REUSE_ROW (ID, TX) values (2, 'dois')");
    conn_ = db_->Connect();
  }
  TSQLConnection& Conn() { return *conn_->Connection(); }
  bool Firebird() const { return GetParam() == TestDatabase::Kind::Firebird; }

  /// The text of row `id`, read by a query of its own in `tr`.
  QString Ler(TSQLTransaction& tr, int id) {
    TSQLQuery q(&Conn(), &tr);
    q.SetSQL("select TX from REUSE_ROW where ID = :ID");
    q.ParamByName("ID").SetAsInteger(id);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName("TX").AsString();
  }

  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TVekDBConnection> conn_;
};

TEST_P(SqlStatementReuseTest, OneStatementServesEveryQueryOfItsText_WithEachQuerysValues) {
  TSQLTransaction tr(&Conn());
  tr.StartTransaction();
  const TSQLCounts antes = SqlCounts();
  EXPECT_EQ(Ler(tr, 1), "um");
  EXPECT_EQ(Ler(tr, 2), "dois");
  EXPECT_EQ(Ler(tr, 3), "");
  EXPECT_EQ(Ler(tr, 1), "um");
  const TSQLCounts feito = SqlCounts() - antes;
  EXPECT_EQ(feito.Prepares, 1u);
  EXPECT_EQ(feito.Executions, 4u);
  tr.Commit();
}

TEST_P(SqlStatementReuseTest, TheNextTransactionsOfTheSession_PreparedAgainOnlyOnFirebird) {
  const TSQLCounts antes = SqlCounts();
  for (int i = 0; i < 3; ++i) {
    TSQLTransaction tr(&Conn());
    tr.StartTransaction();
    EXPECT_EQ(Ler(tr, 1 + i % 2), i % 2 == 0 ? "um" : "dois");
    if (i == 1)
      tr.Rollback();
    else
      tr.Commit();
  }
  EXPECT_EQ((SqlCounts() - antes).Prepares, Firebird() ? 3u : 1u);
}

TEST_P(SqlStatementReuseTest, AWriteSeenByTheNextRunOfTheStatement) {
  TSQLTransaction tr(&Conn());
  tr.StartTransaction();
  EXPECT_EQ(Ler(tr, 5), "");
  TSQLQuery ins(&Conn(), &tr);
  ins.SetSQL("insert into REUSE_ROW (ID, TX) values (:ID, :TX)");
  ins.ParamByName("ID").SetAsInteger(5);
  ins.ParamByName("TX").SetAsString("cinco");
  ins.ExecSQL();
  EXPECT_EQ(Ler(tr, 5), "cinco");
  tr.Rollback();
  TSQLTransaction outra(&Conn());
  EXPECT_EQ(Ler(outra, 5), "") << "rolled back";
}

TEST_P(SqlStatementReuseTest, ASchemaChangeThroughTheConnector_StatementsPreparedAgain) {
  TSQLTransaction tr(&Conn());
  EXPECT_EQ(Ler(tr, 1), "um");
  tr.Commit();
  conn_->ExecuteScript("alter table REUSE_ROW add NOVA integer");
  const TSQLCounts antes = SqlCounts();
  EXPECT_EQ(Ler(tr, 2), "dois");
  tr.Commit();
  EXPECT_EQ((SqlCounts() - antes).Prepares, 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SqlStatementReuseTest,
                         testing::Values(TestDatabase::Kind::SQLite, TestDatabase::Kind::Firebird),
                         [](const auto& info) {
                           return info.param == TestDatabase::Kind::SQLite ? "SQLite" : "Firebird";
                         });

TEST(SqlStatementSessionLost, SessionEndedUnderAKeptStatement_FailsAsLostThenANewSessionServes) {
  TestDatabase db(TestDatabase::Kind::Firebird, "statement_lost");
  db.Exec("create table LOST_ROW (ID integer not null primary key)");
  db.Exec("insert into LOST_ROW (ID) values (1)");
  auto conn = db.Connect();
  TSQLConnection& c = *conn->Connection();
  auto contar = [&c](TSQLTransaction& tr) {
    TSQLQuery q(&c, &tr);
    q.SetSQL("select count(*) as N from LOST_ROW where ID >= :ID");
    q.ParamByName("ID").SetAsInteger(1);
    q.Open();
    return q.FieldByName("N").AsInteger();
  };
  TSQLTransaction tr(&c);
  ASSERT_EQ(contar(tr), 1);
  // The administrator ends every other attachment of the database, this session's included.
  db.Exec("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection");
  // It fails: as a lost connection, or with the error the server gives the close of the statement's
  // last cursor, which Firebird's client sends late, with the next execution.
  EXPECT_THROW(contar(tr), EDatabaseError);
  EXPECT_NO_THROW(tr.Rollback());
  // The session went with its statements; the next transaction has a fresh one and prepares anew.
  const TSQLCounts antes = SqlCounts();
  TSQLTransaction proxima(&c);
  EXPECT_EQ(contar(proxima), 1);
  proxima.Commit();
  EXPECT_EQ((SqlCounts() - antes).Prepares, 1u);
}

}  // namespace
