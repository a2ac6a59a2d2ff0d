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
const QString kInsert = "insert into SYS_LOG (ID, DH_LOG, TX_LOG, GEN_SITUACAO_ID) values (:ID, current_timestamp, :T, 1)";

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
    auto q = conn->NewQuery(kInsert);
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
  // The same statements run again: one query kept and opened again with new values in one
  // transaction, and the sequence and insert of each round in the round's transaction, on a session
  // that keeps its statements prepared. (Qt's Firebird driver ties a prepared statement to its
  // transaction, so there the insert round prepares again after each commit.)
  TSQLTransaction leitura(conn->Connection());
  auto selecao = conn->NewQuery("select PR_INT from SYS_PARAMS where MM_PARAM = :K", &leitura);
  auto oursSelectAgain = [&](int) {
    selecao->ParamByName("K").SetAsString("K");
    selecao->Open();
    (void)selecao->FieldByName("PR_INT").AsInteger();
    selecao->Close();
  };
  TSQLTransaction escrita(conn->Connection());
  auto insercao = conn->NewQuery(kInsert, &escrita);
  insercao->Options = {};
  auto oursInsertAgain = [&](int i) {
    insercao->ParamByName("ID").SetAsString(conn->GetSequence("GEN_SYS_LOG_ID", &escrita));
    insercao->ParamByName("T").SetAsString(QString::number(i));
    insercao->ExecSQL();
    escrita.Commit();
  };

  Timing ourSel, plainSel, ourIns, plainIns, ourSelAgain, plainSelAgain, ourInsAgain, plainInsAgain;
  Compare(oursSelect, plainSelect, ourSel, plainSel);
  Compare(oursInsert, plainInsert, ourIns, plainIns);
  Compare(oursSelectAgain, plainSelect, ourSelAgain, plainSelAgain);
  Compare(oursInsertAgain, plainInsert, ourInsAgain, plainInsAgain);

  std::printf("connector benchmark, Firebird 3 on 127.0.0.1, %d rounds each, median per operation\n", kRounds);
  std::printf("%-48s %10s %10s %8s\n", "operation (QtSql prepares each time)", "ours us", "QtSql us", "ratio");
  auto linha = [](const char* nome, Timing& ours, Timing& plain) {
    const double a = ours.Median(), b = plain.Median();
    std::printf("%-48s %10.1f %10.1f %8.2f\n", nome, a, b, a / b);
  };
  linha("select round trip (NewQuery)", ourSel, plainSel);
  linha("insert + GetSequence + commit", ourIns, plainIns);
  linha("select, statement run again", ourSelAgain, plainSelAgain);
  linha("insert + GetSequence + commit, run again", ourInsAgain, plainInsAgain);
  return 0;
}
