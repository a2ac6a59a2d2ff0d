// Round-trip times of the database connector against plain QtSql on a local Firebird database.
#include <chrono>
#include <cstdio>
#include <functional>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include "framework/VekDBConnection.h"
#include "tests/support/TestDatabase.h"

namespace {
constexpr int kRounds = 400;

double MicrosPerOp(const std::function<void(int)>& op) {
  for (int i = 0; i < 20; ++i) op(-1 - i);  // warm-up
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) op(i);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return std::chrono::duration<double, std::micro>(elapsed).count() / kRounds;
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

  const double oursSelect = MicrosPerOp([&](int) {
    auto q = conn->NewQuery("select PR_INT from SYS_PARAMS where MM_PARAM = :K");
    q->ParamByName("K").SetAsString("K");
    q->Open();
    (void)q->FieldByName("PR_INT").AsInteger();
  });
  const double plainSelect = MicrosPerOp([&](int) {
    QSqlQuery q(plain);
    q.prepare("select PR_INT from SYS_PARAMS where MM_PARAM = ?");
    q.addBindValue("K");
    q.exec();
    q.next();
    (void)q.value(0).toInt();
  });
  const double oursInsert = MicrosPerOp([&](int i) {
    const QString id = conn->GetSequence("GEN_SYS_LOG_ID");
    auto q = conn->NewQuery("insert into SYS_LOG (ID, DH_LOG, TX_LOG, GEN_SITUACAO_ID) values (:ID, current_timestamp, :T, 1)");
    q->ParamByName("ID").SetAsString(id);
    q->ParamByName("T").SetAsString(QString::number(i));
    q->ExecSQL();
  });
  const double plainInsert = MicrosPerOp([&](int i) {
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
  });

  std::printf("connector benchmark, Firebird 3 on 127.0.0.1, %d rounds each\n", kRounds);
  std::printf("%-36s %10s %10s %8s\n", "operation", "ours us", "QtSql us", "ratio");
  std::printf("%-36s %10.1f %10.1f %8.2f\n", "select round trip (NewQuery)", oursSelect, plainSelect,
              oursSelect / plainSelect);
  std::printf("%-36s %10.1f %10.1f %8.2f\n", "insert + GetSequence + commit", oursInsert, plainInsert,
              oursInsert / plainInsert);
  return 0;
}
