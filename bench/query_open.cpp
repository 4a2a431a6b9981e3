// Opening a TIQuery and showing its first 20 records, against opening the
// file raw, preparing the same select and stepping 20 rows; the cost must
// not grow with the table, so it is counted at 1,000 and at 1,000,000 rows.
//
// QueryFirst20: the database component is connected once; each iteration
// opens the query (prepare, describe, declare, open), reads 20 records with
// Next, every field through its typed accessor, and closes it (close,
// free).  DatabaseQueryFirst20 also connects, opens the database and closes
// it again each iteration, as the raw side opens and closes its file.
//
// Instructions per iteration (bench/README.md):
//   ZERK2_BENCH_ROWS=1000 bench/callgrind.sh build/bench/bench_query_open
//       QueryFirst20 DatabaseQueryFirst20 RawOpenFirst20
// and the same with ZERK2_BENCH_ROWS=1000000.  Figures in bench/README.md.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "bench/database_server.h"
#include "bench/fetch_table.h"
#include "dataset/ifx_query.h"
#include "host/db/field.h"

namespace {

constexpr int kShown = 20;

bench::DatabaseServer &server() {
  static bench::DatabaseServer s;
  return s;
}

// Opens q, reads the first records as a grid shows them, closes it.
double show_first_records(zerk2::TIQuery &q) {
  double sink = 0;
  q.Open();
  int shown = 0;
  for (; !q.Eof && shown < kShown; q.Next(), ++shown) {
    for (int i = 0; i < q.FieldCount; ++i) {
      host::TField *field = q.GetFields()->GetField(i);
      switch (field->GetDataType()) {
        case host::ftString:
          sink += static_cast<double>(field->GetAsString().size());
          break;
        case host::ftFloat:
        case host::ftDate:
        case host::ftDateTime:
          sink += field->GetAsFloat();
          break;
        default:
          sink += field->GetAsInteger();
          break;
      }
    }
  }
  q.Close();
  return sink + shown;
}

// (callgrind's toggle counts one measured_ function at a time: they do not nest.)
[[gnu::noinline]] double measured_query_first20(zerk2::TIQuery &q) { return show_first_records(q); }

void BM_QueryFirst20(benchmark::State &state) {
  bench::DatabaseServer &s = server();
  zerk2::TIQuery q(nullptr);
  q.DatabaseName = s.database.get();
  q.SQL->Add(bench::kFetchSelect);
  double sink = 0;
  for (auto _ : state) sink += measured_query_first20(q);
  benchmark::DoNotOptimize(sink);
  q.DatabaseName = nullptr;
}
BENCHMARK(BM_QueryFirst20)->Unit(benchmark::kMicrosecond)->Iterations(50);

[[gnu::noinline]] double measured_database_query_first20(zerk2::TIDatabase &database,
                                                         zerk2::TIQuery &q) {
  database.Connected = true;
  const double sink = show_first_records(q);
  database.Connected = false;
  return sink;
}

void BM_DatabaseQueryFirst20(benchmark::State &state) {
  bench::DatabaseServer &s = server();
  s.database->Connected = false;
  zerk2::TIQuery q(nullptr);
  q.DatabaseName = s.database.get();
  q.SQL->Add(bench::kFetchSelect);
  double sink = 0;
  for (auto _ : state) sink += measured_database_query_first20(*s.database, q);
  benchmark::DoNotOptimize(sink);
  q.DatabaseName = nullptr;
}
BENCHMARK(BM_DatabaseQueryFirst20)->Unit(benchmark::kMicrosecond)->Iterations(50);

[[gnu::noinline]] std::int64_t measured_raw_open_first20(const std::string &file) {
  std::int64_t sink = 0;
  sqlite3 *db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, bench::kFetchSelect, -1, &st, nullptr);
  for (int n = 0; n < kShown && sqlite3_step(st) == SQLITE_ROW; ++n) {
    sink += sqlite3_column_int(st, 0);
    sink += sqlite3_column_bytes(st, 1) + (sqlite3_column_text(st, 1) != nullptr);
    sink += sqlite3_column_bytes(st, 2) + (sqlite3_column_text(st, 2) != nullptr);
    sink += sqlite3_column_int(st, 3);
    sink += static_cast<std::int64_t>(sqlite3_column_double(st, 4));
    sink += static_cast<std::int64_t>(sqlite3_column_double(st, 5));
    sink += sqlite3_column_int(st, 6);
    sink += sqlite3_column_bytes(st, 7) + (sqlite3_column_text(st, 7) != nullptr);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return sink;
}

void BM_RawOpenFirst20(benchmark::State &state) {
  bench::DatabaseServer &s = server();
  std::int64_t sink = 0;
  for (auto _ : state) sink += measured_raw_open_first20(s.table.file);
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_RawOpenFirst20)->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
