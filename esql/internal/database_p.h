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

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "esql/sql/translator.h"

namespace esql {

using sql::LogMode;

// A translated text and its compiled SQLite statements, reused by every
// prepare of the same text on the same database.
struct Prepared {
  Prepared() = default;
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  ~Prepared();

  std::string text;
  sql::Translation t;
  std::vector<sqlite3_stmt*> stmts;  // one per t.sqlite, compiled lazily
  bool main_busy = false;            // the main statement is held by an open cursor
  bool dead = false;                 // its database has closed
  sqlite3* db = nullptr;

  // The compiled statement i (compiling it on first use).
  sqlite3_stmt* stmt(std::size_t i);
  // A private compilation of the main statement for a second open cursor.
  sqlite3_stmt* compile_main() const;
};

class Database {
 public:
  Database(std::string name, std::string path, sqlite3* handle, LogMode mode, bool exclusive);
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  sqlite3* handle() const { return db_; }
  LogMode mode() const { return mode_; }
  bool logged() const { return mode_ != LogMode::None; }
  bool ansi() const { return mode_ == LogMode::Ansi; }
  bool in_transaction() const { return tx_open_; }
  sql::CatalogReader& catalog() { return catalog_; }

  // The translation of text, from the cache when the schema has not moved.
  std::shared_ptr<Prepared> prepare(std::string_view text, const sql::Settings& settings);
  void drop_cache();

  // Transactions as the server rules them.  begin_work: -256 unlogged, -535
  // already open.  commit/rollback: -256 unlogged, -255 none open (logged).
  void begin_work();
  void commit_work();
  void rollback_work();
  // Before each statement: an ANSI database is always inside a transaction.
  void statement_starts();
  // After a statement that failed inside an ANSI database's implicit
  // transaction nothing is rolled back: the application decides.

  // SET LOCK MODE: 0 fail at once, n > 0 retry for n seconds, -1 forever.
  void set_lock_wait(int seconds);
  int lock_wait() const { return lock_wait_; }

  // Runs SQLite text that returns no rows; failures mapped.
  void exec(const char* sqlite_text);

  // Increments whenever the database closes, so handles can tell.
  static uint64_t next_epoch();
  uint64_t epoch() const { return epoch_; }

 private:
  std::string name_;
  std::string path_;
  sqlite3* db_;
  LogMode mode_;
  bool tx_open_ = false;
  bool tx_used_ = false;  // ANSI: a statement ran in the current transaction
  int lock_wait_ = 0;
  uint64_t epoch_;
  sql::CatalogReader catalog_;
  uint64_t generation_ = 0;
  sql::Settings settings_;
  std::unordered_map<std::string, std::shared_ptr<Prepared>> cache_;
};

// Opens (create = false) or creates a database file; reads or writes the
// logging mode stored in it.  Throws Error (-329 not found, -330 exists...).
std::unique_ptr<Database> open_database(const std::string& name, const std::string& path,
                                        bool create, LogMode mode, bool exclusive,
                                        const sql::Session& session);

// Removes a database file and its journals.  -329 when there is none.
void drop_database_file(const std::string& path);

// Maps the SQLite result rc of handle db to an Error and throws it.  op tells
// what the statement was doing so lock conflicts get the server's code.
enum class Op { Read, Insert, Update, Delete, Other };
// database (may be null) tells the logging mode and the lock-wait setting.
[[noreturn]] void throw_sqlite(sqlite3* db, int rc, Op op, const Database* database,
                               std::string_view table = {});

}  // namespace esql

#endif
