// Prepared INSERTs through the runtime's entry points, all in one
// transaction, against sqlite3_bind_* + sqlite3_step + sqlite3_reset of the
// same rows into a plain SQLite table of the same storage forms.
//
//   bench_insert              100,000 rows a round (ZERK2_BENCH_ROWS to change)
//
// The runtime side inserts into the eight-column table of the fetch
// benchmarks (SERIAL, CHAR(20), VARCHAR(40), INTEGER, DECIMAL(12,2), FLOAT,
// DATE, DATETIME YEAR TO SECOND) of a logged database, the SERIAL given as 0
// so the runtime numbers each row and reports the number; the host variables
// are what an application binds (int, char strings, dec_t, double, DATE day
// number, dtime_t).  The raw side binds the values already in their storage
// forms (integers, text, doubles) into a table without triggers.
//
// Instructions of one round (bench/callgrind.sh, see README.md):
//   ZERK2_BENCH_ROWS=100000 ZERK2_BENCH_ITERATIONS=1
//     bench/callgrind.sh build/bench/bench_insert RuntimeInsert RawInsert   (one line)
//
// Release build, GCC 12, SQLite 3.40, 20,000 rows; instructions per row:
//            runtime    raw      runtime / raw
//   before   60,388     6,441    9.4
//   after    36,574     6,441    5.7
// The statement that reads back the SERIAL value was compiled anew for every
// row (about 24,000 with its finalize); it now stays compiled with the
// translation.  What is left above raw is mostly the SERIAL trigger the
// table was created with (an UPDATE of the counter and an UPDATE of the new
// row, about 20,000) and binding the host values (about 5,600).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_server.h"
#include "client/ifxApi.h"

namespace {

const long long kRows = bench::bench_rows(100000);
const long long kIterations = bench::bench_iterations(3);

struct Fixture {
  bench::BenchServer server;
  sqlite3 *raw = nullptr;
  Fixture() {
    sqli_connect_open(1, 0, "@bench", "bench", nullptr, 0);
    sqli_exec_immed("create database insdb with log");
    sqli_exec_immed(
        "create table t (id serial, c char(20), vc varchar(40), i integer, d decimal(12,2), f "
        "float, dt date, ts datetime year to second)");
    sqlite3_open_v2(server.file("insdb").c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(raw,
                 "PRAGMA synchronous=FULL; CREATE TABLE raw_t (id INTEGER, c TEXT, vc TEXT, i "
                 "INTEGER, d REAL, f REAL, dt INTEGER, ts TEXT)",
                 nullptr, nullptr, nullptr);
  }
  ~Fixture() {
    sqlite3_close(raw);
    sqlexit();
  }
};

Fixture &fixture() {
  static Fixture f;
  return f;
}

// The rows' values, made before the timing: texts and numbers for both
// sides, and the dec_t and dtime_t records an application would bind.
struct Rows {
  std::vector<std::string> c, vc, ts_text;
  std::vector<dec_t> d;
  std::vector<dtime_t> ts;
  Rows() {
    char text[64];
    for (long long n = 0; n < kRows; ++n) {
      std::snprintf(text, sizeof text, "name %lld", n);
      c.emplace_back(text);
      std::snprintf(text, sizeof text, "a longer varying text %lld", n);
      vc.emplace_back(text);
      std::snprintf(text, sizeof text, "2024-01-02 03:04:%02lld", n % 60);
      ts_text.emplace_back(text);
      dtime_t t{};
      t.dt_qual = TU_DTENCODE(TU_YEAR, TU_SECOND);
      dtcvasc(text, &t);
      ts.push_back(t);
      std::snprintf(text, sizeof text, "%lld.%02lld", n * 5 / 4, n % 100);
      dec_t v{};
      deccvasc(text, static_cast<int>(std::strlen(text)), &v);
      d.push_back(v);
    }
  }
  static int32_t i(long long n) { return static_cast<int32_t>(n * 7); }
  static double dd(long long n) {
    // Whole units from the integer quotient, then the cents.
    return static_cast<double>(n * 5 / 4) +  // NOLINT(bugprone-integer-division)
           static_cast<double>(n % 100) / 100;
  }
  static double f(long long n) { return static_cast<double>(n) / 3.0; }
  static int32_t dt(long long n) { return static_cast<int32_t>(40000 + n % 3000); }
};

const Rows &rows() {
  static Rows r;
  return r;
}

// The input descriptor of an application: host variables of the C types,
// pointed at each row's values in turn.
struct HostRow {
  int32_t id = 0;  // 0: the runtime numbers the row
  int32_t i = 0;
  double f = 0;
  int32_t dt = 0;
  ifx_sqlvar_t vars[8] = {};
  ifx_sqlda_t in{};
  HostRow() {
    auto set = [&](int k, int16_t type, int32_t len, void *data) {
      vars[k].sqltype = type;
      vars[k].sqllen = len;
      vars[k].sqldata = static_cast<char *>(data);
    };
    set(0, CINTTYPE, 4, &id);
    set(1, CSTRINGTYPE, 21, nullptr);
    set(2, CSTRINGTYPE, 41, nullptr);
    set(3, CINTTYPE, 4, &i);
    set(4, CDECIMALTYPE, sizeof(dec_t), nullptr);
    set(5, CDOUBLETYPE, 8, &f);
    set(6, CDATETYPE, 4, &dt);
    set(7, CDTIMETYPE, TU_DTENCODE(TU_YEAR, TU_SECOND), nullptr);
    in.sqld = 8;
    in.sqlvar = vars;
  }
  void point_at(const Rows &r, long long n) {
    const auto k = static_cast<std::size_t>(n);
    vars[1].sqldata = const_cast<char *>(r.c[k].c_str());
    vars[2].sqldata = const_cast<char *>(r.vc[k].c_str());
    i = Rows::i(n);
    vars[4].sqldata = reinterpret_cast<char *>(const_cast<dec_t *>(&r.d[k]));
    f = Rows::f(n);
    dt = Rows::dt(n);
    vars[7].sqldata = reinterpret_cast<char *>(const_cast<dtime_t *>(&r.ts[k]));
  }
};

ZERK2_MEASURED void measured_runtime_insert(ifx_cursor_t *stmt, HostRow &row, const Rows &r,
                                            long long &serials) {
  sqli_trans_begin();
  for (long long n = 0; n < kRows; ++n) {
    row.point_at(r, n);
    if (sqli_exec(1, stmt, &row.in, nullptr, nullptr, nullptr, nullptr, nullptr, 0) != 0)
      std::abort();
    serials += fnsqlca()->sqlerrd[1];
  }
  sqli_trans_commit();
}

ZERK2_MEASURED void measured_raw_insert(sqlite3 *db, sqlite3_stmt *st, const Rows &r,
                                        long long first) {
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (long long n = 0; n < kRows; ++n) {
    const auto k = static_cast<std::size_t>(n);
    sqlite3_bind_int64(st, 1, first + n);
    sqlite3_bind_text(st, 2, r.c[k].data(), static_cast<int>(r.c[k].size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 3, r.vc[k].data(), static_cast<int>(r.vc[k].size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, 4, Rows::i(n));
    sqlite3_bind_double(st, 5, Rows::dd(n));
    sqlite3_bind_double(st, 6, Rows::f(n));
    sqlite3_bind_int64(st, 7, Rows::dt(n));
    sqlite3_bind_text(st, 8, r.ts_text[k].data(), static_cast<int>(r.ts_text[k].size()),
                      SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE) std::abort();
    sqlite3_reset(st);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_RuntimeInsert(benchmark::State &state) {
  fixture();
  const Rows &r = rows();
  ifx_cursor_t *stmt = sqli_prep(1, "ins", "insert into t values (?, ?, ?, ?, ?, ?, ?, ?)", nullptr,
                                 nullptr, -1, 1, 0);
  HostRow row;
  long long serials = 0;
  for (auto _ : state) measured_runtime_insert(stmt, row, r, serials);
  benchmark::DoNotOptimize(serials);
  state.SetItemsProcessed(state.iterations() * kRows);
  sqli_curs_free(1, stmt);
}
BENCHMARK(BM_RuntimeInsert)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

void BM_RawInsert(benchmark::State &state) {
  Fixture &f = fixture();
  const Rows &r = rows();
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(f.raw, "INSERT INTO raw_t VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
  long long first = 1;
  for (auto _ : state) {
    measured_raw_insert(f.raw, st, r, first);
    first += kRows;
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  sqlite3_finalize(st);
}
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

}  // namespace

BENCHMARK_MAIN();
