// From nothing to the first rows: connect, open the database, prepare,
// describe, declare, open a cursor and fetch 20 rows, then free everything
// and disconnect, through the runtime's entry points; against
// sqlite3_open_v2, prepare, 20 steps, finalize and close on the same file.
//
//   bench_open                    the fetch table at ZERK2_BENCH_ROWS rows
//
// Instructions of one whole round (bench/callgrind.sh, see README.md), at
// 1,000 and at 100,000 rows, to see that the round does not grow with the
// table:
//   for n in 1000 100000; do ZERK2_BENCH_ROWS=$n ZERK2_BENCH_ITERATIONS=50
//     bench/callgrind.sh build/bench/bench_open RuntimeOpen RawOpen; done   (one line)
//
// Release build, GCC 12, SQLite 3.40; instructions of one round:
//                          1,000 rows     100,000 rows
//   before  runtime         1,330,423      1,334,705
//           raw               668,064        672,046     runtime / raw 1.99
//   after   runtime         1,314,146      1,318,425     runtime / raw 1.97
// Wall clock (same machine, loaded, 500 rounds):
//   before  runtime 953 us, raw 375 us at 1,000 rows; 654 us / 397 us at 100,000
//   after   runtime 570 us, raw 383 us at 1,000 rows; 571 us / 384 us at 100,000
// Before, every open created the write-ahead log and its index and every
// close deleted them; now both stay between opens (the close empties the
// log), which is what the wall clock shows and the instructions do not.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_server.h"
#include "bench/fetch_table.h"
#include "client/ifxApi.h"

namespace {

constexpr int kRows = 20;
const long long kIterations = bench::bench_iterations(500);

bench::FetchTable &table() {
  static bench::FetchTable t;
  return t;
}

ZERK2_MEASURED int64_t measured_runtime_open() {
  if (sqli_connect_open(1, 0, "@bench", "round", nullptr, 0) != 0) std::abort();
  if (sqli_db_open("fetchdb", 0) != 0) std::abort();
  ifx_cursor_t *stmt = sqli_prep(1, "sel", bench::kFetchSelect, nullptr, nullptr, -1, 1, 0);
  ifx_sqlda_t *out = nullptr;
  sqli_describe_stmt(1, stmt, &out, 0);
  std::vector<std::unique_ptr<char[]>> bufs;
  for (int i = 0; i < out->sqld; ++i) {
    ifx_sqlvar_t &v = out->sqlvar[i];
    if (v.sqltype == SQLCHAR || v.sqltype == SQLVCHAR) v.sqllen += 1;
    std::size_t n = std::max<std::size_t>(static_cast<std::size_t>(v.sqllen), 64);
    bufs.push_back(std::make_unique<char[]>(n));
    v.sqldata = bufs.back().get();
  }
  ifx_cursor_t *cur = sqli_curs_locate(1, "cur", 0);
  sqli_curs_decl_dynm(1, cur, "cur", stmt, 0, 0);
  ifx_fetch_spec_t spec{0, fdNext, 0};
  sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0);
  int64_t rows = 0;
  while (rows < kRows && sqli_curs_fetch(1, cur, nullptr, out, nullptr, &spec) == 0) ++rows;
  sqli_curs_close(1, cur);
  sqli_curs_free(1, cur);
  sqli_curs_free(1, stmt);
  ifx_free_sqlda(out);
  sqli_connect_close(0, "round", 0, 0);
  return rows;
}

ZERK2_MEASURED int64_t measured_raw_open(const char *file) {
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    std::abort();
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, c, vc, i, d, f, dt, ts FROM t", -1, &st, nullptr);
  int64_t rows = 0, sink = 0;
  while (rows < kRows && sqlite3_step(st) == SQLITE_ROW) {
    sink += sqlite3_column_int(st, 0);
    sink += sqlite3_column_bytes(st, 1) + (sqlite3_column_text(st, 1) != nullptr);
    sink += sqlite3_column_bytes(st, 2) + (sqlite3_column_text(st, 2) != nullptr);
    sink += sqlite3_column_int(st, 3);
    sink += static_cast<int64_t>(sqlite3_column_double(st, 4));
    sink += static_cast<int64_t>(sqlite3_column_double(st, 5));
    sink += sqlite3_column_int(st, 6);
    sink += sqlite3_column_bytes(st, 7) + (sqlite3_column_text(st, 7) != nullptr);
    ++rows;
  }
  benchmark::DoNotOptimize(sink);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

void BM_RuntimeOpen(benchmark::State &state) {
  table();
  for (auto _ : state)
    if (measured_runtime_open() != kRows) state.SkipWithError("too few rows");
}
BENCHMARK(BM_RuntimeOpen)->Unit(benchmark::kMicrosecond)->Iterations(kIterations);

void BM_RawOpen(benchmark::State &state) {
  const char *file = table().file.c_str();
  for (auto _ : state)
    if (measured_raw_open(file) != kRows) state.SkipWithError("too few rows");
}
BENCHMARK(BM_RawOpen)->Unit(benchmark::kMicrosecond)->Iterations(kIterations);

}  // namespace

BENCHMARK_MAIN();
