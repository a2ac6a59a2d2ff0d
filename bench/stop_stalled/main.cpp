// How ZelvorSRV's stops go while its database stalls, many at once beside busy processes.
//
//   bench_stop_stalled [stops] [at-once] [busy]     (default 1000 stops, 10 at once, 6 busy processes)
//
// Each of the `at-once` lanes is a process of its own (this program, started again) with its own
// Firebird car park, Henry simulator and fault proxy; it runs its share of the stops one after
// another: the server starts, the gate releases a ticket, the proxy swallows the link while the next
// read is being decided, and SIGTERM stops the server (see tests/server/support/ServidorBancoParado.h).
// The busy processes spin on the processors meanwhile. Printed: how many stops took over 3 s, how
// many never ended (killed 10 s after SIGTERM) and how many ended by a signal; the threads' stacks of
// each such stop go to standard error.
#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/Exception.h"
#include "tests/server/support/ServidorBancoParado.h"

namespace {
constexpr int kDefaultStops = 1000;
constexpr int kDefaultAtOnce = 10;
constexpr int kDefaultBusy = 6;

/// A process that only keeps a processor busy.
[[noreturn]] void Spin() {
  volatile unsigned long n = 0;
  for (;;) n = n + 1;
}

/// One lane: `stops` stops on a car park of its own; a line per stop on standard output.
int Lane(int lane, int stops) {
  try {
    access_fixture::AccessDatabase base(QStringLiteral("bench_stop_stalled_%1").arg(lane));
    base.SeedStandard();
    ServidorBancoParado servidor(base);
    for (int s = 0; s < stops; ++s) {
      const auto ticket = [&](int k) {
        return QStringLiteral("88%1%2").arg(lane, 2, 10, QChar('0')).arg(2 * s + k, 8, 10, QChar('0'));
      };
      const ServidorBancoParado::Parada p = servidor.PararDuranteUmaLeitura(ticket(0), ticket(1));
      std::printf("STOP %d %d %d %d %lld\n", p.pronto, p.terminou, p.porSinal, p.codigo, static_cast<long long>(p.ms));
      std::fflush(stdout);
      if (!p.pronto || !p.terminou || p.porSinal || p.ms >= ServidorBancoParado::kLimiteMs || p.codigo != 0) {
        std::fprintf(stderr, "=== lane %d, stop %d: %s ended=%d signal=%d code=%d ms=%lld\n%s\n--- stderr:\n%s\n", lane,
                     s, qPrintable(p.motivo), p.terminou, p.porSinal, p.codigo, static_cast<long long>(p.ms),
                     qPrintable(p.oQueFazia), qPrintable(p.erros));
      }
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lane %d: %s\n", lane, qPrintable(ExceptionMessage(e)));
    return 1;
  }
}

struct Counts {
  int stops = 0, notReady = 0, over = 0, hung = 0, bySignal = 0, badCode = 0;
  std::vector<long long> ms;
};

void Read(const QByteArray& line, Counts& c) {
  const QList<QByteArray> f = line.trimmed().split(' ');
  if (f.size() != 6 || f[0] != "STOP") return;
  ++c.stops;
  if (f[1] != "1") {
    ++c.notReady;
    return;
  }
  const bool ended = f[2] == "1", bySignal = f[3] == "1";
  const long long ms = f[5].toLongLong();
  c.ms.push_back(ms);
  if (!ended) ++c.hung;
  if (bySignal) ++c.bySignal;
  if (ended && !bySignal && f[4] != "0") ++c.badCode;
  if (ms >= ServidorBancoParado::kLimiteMs) ++c.over;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 2 && args[1] == "--busy") Spin();
  if (args.size() == 4 && args[1] == "--lane") return Lane(args[2].toInt(), args[3].toInt());

  const int stops = args.size() > 1 ? args[1].toInt() : kDefaultStops;
  const int atOnce = args.size() > 2 ? args[2].toInt() : kDefaultAtOnce;
  const int busy = args.size() > 3 ? args[3].toInt() : kDefaultBusy;

  std::vector<std::unique_ptr<QProcess>> spinners;
  for (int b = 0; b < busy; ++b) {
    spinners.push_back(std::make_unique<QProcess>());
    spinners.back()->start(app.applicationFilePath(), {"--busy"});
  }
  const auto begin = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<QProcess>> lanes;
  for (int l = 0; l < atOnce; ++l) {
    const int share = stops / atOnce + (l < stops % atOnce ? 1 : 0);
    lanes.push_back(std::make_unique<QProcess>());
    lanes.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lanes.back()->start(app.applicationFilePath(), {"--lane", QString::number(l), QString::number(share)});
  }
  Counts c;
  int failedLanes = 0;
  for (auto& lane : lanes) {
    lane->waitForFinished(-1);
    if (lane->exitStatus() != QProcess::NormalExit || lane->exitCode() != 0) ++failedLanes;
    for (const QByteArray& line : lane->readAllStandardOutput().split('\n')) Read(line, c);
  }
  for (auto& s : spinners) {
    s->kill();
    s->waitForFinished();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::sort(c.ms.begin(), c.ms.end());
  const auto at = [&](double q) { return c.ms.empty() ? 0LL : c.ms[static_cast<size_t>(q * (c.ms.size() - 1))]; };
  std::printf("ZelvorSRV stopped while its database stalls: %d stops, %d at once beside %d busy processes, %.0f s\n",
              c.stops, atOnce, busy, seconds);
  std::printf("  over 3 s:                 %d (of which never ended, killed after 10 s: %d)\n", c.over, c.hung);
  std::printf("  ended by a signal:        %d\n", c.bySignal);
  std::printf("  ended with a code not 0:  %d\n", c.badCode);
  std::printf("  stop time p50 %lld ms, p99 %lld ms, max %lld ms\n", at(0.5), at(0.99), at(1.0));
  if (c.notReady > 0) std::printf("  not measured (the gate did not work before the stall): %d\n", c.notReady);
  if (failedLanes > 0) std::printf("  lanes that failed: %d\n", failedLanes);
  return 0;
}
