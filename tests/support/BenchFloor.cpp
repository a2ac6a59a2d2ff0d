/*
 * Times single-row inserts into SYS_LOG over a plain QIBASE connection to the test database, each
 * in its own transaction and commit, and returns the median in milliseconds. It throws Exception
 * when the connection or an insert fails.
 */
#include "tests/support/BenchFloor.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/Exception.h"

double InsertCommitFloorMs(const TestDatabase& db) {
  using Clock = std::chrono::steady_clock;
  const QString name = QStringLiteral("bench_floor");
  std::vector<double> times;
  {
    QSqlDatabase plain = QSqlDatabase::addDatabase("QIBASE", name);
    plain.setHostName("127.0.0.1");
    plain.setDatabaseName(db.Path());
    plain.setUserName("SYSDBA");
    plain.setPassword(TestDatabase::FirebirdPassword());
    plain.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
    if (!plain.open()) throw Exception("floor: " + plain.lastError().text());
    // The 20 runs with negative i are warm-up and are not kept; only the 300 from zero are.
    for (int i = -20; i < 300; ++i) {
      const auto start = Clock::now();
      plain.transaction();
      QSqlQuery q(plain);
      q.prepare(
          "insert into SYS_LOG (ID, DH_LOG, TX_LOG, GEN_SITUACAO_ID) "
          "values (gen_id(GEN_SYS_LOG_ID, 1), current_timestamp, ?, 1)");
      q.addBindValue(QStringLiteral("floor"));
      if (!q.exec()) throw Exception("floor: " + q.lastError().text());
      q.finish();
      plain.commit();
      if (i >= 0) times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    plain.close();
  }
  QSqlDatabase::removeDatabase(name);
  std::sort(times.begin(), times.end());
  // With 300 sorted times this is index 150, the upper of the two middle values.
  return times[times.size() / 2];
}
