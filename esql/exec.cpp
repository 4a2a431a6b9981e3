// Executing one translated statement: actions, parameters, status figures.
#include "esql/internal/exec_p.h"

#include <algorithm>
#include <cstring>

#include "esql/internal/admission_p.h"
#include "esql/internal/explain_p.h"
#include "esql/internal/procedure_p.h"
#include "esql/internal/sqlite_stmt_p.h"
#include "esql/internal/statement_p.h"
#include "esql/internal/status_p.h"

namespace esql {

namespace {

// Resets a statement whatever happens, so a failed step never leaves a
// read transaction open.
struct ResetOnExit {
  sqlite3_stmt *st;
  ~ResetOnExit() {
    if (st) {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
  }
};

// LOCK TABLE: a lock in the database file's lock space, which the other
// connections of this process meet; inside a transaction it lasts to the
// transaction's end, in an unlogged database to UNLOCK TABLE or close.
void lock_table(Connection &c, const sql::Translation &t) {
  Database &db = c.database();
  const sql::CatalogTable *tab = db.catalog().table(t.table);
  if (tab == nullptr) throw Error(-206, -111, t.table);
  if (!tab->temp && tab->tabid > 0 && tab->tabid < 100)
    throw Error(-289, 0, t.table);  // the catalog
  db.statement_starts();
  if (db.logged() && !db.in_transaction()) throw Error(-255);
  if (tab->temp) return;  // private to this connection already
  RequestScope running(c);
  LockSpace &space = db.locks();
  bool until_tx = db.logged();
  bool mode_change = false;
  bool fresh = false;
  LockWait w = space.acquire(
      [&] {
        int held = space.held(db.lock_owner(), t.table);
        fresh = held == 0;
        if (held != 0 && (held == 2) != t.lock_exclusive) {
          mode_change = true;  // unlock first (or end the transaction)
          return true;
        }
        return held != 0 ||
               space.try_lock_table(db.lock_owner(), t.table, t.lock_exclusive, until_tx);
      },
      db.lock_deadline(), db.break_flag());
  if (mode_change) throw Error(-289, 0, t.table);
  if (w != LockWait::Granted) throw_lock(w, -289, t.table);
  if (t.lock_exclusive && db.in_transaction()) {
    // Other processes do not see the lock space: SQLite's write lock keeps
    // them (and every other connection) from writing until the transaction
    // ends.
    try {
      db.hold_write_lock(Op::Other, t.table);
    } catch (const Error &e) {
      if (fresh) db.locks().unlock_table(db.lock_owner(), t.table);
      if (e.sqlcode() == -213) throw;
      throw Error(-289, e.isam(), t.table);
    }
  }
}

void run_action(Connection &c, Prepared &p) {
  const sql::Translation &t = p.t;
  switch (t.action) {
    case sql::Action::CreateDatabase:
      c.create_database(t.database, t.log_mode);
      for (const std::string &s : t.sqlite) c.database().exec(s.c_str());
      return;
    case sql::Action::Database:
      c.open_database(t.database, t.exclusive);
      return;
    case sql::Action::CloseDatabase:
      c.database();  // -349 when none is open
      c.close_database();
      return;
    case sql::Action::DropDatabase:
      c.drop_database(t.database);
      return;
    case sql::Action::Begin:
      c.database().begin_work();
      return;
    case sql::Action::Commit:
      c.database().commit_work();
      c.close_cursors_without_hold();
      return;
    case sql::Action::Rollback:
      c.database().rollback_work();
      c.close_cursors_without_hold();
      return;
    case sql::Action::SetLockMode:
      c.database().set_lock_wait(t.lock_wait);
      return;
    case sql::Action::SetIsolation:
      c.database().set_isolation(t.isolation);
      return;
    case sql::Action::SetExplain:
      c.database().set_explain(t.explain, t.explain_file);
      return;
    case sql::Action::SetOptimization:
      // SQLite plans on its own; the setting is accepted as a server
      // accepts it.
      c.database();
      return;
    case sql::Action::LockTable:
      lock_table(c, t);
      return;
    case sql::Action::UnlockTable: {
      Database &db = c.database();
      // Table locks of a logged database end with its transaction; a server
      // refuses UNLOCK TABLE inside one.
      if (db.ansi() || db.in_transaction()) throw Error(-1800);
      if (!db.logged()) db.locks().unlock_table(db.lock_owner(), t.table);
      return;
    }
    case sql::Action::Run:
    case sql::Action::ExecuteProcedure:
      break;
  }
}

}  // namespace

Op op_of(int statement_type) {
  switch (statement_type) {
    case SQ_SELECT:
    case SQ_SELINTO:
      return Op::Read;
    case SQ_INSERT:
      return Op::Insert;
    case SQ_UPDATE:
    case SQ_UPDALL:
    case SQ_UPDCURR:
      return Op::Update;
    case SQ_DELETE:
    case SQ_DELALL:
    case SQ_DELCURR:
      return Op::Delete;
    default:
      return Op::Other;
  }
}

std::shared_ptr<Prepared> translate_on(Connection &c, std::string_view text) {
  Database *db = c.database_or_null();
  if (db == nullptr) return c.translate_without_database(text);
  sql::CatalogReader::Pin pin(db->catalog());
  std::shared_ptr<Prepared> p = db->prepare(text, c.settings());
  if (p->t.action == sql::Action::Run && !p->t.changes_catalog) report_estimates(*db, *p);
  return p;
}

void bind_inputs(Connection &c, Prepared &p, sqlite3_stmt *st, const ifx_sqlda_t *in) {
  const sql::Translation &t = p.t;
  int markers = sqlite3_bind_parameter_count(st);
  int given = in ? in->sqld : 0;
  int wanted = static_cast<int>(t.params.size());
  if (given != wanted) throw Error(-254);
  ConvertContext ctx;
  ctx.ansi = c.database().ansi();
  ctx.settings = &p.bind_settings();
  auto longest =
      static_cast<std::size_t>(sqlite3_limit(c.database().handle(), SQLITE_LIMIT_LENGTH, -1));
  for (int i = 0; i < given && i < markers; ++i) {
    Value v = read_host(in->sqlvar[i]);
    // SQLite refuses a longer value at bind time and the marker stays NULL:
    // the statement must fail instead of storing NULL for it.
    if ((v.kind == Value::Text || v.kind == Value::Bytes) && v.text.size() > longest)
      throw Error(lock_code(op_of(t.statement_type)), -27);
    bind_value(st, i + 1, v, t.params[static_cast<std::size_t>(i)], ctx);
  }
  if (!t.current_of.empty()) {
    Cursor *cur = c.find_cursor(t.current_of);
    if (cur == nullptr) throw Error(-404, 0, t.current_of);
    if (!cur->is_open() || cur->current_rowid() == 0) throw Error(-400, 0, t.current_of);
    sqlite3_bind_int64(st, markers, cur->current_rowid());
  }
}

namespace {

constexpr int kRetry = 1000;  // the statement met a locked row and was undone

int run_statements(Connection &c, Prepared &p, const ifx_sqlda_t *in, ifx_sqlda_t *out,
                   LocatorBuffers &locs, RowWatch &watch) {
  const sql::Translation &t = p.t;
  Database &db = c.database();
  Op op = op_of(t.statement_type);
  // Several statements run as one unit; so does one whose changed rows
  // must be checked against other connections' row locks before it ends.
  bool wrap = t.sqlite.size() > 1 || watch.active();
  // Undoing a unit that began the transaction ends the transaction: a
  // savepoint released after its rollback would still commit (an empty
  // write that makes other connections' read snapshots stale).
  bool outermost = sqlite3_get_autocommit(db.handle()) != 0;
  const char *undo =
      outermost ? "ROLLBACK" : "ROLLBACK TO zerk2_statement; RELEASE zerk2_statement;";
  if (wrap) db.exec("SAVEPOINT zerk2_statement");
  ifx_sqlca_t &ca = sqlca();
  int result = 0;
  int64_t main_changes = 0;
  try {
    for (std::size_t i = 0; i < t.sqlite.size(); ++i) {
      bool is_main = i == t.main;
      // While an open cursor owns the cached main statement, stmt() compiles
      // another into the cache.
      sqlite3_stmt *st = p.stmt(i);
      ResetOnExit reset{st};
      if (is_main) bind_inputs(c, p, st, in);
      int rc = sqlite3_step(st);
      if (is_main && (t.statement_type == SQ_SELECT)) {
        if (rc == SQLITE_ROW) {
          if (out) deliver(st, p, out, locs);
          ca.sqlerrd[2] = 1;
          int rc2 = sqlite3_step(st);
          if (rc2 == SQLITE_ROW) throw Error(-284);
          if (rc2 != SQLITE_DONE) throw_sqlite(db.handle(), rc2, Op::Read, &db, t.table);
        } else if (rc == SQLITE_DONE) {
          result = SQLNOTFOUND;
        } else {
          throw_sqlite(db.handle(), rc, Op::Read, &db, t.table);
        }
        continue;
      }
      while (rc == SQLITE_ROW) rc = sqlite3_step(st);
      if (rc != SQLITE_DONE) throw_sqlite(db.handle(), rc, is_main ? op : Op::Other, &db, t.table);
      if (is_main) {
        int64_t changed = sqlite3_changes64(db.handle());
        main_changes = changed;
        ca.sqlerrd[2] = static_cast<int32_t>(changed);
        if (op == Op::Update || op == Op::Delete) {
          // The rowid of the last row processed, as a server reports it.
          if (changed > 0) ca.sqlerrd[5] = static_cast<int32_t>(watch.last_rowid());
        } else if (op == Op::Insert && changed > 0) {
          // Only an insert that inserted: SQLite keeps the rowid of the
          // connection's last insert, which may be another statement's.
          int64_t rowid = sqlite3_last_insert_rowid(db.handle());
          ca.sqlerrd[5] = static_cast<int32_t>(rowid);
          if (sqlite3_stmt *sq = p.serial_stmt()) {
            ResetOnExit reset_serial{sq};
            sqlite3_bind_int64(sq, 1, rowid);
            if (sqlite3_step(sq) == SQLITE_ROW) ca.sqlerrd[1] = sqlite3_column_int(sq, 0);
          }
        }
        if (db.ansi() && changed == 0 &&
            (op == Op::Update || op == Op::Delete || op == Op::Insert ||
             t.statement_type == SQ_SELINTO))
          result = SQLNOTFOUND;
      }
    }
    if (watch.conflict(main_changes)) {
      db.exec(undo);
      ca.sqlerrd[2] = 0;
      return kRetry;
    }
    if (wrap) db.exec("RELEASE zerk2_statement");
  } catch (...) {
    if (wrap && !sqlite3_get_autocommit(db.handle())) {
      sqlite3_exec(db.handle(), undo, nullptr, nullptr, nullptr);
    }
    throw;
  }
  return result;
}

}  // namespace

int execute(Connection &c, Prepared &p, const ifx_sqlda_t *in, ifx_sqlda_t *out,
            LocatorBuffers &locs) {
  const sql::Translation &t = p.t;
  if (t.action != sql::Action::Run) {
    if (t.action == sql::Action::ExecuteProcedure) return run_procedure_once(c, p, in, out, locs);
    run_action(c, p);
    return 0;
  }
  Database &db = c.database();
  RequestScope running(c);
  db.statement_starts();
  admit(c, p);
  Op op = op_of(t.statement_type);
  if (op == Op::Insert || op == Op::Update || op == Op::Delete || t.changes_catalog)
    db.take_write_lock(op, t.table);
  LockDeadline deadline = db.lock_deadline();
  bool snapshot_ended = false;
  for (;;) {
    RowWatch watch(db, p);
    int result;
    try {
      result = run_statements(c, p, in, out, locs, watch);
    } catch (const StaleSnapshot &) {
      // Outside a transaction the old snapshot is only held by this
      // connection's open cursors: they keep the rest of their results
      // themselves, the snapshot ends, and the write runs once more in a
      // fresh one, as a server lets it.  A transaction keeps its snapshot.
      if (snapshot_ended || db.in_transaction() || c.keep_rows_of_open_cursors() == 0) throw;
      snapshot_ended = true;
      continue;
    }
    if (result != kRetry) {
      if (t.changes_catalog) db.drop_cache();
      return result;
    }
    // A row it changed is held by another connection's cursor: undone, and
    // run again once the row is free (as SET LOCK MODE allows).
    LockWait w = watch.wait(deadline);
    if (w != LockWait::Granted) throw_lock(w, lock_code(op), t.table);
  }
}

LocatorBuffers *descriptor_locators(ifx_sqlda_t *out) {
  return out ? static_cast<LocatorBuffers *>(out->reserved) : nullptr;
}

void deliver(sqlite3_stmt *st, const Prepared &p, ifx_sqlda_t *out, LocatorBuffers &locs) {
  const auto &cols = p.t.columns;
  int n = std::min<int>(out->sqld, static_cast<int>(cols.size()));
  LocatorBuffers *owned = descriptor_locators(out);
  LocatorBuffers &target = owned ? *owned : locs;
  bool cut = false;
  for (int i = 0; i < n; ++i) {
    Value v = read_column(st, i, cols[static_cast<std::size_t>(i)]);
    cut |= write_host(out->sqlvar[i], v, cols[static_cast<std::size_t>(i)], target);
  }
  if (cut) set_warning(1);
  if (out->sqld != static_cast<int>(cols.size())) set_warning(3);
}

void deliver(const Row &row, const Prepared &p, ifx_sqlda_t *out, LocatorBuffers &locs) {
  const auto &cols = p.t.columns;
  int n =
      std::min<int>({out->sqld, static_cast<int>(cols.size()), static_cast<int>(row.cells.size())});
  LocatorBuffers *owned = descriptor_locators(out);
  LocatorBuffers &target = owned ? *owned : locs;
  bool cut = false;
  for (int i = 0; i < n; ++i) {
    Value v = read_cell(row.cells[static_cast<std::size_t>(i)], cols[static_cast<std::size_t>(i)]);
    cut |= write_host(out->sqlvar[i], v, cols[static_cast<std::size_t>(i)], target);
  }
  if (cut) set_warning(1);
  if (out->sqld != static_cast<int>(cols.size())) set_warning(3);
}

}  // namespace esql
