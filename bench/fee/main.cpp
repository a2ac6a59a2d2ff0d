// Times the parking fee: TZVRFuncoesCaixa::CalcularValor against a price table in a fresh Firebird
// database (its read of the bands included), and the band walk alone over bands read once, against
// the floor of one plain insert-and-commit round trip on the same database.
//   bench_fee [--async-writes]
// The read runs in a transaction of its own, and Firebird writes to disk at the start and end of every
// transaction while forced writes are on (the default); --async-writes turns them off for the
// benchmark's database (with gfix) to show the cost of the read apart from the disk's.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include <QCoreApplication>

#include "domain/FeeBandsDb.h"
#include "domain/FeeWalk.h"
#include "domain/ZVRAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "platform/Exception.h"
#include "platform/sql/SqlCounts.h"
#include "tests/support/BenchFloor.h"
#include "tests/support/TestDatabase.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCallsWithDatabase = 300;
constexpr int kCallsInMemory = 200000;

// A car table: 15 free minutes, then 8.00 to the first hour, 12.00 to the third, 30.00 to the end of
// the day, plus an inactive band the calculation leaves out.
const char* kSeed =
    "insert into FAT_PRODUTO (ID, NM_PRODUTO) values (1, 'Rotativo');"
    "insert into VUVAV_TABELAPRECO (ID, NU_CONVENIO, FL_TEMPO_FIXO_APOS_PGTO, FAT_PRODUTO_ID) values (1, 0, 0, 1);"
    "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO,"
    "  FL_TOLERANCIA, GEN_SITUACAO_ID) values (11, 1, '00:00:00', '00:15:00', 0, 1, 1);"
    "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO,"
    "  FL_TOLERANCIA, GEN_SITUACAO_ID) values (12, 1, '00:15:00', '01:00:00', 8, 0, 1);"
    "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO,"
    "  FL_TOLERANCIA, GEN_SITUACAO_ID) values (13, 1, '01:00:00', '03:00:00', 12, 0, 1);"
    "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO,"
    "  FL_TOLERANCIA, GEN_SITUACAO_ID) values (14, 1, '03:00:00', '23:59:00', 30, 0, 1);"
    "insert into VUVAV_TABPRECOHORARIO (ID, VUVAV_TABELAPRECO_ID, HR_INICIO, HR_FIM, VL_TABPRECOHORARIO,"
    "  FL_TOLERANCIA, GEN_SITUACAO_ID) values (15, 1, '00:30:00', '00:45:00', 99, 0, 2)";

double MicrosPerCall(Clock::duration total, int calls) {
  return std::chrono::duration<double, std::micro>(total).count() / calls;
}

int Run(bool asyncWrites) {
  TestDatabase db(TestDatabase::Kind::Firebird, "bench_fee");
  db.Exec(kSeed);
  // Test databases are made with forced writes off; a car park's database has them on.
  const char* mode = asyncWrites ? "async" : "sync";
  const QString gfix = "gfix -user SYSDBA -password '" + TestDatabase::FirebirdPassword() + "' -write " + mode +
                       " '127.0.0.1:" + db.Path() + "'";
  if (std::system(gfix.toUtf8().constData()) != 0) throw Exception(QString("gfix -write %1 failed").arg(mode));
  TestApp app(db);

  const TDateTime entry = TDateTime::Encode(2024, 1, 10, 8, 0, 0);
  TZVRAcesso acesso;
  acesso.DhEntrada = entry;
  acesso.SetTabelaPrecoID(1);
  acesso.ExigirTabPreco();  // the movement holds its loaded table from here on
  const std::vector<FeeBand> bands = LoadActiveFeeBands("1").bands;

  struct Stay {
    const char* label;
    int minutes;
  };
  const Stay stays[] = {{"1 hour", 60}, {"1 day", 1440}, {"30 days", 30 * 1440}};

  const double floorMs = InsertCommitFloorMs(db);
  std::printf("CalcularValor, price table of 4 active bands (1439 minutes a walk), forced writes %s\n",
              asyncWrites ? "off" : "on");
  std::printf("floor: one insert + commit round trip, median %.0f us (QtSql)\n", floorMs * 1000);
  std::printf("%-8s %10s %26s %14s %22s   %s\n", "stay", "fee", "with reads (us/call)", "x floor",
              "walk only (us/call)", "per call: transactions, statements, prepared; driver us: start, prepare, "
              "execute and fetch, end");
  double sink = 0;
  for (const Stay& s : stays) {
    acesso.SetDhCalculo(entry.AddMinutes(s.minutes));
    TZVRFuncoesCaixa::CalcularValor(acesso, 0);  // warm-up: statements prepared, pages cached

    const TSQLCounts before = SqlCounts();
    auto start = Clock::now();
    for (int i = 0; i < kCallsWithDatabase; ++i) {
      TZVRFuncoesCaixa::CalcularValor(acesso, 0);
      sink += acesso.Valor;
    }
    const double withReads = MicrosPerCall(Clock::now() - start, kCallsWithDatabase);
    const TSQLCounts work = SqlCounts() - before;

    start = Clock::now();
    for (int i = 0; i < kCallsInMemory; ++i) {
      const FeeWalkResult r = WalkFeeBands(bands, acesso.PermanenciaCalculo().TotalMinutos, false);
      sink += r.fee.ToDouble() + FeeReleaseDeadline(entry, acesso.GetDhCalculo(), r.walked, false, 0).Value();
    }
    const double walkOnly = MicrosPerCall(Clock::now() - start, kCallsInMemory);

    auto perCall = [](uint64_t v) { return static_cast<double>(v) / kCallsWithDatabase; };
    std::printf("%-8s %10.2f %26.1f %14.2f %22.3f   %.1f, %.1f, %.1f; %.0f, %.0f, %.0f, %.0f\n", s.label,
                acesso.Valor, withReads, withReads / (floorMs * 1000), walkOnly, perCall(work.Transactions),
                perCall(work.Executions), perCall(work.Prepares), perCall(work.StartMicros),
                perCall(work.PrepareMicros), perCall(work.ExecuteMicros), perCall(work.EndMicros));
  }
  return sink == 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication qapp(argc, argv);
  try {
    return Run(qapp.arguments().contains("--async-writes"));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_fee: %s\n", e.what());
    return 2;
  }
}
