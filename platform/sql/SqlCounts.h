#pragma once

#include <chrono>
#include <cstdint>

/// How much database work the layer has done in this process, over every connection, and how long
/// the driver took for it: what the benchmarks divide by the operations they time. Counted with
/// relaxed atomics; cheap enough to stay on in the programs.
struct TSQLCounts {
  uint64_t Prepares = 0;      ///< statements the driver prepared
  uint64_t Executions = 0;    ///< statements executed (selects, changes, written rows)
  uint64_t Transactions = 0;  ///< transactions started on a session
  // Time spent in the driver, in microseconds, over all threads.
  uint64_t PrepareMicros = 0;
  uint64_t ExecuteMicros = 0;  ///< executing and fetching
  uint64_t StartMicros = 0;    ///< starting transactions
  uint64_t EndMicros = 0;      ///< committing and rolling back

  TSQLCounts operator-(const TSQLCounts& before) const;
};

/// The counts so far.
TSQLCounts SqlCounts();

namespace sql_counts {
enum class Kind { Prepare, Execute, Start, End };
/// Counts one driver call of a kind and the time it took from `since` on.
void Count(Kind kind, std::chrono::steady_clock::time_point since);
/// Adds time to a kind without counting a call (rows fetched after their execution).
void AddTime(Kind kind, std::chrono::steady_clock::time_point since);
}  // namespace sql_counts
