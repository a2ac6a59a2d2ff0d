// How often a program whose threads make its first database calls at the same moment fails to end.
//
//   bench_first_calls [runs] [threads]     (default 1000 runs of 16 threads)
//
// Each run is a program of its own (this one, started again) on a new SQLite database: its threads
// each make a connector, wait for one another, then connect and take a key, and the program returns
// from main. A run that has not ended 10 s later never ends; it is killed and counted.
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include "framework/VekDBConnection.h"
#include "platform/Exception.h"
#include "tests/support/TestDatabase.h"

namespace {
constexpr int kDefaultRuns = 1000;
constexpr int kDefaultThreads = 16;
constexpr int kEndWithinMs = 10000;

/// One run: the threads meet, then each makes the program's first database calls.
int FirstCallsTogether(const QString& file, int threads) {
  std::barrier start(threads);
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      TVekDBConnection connection(dbtSQLite3);
      connection.LoadConfig("Driver=SQLite3\nDatabaseName=" + file + "\n");
      start.arrive_and_wait();
      try {
        connection.Connect();
        connection.GetSequence("GEN_SYS_LOG_ID");
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(ExceptionMessage(e)));
        ++failures;
      }
    });
  }
  for (std::thread& w : workers) w.join();
  return failures == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == "--run") return FirstCallsTogether(args[2], args[3].toInt());

  const int runs = args.size() > 1 ? args[1].toInt() : kDefaultRuns;
  const int threads = args.size() > 2 ? args[2].toInt() : kDefaultThreads;
  const TestDatabase model(TestDatabase::Kind::SQLite, "bench_first_calls");
  int hung = 0;
  int failed = 0;
  const auto begin = std::chrono::steady_clock::now();
  for (int r = 0; r < runs; ++r) {
    // A copy nobody opened yet, and no sequences' file: the threads make it too.
    const QString file = model.Path() + QStringLiteral(".run%1").arg(r);
    QFile::copy(model.Path(), file);
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(app.applicationFilePath(), {"--run", file, QString::number(threads)});
    if (!run.waitForFinished(kEndWithinMs)) {
      ++hung;
      run.kill();
      run.waitForFinished();
    } else if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
      ++failed;
    }
    for (const char* suffix : {"", "-wal", "-shm", "-seq", "-seq-wal", "-seq-shm"}) QFile::remove(file + suffix);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf("first database calls from %d threads at once: %d runs in %.0f s\n", threads, runs, seconds);
  std::printf("  never ended: %d of %d\n", hung, runs);
  std::printf("  ended with a failed call: %d\n", failed);
  return 0;
}
