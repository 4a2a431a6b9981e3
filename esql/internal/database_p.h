// database_p.h: internal to the runtime, not installed.
//
// One open database: its SQLite handle, the logging mode stored in the file,
// the transaction state with the server's rules for unlogged, logged and ANSI
// databases, the lock-wait setting and the cache of translated statements.
//
// Lifetime: owned by its Connection (unique_ptr); statements hold
// shared_ptr<Prepared> entries of its cache, which it marks dead and
// finalizes when it closes, so a statement outliving its database fails
// cleanly instead of touching a closed handle.
// Threading: used by the one thread that holds its connection; interrupt()
// alone may be called from any thread (under the connection's handle lock).
#ifndef ZERK2_ESQL_INTERNAL_DATABASE_P_H
#define ZERK2_ESQL_INTERNAL_DATABASE_P_H

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "esql/internal/locks_p.h"
#include "esql/value/settings.h"
#include "esql/internal/status_p.h"
#include "esql/internal/sqlite_stmt_p.h"
#include "esql/internal/table_facts_p.h"
#include "esql/sql/translator.h"

namespace esql {

using sql::LogMode;

// A translated text and its compiled SQLite statements, reused by every
// prepare of the same text on the same database.
struct Prepared {
  Prepared() = default;
  Prepared(const Prepared &) = delete;
  Prepared &operator=(const Prepared &) = delete;
  ~Prepared() = default;

  std::string text;
  sql::Translation t;
  std::vector<StmtHandle> stmts;  // one per t.sqlite, compiled lazily
  bool dead = false;              // its database has closed, or its schema moved on
  sqlite3 *db = nullptr;

  // The tables its statements read (false) or change (true), as SQLite
  // reported them while compiling; complete once every statement compiled.
  std::vector<std::pair<std::string, bool>> tables;
  struct AccessSlot *access = nullptr;  // the database's compile-time collector

  // The optimizer's estimates (sqlerrd[0] rows, sqlerrd[3] cost), worked
  // out once from SQLite's query plan and the tables' sizes.
  bool estimated = false;
  int32_t est_rows = 0;
  int32_t est_cost = 0;

  // The client settings its parameters are converted by: read once, and
  // again after ifx_putenv changed any setting or the statement was
  // prepared again (so a changed process environment counts from the next
  // PREPARE), instead of for every value of every execution.
  const ClientSettings &bind_settings() {
    uint64_t g = settings_generation();
    if (g != settings_generation_ || !settings_read_) {
      settings_ = current_settings();
      settings_generation_ = g;
      settings_read_ = true;
    }
    return settings_;
  }
  void forget_settings() { settings_read_ = false; }

  // The compiled statement i (compiling it on first use).
  sqlite3_stmt *stmt(std::size_t i);
  // The main statement for an open cursor, which owns it until it closes:
  // the cached compilation when no other cursor holds it, else a copy of
  // its own.  Whatever later drops the cache (a schema change, the database
  // closing) cannot finalize a statement a cursor is still stepping.
  StmtHandle lend_main();
  // Takes back the statement of a cursor that closes: reset and kept for
  // the next open while the cache has none, finalized otherwise.
  void return_main(StmtHandle st) noexcept;

  // The query that reads back the SERIAL value an INSERT gave its row
  // (t.serial_query), compiled on first use and kept: it runs after every
  // row.  Null when it cannot be compiled.
  sqlite3_stmt *serial_stmt();
  StmtHandle serial;

 private:
  ClientSettings settings_;
  uint64_t settings_generation_ = 0;
  bool settings_read_ = false;
};

// Where SQLite's authorizer reports the tables a statement being compiled
// touches: the Prepared compiling now, or nobody (recompiles after a schema
// change report nothing new).
struct AccessSlot {
  Prepared *target = nullptr;
};

// What a statement does to a table, for the error a lock gives it.
enum class Op { Read, Insert, Update, Delete, Other };

class Database {
 public:
  Database(std::string name, std::string path, sqlite3 *handle, LogMode mode, bool exclusive);
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;
  ~Database();

  const std::string &name() const { return name_; }
  const std::string &path() const { return path_; }
  sqlite3 *handle() const { return db_; }
  LogMode mode() const { return mode_; }
  bool logged() const { return mode_ != LogMode::None; }
  bool ansi() const { return mode_ == LogMode::Ansi; }
  bool in_transaction() const { return tx_open_; }
  // The application's transaction was rolled back by the engine itself (a
  // write that met a full disk or the file-size limit, an interrupt):
  // every statement is -458 until COMMIT (-458) or ROLLBACK ends it.
  bool tx_lost() const { return tx_open_ && sqlite3_get_autocommit(db_) != 0; }
  sql::CatalogReader &catalog() { return catalog_; }
  // Table sizes and index shapes for estimates, valid for the current schema.
  TableFacts &table_facts();

  // The translation of text, from the cache when the schema has not moved.
  std::shared_ptr<Prepared> prepare(std::string_view text, const sql::Settings &settings);
  void drop_cache();
  // The cache keeps the translations of the most recently used texts, at
  // most `entries` of them (the ZERK2_STMT_CACHE setting when the database
  // opens; 0 keeps none).
  static constexpr std::size_t kDefaultCacheLimit = 512;
  void set_cache_limit(std::size_t entries);
  std::size_t cached_translations() const { return lru_.size(); }

  // Transactions as the server rules them.  begin_work: -256 unlogged, -535
  // already open.  commit/rollback: -256 unlogged, -255 none open (logged).
  void begin_work();
  void commit_work();
  void rollback_work();
  // Before each statement: an ANSI database is always inside a transaction.
  void statement_starts();
  // After a statement that failed inside an ANSI database's implicit
  // transaction nothing is rolled back: the application decides.

  // Before a statement that writes, inside a transaction that so far only
  // read: takes SQLite's write lock in a fresh snapshot, waiting for it as
  // SET LOCK MODE says (the lock error of op otherwise).  Without it the
  // first write of such a transaction fails at once whenever another
  // connection writes, however long the wait.
  // With a cursor of the transaction still open the snapshot cannot be
  // renewed: the write lock is then waited for in it (wait_for_write_lock),
  // until the holder ends (the lock error -107 if the holder committed
  // meanwhile, the snapshot being stale) or the wait runs out (-154).
  void take_write_lock(Op op, std::string_view table);
  // take_write_lock, and SQLite's write lock taken now even when the
  // statement that follows writes nothing (LOCK TABLE ... EXCLUSIVE, a FOR
  // UPDATE cursor inside a transaction), so other connections cannot write.
  void hold_write_lock(Op op, std::string_view table);

  // SET LOCK MODE: 0 fail at once, n > 0 retry for n seconds, -1 forever.
  // The same wait applies to SQLite's file lock (a busy handler) and to the
  // table and row locks of the lock space.
  void set_lock_wait(int seconds);
  int lock_wait() const { return lock_wait_; }
  LockDeadline lock_deadline() const { return LockDeadline(lock_wait_); }

  // The table and row locks shared with the other opens of this file; this
  // database is the owner of the locks it takes.
  LockSpace &locks() { return *locks_; }
  LockOwner lock_owner() const { return this; }

  // sqlbreak: ends a lock wait of the running request (any thread).  The
  // connection clears it when a new request begins.
  void request_break() { break_.store(true); }
  void clear_break() { break_.store(false); }
  bool break_requested() const { return break_.load(); }
  const std::atomic<bool> *break_flag() const { return &break_; }

  // SET ISOLATION, SET EXPLAIN (plans appended to explain_file()).
  void set_isolation(sql::Isolation level);
  sql::Isolation isolation() const { return isolation_; }
  void set_explain(bool on, const std::string &file);
  bool explain() const { return explain_; }
  const std::string &explain_file() const { return explain_file_; }

  // How many texts were translated (not found in the cache) on this
  // database: lets tests see the cache at work.
  uint64_t translations() const { return translations_; }
  // How many times a statement began waiting for SQLite's file lock (any
  // thread may read it: lets tests see a wait without timing).
  int file_lock_waits() const { return file_lock_waits_.load(); }

  // Runs SQLite text that returns no rows; failures mapped.
  void exec(const char *sqlite_text);

  // Increments whenever the database closes, so handles can tell.
  static uint64_t next_epoch();
  uint64_t epoch() const { return epoch_; }

 private:
  // SQLite's busy handler: retries a file lock as SET LOCK MODE says.
  static int on_busy(void *self, int count);
  void end_transaction();
  void wait_for_write_lock(Op op, std::string_view table);
  void forget_translations();

  std::string name_;
  std::string path_;
  sqlite3 *db_;
  LogMode mode_;
  bool tx_open_ = false;
  bool tx_used_ = false;  // ANSI: a statement ran in the current transaction
  int lock_wait_ = 0;
  std::atomic<bool> break_{false};
  std::chrono::steady_clock::time_point busy_since_;
  std::atomic<int> file_lock_waits_{0};
  std::shared_ptr<LockSpace> locks_;
  AccessSlot access_;
  sql::Isolation isolation_;
  bool explain_ = false;
  std::string explain_file_ = "sqexplain.out";  // relative: the current directory
  uint64_t translations_ = 0;
  uint64_t epoch_;
  sql::CatalogReader catalog_;
  TableFacts facts_;
  uint64_t generation_ = 0;
  sql::Settings settings_;
  // Most recently used first; the map's keys are the texts of its entries.
  std::list<std::shared_ptr<Prepared>> lru_;
  std::unordered_map<std::string_view, std::list<std::shared_ptr<Prepared>>::iterator> cache_;
  std::size_t cache_limit_ = kDefaultCacheLimit;
};

// A name as an SQLite identifier, in double quotes.
std::string quoted_name(std::string_view name);

// Opens (create = false) or creates a database file; reads or writes the
// logging mode stored in it.  Throws Error (-329 not found, -330 exists...).
std::unique_ptr<Database> open_database(const std::string &name, const std::string &path,
                                        bool create, LogMode mode, bool exclusive,
                                        const sql::Session &session);

// The directory of a database file (with its trailing '/'), "." for a bare name.
std::string directory_of(const std::string &path);

// Removes the database `name` at path and its journals.  -329 (ISAM -111,
// naming it) when there is none, or when the file is not one of the
// runtime's databases (a plain SQLite file, anything else): such a file is
// left as it is, as DATABASE refuses to open it.
void drop_database_file(const std::string &path, const std::string &name);

// A write refused because the handle's read snapshot is older than another
// connection's commit (SQLite's SQLITE_BUSY_SNAPSHOT): the lock error of the
// statement, which may run again once the snapshot has ended.
class StaleSnapshot : public Error {
 public:
  using Error::Error;
};

// Maps the SQLite result rc of handle db to an Error and throws it.  op tells
// what the statement was doing so lock conflicts get the server's code.
// The error a lock gives a statement doing op: -244 read, -271 insert,
// -346 update, -240 delete, -243 anything else.
int lock_code(Op op);
// The error of a failed open (sqlcode -329) or creation (-330) of a database,
// its ISAM code telling the cause: -113 the file is held by another
// connection, -105 a damaged file, -131 a full disk, the operating system's
// errno (-13 no permission, -30 a read-only file system, -27 the file-size
// limit...) for the rest.  Running out of file descriptors is the errno as
// the SQL code too (-24, -23), running out of memory -1211 with ISAM -12:
// resources, not the database, are missing.
Error open_failure(sqlite3 *db, int rc, int sqlcode, const std::string &name);
// The ISAM code of an errno: -errno, or -5 (I/O error) when there is none.
int system_isam(int err);
// database (may be null) tells the logging mode and the lock-wait setting.
[[noreturn]] void throw_sqlite(sqlite3 *db, int rc, Op op, const Database *database,
                               std::string_view table = {});

}  // namespace esql

#endif
