// A full scan through TIfxCursor, as a dataset makes it: every record asked
// for in turn (CursorSeek), so each row is fetched once and copied into the
// row cache, and every value read back from the cached row; against a raw
// sqlite3_step loop over the same file and columns in the same program.
//
//   bench_cursor_scan                 1,000,000 rows (ZERK2_BENCH_ROWS to change)
//
// The CursorScan line reports the peak resident set of the process after the
// scan (peak_rss_mib), with the whole cache alive; run it alone for that
// figure, since the raw loop's pages count too when both run.
//
// Instruction counts, net of creating and filling the file, at 100,000 rows
// (bench/README.md has the recipe):
//
//   net = total(CursorScan or RawSqliteStep) - total(SetupOnly)
//
// Release build, GCC 12, SQLite 3.40, at 100,000 rows:
//                       setup       cursor      raw         net cursor / net raw
//   first   1,763.2M    2,803.5M    1,997.1M    1,040.3M / 233.9M = 4.45
//   pool lock an atomic flag
//           1,764.3M    2,604.0M    1,998.1M      839.7M / 233.9M = 3.59
//   a cached row in one block, names shared by the list
//           1,765.0M    2,263.9M    1,997.7M      499.0M / 232.7M = 2.14
// Where the cursor's 5,000 instructions a row go now: the runtime's fetch
// 3,030, the cursor's own fetch and seek steps (status check, status
// figures, the connection's SetConnect) 380, the row cache's copy of the row
// 820 and releasing the cache when the cursor goes 500; reading the values
// back costs 30.  Before the row cache kept a row in one block its copy took
// 2,980 (eighteen blocks) and the release 1,720.
// Peak resident set at 1,000,000 rows, CursorScan alone: 415.0 MiB (490.5 MiB
// with eighteen blocks a row).
// Wall clock at 1,000,000 rows (a shared machine, so only a rough guide):
// cursor 1,572 ms, raw 378 ms.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/database_server.h"
#include "bench/fetch_table.h"
#include "client/ifxApi.h"
#include "statement/cursor.h"

namespace {

using Server = bench::DatabaseServer;

Server &server() {
  static Server s;
  return s;
}

// Reads one cached value as a caller would: the number, the text, the
// digits of the decimal record.
std::int64_t read_value(const ifx_sqlvar_t &v) {
  const char *data = v.sqldata;
  switch (v.sqltype & 0xFF) {
    case SQLSERIAL:
    case SQLINT:
    case SQLDATE: {
      std::int32_t x;
      std::memcpy(&x, data, sizeof x);
      return x;
    }
    case SQLFLOAT: {
      double x;
      std::memcpy(&x, data, sizeof x);
      return static_cast<std::int64_t>(x);
    }
    case SQLDECIMAL: {
      const auto *d = reinterpret_cast<const dec_t *>(data);
      return d->dec_exp + d->dec_ndgts + d->dec_dgts[0];
    }
    case SQLDTIME: {
      const auto *d = reinterpret_cast<const dtime_t *>(data);
      return d->dt_qual + d->dt_dec.dec_ndgts + d->dt_dec.dec_dgts[0];
    }
    default:
      return static_cast<std::int64_t>(std::strlen(data));
  }
}

// Creating and filling the file and connecting alone, so instruction counts
// of the two scans can be taken net of it.
void BM_SetupOnly(benchmark::State &state) {
  server();
  for (auto _ : state) benchmark::DoNotOptimize(&server());
}
BENCHMARK(BM_SetupOnly);

void BM_CursorScan(benchmark::State &state) {
  Server &s = server();
  zerk2::TIfxCursor cursor(s.database.get());
  cursor.SetSQL(bench::kFetchSelect);
  std::int64_t rows = 0;
  std::int64_t sink = 0;
  for (auto _ : state) {
    cursor.Open();  // a fresh, empty cache each time
    const int columns = cursor.GetFieldCount();
    int rec = 1;
    for (; cursor.CursorSeek(rec - 1, rec); ++rec) {
      const ifx_sqlvar_t *row = cursor.GetRecordPointer(rec);
      for (int i = 0; i < columns; ++i) sink += read_value(row[i]);
    }
    rows += rec - 1;
    cursor.Close();
  }
  benchmark::DoNotOptimize(sink);
  if (rows == 0) state.SkipWithError("no rows fetched");
  state.SetItemsProcessed(rows);
  state.counters["peak_rss_mib"] = bench::peak_rss_mib();
  cursor.UnPrepare();
}
BENCHMARK(BM_CursorScan)->Unit(benchmark::kMillisecond);

void BM_RawSqliteStep(benchmark::State &state) {
  Server &s = server();
  sqlite3 *db = nullptr;
  sqlite3_open_v2(s.table.file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, bench::kFetchSelect, -1, &st, nullptr);
  std::int64_t rows = 0;
  std::int64_t sink = 0;
  for (auto _ : state) rows += bench::raw_scan(st, sink);
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(rows);
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
