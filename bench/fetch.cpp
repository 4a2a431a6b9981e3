// Fetching a large result through the runtime's entry points against a raw
// sqlite3_step loop over the same file and columns.
//
//   bench_fetch                       1,000,000 rows (ZERK2_BENCH_ROWS to change)
//
// Instructions of a full scan (bench/callgrind.sh, see README.md):
//   ZERK2_BENCH_ROWS=100000 ZERK2_BENCH_ITERATIONS=1 bench/callgrind.sh
//     build/bench/bench_fetch RuntimeFetch/ RuntimeFetchRead RawSqliteStep  (one line)
// and the check that every value reads back as before:
//   ZERK2_BENCH_ROWS=100000 build/bench/bench_fetch --benchmark_filter=Checksum
//
// Release build, GCC 12, SQLite 3.40, 100,000 rows:
//                                   before         after          raw
//   fetch                           303,953,315    303,953,021    233,231,487
//   fetch, values read (per row)    703,132,476    349,460,096
//                                   (7,031; 3.01x) (3,495; 1.50x)
// Where the read went: dectodbl wrote the decimal's text and parsed it
// (about 950 a value), dttoasc decoded the fields through decimal text and
// formatted them one by one (about 3,000).  Both now go straight from the
// digit pairs.  What is left above raw is the fetch itself (RowWriter, the
// statement and status handling: 1.30x) and the application's reading.
//
// Earlier, with the net-of-setup recipe (before and after the fetch path
// was first made to choose each column's conversion once):
//                       setup       runtime      raw         net runtime / net raw
//   before  1,763.0M    2,271.6M    1,996.4M    508.6M / 233.4M = 2.18
//   after   1,762.9M    2,067.0M    1,997.1M    304.2M / 234.3M = 1.30
// Wall clock at 1,000,000 rows (--benchmark_min_time=3, same machine):
//   before  runtime 729 ms, raw 353 ms;  after  runtime 437 ms, raw 328 ms.
//
// The runtime side is what a client program does: prepare, describe, host
// buffers as the package allocates them (character lengths + 1), declare,
// open, fetch every row into the described descriptor, close.
//
// The raw loop is a plain sqlite3_step loop that reads each column once with
// the call a caller would naturally use for its storage class and keeps the
// result: sqlite3_column_int for the INTEGER columns (serial, integer, date
// day number), sqlite3_column_text and sqlite3_column_bytes for the TEXT
// columns (char, varchar, the datetime text), sqlite3_column_double for the
// REAL columns (decimal, float).  It converts nothing further: no padding,
// no decimal or datetime records, no NULL checks, so it is the floor the
// runtime's conversions are measured against.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_server.h"
#include "bench/fetch_table.h"
#include "bench/value_reader.h"
#include "client/ifxApi.h"

namespace {

bench::OpenFetchTable &server() { return bench::open_fetch_table(); }

// A whole scan is one iteration.
const long long kIterations = bench::bench_iterations(3);

// Creating and filling the file alone, so instruction counts of the two
// fetch benchmarks can be taken net of it.
void BM_SetupOnly(benchmark::State &state) {
  server();
  for (auto _ : state) benchmark::DoNotOptimize(&server());
}
BENCHMARK(BM_SetupOnly);

ZERK2_MEASURED int64_t measured_fetch(bench::Described &d) {
  ifx_fetch_spec_t spec{0, fdNext, 0};
  int64_t rows = 0;
  sqli_curs_open(1, d.cur, nullptr, nullptr, nullptr, 0, 0);
  while (sqli_curs_fetch(1, d.cur, nullptr, d.out, nullptr, &spec) == 0) ++rows;
  sqli_curs_close(1, d.cur);
  return rows;
}

template <bool Checksum>
int64_t fetch_read(bench::Described &d, bench::ValueReader<Checksum> &r) {
  ifx_fetch_spec_t spec{0, fdNext, 0};
  int64_t rows = 0;
  sqli_curs_open(1, d.cur, nullptr, nullptr, nullptr, 0, 0);
  while (sqli_curs_fetch(1, d.cur, nullptr, d.out, nullptr, &spec) == 0) {
    r.row(d.out->sqlvar, d.out->sqld);
    ++rows;
  }
  sqli_curs_close(1, d.cur);
  return rows;
}

ZERK2_MEASURED int64_t measured_fetch_read(bench::Described &d, bench::ValueReader<false> &r) {
  return fetch_read(d, r);
}

ZERK2_MEASURED int64_t measured_raw_scan(sqlite3_stmt *st, int64_t &sink) {
  return bench::raw_scan(st, sink);
}

void BM_RuntimeFetch(benchmark::State &state) {
  server();
  bench::Described d;
  int64_t rows = 0;
  for (auto _ : state) rows += measured_fetch(d);
  if (rows == 0) state.SkipWithError("no rows fetched");
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_RuntimeFetch)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

void BM_RuntimeFetchRead(benchmark::State &state) {
  server();
  bench::Described d;
  int64_t rows = 0;
  bench::ValueReader<false> r;
  for (auto _ : state) rows += measured_fetch_read(d, r);
  benchmark::DoNotOptimize(r.sum);
  if (rows == 0) state.SkipWithError("no rows fetched");
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_RuntimeFetchRead)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

// Not a timing: the checksum of one full scan against the recorded one.
void BM_ChecksumOfAFullScan(benchmark::State &state) {
  server();
  bench::check_full_scan(
      state, [](bench::Described &d, bench::ValueReader<true> &r) { return fetch_read(d, r); });
}
BENCHMARK(BM_ChecksumOfAFullScan)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawSqliteStep(benchmark::State &state) {
  bench::OpenFetchTable &s = server();
  sqlite3 *db = nullptr;
  sqlite3_open_v2(s.file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, bench::kFetchSelect, -1, &st, nullptr);
  int64_t rows = 0;
  int64_t sink = 0;
  for (auto _ : state) rows += measured_raw_scan(st, sink);
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(rows);
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteStep)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

}  // namespace

BENCHMARK_MAIN();
