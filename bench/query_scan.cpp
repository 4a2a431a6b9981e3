// A full scan through TIQuery, as an application writes it: Open, First to
// Eof with Next, every field read through its typed accessor (AsInteger,
// AsString, AsFloat, AsDateTime), Close; against a raw sqlite3_step loop
// over the same file and columns in the same program.
//
//   bench_query_scan                  1,000,000 rows (ZERK2_BENCH_ROWS to change)
//
// QueryScan reports the peak resident set of the process with the whole row
// cache alive (peak_rss_mib); run it alone for that figure.
//
// Instructions (bench/README.md):
//   ZERK2_BENCH_ROWS=100000 bench/callgrind.sh build/bench/bench_query_scan
//       '^BM_QueryScan' '^BM_RawSqliteStep'
// At 100,000 rows (Release, GCC 12): 882.7M instructions against 233.2M raw
// (3.79 times); peak resident set at 1,000,000 rows 414.7 MiB.  Where the
// instructions go: bench/README.md.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "bench/database_server.h"
#include "bench/fetch_table.h"
#include "dataset/ifx_query.h"
#include "host/db/field.h"

namespace {

bench::DatabaseServer &server() {
  static bench::DatabaseServer s;
  return s;
}

// One scan: open, every record from First to Eof with each field read
// through its typed accessor, close.  The peak resident set is taken with the
// whole row cache alive.
[[gnu::noinline]] double measured_query_scan(bench::DatabaseServer &s, std::int64_t &rows,
                                             double &peak_mib) {
  double sink = 0;
  zerk2::TIQuery q(nullptr);
  q.DatabaseName = s.database.get();
  q.SQL->Add(bench::kFetchSelect);
  q.Open();
  host::TField *id = q.FieldByName("id");
  host::TField *c = q.FieldByName("c");
  host::TField *vc = q.FieldByName("vc");
  host::TField *i = q.FieldByName("i");
  host::TField *d = q.FieldByName("d");
  host::TField *f = q.FieldByName("f");
  host::TField *dt = q.FieldByName("dt");
  host::TField *ts = q.FieldByName("ts");
  for (q.First(); !q.Eof; q.Next()) {
    sink += id->GetAsInteger();
    sink += static_cast<double>(c->GetAsString().size());
    sink += static_cast<double>(vc->GetAsString().size());
    sink += i->GetAsInteger();
    sink += d->GetAsFloat();
    sink += f->GetAsFloat();
    sink += dt->GetAsDateTime();
    sink += ts->GetAsDateTime();
    ++rows;
  }
  peak_mib = bench::peak_rss_mib();
  q.Close();
  q.DatabaseName = nullptr;
  return sink;
}

void BM_QueryScan(benchmark::State &state) {
  bench::DatabaseServer &s = server();
  std::int64_t rows = 0;
  double sink = 0;
  double peak_mib = 0;
  for (auto _ : state) sink += measured_query_scan(s, rows, peak_mib);
  benchmark::DoNotOptimize(sink);
  if (rows == 0) state.SkipWithError("no rows fetched");
  state.SetItemsProcessed(rows);
  state.counters["peak_rss_mib"] = peak_mib;
}
BENCHMARK(BM_QueryScan)->Unit(benchmark::kMillisecond)->Iterations(1);

[[gnu::noinline]] std::int64_t measured_raw_scan(sqlite3_stmt *st, std::int64_t &sink) {
  return bench::raw_scan(st, sink);
}

void BM_RawSqliteStep(benchmark::State &state) {
  bench::DatabaseServer &s = server();
  sqlite3 *db = nullptr;
  sqlite3_open_v2(s.table.file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, bench::kFetchSelect, -1, &st, nullptr);
  std::int64_t rows = 0;
  std::int64_t sink = 0;
  for (auto _ : state) rows += measured_raw_scan(st, sink);
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(rows);
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteStep)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
