// Translation time of long operator chains: a WHERE of n OR terms, an AND
// of n comparisons and a sum of n terms, n from 16,000 to 128,000.  Time
// per term stays flat when translation is linear in the chain's length
// (Google Benchmark's complexity fit is printed as well).
//
//   bench_translate_chains
//
// Instructions of one translation (bench/callgrind.sh):
//   ZERK2_BENCH_ITERATIONS=2 bench/callgrind.sh build/bench/bench_translate_chains
//     'Or/16000' 'Or/128000' 'And/16000' 'And/128000' 'Plus/16000' 'Plus/128000'
//
// Release build, GCC 12:      16,000 terms     128,000 terms    ratio (8x the terms)
//   OR of id = n               198,447,303     1,612,690,831     8.13
//   AND of id <> n             206,681,730     1,664,779,426     8.05
//   sum of n                    69,664,282       567,523,286     8.15
// Wall time for 128,000 OR terms: 0.48 s (it was 8.1 s when every operator
// copied the whole text translated so far).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "bench/bench_server.h"
#include "esql/sql/translator.h"

namespace {

struct Catalog {
  sqlite3 *db = nullptr;
  Catalog() {
    sqlite3_open(":memory:", &db);
    esql::sql::install_catalog(db);
    esql::sql::register_functions(db, esql::sql::Session{"bench", "bench", "MDY4/", "R"});
    esql::sql::CatalogReader reader(db);
    auto t = esql::sql::translate("create table t (id integer, name char(20))", reader,
                                  esql::sql::Settings{});
    for (const auto &s : t.sqlite) sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr);
  }
  ~Catalog() { sqlite3_close(db); }
  Catalog(const Catalog &) = delete;
  Catalog &operator=(const Catalog &) = delete;
};

std::string chain(const char *head, const char *first, const char *rest, long n) {
  std::string s = head;
  s.reserve(s.size() + static_cast<std::size_t>(n) * 16);
  for (long i = 0; i < n; ++i) {
    s += i ? rest : first;
    s += std::to_string(i);
  }
  return s;
}

ZERK2_MEASURED std::size_t measured_translate(const std::string &text, sqlite3 *db) {
  esql::sql::CatalogReader reader(db);
  return esql::sql::translate(text, reader, esql::sql::Settings{}).sqlite.size();
}

void run(benchmark::State &state, const std::string &text) {
  Catalog catalog;
  for (auto _ : state) benchmark::DoNotOptimize(measured_translate(text, catalog.db));
  state.SetComplexityN(state.range(0));
  state.counters["ns_per_term"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A fixed count, so that a callgrind count divides by it.
const long long kRuns = bench::bench_iterations(4);

void Or(benchmark::State &state) {
  run(state, chain("select name from t where ", "id = ", " or id = ", state.range(0)));
}
void And(benchmark::State &state) {
  run(state, chain("select name from t where ", "id <> ", " and id <> ", state.range(0)));
}
void Plus(benchmark::State &state) {
  run(state, chain("select ", "", " + ", state.range(0)) + " from t");
}

BENCHMARK(Or)
    ->RangeMultiplier(2)
    ->Range(16000, 128000)
    ->Iterations(kRuns)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(And)
    ->RangeMultiplier(2)
    ->Range(16000, 128000)
    ->Iterations(kRuns)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Plus)
    ->RangeMultiplier(2)
    ->Range(16000, 128000)
    ->Iterations(kRuns)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
