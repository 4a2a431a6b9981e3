// Preparing and freeing statements through the runtime's entry points
// against sqlite3_prepare_v2 + sqlite3_finalize of their translation.
//
//   bench_prepare
//
// A logged database with three joined tables (a, b, c: 1,000 rows each,
// b and c with an index on the joining column, c with a unique one) and a
// table t (a integer, b char(10)).  "New" texts are new to the runtime on
// every iteration (a different constant, or a different comment), so each
// is translated and compiled and its estimates worked out; "known" is the
// same text every time, found in the runtime's cache of translations.  The
// raw side prepares the SQLite text the runtime's translator makes of the
// same statement, on a handle of its own.
//
// Instructions of one prepare + free (bench/callgrind.sh, see README.md):
//   bench/callgrind.sh build/bench/bench_prepare PrepareNewJoin RawNewJoin
//     PrepareNewUpdate RawNewUpdate PrepareKnown RawKnown          (one line)
//
// Release build, GCC 12, SQLite 3.40; instructions of one prepare + free:
//                       before      after       raw       before / raw   after / raw
//   new 3-table join    774,048     221,197     108,136     7.16            2.05
//   new update           203,302     79,234      34,074      5.97            2.33
//   known text            24,533     10,993      63,695
// Where a new text's instructions went before: the estimates (an EXPLAIN
// QUERY PLAN compile, one `select max(rowid)` compile per table of the plan,
// an index-list query per index search) and four schema-version checks of
// two PRAGMA compiles each.  Now the schema is checked once per prepare by
// statements kept compiled, table sizes and index shapes are kept until the
// schema or the data changes, and the main statement is compiled when it
// first runs, so a prepare compiles the text once (its plan).  What is left
// above the raw compile is the translation itself.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "bench/bench_server.h"
#include "client/ifxApi.h"
#include "esql/sql/translator.h"

namespace {

constexpr const char *kJoin =
    "select a.x, b.y, c.z from a, b, c where b.aid = a.id and c.bid = b.id and a.x > ";
constexpr const char *kUpdate = "update t set a=?, b=? where rowid = ? -- ";
constexpr const char *kKnown = "select a.x, b.y from a, b where b.aid = a.id and a.x > 10";

struct Fixture {
  bench::BenchServer server;
  sqlite3 *raw = nullptr;
  Fixture() {
    sqli_connect_open(1, 0, "@bench", "bench", nullptr, 0);
    sqli_exec_immed("create database prepdb with log");
    sqli_exec_immed("create table a (id serial, x integer, name char(20))");
    sqli_exec_immed("create table b (id serial, aid integer, y integer)");
    sqli_exec_immed("create table c (id serial, bid integer, z varchar(30))");
    sqli_exec_immed("create table t (a integer, b char(10))");
    sqli_exec_immed("create index b_aid on b (aid)");
    sqli_exec_immed("create unique index c_bid on c (bid)");
    sqli_exec_immed("begin work");
    for (int i = 1; i <= 1000; ++i) {
      std::string n = std::to_string(i);
      sqli_exec_immed(("insert into a (x, name) values (" + n + ", 'n" + n + "')").c_str());
      sqli_exec_immed(("insert into b (aid, y) values (" + n + ", " + n + ")").c_str());
      sqli_exec_immed(("insert into c (bid, z) values (" + n + ", 'z" + n + "')").c_str());
    }
    sqli_exec_immed("commit work");
    sqlite3_open_v2(server.file("prepdb").c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    esql::sql::Session session;
    esql::sql::register_functions(raw, session);
  }
  ~Fixture() {
    sqlite3_close(raw);
    sqlexit();
  }
  // The SQLite text the runtime runs for text.
  std::string translation(const std::string &text) {
    esql::sql::CatalogReader catalog(raw);
    esql::sql::Translation t = esql::sql::translate(text, catalog, esql::sql::Settings{});
    return t.sqlite[t.main];
  }
};

Fixture &fixture() {
  static Fixture f;
  return f;
}

ZERK2_MEASURED void measured_prepare_free(const std::string &text) {
  ifx_cursor_t *stmt = sqli_prep(1, "st", text.c_str(), nullptr, nullptr, -1, 1, 0);
  if (stmt == nullptr) std::abort();
  sqli_curs_free(1, stmt);
}

ZERK2_MEASURED void measured_raw_prepare_finalize(sqlite3 *db, const std::string &text) {
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &st, nullptr) !=
      SQLITE_OK)
    std::abort();
  sqlite3_finalize(st);
}

void run_runtime(benchmark::State &state, const char *head, bool vary) {
  fixture();
  long k = 0;
  for (auto _ : state) {
    std::string text = vary ? head + std::to_string(++k) : std::string(head);
    measured_prepare_free(text);
  }
}

void run_raw(benchmark::State &state, const char *head, bool vary) {
  Fixture &f = fixture();
  long k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = f.translation(vary ? head + std::to_string(++k) : std::string(head));
    state.ResumeTiming();
    measured_raw_prepare_finalize(f.raw, text);
  }
}

const long long kIterations = bench::bench_iterations(2000);

void BM_PrepareNewJoin(benchmark::State &state) { run_runtime(state, kJoin, true); }
void BM_RawNewJoin(benchmark::State &state) { run_raw(state, kJoin, true); }
void BM_PrepareNewUpdate(benchmark::State &state) { run_runtime(state, kUpdate, true); }
void BM_RawNewUpdate(benchmark::State &state) { run_raw(state, kUpdate, true); }
void BM_PrepareKnown(benchmark::State &state) {
  fixture();
  // Now in the runtime's cache.
  sqli_curs_free(1, sqli_prep(1, "st", kKnown, nullptr, nullptr, -1, 1, 0));
  run_runtime(state, kKnown, false);
}
void BM_RawKnown(benchmark::State &state) { run_raw(state, kKnown, false); }

BENCHMARK(BM_PrepareNewJoin)->Unit(benchmark::kMicrosecond)->Iterations(kIterations);
BENCHMARK(BM_RawNewJoin)->Unit(benchmark::kMicrosecond)->Iterations(kIterations);
BENCHMARK(BM_PrepareNewUpdate)->Unit(benchmark::kMicrosecond)->Iterations(kIterations);
BENCHMARK(BM_RawNewUpdate)->Unit(benchmark::kMicrosecond)->Iterations(kIterations);
BENCHMARK(BM_PrepareKnown)->Unit(benchmark::kMicrosecond)->Iterations(kIterations);
BENCHMARK(BM_RawKnown)->Unit(benchmark::kMicrosecond)->Iterations(kIterations);

}  // namespace

BENCHMARK_MAIN();
