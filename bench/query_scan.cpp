// A full scan through TIQuery, as an application writes it: Open, First to
// Eof with Next, every field read through its typed accessor (AsInteger,
// AsString, AsFloat, AsDateTime), Close; against a raw sqlite3_step loop
// over the same file and columns in the same program.
//
//   bench_query_scan                  1,000,000 rows (ZERK2_BENCH_ROWS to change)
//
// The QueryScan line reports the peak resident set of the process after the
// scan (peak_rss_mib), with the whole row cache alive; run it alone for that
// figure.
//
// Instruction counts, net of creating and filling the file and connecting
// (bench/README.md has the recipe):
//
//   net = total(QueryScan or RawSqliteStep) - total(SetupOnly)
//
// Figures: see the closing note of this benchmark's change and bench/README.md.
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

// Creating and filling the file and connecting alone, so instruction counts
// of the two scans can be taken net of it.
void BM_SetupOnly(benchmark::State &state) {
  server();
  for (auto _ : state) benchmark::DoNotOptimize(&server());
}
BENCHMARK(BM_SetupOnly);

void BM_QueryScan(benchmark::State &state) {
  bench::DatabaseServer &s = server();
  std::int64_t rows = 0;
  double sink = 0;
  for (auto _ : state) {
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
    state.counters["peak_rss_mib"] = bench::peak_rss_mib();
    q.Close();
    q.DatabaseName = nullptr;
  }
  benchmark::DoNotOptimize(sink);
  if (rows == 0) state.SkipWithError("no rows fetched");
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_QueryScan)->Unit(benchmark::kMillisecond);

void BM_RawSqliteStep(benchmark::State &state) {
  bench::DatabaseServer &s = server();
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
