/*
 * Exercises TVekDBConnection's everyday queries, transactions and sequences, each test
 * parameterised over kDatabaseKinds so that Firebird and SQLite must behave alike. Every test gets
 * a new TestDatabase named connector and its own connection. db_->Exec and db_->Scalar reach the
 * database outside conn_, so they show only what conn_ has committed. Queries made without a
 * transaction commit on their own; tests that pass a transaction check when that commit happens
 * and which queries it closes.
 */
#include <thread>

#include <gtest/gtest.h>

#include "framework/VekDBConnection.h"
#include "platform/Exception.h"
#include "tests/support/DatabaseKinds.h"

namespace {

/// The same behaviour is checked on Firebird and on SQLite.
class ConnectorTest : public testing::TestWithParam<TestDatabase::Kind> {
 protected:
  static void SetUpTestSuite() {}
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(GetParam(), "connector");
    conn_ = db_->Connect();
  }
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TVekDBConnection> conn_;
};

// Sequence names match whatever their case, and two calls in a row differ by exactly one.
TEST_P(ConnectorTest, GetSequence_GivesIncreasingValues) {
  const qint64 a = conn_->GetSequence("gen_sys_log_id").toLongLong();
  const qint64 b = conn_->GetSequence("GEN_SYS_LOG_ID").toLongLong();
  EXPECT_EQ(b, a + 1);
}

// The value drawn while a transaction is open is not given back when that transaction rolls back;
// the next value is still a + 1.
TEST_P(ConnectorTest, GetSequence_IsNotGivenBackByRollback) {
  auto tr = conn_->NewTransaction();
  tr->StartTransaction();
  const qint64 a = conn_->GetSequence("GEN_SYS_LOG_ID").toLongLong();
  tr->Rollback();
  EXPECT_EQ(conn_->GetSequence("GEN_SYS_LOG_ID").toLongLong(), a + 1);
}

// The tolerance is 5 seconds expressed in TDateTime's day-based units, and the server date must
// equal the date part of the server timestamp.
TEST_P(ConnectorTest, ServerDateTime_IsLocalNow) {
  const TDateTime server = conn_->GetServerDateTime();
  const TDateTime local = TDateTime::Now();
  EXPECT_NEAR(server.Value(), local.Value(), 5.0 / TDateTime::kSecondsPerDay);
  EXPECT_EQ(conn_->GetServerDate().Value(), server.DateOnly().Value());
}

// The query has no transaction, so Post commits on its own and closes the query. The value with
// quotes must arrive unchanged.
TEST_P(ConnectorTest, AppendPostOnOwnTransaction_CommitsAndClosesQuery) {
  auto q = conn_->NewQuery("select * from SYS_PARAMS where ID is null");
  q->Open();
  EXPECT_TRUE(q->IsEmpty());
  q->Append();
  q->FieldByName("ID").SetAsInteger(7);
  q->FieldByName("MM_PARAM").SetAsString("CHAVE");
  q->FieldByName("PR_CHAR_100").SetAsString("valor 'com' aspas");
  q->Post();
  EXPECT_FALSE(q->Active()) << "the automatic commit closes the query";
  EXPECT_EQ(db_->Scalar("select PR_CHAR_100 from SYS_PARAMS where ID = 7"), "valor 'com' aspas");
}

// :V appears twice and one ParamByName binds both, whatever the case of the name: PR_INT = 10
// matches A and 10 + 10 = 20 matches B. An unknown name throws EDatabaseError.
TEST_P(ConnectorTest, NamedParameters_BindByNameAndRepeat) {
  db_->Exec("insert into SYS_PARAMS (ID, MM_PARAM, PR_INT) values (1, 'A', 10);"
            "insert into SYS_PARAMS (ID, MM_PARAM, PR_INT) values (2, 'B', 20)");
  auto q = conn_->NewQuery("select MM_PARAM from SYS_PARAMS where PR_INT = :V or PR_INT = :V + 10 order by ID");
  q->ParamByName("v").SetAsInteger(10);
  q->Open();
  QStringList keys;
  for (; !q->Eof(); q->Next()) keys << q->FieldByName("MM_PARAM").AsString();
  EXPECT_EQ(keys, QStringList({"A", "B"}));
  EXPECT_THROW(q->ParamByName("NOPE"), EDatabaseError);
}

// ExecSQL commits the passed transaction, and that commit also closes the reader opened on it.
TEST_P(ConnectorTest, PassedTransaction_IsCommittedByAutoCommitAndClosesItsQueries) {
  auto tr = conn_->NewTransaction();
  tr->StartTransaction();
  auto reader = conn_->NewQuery("select * from SYS_PARAMS", tr.get());
  reader->Open();
  auto writer = conn_->NewQuery("insert into SYS_PARAMS (ID, MM_PARAM) values (3, 'C')", tr.get());
  writer->ExecSQL();
  EXPECT_FALSE(tr->Active());
  EXPECT_FALSE(reader->Active()) << "commit closes the queries that do not keep open";
  EXPECT_EQ(db_->Scalar("select MM_PARAM from SYS_PARAMS where ID = 3"), "C");
}

// Options is set to sqoAutoApplyUpdates alone, so Post writes into tr without committing. db_ sees
// no row before the rollback and none after it.
TEST_P(ConnectorTest, WithoutAutoCommit_RowsStayInCallersTransaction) {
  auto tr = conn_->NewTransaction();
  tr->StartTransaction();
  auto q = conn_->NewQuery("select * from SYS_PARAMS where ID is null", tr.get());
  q->Options = TSQLQueryOption::sqoAutoApplyUpdates;
  q->Open();
  q->Append();
  q->FieldByName("ID").SetAsInteger(4);
  q->FieldByName("MM_PARAM").SetAsString("D");
  q->Post();
  EXPECT_EQ(db_->Scalar("select count(*) from SYS_PARAMS where ID = 4"), "0") << "not visible before commit";
  tr->Rollback();
  EXPECT_EQ(db_->Scalar("select count(*) from SYS_PARAMS where ID = 4"), "0");
}

// Edit and Post write the change by key, and Delete removes the row at once without a Post.
TEST_P(ConnectorTest, EditAndDelete_AreWrittenByKey) {
  db_->Exec("insert into SYS_PARAMS (ID, MM_PARAM, PR_INT) values (5, 'E', 1)");
  auto q = conn_->NewQuery("select * from SYS_PARAMS where ID = 5");
  q->Open();
  q->Edit();
  q->FieldByName("PR_INT").SetAsInteger(99);
  q->Post();
  EXPECT_EQ(db_->Scalar("select PR_INT from SYS_PARAMS where ID = 5"), "99");
  q = conn_->NewQuery("select * from SYS_PARAMS where ID = 5");
  q->Open();
  q->Delete();
  EXPECT_EQ(db_->Scalar("select count(*) from SYS_PARAMS"), "0");
}

// The DDL differs only in the timestamp type name. Amounts such as 0.29 and 0.1 have no exact
// binary form, so an exact TMoney match shows the value did not pass through a binary float; the
// time 23:59:59 checks that seconds survive.
TEST_P(ConnectorTest, MoneyAndDates_RoundTripExactly) {
  if (GetParam() == TestDatabase::Kind::Firebird)
    db_->Exec("create table T_MONEY (ID integer not null primary key, VL_X numeric(15,2), DH_X timestamp)");
  else
    db_->Exec("create table T_MONEY (ID integer not null primary key, VL_X numeric(15,2), DH_X datetime)");
  const TDateTime when = TDateTime::Encode(2024, 5, 31, 23, 59, 59);
  const QStringList amounts = {"0.29", "1.01", "1234567.89", "-0.07", "0.1"};
  for (int i = 0; i < amounts.size(); ++i) {
    auto q = conn_->NewQuery("insert into T_MONEY (ID, VL_X, DH_X) values (:ID, :VL, :DH)");
    q->ParamByName("ID").SetAsInteger(i);
    q->ParamByName("VL").SetAsMoney(TMoney::Parse(amounts[i]));
    q->ParamByName("DH").SetAsDateTime(when);
    q->ExecSQL();
  }
  auto q = conn_->NewQuery("select * from T_MONEY order by ID");
  q->Open();
  for (int i = 0; i < amounts.size(); ++i, q->Next()) {
    EXPECT_EQ(q->FieldByName("VL_X").AsMoney(), TMoney::Parse(amounts[i])) << amounts[i].toStdString();
    EXPECT_EQ(q->FieldByName("DH_X").AsDateTime().ToQDateTime(), when.ToQDateTime());
  }
}

// The empty piece between the two semicolons is skipped and both inserts run. The second script is
// given a transaction that the test never starts; afterwards it is active, so ExecuteScript
// started it. The first insert of that script stays visible inside the transaction after the
// failure.
TEST_P(ConnectorTest, ExecuteScript_SkipsEmptyPiecesAndReportsFailureWithoutRollback) {
  conn_->ExecuteScript("insert into SYS_PARAMS (ID, MM_PARAM) values (10, 'X');;"
                       "insert into SYS_PARAMS (ID, MM_PARAM) values (11, 'Y');");
  EXPECT_EQ(db_->Scalar("select count(*) from SYS_PARAMS"), "2");

  auto tr = conn_->NewTransaction();
  try {
    conn_->ExecuteScript("insert into SYS_PARAMS (ID, MM_PARAM) values (12, 'Z'); insert into NO_SUCH_TABLE values (1)",
                         tr.get());
    FAIL() << "the script should fail";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().startsWith("Error: CONN-0004\r")) << e.what();
  }
  EXPECT_TRUE(tr->Active()) << "nothing is rolled back";
  auto q = conn_->NewQuery("select count(*) as n from SYS_PARAMS where ID = 12", tr.get());
  q->Open();
  EXPECT_EQ(q->FieldByName("n").AsInteger(), 1);
  tr->Rollback();
}

// The clone is connected with the same configuration text, yet its DefaultPKType reads ftInteger
// instead of the ftLargeint set on the original; both statements check that the clone can run
// queries.
TEST_P(ConnectorTest, CloneConnection_SameDatabaseDefaultKeyType) {
  conn_->DefaultPKType = TFieldType::ftLargeint;
  auto clone = conn_->CloneConnection();
  EXPECT_TRUE(clone->Connected());
  EXPECT_EQ(clone->DefaultPKType, TFieldType::ftInteger);
  EXPECT_EQ(clone->GetConfigText(), conn_->GetConfigText());
  clone->GetSequence("GEN_SYS_LOG_ID");
  EXPECT_NO_THROW(clone->GetServerDateTime());
}

// After Disconnect the next statement reconnects by itself, and Connect on a live connection
// returns true.
TEST_P(ConnectorTest, Disconnect_NextStatementReconnects) {
  conn_->Disconnect();
  EXPECT_FALSE(conn_->Connected());
  EXPECT_NO_THROW(conn_->GetServerDateTime());
  EXPECT_TRUE(conn_->Connected());
  EXPECT_TRUE(conn_->Connect());
}

// Two std::threads share conn_, each with its own transaction and query; Options = {} turns off
// auto-commit so each loop commits once. Keys 1000+i and 2000+i never collide, so 2 × 40 = 80 rows
// must arrive.
TEST_P(ConnectorTest, TwoThreadsShareOneConnection) {
  constexpr int kPerThread = 40;
  auto work = [this](int base) {
    for (int i = 0; i < kPerThread; ++i) {
      auto tr = conn_->NewTransaction();
      tr->StartTransaction();
      auto q = conn_->NewQuery("insert into SYS_PARAMS (ID, MM_PARAM) values (:ID, :K)", tr.get());
      q->Options = {};
      q->ParamByName("ID").SetAsInteger(base + i);
      q->ParamByName("K").SetAsString(QString::number(base + i));
      q->ExecSQL();
      conn_->GetSequence("GEN_SYS_LOG_ID");
      tr->Commit();
    }
  };
  std::thread a(work, 1000), b(work, 2000);
  a.join();
  b.join();
  EXPECT_EQ(db_->Scalar("select count(*) from SYS_PARAMS").toInt(), 2 * kPerThread);
}

// Options = {} keeps the insert from committing itself; the lookup, made without that transaction,
// counts 0 until the commit.
TEST_P(ConnectorTest, UncommittedRowsOfATransaction_AreNotSeenByLookups) {
  auto tr = conn_->NewTransaction();
  tr->StartTransaction();
  auto q = conn_->NewQuery("insert into SYS_PARAMS (ID, MM_PARAM) values (20, 'P')", tr.get());
  q->Options = {};
  q->ExecSQL();
  auto lookup = conn_->NewQuery("select count(*) as n from SYS_PARAMS");
  lookup->Open();
  EXPECT_EQ(lookup->FieldByName("n").AsInteger(), 0);
  tr->Commit();
}

// The name is upper-cased into select * from; false leaves the query closed; the last argument
// becomes PacketRecords.
TEST_P(ConnectorTest, OpenTable_ReadsTheWholeTableInUpperCase) {
  db_->Exec("insert into SYS_PARAMS (ID, MM_PARAM) values (30, 'T')");
  auto q = conn_->OpenTable("sys_params", true, -1);
  EXPECT_EQ(q->SQL(), "select * from SYS_PARAMS");
  EXPECT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->PacketRecords, -1);
  EXPECT_FALSE(conn_->OpenTable("SYS_PARAMS", false, 10)->Active());
}

// NewQuery checks the statement when the query is made, so both a missing table and bad syntax
// throw there, and the connection keeps working afterwards.
TEST_P(ConnectorTest, NewQuery_RejectedStatementFailsAtOnce) {
  EXPECT_THROW(conn_->NewQuery("select * from NO_SUCH_TABLE"), EDatabaseError);
  EXPECT_THROW(conn_->NewQuery("selec broken"), EDatabaseError);
  EXPECT_NO_THROW(conn_->GetServerDateTime()) << "the connection goes on working";
}

// Runs ConnectorTest once per database kind, naming each run with DatabaseKindName.
INSTANTIATE_TEST_SUITE_P(Kinds, ConnectorTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
