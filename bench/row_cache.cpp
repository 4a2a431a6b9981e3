// The row cache: every row of the fetch table fetched through the runtime's
// entry points, copied into a TIfxBufferList as a cursor does, and read back
// from the cache as an application reads it (then the cache is freed),
// against a raw sqlite3_step loop over the same file; and the cache alone,
// filled from rows made in memory, for its memory.
//
//   bench_row_cache                1,000,000 rows (ZERK2_BENCH_ROWS to change)
//
// Instructions of one whole round (bench/callgrind.sh, see README.md):
//   ZERK2_BENCH_ROWS=100000 ZERK2_BENCH_ITERATIONS=1
//     bench/callgrind.sh build/bench/bench_row_cache FetchIntoCache RawSqliteStep  (one line)
// Memory at 1,000,000 rows: the cache_mib counter of CacheFromMemory (the
// pool's pages and the list's slots when full) and its peak_rss_mib.
//
// Release build, GCC 12, SQLite 3.40, 100,000 rows; instructions of a round
// (fetch, copy, read back, free):
//                   runtime        raw            per row    runtime / raw
//   before          831,463,543    233,231,547    8,315      3.57
//   after           485,607,992    233,231,547    4,856      2.08
// ("before" already with dectodbl and dttoasc straight from the digits; with
// the old ones it was 4.2x.)  Where the copy's instructions went: 18 blocks
// a row (item, entry array, eight values, eight names), each taken and
// given back under the allocator's process-wide lock.  Now a row is one
// block of the list's own pool, without a lock, values copied after a plan
// made once per row shape, names shared by the list.
// Memory at 1,000,000 rows (CacheFromMemory):
//   before  cache_mib 482.3, peak_rss_mib 486.3
//   after   cache_mib 398.7, peak_rss_mib 403.1
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_server.h"
#include "bench/fetch_table.h"
#include "bench/value_reader.h"
#include "client/ifxApi.h"
#include "statement/buffer_list.h"
#include "statement/ifx_memory.h"

namespace {

constexpr int kColumns = 8;
const long long kIterations = bench::bench_iterations(1);

bench::OpenFetchTable &server() { return bench::open_fetch_table(); }

template <bool Checksum>
int64_t fetch_into_cache(bench::Described &d, bench::ValueReader<Checksum> &r) {
  ifx_fetch_spec_t spec{0, fdNext, 0};
  auto cache = std::make_unique<zerk2::TIfxBufferList>(d.out->sqld);
  sqli_curs_open(1, d.cur, nullptr, nullptr, nullptr, 0, 0);
  while (sqli_curs_fetch(1, d.cur, nullptr, d.out, nullptr, &spec) == 0) cache->Add(d.out->sqlvar);
  sqli_curs_close(1, d.cur);
  const int rows = cache->GetCount();
  for (int n = 0; n < rows; ++n) r.row(cache->Get(n)->Buffer, d.out->sqld);
  return rows;
}

ZERK2_MEASURED int64_t measured_fetch_into_cache(bench::Described &d,
                                                 bench::ValueReader<false> &r) {
  return fetch_into_cache(d, r);
}

ZERK2_MEASURED int64_t measured_raw_scan(sqlite3_stmt *st, int64_t &sink) {
  return bench::raw_scan(st, sink);
}

void BM_FetchIntoCache(benchmark::State &state) {
  server();
  bench::Described d;
  bench::ValueReader<false> r;
  int64_t rows = 0;
  for (auto _ : state) rows += measured_fetch_into_cache(d, r);
  benchmark::DoNotOptimize(r.sum);
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_FetchIntoCache)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

void BM_RawSqliteStep(benchmark::State &state) {
  bench::OpenFetchTable &s = server();
  sqlite3 *db = nullptr;
  sqlite3_open_v2(s.file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, bench::kFetchSelect, -1, &st, nullptr);
  int64_t rows = 0, sink = 0;
  for (auto _ : state) rows += measured_raw_scan(st, sink);
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(rows);
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteStep)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

// Not a timing: what the cache gives back is what the fetch gave.
void BM_ChecksumOfTheCachedScan(benchmark::State &state) {
  server();
  bench::check_full_scan(state, [](bench::Described &d, bench::ValueReader<true> &r) {
    return fetch_into_cache(d, r);
  });
}
BENCHMARK(BM_ChecksumOfTheCachedScan)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The cache alone, for its memory -------------------------------------

struct Column {
  const char *name;
  int16_t type;
  int32_t len;
  std::size_t buffer;
};

const Column kTable[kColumns] = {
    {"id", SQLSERIAL, 4, 4},
    {"name", SQLCHAR, 20, 21},
    {"descr", SQLVCHAR, 40, 41},
    {"qty", SQLINT, 4, 4},
    {"price", SQLDECIMAL, PRECMAKE(12, 2), sizeof(dec_t)},
    {"ratio", SQLFLOAT, 8, 8},
    {"born", SQLDATE, 4, 4},
    {"stamp", SQLDTIME, TU_DTENCODE(TU_YEAR, TU_SECOND), sizeof(dtime_t)},
};

// The output descriptor a fetch fills: buffers reused for every row.
struct FetchRow {
  ifx_sqlvar_t vars[kColumns] = {};
  std::vector<std::vector<char>> storage;
  FetchRow() {
    storage.resize(kColumns);
    for (int i = 0; i < kColumns; ++i) {
      storage[static_cast<std::size_t>(i)].assign(kTable[i].buffer, 0);
      vars[i].sqltype = kTable[i].type;
      vars[i].sqllen = kTable[i].len;
      vars[i].sqldata = storage[static_cast<std::size_t>(i)].data();
      vars[i].sqlname = const_cast<char *>(kTable[i].name);
    }
  }
  void fill(int32_t n) {
    std::memcpy(vars[0].sqldata, &n, 4);
    std::snprintf(vars[1].sqldata, 21, "%-20d", n);
    std::snprintf(vars[2].sqldata, 41, "description of row %d", n);
    const int32_t qty = n % 1000;
    std::memcpy(vars[3].sqldata, &qty, 4);
    auto *price = reinterpret_cast<dec_t *>(vars[4].sqldata);
    price->dec_pos = 1;
    price->dec_exp = 3;
    price->dec_ndgts = 4;
    price->dec_dgts[0] = static_cast<char>(n % 100);
    const double ratio = n / 7.0;
    std::memcpy(vars[5].sqldata, &ratio, 8);
    const int32_t born = 40000 + n % 20000;
    std::memcpy(vars[6].sqldata, &born, 4);
    auto *stamp = reinterpret_cast<dtime_t *>(vars[7].sqldata);
    stamp->dt_qual = TU_DTENCODE(TU_YEAR, TU_SECOND);
    stamp->dt_dec.dec_ndgts = 7;
    stamp->dt_dec.dec_dgts[6] = static_cast<char>(n % 60);
  }
};

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_CacheFromMemory(benchmark::State &state) {
  const auto rows = static_cast<int>(bench::row_count());
  FetchRow fetch;
  double cache_mib = 0;
  for (auto _ : state) {
    auto cache = std::make_unique<zerk2::TIfxBufferList>(kColumns);
    for (int n = 0; n < rows; ++n) {
      fetch.fill(n);
      cache->Add(fetch.vars);
    }
    const zerk2::IfxMemoryStats stats = zerk2::ifx_memory_stats();
    cache_mib = static_cast<double>(stats.PoolBytes + stats.LargeBytes +
                                    static_cast<int64_t>(cache->GetCapacity()) *
                                        static_cast<int64_t>(sizeof(void *))) /
                (1024.0 * 1024.0);
  }
  state.counters["cache_mib"] = cache_mib;
  state.counters["peak_rss_mib"] = peak_rss_mib();
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_CacheFromMemory)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

}  // namespace

BENCHMARK_MAIN();
