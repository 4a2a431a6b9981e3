// Executing one translated statement: actions, parameters, status figures.
#include "esql/internal/exec_p.h"

#include <algorithm>
#include <cstring>

#include "esql/internal/statement_p.h"
#include "esql/internal/status_p.h"
#include "esql/internal/procedure_p.h"

namespace esql {

namespace {

std::string quoted(const std::string& name) {
  std::string q = "\"";
  for (char ch : name) {
    if (ch == '"') q += '"';
    q += ch;
  }
  return q + "\"";
}

// Resets a statement whatever happens, so a failed step never leaves a
// read transaction open.
struct ResetOnExit {
  sqlite3_stmt* st;
  ~ResetOnExit() {
    if (st) {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
  }
};

void run_action(Connection& c, Prepared& p) {
  const sql::Translation& t = p.t;
  switch (t.action) {
    case sql::Action::CreateDatabase:
      c.create_database(t.database, t.log_mode);
      for (const std::string& s : t.sqlite) c.database().exec(s.c_str());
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
    case sql::Action::SetExplain:
    case sql::Action::SetOptimization:
      // SQLite reads committed data only and plans on its own; the settings
      // are accepted as a server accepts them.
      c.database();
      return;
    case sql::Action::LockTable: {
      Database& db = c.database();
      if (db.catalog().table(t.table) == nullptr) throw Error(-206, -111, t.table);
      db.statement_starts();
      if (db.logged() && !db.in_transaction()) throw Error(-255);
      if (t.lock_exclusive && db.in_transaction()) {
        // Taking the write lock now: another connection that writes meets
        // the lock until this transaction ends.
        std::string sql_text = "DELETE FROM " + quoted(t.table) + " WHERE 0";
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db.handle(), sql_text.c_str(), -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
          try {
            throw_sqlite(db.handle(), rc, Op::Other, &db, t.table);
          } catch (const Error& e) {
            throw Error(-289, e.isam(), t.table);
          }
        }
      }
      return;
    }
    case sql::Action::UnlockTable:
      c.database();
      return;
    case sql::Action::Run:
    case sql::Action::ExecuteProcedure:
      break;
  }
}

}  // namespace

Op op_of(int statement_type) {
  switch (statement_type) {
    case SQ_SELECT:
    case SQ_SELINTO: return Op::Read;
    case SQ_INSERT: return Op::Insert;
    case SQ_UPDATE:
    case SQ_UPDALL:
    case SQ_UPDCURR: return Op::Update;
    case SQ_DELETE:
    case SQ_DELALL:
    case SQ_DELCURR: return Op::Delete;
    default: return Op::Other;
  }
}

std::shared_ptr<Prepared> translate_on(Connection& c, std::string_view text) {
  Database* db = c.database_or_null();
  if (db == nullptr) return c.translate_without_database(text);
  return db->prepare(text, c.settings());
}

void bind_inputs(Connection& c, Prepared& p, sqlite3_stmt* st, const ifx_sqlda_t* in) {
  const sql::Translation& t = p.t;
  int markers = sqlite3_bind_parameter_count(st);
  int given = in ? in->sqld : 0;
  int wanted = static_cast<int>(t.params.size());
  if (given != wanted) throw Error(-254);
  ConvertContext ctx;
  ctx.ansi = c.database().ansi();
  for (int i = 0; i < given && i < markers; ++i) {
    Value v = read_host(in->sqlvar[i]);
    bind_value(st, i + 1, v, t.params[static_cast<std::size_t>(i)], ctx);
  }
  if (!t.current_of.empty()) {
    Cursor* cur = c.find_cursor(t.current_of);
    if (cur == nullptr) throw Error(-404, 0, t.current_of);
    if (!cur->is_open() || cur->current_rowid() == 0) throw Error(-400, 0, t.current_of);
    sqlite3_bind_int64(st, markers, cur->current_rowid());
  }
}

int execute(Connection& c, Prepared& p, const ifx_sqlda_t* in, ifx_sqlda_t* out, LocatorBuffers& locs) {
  const sql::Translation& t = p.t;
  if (t.action != sql::Action::Run) {
    if (t.action == sql::Action::ExecuteProcedure) return run_procedure_once(c, p, in, out, locs);
    run_action(c, p);
    return 0;
  }
  Database& db = c.database();
  RequestScope running(c);
  db.statement_starts();
  Op op = op_of(t.statement_type);
  bool several = t.sqlite.size() > 1;
  if (several) db.exec("SAVEPOINT zerk2_statement");
  ifx_sqlca_t& ca = sqlca();
  int result = 0;
  try {
    for (std::size_t i = 0; i < t.sqlite.size(); ++i) {
      bool is_main = i == t.main;
      sqlite3_stmt* st = nullptr;
      bool own = false;
      if (is_main && p.main_busy) {
        st = p.compile_main();
        own = true;
      } else {
        st = p.stmt(i);
      }
      struct Finalizer {
        sqlite3_stmt* s;
        bool own;
        ~Finalizer() {
          if (own) sqlite3_finalize(s);
        }
      } fin{st, own};
      ResetOnExit reset{own ? nullptr : st};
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
        ca.sqlerrd[2] = static_cast<int32_t>(changed);
        if (op == Op::Insert || op == Op::Update || op == Op::Delete) {
          int64_t rowid = sqlite3_last_insert_rowid(db.handle());
          if (op == Op::Insert) ca.sqlerrd[5] = static_cast<int32_t>(rowid);
          if (op == Op::Insert && !t.serial_query.empty() && changed > 0) {
            sqlite3_stmt* sq = nullptr;
            int src = sqlite3_prepare_v2(db.handle(), t.serial_query.c_str(), -1, &sq, nullptr);
            if (src == SQLITE_OK) {
              sqlite3_bind_int64(sq, 1, rowid);
              if (sqlite3_step(sq) == SQLITE_ROW) ca.sqlerrd[1] = sqlite3_column_int(sq, 0);
            }
            sqlite3_finalize(sq);
          }
        }
        if (db.ansi() && changed == 0 &&
            (op == Op::Update || op == Op::Delete || op == Op::Insert || t.statement_type == SQ_SELINTO))
          result = SQLNOTFOUND;
      }
    }
    if (several) db.exec("RELEASE zerk2_statement");
  } catch (...) {
    if (several && !sqlite3_get_autocommit(db.handle())) {
      sqlite3_exec(db.handle(), "ROLLBACK TO zerk2_statement; RELEASE zerk2_statement;", nullptr, nullptr,
                   nullptr);
    }
    throw;
  }
  if (t.changes_catalog) db.drop_cache();
  return result;
}

LocatorBuffers* descriptor_locators(ifx_sqlda_t* out) {
  return out ? static_cast<LocatorBuffers*>(out->reserved) : nullptr;
}

void deliver(sqlite3_stmt* st, const Prepared& p, ifx_sqlda_t* out, LocatorBuffers& locs) {
  const auto& cols = p.t.columns;
  int n = std::min<int>(out->sqld, static_cast<int>(cols.size()));
  LocatorBuffers* owned = descriptor_locators(out);
  LocatorBuffers& target = owned ? *owned : locs;
  bool cut = false;
  for (int i = 0; i < n; ++i) {
    Value v = read_column(st, i, cols[static_cast<std::size_t>(i)]);
    cut |= write_host(out->sqlvar[i], v, cols[static_cast<std::size_t>(i)], target);
  }
  if (cut) set_warning(1);
  if (out->sqld != static_cast<int>(cols.size())) set_warning(3);
}

void deliver(const Row& row, const Prepared& p, ifx_sqlda_t* out, LocatorBuffers& locs) {
  const auto& cols = p.t.columns;
  int n = std::min<int>({out->sqld, static_cast<int>(cols.size()), static_cast<int>(row.cells.size())});
  LocatorBuffers* owned = descriptor_locators(out);
  LocatorBuffers& target = owned ? *owned : locs;
  bool cut = false;
  for (int i = 0; i < n; ++i) {
    Value v = read_cell(row.cells[static_cast<std::size_t>(i)], cols[static_cast<std::size_t>(i)]);
    cut |= write_host(out->sqlvar[i], v, cols[static_cast<std::size_t>(i)], target);
  }
  if (cut) set_warning(1);
  if (out->sqld != static_cast<int>(cols.size())) set_warning(3);
}

}  // namespace esql
