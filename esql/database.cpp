// Databases: opening and creating files, the stored logging mode,
// transactions, lock waits and the per-database translation cache.
#include "esql/internal/database_p.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <thread>
#include <utility>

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

// The integer a query returns; SQLite's result code when it fails.
int query_int(sqlite3 *db, const char *sql_text, int &value) {
  int rc = SQLITE_OK;
  StmtHandle st = prepare_stmt(db, sql_text, 0, &rc);
  if (!st) return rc;
  rc = sqlite3_step(st.get());
  if (rc == SQLITE_ROW) value = sqlite3_column_int(st.get(), 0);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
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

StmtHandle Prepared::lend_main() {
  // An empty slot is compiled anew (the tables it touches are already
  // known, the authorizer only adds what is missing).
  stmt(t.main);
  return std::move(stmts[t.main]);
}

void Prepared::return_main(StmtHandle st) noexcept {
  if (!st) return;
  sqlite3_reset(st.get());
  sqlite3_clear_bindings(st.get());
  if (!dead && t.main < stmts.size() && !stmts[t.main]) stmts[t.main] = std::move(st);
}

sqlite3_stmt *Prepared::serial_stmt() {
  if (dead || t.serial_query.empty()) return nullptr;
  if (!serial) serial = prepare_stmt(db, t.serial_query, SQLITE_PREPARE_PERSISTENT);
  return serial.get();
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
      catalog_(handle),
      facts_(handle) {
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
  for (auto &p : lru_) {
    for (StmtHandle &s : p->stmts) s.reset();
    p->serial.reset();
    p->dead = true;
  }
  forget_translations();
}

void Database::forget_translations() {
  cache_.clear();
  lru_.clear();
}

void Database::set_cache_limit(std::size_t entries) {
  cache_limit_ = entries;
  while (lru_.size() > cache_limit_) {
    cache_.erase(lru_.back()->text);
    lru_.pop_back();
  }
}

std::shared_ptr<Prepared> Database::prepare(std::string_view text, const sql::Settings &settings) {
  uint64_t gen = catalog_.generation();
  if (gen != generation_ || !(settings == settings_)) {
    // Statements already handed out keep their compiled form (SQLite
    // recompiles them on a schema change); only new prepares translate anew.
    forget_translations();
    generation_ = gen;
    settings_ = settings;
  }
  if (auto it = cache_.find(text); it != cache_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return *it->second;
  }
  auto p = std::make_shared<Prepared>();
  p->text = text;
  p->db = db_;
  p->access = &access_;
  p->t = sql::translate(text, catalog_, settings);
  ++translations_;
  // A text that changes the catalog is translated again at its next
  // prepare: its translation depended on the catalog it changed.
  if (!p->t.changes_catalog && cache_limit_ > 0) {
    // The least recently used translation makes room: a program that
    // builds its texts (a value in each) must not grow without end.  A
    // statement still holding it keeps it alive.
    if (lru_.size() >= cache_limit_) {
      cache_.erase(lru_.back()->text);
      lru_.pop_back();
    }
    lru_.push_front(p);
    cache_.emplace(p->text, lru_.begin());
  }
  return p;
}

TableFacts &Database::table_facts() {
  facts_.use_generation(catalog_.generation());
  return facts_;
}

void Database::exec(const char *sqlite_text) {
  char *msg = nullptr;
  int rc = sqlite3_exec(db_, sqlite_text, nullptr, nullptr, &msg);
  sqlite3_free(msg);
  if (rc != SQLITE_OK) throw_sqlite(db_, rc, Op::Other, this);
}

void Database::begin_work() {
  if (!logged()) throw Error(-256);
  if (tx_lost()) throw Error(-458);
  if (tx_open_ && (!ansi() || tx_used_)) throw Error(-535);
  if (!tx_open_) exec("BEGIN");
  tx_open_ = true;
  tx_used_ = false;
}

void Database::end_transaction() {
  tx_open_ = false;
  tx_used_ = false;
  locks_->release_transaction(lock_owner());
}

void Database::commit_work() {
  if (!logged()) throw Error(-256);
  if (tx_lost()) {
    // Nothing of it is left to commit: the application learns so here at
    // the latest, and its next statement starts afresh.
    end_transaction();
    throw Error(-458);
  }
  if (!tx_open_) {
    if (ansi()) return;  // an ANSI database is always in a transaction
    throw Error(-255);
  }
  exec("COMMIT");
  end_transaction();
}

void Database::rollback_work() {
  if (!logged()) throw Error(-256);
  if (tx_lost()) {
    end_transaction();  // already undone by the engine
    return;
  }
  if (!tx_open_) {
    if (ansi()) return;
    throw Error(-255);
  }
  exec("ROLLBACK");
  end_transaction();
}

void Database::statement_starts() {
  // A transaction the engine rolled back (a full disk, the file-size
  // limit) is still the application's until it ends it: its statements
  // must not run in autocommit meanwhile.
  if (tx_lost()) throw Error(-458);
  if (!ansi()) return;
  if (!tx_open_) {
    exec("BEGIN");
    tx_open_ = true;
  }
  tx_used_ = true;
}

std::string quoted_name(std::string_view name) {
  std::string q = "\"";
  for (char ch : name) {
    if (ch == '"') q += '"';
    q += ch;
  }
  return q + "\"";
}

void Database::take_write_lock(Op op, std::string_view table) {
  // Only a transaction that has read but not yet written: SQLite gives it
  // no wait for the write lock (SQLITE_BUSY, or SQLITE_BUSY_SNAPSHOT once
  // the holder committed), because its snapshot might be stale by then.
  if (!tx_open_ || sqlite3_get_autocommit(db_) ||
      sqlite3_txn_state(db_, nullptr) != SQLITE_TXN_READ)
    return;
  // A cursor still reading keeps the snapshot: it cannot be renewed.
  for (sqlite3_stmt *s = sqlite3_next_stmt(db_, nullptr); s; s = sqlite3_next_stmt(db_, s))
    if (sqlite3_stmt_busy(s)) {
      if (op != Op::Other) wait_for_write_lock(op, table);  // a DDL target may not exist yet
      return;
    }
  // Nothing was written, so ending the snapshot loses nothing; the write
  // lock is taken before the new one, waiting as SET LOCK MODE says.
  exec("COMMIT");
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return;
  // The application's transaction goes on, without the lock.
  if (sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  throw_sqlite(db_, rc, op, this, table);
}

void Database::hold_write_lock(Op op, std::string_view table) {
  take_write_lock(op, table);
  wait_for_write_lock(op, table);
}

void Database::wait_for_write_lock(Op op, std::string_view table) {
  if (table.empty()) return;
  // A write that changes nothing takes SQLite's write lock, and is retried
  // here while another connection holds it: SQLite calls no busy handler
  // for a transaction that holds a read snapshot.
  int rc = SQLITE_OK;
  StmtHandle probe = prepare_stmt(db_, "DELETE FROM " + quoted_name(table) + " WHERE 0", 0, &rc);
  if (!probe) throw_sqlite(db_, rc, op, this, table);
  // Outside a snapshot SQLite's busy handler does the waiting.
  const bool in_snapshot = sqlite3_txn_state(db_, nullptr) == SQLITE_TXN_READ;
  LockDeadline deadline = lock_deadline();
  for (int count = 0;; ++count) {
    rc = sqlite3_step(probe.get());
    sqlite3_reset(probe.get());
    if (rc == SQLITE_DONE) return;
    if (!in_snapshot || (rc & 0xff) != SQLITE_BUSY) throw_sqlite(db_, rc, op, this, table);
    // Once the holder committed the snapshot is stale and no wait helps;
    // not waiting at all is the lock error itself.
    if (sqlite3_extended_errcode(db_) == SQLITE_BUSY_SNAPSHOT || lock_wait_ == 0)
      throw Error(lock_code(op), -107, std::string(table));
    if (count == 0) file_lock_waits_.fetch_add(1);
    if (break_requested()) throw Error(-213);
    if (!deadline.forever() && std::chrono::steady_clock::now() >= deadline.at())
      throw Error(lock_code(op), -154, std::string(table));
    std::this_thread::sleep_for(std::chrono::milliseconds(count < 5 ? 1 << count : 20));
  }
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

namespace {

// While a file is being opened, other connections may hold it for a moment:
// the first opener after a crash recovers the write-ahead log, the last one
// to close checkpoints it.  Opening waits that long, whatever SET LOCK MODE
// will say; a connection that holds the file exclusively keeps it longer.
constexpr auto kOpenWait = std::chrono::seconds(2);

struct OpenWait {
  std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + kOpenWait;
};

int wait_while_opening(void *arg, int count) {
  if (std::chrono::steady_clock::now() >= static_cast<OpenWait *>(arg)->until) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(count < 5 ? 1 << count : 10));
  return 1;
}

// Owns a handle until it is handed on.
struct Handle {
  sqlite3 *db = nullptr;
  Handle() = default;
  Handle(const Handle &) = delete;
  Handle &operator=(const Handle &) = delete;
  ~Handle() {
    if (db) sqlite3_close_v2(db);
  }
  sqlite3 *release() { return std::exchange(db, nullptr); }
};

void open_handle(Handle &h, const std::string &path, int flags, int sqlcode,
                 const std::string &name, OpenWait &wait) {
  int rc = sqlite3_open_v2(path.c_str(), &h.db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) throw open_failure(h.db, rc, sqlcode, name);
  sqlite3_extended_result_codes(h.db, 1);
  sqlite3_busy_handler(h.db, &wait_while_opening, &wait);
}

void exec_or_throw(sqlite3 *db, const char *text, int sqlcode, const std::string &name) {
  int rc = sqlite3_exec(db, text, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw open_failure(db, rc, sqlcode, name);
}

}  // namespace

std::string directory_of(const std::string &path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

namespace {

// Makes sure a rename survives a crash: the directory entry is on disk.
void sync_directory(const std::string &path) {
  std::string dir = directory_of(path);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Moves the finished file into place unless a database of that name
// appeared meanwhile (another process creating it).
void move_into_place(const std::string &from, const std::string &to, const std::string &name) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without the no-replace rename: a hard link fails in the
    // same way when the name is taken.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return;
    }
  }
  int err = errno;
  if (err == EEXIST) throw Error(-330, -100, name);
  throw Error(-330, system_isam(err), name);
}

// CREATE DATABASE builds the whole file under a name no DATABASE statement
// reaches, and renames it into place complete: a crash at any point leaves
// either no database or a whole one, never a file without its catalog.
void build_database_file(const std::string &name, const std::string &path, LogMode mode,
                         OpenWait &wait) {
  if (::access(directory_of(path).c_str(), W_OK) != 0) throw Error(-330, system_isam(errno), name);
  std::string building = path + "-creating-" + std::to_string(::getpid());
  remove_database_files(building);  // left by a process of the same id that died
  try {
    {
      Handle h;
      open_handle(h, building, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, -330, name, wait);
      // Nobody else sees the file until it is complete: no journal and no
      // syncs while building it, one sync of the finished file.
      char sql_text[200];
      std::snprintf(sql_text, sizeof sql_text,
                    "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA application_id=%d; "
                    "PRAGMA user_version=%d;",
                    kApplicationId, static_cast<int>(mode));
      exec_or_throw(h.db, sql_text, -330, name);
      sql::install_catalog(h.db);
      exec_or_throw(h.db, "PRAGMA journal_mode=WAL", -330, name);
      if (sqlite3_close(h.db) != SQLITE_OK) throw open_failure(h.db, SQLITE_IOERR, -330, name);
      h.db = nullptr;
    }
    int fd = ::open(building.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
      int err = errno;
      if (fd >= 0) ::close(fd);
      throw Error(-330, system_isam(err), name);
    }
    ::close(fd);
    move_into_place(building, path, name);
  } catch (...) {
    remove_database_files(building);
    throw;
  }
  sync_directory(path);
}

// Durability follows the logging mode: a logged or ANSI database has its
// write-ahead log synced at every COMMIT; a buffered log (and an unlogged
// database) syncs only at checkpoints, so a power loss may undo its last
// commits but never damages the file.
const char *synchronous_for(LogMode mode) {
  switch (mode) {
    case LogMode::Logged:
    case LogMode::Ansi:
      return "PRAGMA synchronous=FULL";
    default:
      return "PRAGMA synchronous=NORMAL";
  }
}

}  // namespace

std::unique_ptr<Database> open_database(const std::string &name, const std::string &path,
                                        bool create, LogMode mode, bool exclusive,
                                        const sql::Session &session) {
  bool exists = file_exists(path);
  if (create && exists) throw Error(-330, -100, name);
  if (!create && !exists) throw Error(-329, -111, name);
  OpenWait wait;
  if (create) build_database_file(name, path, mode, wait);
  int sqlcode = create ? -330 : -329;
  Handle h;
  open_handle(h, path, SQLITE_OPEN_READWRITE, sqlcode, name, wait);
  sqlite3 *db = h.db;
  // The write-ahead log and its index stay on disk when the last handle of
  // the process closes, so an open of a database opened before creates no
  // file.  The close still checkpoints the log into the database, and with
  // a size limit set it cuts the log to nothing; while open, a log that
  // grew past the limit is cut back to it after a checkpoint.
  int persist_wal = 1;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist_wal);
  auto read = [&](const char *sql_text) {
    int value = -1;
    if (int rc = query_int(db, sql_text, value); rc != SQLITE_OK)
      throw open_failure(db, rc, sqlcode, name);
    return value;
  };
  if (read("PRAGMA application_id") != kApplicationId)
    throw Error(sqlcode, -111, name);  // a file, but no database of ours
  int stored = read("PRAGMA user_version");
  if (stored < 0 || stored > 3) throw Error(sqlcode, -105, name);
  mode = static_cast<LogMode>(stored);
  exec_or_throw(db, "PRAGMA foreign_keys=ON; PRAGMA journal_size_limit=67108864", sqlcode, name);
  exec_or_throw(db, synchronous_for(mode), sqlcode, name);
  if (exclusive) {
    // Other connections, of this process or another, cannot open the
    // database while this one holds it.
    exec_or_throw(db, "PRAGMA locking_mode=EXCLUSIVE", sqlcode, name);
    exec_or_throw(db, "BEGIN EXCLUSIVE; COMMIT;", sqlcode, name);
  }
  // A file made by an older runtime that died while creating it has no
  // catalog: it is refused rather than opened half-made.
  if (read("SELECT count(*) FROM sqlite_master WHERE name = 'systables'") != 1)
    throw Error(sqlcode, -105, name);
  // A database made before sysconstraints joined the catalog gets it (and
  // nothing else changes); a file that cannot be written stays as it is.
  if (read("SELECT count(*) FROM sqlite_master WHERE name = 'sysconstraints'") == 0) {
    try {
      sql::install_catalog(db);
    } catch (const sql::Error &) {
    }
  }
  sql::register_functions(db, session);
  auto result = std::make_unique<Database>(name, path, db, mode, exclusive);
  h.release();  // owned by result now
  return result;
}

void drop_database_file(const std::string &path, const std::string &name) {
  if (!file_exists(path) || !is_runtime_database(path)) throw Error(-329, -111, name);
  remove_database_files(path);
}

}  // namespace esql
