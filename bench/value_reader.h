// value_reader.h: the fetch table of fetch_table.h fetched and read as an
// application does, for the benchmarks that scan it.
//
// Described: the described output descriptor of the table's select, with
// host buffers as the package allocates them (character lengths + 1), and a
// cursor declared over it with the given flags (CURSOR_SCROLL for a scroll
// cursor).
//
// ValueReader: every value of a fetched row read as an application reads it.
// The C value of the integers, floats and dates, the text of the
// characters, dectodbl of the DECIMAL, dttoasc of the DATETIME.  Read for a
// timing, each value is kept in a sum; for a check, a checksum (FNV-1a)
// takes every byte of every value, and kFullScanChecksum holds the one a
// full scan of the table gave before the fetch path and the value calls
// were made faster.
#ifndef ZERK2_BENCH_VALUE_READER_H
#define ZERK2_BENCH_VALUE_READER_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/fetch_table.h"
#include "client/ifxApi.h"

namespace bench {

struct Described {
  ifx_cursor_t *stmt = nullptr;
  ifx_cursor_t *cur = nullptr;
  ifx_sqlda_t *out = nullptr;
  std::vector<std::unique_ptr<char[]>> bufs;
  explicit Described(int Flags = 0) {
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
    sqli_curs_decl_dynm(1, cur, "cur", stmt, Flags, 0);
  }
  ~Described() {
    sqli_curs_free(1, cur);
    sqli_curs_free(1, stmt);
    ifx_free_sqlda(out);
  }
  Described(const Described &) = delete;
  Described &operator=(const Described &) = delete;
};

template <bool Checksum>
struct ValueReader {
  std::uint64_t sum = 1469598103934665603ull;
  void take(const void *p, std::size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    if constexpr (Checksum) {
      for (std::size_t k = 0; k < n; ++k) sum = (sum ^ b[k]) * 1099511628211ull;
    } else {
      sum += n + b[0];
    }
  }
  void row(const ifx_sqlvar_t *vars, int count) {
    for (int i = 0; i < count; ++i) {
      const ifx_sqlvar_t &v = vars[i];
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
          take(v.sqldata, sizeof(std::int32_t));
          break;
      }
    }
  }
};

// The checksum of a full scan at 100,000 and at 1,000,000 rows; 0 for a
// size not recorded.
inline std::uint64_t full_scan_checksum(std::int64_t rows) {
  switch (rows) {
    case 100000:
      return 0x86e5a08c457ae944ull;
    case 1000000:
      return 0x3f0ce4af18783300ull;
    default:
      return 0;
  }
}

// Not a timing: scans the table with scan(Described &, ValueReader<true> &)
// and fails the benchmark when the checksum of what it read is not the one
// recorded for the table's size.
template <class Scan>
void check_full_scan(benchmark::State &state, Scan scan) {
  Described d;
  ValueReader<true> r;
  for (auto _ : state) {
    r = ValueReader<true>{};
    scan(d, r);
  }
  std::printf("checksum of every value: %016llx\n", static_cast<unsigned long long>(r.sum));
  const std::uint64_t expected = full_scan_checksum(row_count());
  if (expected != 0 && r.sum != expected) state.SkipWithError("checksum differs");
}

}  // namespace bench

#endif  // ZERK2_BENCH_VALUE_READER_H
