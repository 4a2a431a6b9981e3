// Cost of the connection layer around a connection-level operation: the same
// statement executed immediately through the runtime's entry point, through
// TIDatabase::ExecSQL on one connection (the SetConnect bracket and the
// status check), and through two TIDatabase objects taking turns, so that
// every operation switches the runtime's current connection.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target bench_connection_ops
//   build-bench/bench/bench_connection_ops
//
// Measured on the 15-core development machine (Release), one iteration = one
// autocommitted UPDATE touching no row in a logged database:
//   BM_EntryPoint          14.7 us   sqli_exec_immed alone
//   BM_ExecSQL             14.8 us   + SetConnect bracket and DBCheck
//   BM_ExecSQLTakingTurns  15.3 us   + a SET CONNECT before every statement
// The bracket costs well under 1% of the cheapest statement; switching
// between two connections on every operation about 4%.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "client/ifxApi.h"
#include "connection/database.h"
#include "host/rtl/registry.h"

namespace {

constexpr const char *kStatement = "update t set a = a where a = -1";

// A server directory with one logged database holding an empty table.
class Server {
 public:
  Server() {
    char pattern[] = "/tmp/zerk2-bench-conn-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    root_ = pattern;
    std::filesystem::create_directories(root_ / "server");
    std::ofstream(root_ / "sqlhosts")
        << "bench onsqlite localhost " << (root_ / "server").string() << "\n";
    ifx_putenv(("INFORMIXSQLHOSTS=" + (root_ / "sqlhosts").string()).c_str());
    host::TRegistry::SetDefaultFileName((root_ / "registry").string());
    auto db = make("");
    db->Open();
    db->ExecSQL("create database bench with log");
    db->ExecSQL("create table t (a integer)");
  }
  ~Server() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  static std::unique_ptr<zerk2::TIDatabase> make(const std::string &name) {
    auto db = std::make_unique<zerk2::TIDatabase>(nullptr);
    db->InformixServer = "bench";
    db->DatabaseName = name;
    return db;
  }

 private:
  std::filesystem::path root_;
};

void BM_EntryPoint(benchmark::State &state) {
  Server server;
  auto db = Server::make("bench");
  db->Open();
  for (auto _ : state) benchmark::DoNotOptimize(sqli_exec_immed(kStatement));
}
BENCHMARK(BM_EntryPoint);

void BM_ExecSQL(benchmark::State &state) {
  Server server;
  auto db = Server::make("bench");
  db->Open();
  for (auto _ : state) db->ExecSQL(kStatement);
}
BENCHMARK(BM_ExecSQL);

void BM_ExecSQLTakingTurns(benchmark::State &state) {
  Server server;
  auto a = Server::make("bench");
  auto b = Server::make("bench");
  a->Open();
  b->Open();
  bool first = true;
  for (auto _ : state) {
    (first ? a : b)->ExecSQL(kStatement);
    first = !first;
  }
}
BENCHMARK(BM_ExecSQLTakingTurns);

}  // namespace

BENCHMARK_MAIN();
