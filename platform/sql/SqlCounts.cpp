/*
 * Keeps process-wide totals of database work: one pair of relaxed atomic counters per kind. Add
 * fills them as driver calls end, and SqlCounts reads them into a TSQLCounts. Relaxed loads mean a
 * snapshot taken while other threads work may pair a call count with time from a slightly
 * different moment.
 */
#include "platform/sql/SqlCounts.h"

#include <atomic>

namespace {
struct Counter {
  std::atomic<uint64_t> calls{0};
  std::atomic<uint64_t> micros{0};
};
// One counter per Kind, indexed by the enum's value (Prepare 0 to End 3), so the array must grow
// with the enum.
Counter gCounters[4];

Counter& Of(sql_counts::Kind kind) { return gCounters[static_cast<int>(kind)]; }
uint64_t Calls(sql_counts::Kind kind) { return Of(kind).calls.load(std::memory_order_relaxed); }
uint64_t Micros(sql_counts::Kind kind) { return Of(kind).micros.load(std::memory_order_relaxed); }
}  // namespace

TSQLCounts TSQLCounts::operator-(const TSQLCounts& b) const {
  return {Prepares - b.Prepares,           Executions - b.Executions,       Transactions - b.Transactions,
          PrepareMicros - b.PrepareMicros, ExecuteMicros - b.ExecuteMicros, StartMicros - b.StartMicros,
          EndMicros - b.EndMicros};
}

TSQLCounts SqlCounts() {
  using sql_counts::Kind;
  // Calls of End are counted but never reported: TSQLCounts keeps only their time, EndMicros.
  return {Calls(Kind::Prepare),  Calls(Kind::Execute), Calls(Kind::Start), Micros(Kind::Prepare),
          Micros(Kind::Execute), Micros(Kind::Start),  Micros(Kind::End)};
}

namespace sql_counts {
void Add(Kind kind, std::chrono::steady_clock::time_point since, bool call) {
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - since).count();
  Of(kind).micros.fetch_add(static_cast<uint64_t>(us), std::memory_order_relaxed);
  // With call false only the time is added, as when the fetch that follows a counted execute is
  // timed.
  if (call) Of(kind).calls.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace sql_counts
