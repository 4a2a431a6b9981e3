// Cached edits applied: a TITable with cached updates holds one edit of
// every row of a table, and ApplyUpdates sends them all inside one
// transaction (StartTransaction, ApplyUpdates, Commit); against a raw
// SQLite loop over the same file that runs one prepared
// UPDATE t SET id = ?, name = ?, qty = ? WHERE rowid = ? per row inside
// one transaction, writing the same columns the generated statements write.
//
//   bench_cached_updates             100,000 rows (ZERK2_BENCH_ROWS to change)
//
// Only the apply and the raw loop are counted (the measured_* functions):
// opening the table, fetching the rows and making the cached edits are
// set-up.  Instruction counts, from the top of a Release build:
//
//   cmake --build build -j4 --target bench_cached_updates
//   bench/callgrind.sh build/bench/bench_cached_updates ApplyUpdates RawUpdateLoop
//
// Figures at 100,000 rows (GCC 12, Release), instructions per iteration:
//
//   ApplyUpdates     997,918,727   (1.99 x the raw loop)
//   RawUpdateLoop    500,641,279
//   StatementLoop  1,079,891,883   (one TIfxStatement, values copied per row)
//
// Where ApplyUpdates goes beyond the raw loop, per row (about 10,000
// instructions against 5,000): the runtime's execute about 8,600 (SQLite's
// step of the translated UPDATE about 6,000, binding the host variables
// about 1,600, its lock and row-watch bookkeeping the rest), the statement
// layer's execute with its status check and connection test about 350, the
// walk itself about 250.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_server.h"
#include "connection/database.h"
#include "dataset/ifx_table.h"
#include "host/db/field.h"
#include "host/rtl/registry.h"
#include "host/rtl/variant.h"
#include "statement/ifx_memory.h"
#include "statement/sqlvar_buffer.h"
#include "statement/statement.h"

namespace {

constexpr const char *kRawUpdate = "UPDATE t SET id = ?, name = ?, qty = ? WHERE rowid = ?";

// Table t (id integer, name char(20), qty integer) of ZERK2_BENCH_ROWS rows
// in the logged database cachedb, written straight into the file.
struct UpdateTable {
  bench::BenchServer server;
  std::string file = server.file("cachedb");
  long long rows = bench::bench_rows(100000);
  std::unique_ptr<zerk2::TIDatabase> database;

  UpdateTable() {
    sqli_connect_open(1, 0, "@bench", "setup", nullptr, 0);
    sqli_exec_immed("create database cachedb with log");
    sqli_exec_immed("create table t (id integer, name char(20), qty integer)");
    sqli_db_close();
    sqli_connect_close(0, "setup", 0, 0);
    sqlite3 *db = nullptr;
    sqlite3_open(file.c_str(), &db);
    const std::string fill =
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
        "WHERE x < " +
        std::to_string(rows) +
        ") INSERT INTO t (rowid, id, name, qty) SELECT x, x, 'name ' || x, x "
        "FROM n";
    if (sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    sqlite3_close(db);
    host::TRegistry::SetDefaultFileName(file + ".registry");
    database = std::make_unique<zerk2::TIDatabase>(nullptr);
    database->InformixServer = "bench";
    database->DatabaseName = "cachedb";
    database->Connected = true;
    if (!database->Connected) std::abort();
  }
};

UpdateTable &table() {
  static UpdateTable t;
  return t;
}

ZERK2_MEASURED void measured_apply(zerk2::TIDatabase &Database, zerk2::TITable &Table) {
  Database.StartTransaction();
  Table.ApplyUpdates();
  Database.Commit();
}

void BM_ApplyUpdates(benchmark::State &state) {
  UpdateTable &t = table();
  long long applied = 0;
  for (auto _ : state) {
    state.PauseTiming();
    zerk2::TITable cached(nullptr);
    cached.DatabaseName = t.database.get();
    cached.TableName = "t";
    cached.CachedUpdates = true;
    cached.Open();
    host::TField *qty = cached.FieldByName("qty");
    for (cached.First(); !cached.Eof; cached.Next()) {
      cached.Edit();
      qty->SetAsInteger(qty->GetAsInteger() + 1);
      cached.Post();
    }
    state.ResumeTiming();
    measured_apply(*t.database, cached);
    state.PauseTiming();
    if (cached.UpdatesPending) {
      cached.CommitUpdates();
      applied += t.rows;
    }
    cached.Close();
    cached.DatabaseName = nullptr;
    state.ResumeTiming();
  }
  if (applied == 0) state.SkipWithError("nothing applied");
  state.SetItemsProcessed(applied);
}
BENCHMARK(BM_ApplyUpdates)
    ->Iterations(bench::bench_iterations(1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor of the package's statement layer: one TIfxStatement prepared
// with the rowid as a marker, executed once per row with the row's values
// and rowid copied into its input descriptor.
ZERK2_MEASURED void measured_statement(zerk2::TIfxStatement &Update,
                                       std::vector<ifx_sqlvar_t *> &Rows) {
  ifx_sqlvar_t *in = Update.GetInSqlda()->sqlvar;
  for (ifx_sqlvar_t *row : Rows) {
    zerk2::ifx_move_buffer(row, in, 4, zerk2::bmmAll, true);
    Update.Execute(false);
  }
}

void BM_StatementLoop(benchmark::State &state) {
  UpdateTable &t = table();
  zerk2::TIfxStatement update(t.database.get());
  update.SetSQL("update t set (id, name, qty) = (:id, :name, :qty) where rowid = :rowid;");
  update.Prepare();
  update.AllocateInDescriptorArea(4);
  // Rows laid out as the input wants them: id, name, qty, rowid.
  std::vector<ifx_sqlvar_t *> rows;
  for (long long x = 1; x <= t.rows; ++x) {
    auto *row = static_cast<ifx_sqlvar_t *>(zerk2::ifx_alloc_block(4 * sizeof(ifx_sqlvar_t)));
    update.SetData(host::ftInteger, host::Variant(static_cast<int>(x)), 1, row);
    update.SetData(host::ftString, host::Variant("name " + std::to_string(x)), 2, row);
    update.SetData(host::ftInteger, host::Variant(static_cast<int>(x + 1)), 3, row);
    update.SetData(host::ftInteger, host::Variant(static_cast<int>(x)), 4, row);
    rows.push_back(row);
  }
  for (auto _ : state) {
    t.database->StartTransaction();
    measured_statement(update, rows);
    t.database->Commit();
  }
  for (ifx_sqlvar_t *row : rows) zerk2::ifx_dealloc_buffer(row, 4, false);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * t.rows);
}
BENCHMARK(BM_StatementLoop)
    ->Iterations(bench::bench_iterations(1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

struct RawRow {
  int id;
  std::string name;
  int qty;
};

ZERK2_MEASURED void measured_raw(sqlite3 *Db, sqlite3_stmt *Update,
                                 const std::vector<RawRow> &Rows) {
  sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_int64 rowid = 0;
  for (const RawRow &row : Rows) {
    sqlite3_bind_int(Update, 1, row.id);
    sqlite3_bind_text(Update, 2, row.name.data(), static_cast<int>(row.name.size()), SQLITE_STATIC);
    sqlite3_bind_int(Update, 3, row.qty);
    sqlite3_bind_int64(Update, 4, ++rowid);
    if (sqlite3_step(Update) != SQLITE_DONE) std::abort();
    sqlite3_reset(Update);
  }
  sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_RawUpdateLoop(benchmark::State &state) {
  UpdateTable &t = table();
  sqlite3 *db = nullptr;
  sqlite3_open_v2(t.file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_stmt *update = nullptr;
  if (sqlite3_prepare_v2(db, kRawUpdate, -1, &update, nullptr) != SQLITE_OK) std::abort();
  // The values an edit of every row would hold, as the cached rows do.
  std::vector<RawRow> rows;
  rows.reserve(static_cast<std::size_t>(t.rows));
  for (long long x = 1; x <= t.rows; ++x)
    rows.push_back({static_cast<int>(x), "name " + std::to_string(x), static_cast<int>(x + 1)});
  for (auto _ : state) measured_raw(db, update, rows);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * t.rows);
  sqlite3_finalize(update);
  sqlite3_close(db);
}
BENCHMARK(BM_RawUpdateLoop)
    ->Iterations(bench::bench_iterations(1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
