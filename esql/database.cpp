// Databases: opening and creating files, the stored logging mode,
// transactions, lock waits and the per-database translation cache.
#include "esql/internal/database_p.h"

#include <unistd.h>

#include <cstring>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <thread>

#include "esql/internal/sqlite_stmt_p.h"
#include "esql/internal/status_p.h"

namespace esql {

namespace {

// Marks a file as a database of this runtime ('Zrk2'); the logging mode is
// the user version: 0 none, 1 buffered, 2 logged, 3 ANSI.
constexpr int kApplicationId = 0x5A726B32;

int pragma_int(sqlite3 *db, const char *pragma) {
  StmtHandle st = prepare_stmt(db, pragma);
  if (st && sqlite3_step(st.get()) == SQLITE_ROW) return sqlite3_column_int(st.get(), 0);
  return -1;
}

bool file_exists(const std::string &path) { return ::access(path.c_str(), F_OK) == 0; }

void remove_database_files(const std::string &path) {
  ::unlink(path.c_str());
  ::unlink((path + "-wal").c_str());
  ::unlink((path + "-shm").c_str());
  ::unlink((path + "-journal").c_str());
}

// The logging mode stored in a database this runtime made (SQLite's
// header, our application id, a known mode); -1 for any other file.
int stored_log_mode(sqlite3 *db) {
  if (pragma_int(db, "PRAGMA application_id") != kApplicationId) return -1;
  int stored = pragma_int(db, "PRAGMA user_version");
  return stored >= 0 && stored <= 3 ? stored : -1;
}

// Read-only, so a foreign file is not changed by looking at it.
bool is_runtime_database(const std::string &path) {
  sqlite3 *db = nullptr;
  bool ours = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                              nullptr) == SQLITE_OK &&
              stored_log_mode(db) >= 0;
  sqlite3_close_v2(db);
  return ours;
}

// Records, while a statement compiles, which tables of the main database it
// reads and which it changes; table locks are checked against them.
int authorize(void *arg, int action, const char *a, const char *, const char *dbname,
              const char *) {
  Prepared *p = static_cast<AccessSlot *>(arg)->target;
  // A table read for no column (count(*)) comes without a database name.
  if (p == nullptr || a == nullptr || (dbname != nullptr && std::strcmp(dbname, "main") != 0))
    return SQLITE_OK;
  bool write;
  switch (action) {
    case SQLITE_READ:
      write = false;
      break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      write = true;
      break;
    default:
      return SQLITE_OK;
  }
  for (auto &[name, w] : p->tables) {
    if (name == a) {
      w = w || write;
      return SQLITE_OK;
    }
  }
  p->tables.emplace_back(a, write);
  return SQLITE_OK;
}

sql::Isolation default_isolation(LogMode mode) {
  switch (mode) {
    case LogMode::None:
      return sql::Isolation::DirtyRead;
    case LogMode::Ansi:
      return sql::Isolation::RepeatableRead;
    default:
      return sql::Isolation::CommittedRead;
  }
}

}  // namespace

// ---- Prepared --------------------------------------------------------------

sqlite3_stmt *Prepared::stmt(std::size_t i) {
  if (dead) throw Error(-410);
  if (stmts.size() < t.sqlite.size()) stmts.resize(t.sqlite.size());
  if (!stmts[i]) {
    struct Collect {
      AccessSlot *slot;
      ~Collect() {
        if (slot) slot->target = nullptr;
      }
    } collect{access};
    if (access) access->target = this;
    int rc = SQLITE_OK;
    stmts[i] = prepare_stmt(db, t.sqlite[i], SQLITE_PREPARE_PERSISTENT, &rc);
    if (rc != SQLITE_OK) throw_sqlite(db, rc, Op::Other, nullptr);
  }
  return stmts[i].get();
}

StmtHandle Prepared::compile_main() const {
  if (dead) throw Error(-410);
  int rc = SQLITE_OK;
  StmtHandle s = prepare_stmt(db, t.sqlite[t.main], 0, &rc);
  if (rc != SQLITE_OK) throw_sqlite(db, rc, Op::Other, nullptr);
  return s;
}

// ---- Database --------------------------------------------------------------

uint64_t Database::next_epoch() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

Database::Database(std::string name, std::string path, sqlite3 *handle, LogMode mode, bool)
    : name_(std::move(name)),
      path_(std::move(path)),
      db_(handle),
      mode_(mode),
      locks_(LockSpace::of(path_)),
      isolation_(default_isolation(mode)),
      epoch_(next_epoch()),
      catalog_(handle) {
  generation_ = catalog_.generation();
  sqlite3_busy_handler(db_, &Database::on_busy, this);
  // Installed once, before any statement exists: setting an authorizer
  // expires every compiled statement of the handle.
  sqlite3_set_authorizer(db_, &authorize, &access_);
}

Database::~Database() {
  drop_cache();
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
  locks_->release_all(lock_owner());
}

int Database::on_busy(void *arg, int count) {
  auto *self = static_cast<Database *>(arg);
  if (self->lock_wait_ == 0 || self->break_requested()) return 0;
  auto now = std::chrono::steady_clock::now();
  if (count == 0) {
    self->busy_since_ = now;
    self->file_lock_waits_.fetch_add(1);
  }
  if (self->lock_wait_ > 0 && now - self->busy_since_ >= std::chrono::seconds(self->lock_wait_))
    return 0;
  // Short sleeps first: most file locks are held for one statement.
  std::this_thread::sleep_for(std::chrono::milliseconds(count < 5 ? 1 << count : 20));
  return 1;
}

void Database::drop_cache() {
  for (auto &[text, p] : cache_) {
    for (StmtHandle &s : p->stmts) s.reset();
    p->dead = true;
  }
  cache_.clear();
}

std::shared_ptr<Prepared> Database::prepare(std::string_view text, const sql::Settings &settings) {
  uint64_t gen = catalog_.generation();
  if (gen != generation_ || !(settings == settings_)) {
    // Statements already handed out keep their compiled form (SQLite
    // recompiles them on a schema change); only new prepares translate anew.
    cache_.clear();
    generation_ = gen;
    settings_ = settings;
  }
  std::string key(text);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  auto p = std::make_shared<Prepared>();
  p->text = key;
  p->db = db_;
  p->access = &access_;
  p->t = sql::translate(text, catalog_, settings);
  ++translations_;
  // A text that changes the catalog is translated again at its next
  // prepare: its translation depended on the catalog it changed.
  if (!p->t.changes_catalog) cache_.emplace(std::move(key), p);
  return p;
}

void Database::exec(const char *sqlite_text) {
  char *msg = nullptr;
  int rc = sqlite3_exec(db_, sqlite_text, nullptr, nullptr, &msg);
  sqlite3_free(msg);
  if (rc != SQLITE_OK) throw_sqlite(db_, rc, Op::Other, this);
}

void Database::begin_work() {
  if (sqlite3_get_autocommit(db_)) tx_open_ = false;
  if (!logged()) throw Error(-256);
  if (tx_open_ && (!ansi() || tx_used_)) throw Error(-535);
  if (!tx_open_) exec("BEGIN");
  tx_open_ = true;
  tx_used_ = false;
}

void Database::commit_work() {
  if (sqlite3_get_autocommit(db_)) tx_open_ = false;
  if (!logged()) throw Error(-256);
  if (!tx_open_) {
    if (ansi()) return;  // an ANSI database is always in a transaction
    throw Error(-255);
  }
  exec("COMMIT");
  tx_open_ = false;
  tx_used_ = false;
  locks_->release_transaction(lock_owner());
}

void Database::rollback_work() {
  if (sqlite3_get_autocommit(db_)) tx_open_ = false;
  if (!logged()) throw Error(-256);
  if (!tx_open_) {
    if (ansi()) return;
    throw Error(-255);
  }
  exec("ROLLBACK");
  tx_open_ = false;
  tx_used_ = false;
  locks_->release_transaction(lock_owner());
}

void Database::statement_starts() {
  if (!ansi()) return;
  if (sqlite3_get_autocommit(db_)) tx_open_ = false;
  if (!tx_open_) {
    exec("BEGIN");
    tx_open_ = true;
  }
  tx_used_ = true;
}

void Database::set_lock_wait(int seconds) { lock_wait_ = seconds < 0 ? -1 : seconds; }

void Database::set_isolation(sql::Isolation level) {
  // An unlogged database reads dirty whatever is asked, as a server keeps it.
  isolation_ = logged() ? level : sql::Isolation::DirtyRead;
}

void Database::set_explain(bool on, const std::string &file) {
  explain_ = on;
  if (!file.empty()) explain_file_ = file;
}

// ---- Opening ---------------------------------------------------------------

std::unique_ptr<Database> open_database(const std::string &name, const std::string &path,
                                        bool create, LogMode mode, bool exclusive,
                                        const sql::Session &session) {
  bool exists = file_exists(path);
  if (create && exists) throw Error(-330, -100, name);
  if (!create && !exists) throw Error(-329, -111, name);
  sqlite3 *db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    throw Error(create ? -330 : -329, -2, name);
  }
  struct Closer {
    sqlite3 *&db;
    ~Closer() {
      if (db) sqlite3_close_v2(db);
    }
  } closer{db};
  sqlite3_extended_result_codes(db, 1);
  if (create) {
    char sql_text[160];
    std::snprintf(sql_text, sizeof sql_text, "PRAGMA application_id=%d; PRAGMA user_version=%d;",
                  kApplicationId, static_cast<int>(mode));
    if (sqlite3_exec(db, sql_text, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK)
      throw Error(-330, -5, name);
    try {
      sql::install_catalog(db);
    } catch (...) {
      sqlite3_close_v2(db);
      db = nullptr;
      remove_database_files(path);
      throw;
    }
  } else {
    int stored = stored_log_mode(db);
    if (stored < 0) throw Error(-329, -111, name);
    mode = static_cast<LogMode>(stored);
  }
  sqlite3_exec(db, "PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  if (exclusive) {
    // Other connections, of this process or another, cannot open the
    // database while this one holds it.
    sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
      throw Error(-329, -113, name);
  } else if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
             SQLITE_OK) {
    throw Error(-329, -113, name);  // held exclusively elsewhere
  }
  sql::register_functions(db, session);
  auto result = std::make_unique<Database>(name, path, db, mode, exclusive);
  db = nullptr;  // owned by result now
  return result;
}

void drop_database_file(const std::string &path, const std::string &name) {
  if (!file_exists(path) || !is_runtime_database(path)) throw Error(-329, -111, name);
  remove_database_files(path);
}

}  // namespace esql
