#pragma once

#include <chrono>
#include <cstdint>
#include <utility>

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
/// Adds the time since `since` to a kind and, when `call`, counts one call of it.
void Add(Kind kind, std::chrono::steady_clock::time_point since, bool call);

/// Runs a driver call of a kind, counting it and its time; returns what the call returns.
template <class Call>
auto Timed(Kind kind, Call&& call) {
  const auto since = std::chrono::steady_clock::now();
  auto result = std::forward<Call>(call)();
  Add(kind, since, true);
  return result;
}
}  // namespace sql_counts
