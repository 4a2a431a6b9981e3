// The fetch table (fetch_table.h) and a TIDatabase connected to its
// database, for the benchmarks that go through the package's components.
#ifndef ZERK2_BENCH_DATABASE_SERVER_H
#define ZERK2_BENCH_DATABASE_SERVER_H

#include <cstdlib>
#include <memory>

#include "bench/fetch_table.h"
#include "connection/database.h"
#include "host/rtl/registry.h"

namespace bench {

struct DatabaseServer {
  FetchTable table;
  std::unique_ptr<zerk2::TIDatabase> database;
  DatabaseServer() {
    host::TRegistry::SetDefaultFileName(table.dir() + "/registry");
    database = std::make_unique<zerk2::TIDatabase>(nullptr);
    database->InformixServer = "bench";
    database->DatabaseName = "fetchdb";
    database->Connected = true;
    if (!database->Connected) std::abort();
  }
};

}  // namespace bench

#endif  // ZERK2_BENCH_DATABASE_SERVER_H
