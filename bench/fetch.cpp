// Fetching a large result through the runtime's entry points against a raw
// sqlite3_step loop over the same file and columns.
//
//   bench_fetch                       1,000,000 rows (ZERK2_BENCH_ROWS to change)
//
// Instruction counts, net of creating and filling the file, at 100,000 rows
// (the three runs may go at once; each makes a directory of its own):
//
//   for f in SetupOnly RuntimeFetch RawSqliteStep; do
//     ZERK2_BENCH_ROWS=100000 valgrind --tool=callgrind --callgrind-out-file=cg.$f
//       bench_fetch --benchmark_filter=$f --benchmark_min_time=0.0001    (one line)
//   done
//   net = total(RuntimeFetch or RawSqliteStep) - total(SetupOnly)
//
// Release build, GCC 12, SQLite 3.40:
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

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/fetch_table.h"
#include "client/ifxApi.h"

namespace {

// The table, with fetchdb open on connection "bench".
struct Server : bench::FetchTable {
  Server() { sqli_db_open("fetchdb", 0); }
};

Server &server() {
  static Server s;
  return s;
}

// Creating and filling the file alone, so instruction counts of the two
// fetch benchmarks can be taken net of it.
void BM_SetupOnly(benchmark::State &state) {
  server();
  for (auto _ : state) benchmark::DoNotOptimize(&server());
}
BENCHMARK(BM_SetupOnly);

void BM_RuntimeFetch(benchmark::State &state) {
  server();
  ifx_cursor_t *stmt = sqli_prep(1, "sel", bench::kFetchSelect, nullptr, nullptr, -1, 1, 0);
  ifx_sqlda_t *out = nullptr;
  sqli_describe_stmt(1, stmt, &out, 0);
  std::vector<std::unique_ptr<char[]>> bufs;
  for (int i = 0; i < out->sqld; ++i) {
    ifx_sqlvar_t &v = out->sqlvar[i];
    if (v.sqltype == SQLCHAR || v.sqltype == SQLVCHAR) v.sqllen += 1;
    std::size_t n = std::max<std::size_t>(static_cast<std::size_t>(v.sqllen), 64);
    bufs.push_back(std::make_unique<char[]>(n));
    std::memset(bufs.back().get(), 0, n);
    v.sqldata = bufs.back().get();
  }
  ifx_cursor_t *cur = sqli_curs_locate(1, "cur", 0);
  sqli_curs_decl_dynm(1, cur, "cur", stmt, 0, 0);
  ifx_fetch_spec_t spec{0, fdNext, 0};
  int64_t rows = 0;
  for (auto _ : state) {
    sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0);
    while (sqli_curs_fetch(1, cur, nullptr, out, nullptr, &spec) == 0) ++rows;
    sqli_curs_close(1, cur);
  }
  if (rows == 0) state.SkipWithError("no rows fetched");
  state.SetItemsProcessed(rows);
  sqli_curs_free(1, cur);
  sqli_curs_free(1, stmt);
  ifx_free_sqlda(out);
}
BENCHMARK(BM_RuntimeFetch)->Unit(benchmark::kMillisecond);

void BM_RawSqliteStep(benchmark::State &state) {
  Server &s = server();
  sqlite3 *db = nullptr;
  sqlite3_open_v2(s.file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, bench::kFetchSelect, -1, &st, nullptr);
  int64_t rows = 0;
  int64_t sink = 0;
  for (auto _ : state) rows += bench::raw_scan(st, sink);
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(rows);
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
