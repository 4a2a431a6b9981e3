// Table locks, FOR UPDATE row locks and SET EXPLAIN met by statements.
#include "esql/internal/admission_p.h"

#include <cstring>

#include "esql/internal/exec_p.h"
#include "esql/internal/explain_p.h"
#include "esql/internal/sqlite_stmt_p.h"
#include "esql/internal/status_p.h"

namespace esql {

// Makes statements respect the locks other owners hold. admit waits, before a statement runs,
// until its tables admit it; lock_fetched_row locks a cursor's row and release_cursor_rows gives
// that cursor's rows back. RowWatch gathers the rowids an UPDATE or DELETE touches through
// SQLite's update hook, then conflict tests them and wait blocks on them. A wait that fails ends
// in throw_lock, except in RowWatch::wait, which returns the result to its caller.
void throw_lock(LockWait w, int sqlcode, const std::string &table) {
  if (w == LockWait::Interrupted) throw Error(-213);
  throw Error(sqlcode, w == LockWait::TimedOut ? -154 : -107, table);
}

void admit(Connection &c, Prepared &p) {
  Database &db = c.database();
  const sql::Translation &t = p.t;
  if (t.changes_catalog) return;
  RequestScope running(c);  // a lock wait here can be broken off
  LockSpace &space = db.locks();
  if (space.any_table_locks()) {
    // Compiling every statement tells which tables the statement reads and
    // changes (views resolved to their tables).
    for (std::size_t i = 0; i < t.sqlite.size(); ++i) p.stmt(i);
    // Taken once, before the loop, so the tables share one deadline instead of each starting a new
    // one.
    LockDeadline deadline = db.lock_deadline();
    Op op = op_of(t.statement_type);
    for (const auto &[table, write] : p.tables) {
      // Plain locals, because before C++20 a lambda cannot capture structured bindings.
      const std::string &name = table;
      bool changes = write;
      LockWait w = space.acquire([&] { return space.admits(db.lock_owner(), name, changes); },
                                 deadline, db.break_flag());
      if (w != LockWait::Granted) throw_lock(w, changes ? lock_code(op) : -244, name);
    }
  }
  if (db.explain() && has_plan(t.statement_type)) write_explain(db, p);
}

void lock_fetched_row(Connection &c, const void *cursor, const std::string &table, int64_t rowid) {
  Database &db = c.database();
  LockSpace &space = db.locks();
  bool until_tx = db.in_transaction();
  LockWait w = space.acquire(
      [&] { return space.try_lock_row(db.lock_owner(), cursor, table, rowid, until_tx); },
      db.lock_deadline(), db.break_flag());
  if (w != LockWait::Granted) throw_lock(w, -244, table);
}

// An interruption (-213) passes through unchanged; another Error becomes -263 and keeps its ISAM
// code.
void hold_file_for_update(Database &db, const std::string &table) {
  try {
    db.hold_write_lock(Op::Read, table);
  } catch (const Error &e) {
    if (e.sqlcode() == -213) throw;
    throw Error(-263, e.isam(), table);
  }
}

void release_cursor_rows(Connection &c, const void *cursor) {
  // Having no database open is no error here, whereas database() would throw -349.
  Database *db = c.database_or_null();
  if (db && db->locks().any_row_locks()) db->locks().release_cursor(db->lock_owner(), cursor);
}

// ---- RowWatch ----------------------------------------------------------------

RowWatch::RowWatch(Database &db, const Prepared &p) : db_(db), table_(p.t.table) {
  Op op = op_of(p.t.statement_type);
  if ((op != Op::Update && op != Op::Delete) || table_.empty()) return;
  hooked_ = true;
  active_ = db.locks().any_row_locks();
  deleting_ = op == Op::Delete;
  // SQLite keeps one update hook per handle and this one stores the object's address, so the watch
  // must stay in place until its destructor clears the hook.
  sqlite3_update_hook(db_.handle(), &RowWatch::on_change, this);
}

RowWatch::~RowWatch() {
  if (hooked_) sqlite3_update_hook(db_.handle(), nullptr, nullptr);
}

void RowWatch::on_change(void *self, int op, const char *dbname, const char *table,
                         sqlite3_int64 rowid) {
  auto *w = static_cast<RowWatch *>(self);
  if (op == SQLITE_INSERT || std::strcmp(dbname, "main") != 0 || w->table_ != table) return;
  w->last_rowid_ = rowid;
  if (w->active_) w->rows_.push_back(rowid);
}

bool RowWatch::conflict(int64_t changes) {
  if (!active_) return false;
  // SQLite skips the update hook when a DELETE without WHERE truncates the table. With 5 changes
  // and 0 rowids collected, 0 < 5 makes the check cover the whole table.
  all_ = deleting_ && static_cast<int64_t>(rows_.size()) < changes;
  LockSpace &space = db_.locks();
  bool clash = false;
  // A zero deadline: only looks.
  space.acquire(
      [&] {
        clash = space.rows_held_by_others(db_.lock_owner(), table_, rows_, all_);
        return true;
      },
      LockDeadline(0), nullptr);
  return clash;
}

LockWait RowWatch::wait(const LockDeadline &deadline) {
  LockSpace &space = db_.locks();
  // conflict must have run first, since it sets all_. Taking the rowids out leaves the list empty
  // for another run.
  std::vector<int64_t> rows = std::move(rows_);
  rows_.clear();
  bool all = all_;
  return space.acquire(
      [&] { return !space.rows_held_by_others(db_.lock_owner(), table_, rows, all); }, deadline,
      db_.break_flag());
}

}  // namespace esql
