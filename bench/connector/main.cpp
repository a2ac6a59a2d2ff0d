// Round-trip times of the database connector against plain QtSql on a local Firebird database.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include "framework/VekDBConnection.h"
#include "tests/support/TestDatabase.h"

namespace {
constexpr int kRounds = 400;
constexpr int kBlock = 25;

struct Timing {
  std::vector<double> samples;
  double Median() {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
  }
};

/// Runs the two variants in alternating blocks, so a change in the machine's load touches both alike,
/// and keeps every operation's time; the medians are compared.
void Compare(const std::function<void(int)>& ours, const std::function<void(int)>& plain, Timing& a, Timing& b) {
  for (int i = 0; i < 20; ++i) {  // warm-up
    ours(-1 - i);
    plain(-1 - i);
  }
  for (int done = 0; done < kRounds; done += kBlock) {
    for (auto [op, timing] : {std::pair{&ours, &a}, std::pair{&plain, &b}}) {
      for (int i = done; i < done + kBlock; ++i) {
        const auto start = std::chrono::steady_clock::now();
        (*op)(i);
        timing->samples.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      }
    }
  }
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TestDatabase db(TestDatabase::Kind::Firebird, "bench_connector");
  db.Exec("insert into SYS_PARAMS (ID, MM_PARAM, PR_INT) values (1, 'K', 42)");
  auto conn = db.Connect();

  QSqlDatabase plain = QSqlDatabase::addDatabase("QIBASE", "plain");
  plain.setHostName("127.0.0.1");
  plain.setDatabaseName(db.Path());
  plain.setUserName("SYSDBA");
  plain.setPassword(TestDatabase::FirebirdPassword());
  plain.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
  if (!plain.open()) return 1;

  auto oursSelect = [&](int) {
    auto q = conn->NewQuery("select PR_INT from SYS_PARAMS where MM_PARAM = :K");
    q->ParamByName("K").SetAsString("K");
    q->Open();
    (void)q->FieldByName("PR_INT").AsInteger();
  };
  auto plainSelect = [&](int) {
    QSqlQuery q(plain);
    q.prepare("select PR_INT from SYS_PARAMS where MM_PARAM = ?");
    q.addBindValue("K");
    q.exec();
    q.next();
    (void)q.value(0).toInt();
  };
  auto oursInsert = [&](int i) {
    const QString id = conn->GetSequence("GEN_SYS_LOG_ID");
    auto q = conn->NewQuery("insert into SYS_LOG (ID, DH_LOG, TX_LOG, GEN_SITUACAO_ID) values (:ID, current_timestamp, :T, 1)");
    q->ParamByName("ID").SetAsString(id);
    q->ParamByName("T").SetAsString(QString::number(i));
    q->ExecSQL();
  };
  auto plainInsert = [&](int i) {
    QSqlQuery seq(plain);
    seq.exec("select gen_id(GEN_SYS_LOG_ID, 1) from RDB$DATABASE");
    seq.next();
    const qlonglong id = seq.value(0).toLongLong();
    seq.finish();
    plain.transaction();
    QSqlQuery q(plain);
    q.prepare("insert into SYS_LOG (ID, DH_LOG, TX_LOG, GEN_SITUACAO_ID) values (?, current_timestamp, ?, 1)");
    q.addBindValue(id);
    q.addBindValue(QString::number(i));
    q.exec();
    plain.commit();
  };
  Timing ourSel, plainSel, ourIns, plainIns;
  Compare(oursSelect, plainSelect, ourSel, plainSel);
  Compare(oursInsert, plainInsert, ourIns, plainIns);

  std::printf("connector benchmark, Firebird 3 on 127.0.0.1, %d rounds each, median per operation\n", kRounds);
  std::printf("%-36s %10s %10s %8s\n", "operation", "ours us", "QtSql us", "ratio");
  const double s1 = ourSel.Median(), s2 = plainSel.Median(), i1 = ourIns.Median(), i2 = plainIns.Median();
  std::printf("%-36s %10.1f %10.1f %8.2f\n", "select round trip (NewQuery)", s1, s2, s1 / s2);
  std::printf("%-36s %10.1f %10.1f %8.2f\n", "insert + GetSequence + commit", i1, i2, i1 / i2);
  return 0;
}
