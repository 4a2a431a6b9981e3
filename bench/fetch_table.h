// The table that the fetch benchmarks scan: eight columns (SERIAL, CHAR(20),
// VARCHAR(40), INTEGER, DECIMAL(12,2), FLOAT, DATE, DATETIME YEAR TO SECOND)
// of ZERK2_BENCH_ROWS rows (1,000,000 by default) in database fetchdb on an
// embedded server of its own.
//
// The server lives in a fresh temporary directory, so several runs (one per
// benchmark under callgrind) can go at once.  Construction leaves connection
// "bench" current, without a database open; the rows are written straight
// into the file in their storage forms, so filling costs no runtime time.
#ifndef ZERK2_BENCH_FETCH_TABLE_H
#define ZERK2_BENCH_FETCH_TABLE_H

#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/bench_server.h"
#include "client/ifxApi.h"

namespace bench {

inline std::int64_t row_count() { return bench_rows(1000000); }

inline constexpr const char *kFetchSelect = "select id, c, vc, i, d, f, dt, ts from t";

struct FetchTable : BenchServer {
  std::string file;  // fetchdb's file

  FetchTable() {
    sqli_connect_open(1, 0, "@bench", "bench", nullptr, 0);
    sqli_exec_immed("create database fetchdb");
    sqli_exec_immed(
        "create table t (id serial, c char(20), vc varchar(40), i integer, d decimal(12,2), f "
        "float, dt date, ts datetime year to second)");
    sqli_exec_immed("close database");
    file = BenchServer::file("fetchdb");
    sqlite3 *db = nullptr;
    sqlite3_open(file.c_str(), &db);
    std::string fill = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
                       std::to_string(row_count()) +
                       ") INSERT INTO t (id, c, vc, i, d, f, dt, ts) SELECT x, 'name ' || x, 'a "
                       "longer varying text ' || x, "
                       "x * 7, round(x * 1.25, 2), x / 3.0, 40000 + x % 3000, "
                       "'2024-01-02 03:04:' || printf('%02d', x % 60) FROM n";
    sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  // The runtime lets go of the files before the server's folder goes.
  ~FetchTable() { sqlexit(); }
  FetchTable(const FetchTable &) = delete;
  FetchTable &operator=(const FetchTable &) = delete;
};

// The table with fetchdb open on connection "bench", made once per program.
struct OpenFetchTable : FetchTable {
  OpenFetchTable() { sqli_db_open("fetchdb", 0); }
};

inline OpenFetchTable &open_fetch_table() {
  static OpenFetchTable table;
  return table;
}

// The process's peak resident set so far, in MiB.
inline double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The raw floor: a plain sqlite3_step loop over the same file and columns
// that reads each column once with the call a caller would naturally use for
// its storage class and keeps the result.  Returns the rows read; Sink takes
// the values so nothing is optimised away.
inline std::int64_t raw_scan(sqlite3_stmt *st, std::int64_t &sink) {
  std::int64_t rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    sink += sqlite3_column_int(st, 0);
    sink += sqlite3_column_bytes(st, 1) + (sqlite3_column_text(st, 1) != nullptr);
    sink += sqlite3_column_bytes(st, 2) + (sqlite3_column_text(st, 2) != nullptr);
    sink += sqlite3_column_int(st, 3);
    sink += static_cast<std::int64_t>(sqlite3_column_double(st, 4));
    sink += static_cast<std::int64_t>(sqlite3_column_double(st, 5));
    sink += sqlite3_column_int(st, 6);
    sink += sqlite3_column_bytes(st, 7) + (sqlite3_column_text(st, 7) != nullptr);
    ++rows;
  }
  sqlite3_reset(st);
  return rows;
}

}  // namespace bench

#endif  // ZERK2_BENCH_FETCH_TABLE_H
