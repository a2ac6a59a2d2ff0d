// The log writer and the key sequences on SQLite, where one session writes a database at a time:
// a log row written while the thread writes the same database in a transaction waits for nothing
// and follows that transaction; its time is local; sequences never clash between threads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <thread>

#include <QElapsedTimer>
#include <QRegularExpression>

#include "framework/BRX_App.h"
#include "platform/Exception.h"
#include "tests/support/TestDatabase.h"

namespace {

// Runs the application's log writer and key sequences against a fresh SQLite database in each
// test, reading results back through the main connection. One test logs while a cloned connection
// holds an open write transaction. It checks that nothing blocks, and that the rows appear only
// once that transaction ends, by commit or by rollback. The other tests check that stored times
// are local time in text form, and that four threads never draw the same sequence value.
class LogSqliteTest : public testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<TestDatabase>(TestDatabase::Kind::SQLite, "log_sqlite");
    app = std::make_unique<TestApp>(*db);
  }
  // Reads through the main connection ordered by ID, so the list follows the order in which the
  // rows were given their keys.
  QStringList Rows() {
    auto q = app->Conexao->NewQuery("select TX_LOG from SYS_LOG order by ID");
    q->Open();
    QStringList rows;
    for (; !q->Eof(); q->Next()) rows << q->FieldByName("TX_LOG").AsString();
    return rows;
  }
  std::unique_ptr<TestDatabase> db;
  std::unique_ptr<TestApp> app;
};

TEST_F(LogSqliteTest, WhileTheThreadWrites_TheRowWaitsForNothingAndIsWrittenWhenItsTransactionEnds) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    db->Exec("delete from SYS_LOG; delete from SYS_PARAMS");
    auto worker = app->Conexao->CloneConnection();  // a device worker's own connection
    auto tr = worker->NewTransaction();
    tr->StartTransaction();
    auto q = worker->NewQuery("insert into SYS_PARAMS (ID, MM_PARAM) values (1, 'PASSAGEM')", tr.get());
    q->Options = {};
    // From here the worker holds an uncommitted write on the database until the Commit or Rollback
    // below.
    q->ExecSQL();

    QElapsedTimer relogio;
    relogio.start();
    QString primeiro, segundo;
    app->GravarLog(primeiro, "Acesso liberado: 1", worker.get());
    app->GravarLog(segundo, "pela conexão principal");
    EXPECT_LT(relogio.elapsed(), 1000) << "the log waited for the thread's own transaction";
    EXPECT_FALSE(primeiro.isEmpty());
    EXPECT_GT(segundo.toLongLong(), primeiro.toLongLong()) << "IDs in the order of the calls";
    // Both IDs have already been handed out, yet neither row is visible: the rows are stored only
    // after the worker's transaction ends.
    EXPECT_TRUE(Rows().isEmpty()) << "written before the transaction ended";

    if (commit) tr->Commit();
    else tr->Rollback();
    // Both rows appear in call order after either ending. The rollback undoes only the SYS_PARAMS
    // insert, as the last check shows.
    EXPECT_EQ(Rows(), (QStringList{"Acesso liberado: 1", "pela conexão principal"}));
    EXPECT_EQ(db->Scalar("select ID from SYS_LOG where TX_LOG = 'Acesso liberado: 1'"), primeiro);
    EXPECT_EQ(db->Scalar("select count(*) from SYS_PARAMS"), commit ? "1" : "0");
  }
}

TEST_F(LogSqliteTest, TimesAreLocalInSqlitesTextForm) {
  // Three hours west of UTC, so that local time and UTC differ.
  const QByteArray zonaAnterior = qgetenv("TZ");
  qputenv("TZ", "BRT3");
  tzset();
  QString id;
  app->GravarLog(id, "hora local");
  // Concatenating with an empty string makes SQLite return the stored value as its text, not as a
  // converted date.
  const QString texto = db->Scalar("select DH_LOG || '' from SYS_LOG where ID = " + id);
  const TDateTime servidor = app->Conexao->GetServerDateTime();
  // Wall-clock times taken while the zone is in force.
  const QDateTime agora = QDateTime::fromString(QDateTime::currentDateTime().toString(Qt::ISODate), Qt::ISODate);
  const QDateTime utc = QDateTime::fromString(QDateTime::currentDateTimeUtc().toString("yyyy-MM-ddTHH:mm:ss"),
                                              Qt::ISODate);
  if (zonaAnterior.isNull()) qunsetenv("TZ");
  else qputenv("TZ", zonaAnterior);
  tzset();

  EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d{3})?$)").match(texto).hasMatch())
      << texto.toStdString();
  const QDateTime gravado = QDateTime::fromString(texto.left(19), "yyyy-MM-dd HH:mm:ss");
  EXPECT_LT(std::abs(gravado.secsTo(agora)), 5) << texto.toStdString();
  EXPECT_LT(std::abs(servidor.ToQDateTime().secsTo(agora)), 5);
  // Local time is three hours from UTC here. So a value within 5 s of local time is more than an
  // hour from UTC, and a UTC write would fail this check.
  EXPECT_GT(std::abs(gravado.secsTo(utc)), 3600) << "the time written is UTC: " << texto.toStdString();
}

TEST_F(LogSqliteTest, SequencesFromThreadsThatWriteAtTheSameTime_NeverClash) {
  constexpr int kThreads = 4, kPorThread = 25;
  std::vector<std::vector<qint64>> valores(kThreads);
  std::vector<QString> falhas(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        for (int i = 0; i < kPorThread; ++i) {
          auto tr = app->Conexao->NewTransaction();
          if (t % 2 == 0) tr->StartTransaction();  // half of them inside a write of the database
          valores[t].push_back(app->Conexao->GetSequence("GEN_VUVAV_MOVTO_ID").toLongLong());
          if (tr->Active()) tr->Commit();
        }
      } catch (const std::exception& e) {
        // The exception is caught inside the thread and reported after join, because an exception
        // escaping a std::thread ends the program.
        falhas[t] = ExceptionMessage(e);
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(falhas[t].isEmpty()) << "thread " << t << ": " << falhas[t].toStdString();
  }
  std::set<qint64> todos;
  for (const auto& v : valores) todos.insert(v.begin(), v.end());
  // 4 threads × 25 calls = 100 values. A set of size 100 means no value was handed out twice.
  EXPECT_EQ(todos.size(), static_cast<size_t>(kThreads * kPorThread));
  EXPECT_EQ(*todos.begin(), 1);
}

}  // namespace
