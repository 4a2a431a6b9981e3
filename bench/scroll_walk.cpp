// A scroll cursor walked over a large result, forward to the end and back to
// the start, as a browsing client does: the rows it has read stay reachable
// in every direction, in memory up to the runtime's budget
// (ZERK2_SCROLL_MEMORY) and in the cursor's temporary file past it.  Against
// a raw SQLite loop over the same file and columns, forward and then in
// reverse rowid order (the floor: SQLite reads the table backwards itself).
//
//   bench_scroll_walk                1,000,000 rows (ZERK2_BENCH_ROWS to change)
//
// Each walk line reports the peak resident set of the process after the walk
// (peak_rss_mib); run one benchmark alone for that figure:
//
//   bench_scroll_walk --benchmark_filter=BM_ScrollWalk/
//   bench_scroll_walk --benchmark_filter=ScrollWalkInMemory   (every row kept in memory)
//
// Instructions at 100,000 rows, the walks alone (bench/callgrind.sh counts
// only the measured_* functions):
//
//   ZERK2_BENCH_ROWS=100000 bench/callgrind.sh build/bench/bench_scroll_walk
//       BM_ScrollWalk/ ScrollWalkInMemory RawSqliteWalk          (one line)
//
// Release build, GCC 12, SQLite 3.40; peak RSS and wall clock at 1,000,000
// rows, instructions at 100,000 (2 x rows - 1 fetches a walk):
//                        peak RSS     wall      instructions   / raw
//   ScrollWalk           21.1 MiB   1,401 ms     963.6M        1.46
//   ScrollWalkInMemory  572.7 MiB   1,910 ms     846.3M        1.29
//   RawSqliteWalk        10.2 MiB   1,073 ms     658.0M
// The file costs about 600 instructions a fetch (writing the row once,
// decoding it each time it is read back) and saves the allocations of the
// kept rows: the walk is quicker than keeping them in memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_server.h"
#include "bench/fetch_table.h"
#include "bench/value_reader.h"
#include "client/ifxApi.h"

namespace {

bench::OpenFetchTable &server() { return bench::open_fetch_table(); }

const long long kIterations = bench::bench_iterations(1);

void BM_SetupOnly(benchmark::State &state) {
  server();
  for (auto _ : state) benchmark::DoNotOptimize(&server());
}
BENCHMARK(BM_SetupOnly);

// Forward to the end, then back to the first row; the rows fetched both ways.
ZERK2_MEASURED int64_t measured_scroll_walk(bench::Described &c, int64_t &sink) {
  ifx_fetch_spec_t next{0, fdNext, 0};
  ifx_fetch_spec_t prior{0, fdPrevious, 0};
  int64_t rows = 0;
  sqli_curs_open(1, c.cur, nullptr, nullptr, nullptr, 0, 0);
  while (sqli_curs_fetch(1, c.cur, nullptr, c.out, nullptr, &next) == 0) {
    sink += *reinterpret_cast<const int32_t *>(c.out->sqlvar[0].sqldata);
    ++rows;
  }
  while (sqli_curs_fetch(1, c.cur, nullptr, c.out, nullptr, &prior) == 0) {
    sink += *reinterpret_cast<const int32_t *>(c.out->sqlvar[0].sqldata);
    ++rows;
  }
  sqli_curs_close(1, c.cur);
  return rows;
}

void scroll_walk(benchmark::State &state, const char *budget) {
  server();
  if (budget != nullptr) ifx_putenv(budget);
  bench::Described c(CURSOR_SCROLL);
  int64_t rows = 0, sink = 0;
  for (auto _ : state) rows += measured_scroll_walk(c, sink);
  benchmark::DoNotOptimize(sink);
  if (rows != 2 * bench::row_count() * state.iterations() - state.iterations())
    state.SkipWithError("the walk missed rows");
  state.SetItemsProcessed(rows);
  state.counters["peak_rss_mib"] = bench::peak_rss_mib();
  ifx_putenv("ZERK2_SCROLL_MEMORY=");
}

// The runtime's own budget: the rows past it go to the cursor's file.
void BM_ScrollWalk(benchmark::State &state) { scroll_walk(state, nullptr); }
BENCHMARK(BM_ScrollWalk)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

// Every row kept in memory, as the runtime did before it had a file.
void BM_ScrollWalkInMemory(benchmark::State &state) {
  scroll_walk(state, "ZERK2_SCROLL_MEMORY=100000000000");
}
BENCHMARK(BM_ScrollWalkInMemory)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

ZERK2_MEASURED int64_t measured_raw_walk(sqlite3_stmt *forward, sqlite3_stmt *back, int64_t &sink) {
  return bench::raw_scan(forward, sink) + bench::raw_scan(back, sink);
}

void BM_RawSqliteWalk(benchmark::State &state) {
  server();
  sqlite3 *db = nullptr;
  sqlite3_open_v2(server().file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  const std::string cols = "select id, c, vc, i, d, f, dt, ts from t order by rowid";
  sqlite3_stmt *forward = nullptr, *back = nullptr;
  sqlite3_prepare_v2(db, cols.c_str(), -1, &forward, nullptr);
  sqlite3_prepare_v2(db, (cols + " desc").c_str(), -1, &back, nullptr);
  int64_t rows = 0, sink = 0;
  for (auto _ : state) rows += measured_raw_walk(forward, back, sink);
  benchmark::DoNotOptimize(sink);
  sqlite3_finalize(forward);
  sqlite3_finalize(back);
  sqlite3_close(db);
  if (rows == 0) state.SkipWithError("no rows read");
  state.SetItemsProcessed(rows);
  state.counters["peak_rss_mib"] = bench::peak_rss_mib();
}
BENCHMARK(BM_RawSqliteWalk)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

}  // namespace

BENCHMARK_MAIN();
