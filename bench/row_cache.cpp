// Memory and time of the row cache: N rows of an eight-column table (SERIAL,
// CHAR(20), VARCHAR(40), INTEGER, DECIMAL(12,2), FLOAT, DATE, DATETIME YEAR
// TO SECOND) copied into a TIfxBufferList, as a cursor does row by row from
// its output descriptor.  The rows are built in memory; no engine is needed.
//
//   bench_row_cache [rows] [cache|heap]
//
// "cache" (the default) fills a TIfxBufferList; "heap" makes the same deep
// copies with one calloc per block, the layout a cache without the package's
// allocator would have.  Prints the peak resident set (getrusage) and the
// time.  For an instruction count run a smaller N under callgrind:
//   valgrind --tool=callgrind build/bench/bench_row_cache 100000
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/ifxApi.h"
#include "statement/buffer_list.h"
#include "statement/ifx_memory.h"
#include "statement/sqlvar_buffer.h"

namespace {

constexpr int kColumns = 8;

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

// The output descriptor a fetch fills: runtime-owned buffers, reused per row.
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

// The same deep copy with the system heap: one calloc per block.
using HeapItem = zerk2::TIfxBufferListItem;

HeapItem *heap_copy(const ifx_sqlvar_t *row) {
  auto *item = static_cast<HeapItem *>(std::calloc(1, sizeof(HeapItem)));
  item->Buffer = static_cast<ifx_sqlvar_t *>(std::calloc(kColumns, sizeof(ifx_sqlvar_t)));
  for (int i = 0; i < kColumns; ++i) {
    ifx_sqlvar_t &to = item->Buffer[i];
    to = row[i];
    const std::size_t size = zerk2::ifx_value_size(row[i]);
    to.sqldata = static_cast<char *>(std::calloc(1, size + 1));
    std::memcpy(to.sqldata, row[i].sqldata, size);
    const std::size_t name = std::strlen(row[i].sqlname);
    to.sqlname = static_cast<char *>(std::calloc(1, name + 1));
    std::memcpy(to.sqlname, row[i].sqlname, name);
  }
  return item;
}

void heap_free(HeapItem *item) {
  for (int i = 0; i < kColumns; ++i) {
    std::free(item->Buffer[i].sqldata);
    std::free(item->Buffer[i].sqlname);
  }
  std::free(item->Buffer);
  std::free(item);
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char **argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const std::string mode = argc > 2 ? argv[2] : "cache";
  FetchRow fetch;
  const long rss_before = peak_rss_kib();
  const auto start = std::chrono::steady_clock::now();
  double filled_s = 0;
  if (mode == "heap") {
    std::vector<HeapItem *> items;
    items.reserve(static_cast<std::size_t>(rows));
    for (int n = 0; n < rows; ++n) {
      fetch.fill(n);
      items.push_back(heap_copy(fetch.vars));
    }
    filled_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (HeapItem *item : items) heap_free(item);
  } else {
    auto cache = std::make_unique<zerk2::TIfxBufferList>(kColumns);
    for (int n = 0; n < rows; ++n) {
      fetch.fill(n);
      cache->Add(fetch.vars);
    }
    filled_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const zerk2::IfxMemoryStats stats = zerk2::ifx_memory_stats();
    std::printf("pool pages: %.1f MiB, live blocks: %lld\n",
                static_cast<double>(stats.PoolBytes) / (1024.0 * 1024.0),
                static_cast<long long>(stats.LiveBlocks));
    cache.reset();
  }
  const double total_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long rss_after = peak_rss_kib();
  std::printf(
      "mode %s, rows %d: peak RSS %.1f MiB (%.1f MiB above start), fill %.3f s, fill+free %.3f s\n",
      mode.c_str(), rows, static_cast<double>(rss_after) / 1024.0,
      static_cast<double>(rss_after - rss_before) / 1024.0, filled_s, total_s);
  return 0;
}
