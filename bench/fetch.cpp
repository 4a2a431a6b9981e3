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

// A whole scan is one iteration.
const long long kIterations = bench::bench_iterations(3);

// Creating and filling the file alone, so instruction counts of the two
// fetch benchmarks can be taken net of it.
void BM_SetupOnly(benchmark::State &state) {
  server();
  for (auto _ : state) benchmark::DoNotOptimize(&server());
}
BENCHMARK(BM_SetupOnly);

// The described output descriptor with host buffers as the package
// allocates them (character lengths + 1), and a cursor declared over it.
struct Described {
  ifx_cursor_t *stmt = nullptr;
  ifx_cursor_t *cur = nullptr;
  ifx_sqlda_t *out = nullptr;
  std::vector<std::unique_ptr<char[]>> bufs;
  Described() {
    stmt = sqli_prep(1, "sel", bench::kFetchSelect, nullptr, nullptr, -1, 1, 0);
    sqli_describe_stmt(1, stmt, &out, 0);
    for (int i = 0; i < out->sqld; ++i) {
      ifx_sqlvar_t &v = out->sqlvar[i];
      if (v.sqltype == SQLCHAR || v.sqltype == SQLVCHAR) v.sqllen += 1;
      std::size_t n = std::max<std::size_t>(static_cast<std::size_t>(v.sqllen), 64);
      bufs.push_back(std::make_unique<char[]>(n));
      std::memset(bufs.back().get(), 0, n);
      v.sqldata = bufs.back().get();
    }
    cur = sqli_curs_locate(1, "cur", 0);
    sqli_curs_decl_dynm(1, cur, "cur", stmt, 0, 0);
  }
  ~Described() {
    sqli_curs_free(1, cur);
    sqli_curs_free(1, stmt);
    ifx_free_sqlda(out);
  }
};

// Every value as an application reads it: the C value of the integers,
// floats and dates, the text of the characters, dectodbl of the DECIMAL,
// dttoasc of the DATETIME.  Read for the timing, each value is kept in a
// sum; for the check, a checksum (FNV-1a) takes every byte of every value.
template <bool Checksum>
struct Reader {
  uint64_t sum = 1469598103934665603ull;
  void take(const void *p, std::size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    if constexpr (Checksum) {
      for (std::size_t k = 0; k < n; ++k) sum = (sum ^ b[k]) * 1099511628211ull;
    } else {
      sum += n + b[0];
    }
  }
  void row(const ifx_sqlda_t &out) {
    for (int i = 0; i < out.sqld; ++i) {
      const ifx_sqlvar_t &v = out.sqlvar[i];
      switch (v.sqltype & SQLTYPE) {
        case SQLDECIMAL: {
          double x = 0;
          dectodbl(reinterpret_cast<const dec_t *>(v.sqldata), &x);
          take(&x, sizeof x);
          break;
        }
        case SQLDTIME: {
          char text[32];
          dttoasc(reinterpret_cast<const dtime_t *>(v.sqldata), text);
          take(text, std::strlen(text));
          break;
        }
        case SQLCHAR:
        case SQLVCHAR:
          take(v.sqldata, std::strlen(v.sqldata));
          break;
        case SQLFLOAT:
          take(v.sqldata, sizeof(double));
          break;
        default:  // SERIAL, INTEGER, DATE
          take(v.sqldata, sizeof(int32_t));
          break;
      }
    }
  }
};

// The checksum of every value of a full scan, recorded before the fetch
// path and the value calls were made faster: a change to what a caller
// reads shows here.
uint64_t expected_checksum(int64_t rows) {
  switch (rows) {
    case 100000:
      return 0x86e5a08c457ae944ull;
    case 1000000:
      return 0x3f0ce4af18783300ull;
    default:
      return 0;  // not recorded
  }
}

ZERK2_MEASURED int64_t measured_fetch(Described &d) {
  ifx_fetch_spec_t spec{0, fdNext, 0};
  int64_t rows = 0;
  sqli_curs_open(1, d.cur, nullptr, nullptr, nullptr, 0, 0);
  while (sqli_curs_fetch(1, d.cur, nullptr, d.out, nullptr, &spec) == 0) ++rows;
  sqli_curs_close(1, d.cur);
  return rows;
}

template <bool Checksum>
int64_t fetch_read(Described &d, Reader<Checksum> &r) {
  ifx_fetch_spec_t spec{0, fdNext, 0};
  int64_t rows = 0;
  sqli_curs_open(1, d.cur, nullptr, nullptr, nullptr, 0, 0);
  while (sqli_curs_fetch(1, d.cur, nullptr, d.out, nullptr, &spec) == 0) {
    r.row(*d.out);
    ++rows;
  }
  sqli_curs_close(1, d.cur);
  return rows;
}

ZERK2_MEASURED int64_t measured_fetch_read(Described &d, Reader<false> &r) {
  return fetch_read(d, r);
}

ZERK2_MEASURED int64_t measured_raw_scan(sqlite3_stmt *st, int64_t &sink) {
  return bench::raw_scan(st, sink);
}

void BM_RuntimeFetch(benchmark::State &state) {
  server();
  Described d;
  int64_t rows = 0;
  for (auto _ : state) rows += measured_fetch(d);
  if (rows == 0) state.SkipWithError("no rows fetched");
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_RuntimeFetch)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

void BM_RuntimeFetchRead(benchmark::State &state) {
  server();
  Described d;
  int64_t rows = 0;
  Reader<false> r;
  for (auto _ : state) rows += measured_fetch_read(d, r);
  benchmark::DoNotOptimize(r.sum);
  if (rows == 0) state.SkipWithError("no rows fetched");
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_RuntimeFetchRead)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

// Not a timing: the checksum of one full scan against the recorded one.
void BM_ChecksumOfAFullScan(benchmark::State &state) {
  server();
  Described d;
  Reader<true> r;
  for (auto _ : state) {
    r = Reader<true>{};
    fetch_read(d, r);
  }
  std::printf("checksum of every value: %016llx\n", static_cast<unsigned long long>(r.sum));
  const uint64_t expected = expected_checksum(bench::row_count());
  if (expected != 0 && r.sum != expected) state.SkipWithError("checksum differs");
}
BENCHMARK(BM_ChecksumOfAFullScan)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawSqliteStep(benchmark::State &state) {
  Server &s = server();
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
