// The cost of a durable COMMIT: one INSERT and its COMMIT per iteration,
// through the runtime's entry points and through raw SQLite on a file with
// the same settings (WAL; synchronous FULL for a logged database, NORMAL for
// a buffered log).
//
//   bench_durability --benchmark_filter=Commit
//
// Instructions (bench/callgrind.sh; fsync's wait is not an instruction, so
// the wall time per commit below is the cost that counts for FULL):
//   bench/callgrind.sh build/bench/bench_durability RuntimeCommit/log RawCommit/full
//     RuntimeCommit/buffered RawCommit/normal                              (one line)
//
// Release build, GCC 12, SQLite 3.40, ext4 on a shared 15-core machine:
//                          instructions   wall time     raw instr.  raw wall   instr./raw
//   WITH LOG / FULL            24,033      3.10 ms        15,538     2.89 ms     1.55
//   BUFFERED LOG / NORMAL      24,416      49.5 us        15,493     45.8 us     1.58
// The sync of the log at COMMIT is what a durable commit costs (3 ms of
// waiting for the disk against 50 us); the runtime adds its BEGIN WORK /
// COMMIT WORK bookkeeping and the statement's parameter conversion, the
// same in both modes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "bench/bench_server.h"
#include "client/ifxApi.h"

namespace {

constexpr long long kIterations = 2000;

// One database per logging mode, a prepared INSERT of one integer.
class RuntimeSide {
 public:
  explicit RuntimeSide(const char *mode) {
    sqli_connect_open(1, 0, "@bench", mode, nullptr, 0);
    std::string db = std::string("dur_") + mode;
    std::string create =
        "create database " + db + (std::string(mode) == "log" ? " with log" : " with buffered log");
    sqli_exec_immed(create.c_str());
    sqli_exec_immed("create table t (a integer)");
    ins_ = sqli_prep(1, "ins", "insert into t values (?)", nullptr, nullptr, -1, 1, 0);
    var_.sqltype = SQLINT;
    var_.sqllen = 4;
    var_.sqldata = reinterpret_cast<char *>(&value_);
    in_.sqld = 1;
    in_.sqlvar = &var_;
  }
  ~RuntimeSide() { sqlexit(); }
  RuntimeSide(const RuntimeSide &) = delete;
  RuntimeSide &operator=(const RuntimeSide &) = delete;

  ZERK2_MEASURED void measured_commit(int32_t v) {
    value_ = v;
    sqli_trans_begin();
    sqli_exec(1, ins_, &in_, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    sqli_trans_commit();
  }

 private:
  ifx_cursor_t *ins_ = nullptr;
  int32_t value_ = 0;
  ifx_sqlvar_t var_{};
  ifx_sqlda_t in_{};
};

class RawSide {
 public:
  RawSide(const std::string &file, const char *synchronous) {
    sqlite3_open(file.c_str(), &db_);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, (std::string("PRAGMA synchronous=") + synchronous).c_str(), nullptr, nullptr,
                 nullptr);
    sqlite3_exec(db_, "CREATE TABLE t (a INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, "BEGIN", -1, &begin_, nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO t VALUES (?)", -1, &ins_, nullptr);
    sqlite3_prepare_v2(db_, "COMMIT", -1, &commit_, nullptr);
  }
  ~RawSide() {
    sqlite3_finalize(begin_);
    sqlite3_finalize(ins_);
    sqlite3_finalize(commit_);
    sqlite3_close(db_);
  }
  RawSide(const RawSide &) = delete;
  RawSide &operator=(const RawSide &) = delete;

  ZERK2_MEASURED void measured_commit(int32_t v) {
    sqlite3_step(begin_);
    sqlite3_reset(begin_);
    sqlite3_bind_int(ins_, 1, v);
    sqlite3_step(ins_);
    sqlite3_reset(ins_);
    sqlite3_step(commit_);
    sqlite3_reset(commit_);
  }

 private:
  sqlite3 *db_ = nullptr;
  sqlite3_stmt *begin_ = nullptr, *ins_ = nullptr, *commit_ = nullptr;
};

void RuntimeCommit(benchmark::State &state, const char *mode) {
  bench::BenchServer server;
  RuntimeSide side(mode);
  int32_t v = 0;
  for (auto _ : state) side.measured_commit(++v);
}

void RawCommit(benchmark::State &state, const char *synchronous) {
  bench::BenchServer server;
  RawSide side(server.file("raw"), synchronous);
  int32_t v = 0;
  for (auto _ : state) side.measured_commit(++v);
}

const long long kRuns = bench::bench_iterations(kIterations);

BENCHMARK_CAPTURE(RuntimeCommit, log, "log")->Iterations(kRuns)->UseRealTime();
BENCHMARK_CAPTURE(RawCommit, full, "FULL")->Iterations(kRuns)->UseRealTime();
BENCHMARK_CAPTURE(RuntimeCommit, buffered, "buffered")->Iterations(kRuns)->UseRealTime();
BENCHMARK_CAPTURE(RawCommit, normal, "NORMAL")->Iterations(kRuns)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
