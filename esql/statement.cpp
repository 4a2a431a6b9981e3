// Prepared statements, cursors and the table of live handles.
#include "esql/internal/statement_p.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "esql/internal/connection_p.h"
#include "esql/internal/admission_p.h"
#include "esql/internal/exec_p.h"
#include "esql/internal/explain_p.h"
#include "esql/internal/procedure_p.h"
#include "esql/internal/status_p.h"

namespace esql {

// ---- Handle table ------------------------------------------------------------

namespace {

// Records are carved from slabs (handle_slabs), each twice the size of the
// one before.
constexpr std::size_t kFirstSlab = 1024;
// A released record is handed out again only once more than this many are queued, so at least 4096
// later releases pass before its address can name another handle. Until then a stale pointer still
// finds the cleared magic.
constexpr std::size_t kQuarantine = 4096;

struct HandleTable {
  std::mutex mu;                     // guards handing out and taking back
  std::size_t used_in_newest = 0;    // records of the newest slab handed out so far
  std::deque<ifx_cursor_t *> freed;  // oldest first
};

HandleTable &handles() {
  static HandleTable *t = new HandleTable;  // lives as long as the records
  return *t;
}

// Ids start at 1 and are not reused, so a recycled record differs from its former self in cur_id
// even though its address is the same.
int64_t next_handle_id() {
  static std::atomic<int64_t> id{0};
  return ++id;
}

// The magic is a plain integer in a C struct. Going through atomic_ref lets it be read without the
// table's mutex while another thread hands the record out or takes it back.
std::atomic_ref<uint32_t> magic_of(ifx_cursor_t *h) {
  return std::atomic_ref<uint32_t>(h->cur_magic);
}

// A record never handed out yet (under the table's mutex).
ifx_cursor_t *fresh_record(HandleTable &t) {
  int n = handle_slabs.count();
  if (n == 0 || t.used_in_newest == handle_slabs.size(n - 1)) {
    if (n == HandleSlabs::kMax) throw Error(-1211);
    // Slab sizes run 1024, 2048, 4096 and so on. The value-initialised array starts with every
    // magic at 0, the same mark a released record carries.
    std::size_t size = kFirstSlab << n;
    handle_slabs.publish(new ifx_cursor_t[size](), size);
    t.used_in_newest = 0;
    ++n;
  }
  return handle_slabs.base(n - 1) + t.used_in_newest++;
}

// Fills everything except the magic, which acquire_handle stores afterwards with release order: a
// thread that loads the magic with acquire order and finds it set also sees these fields.
void init_record(ifx_cursor_t &rec, int32_t kind, void *impl) {
  rec.cur_kind = kind;
  rec.cur_id = next_handle_id();
  rec.cur_impl = impl;
  rec.cur_flags = 0;
  rec.cur_rowno = 0;
  rec.cur_reserved[0] = rec.cur_reserved[1] = 0;
}

bool needs_database(const Prepared &p) {
  return p.t.action == sql::Action::Run || p.t.action == sql::Action::ExecuteProcedure;
}

}  // namespace

ifx_cursor_t *acquire_handle(int32_t kind, void *impl) {
  HandleTable &t = handles();
  std::lock_guard<std::mutex> lock(t.mu);
  ifx_cursor_t *h;
  if (t.freed.size() > kQuarantine) {
    h = t.freed.front();
    t.freed.pop_front();
  } else {
    h = fresh_record(t);
  }
  init_record(*h, kind, impl);
  magic_of(h).store(kHandleMagic, std::memory_order_release);
  return h;
}

// The magic is cleared before cur_impl, so the record stops counting as live before its object
// pointer goes. It joins the back of the queue, which makes the longest-released record the first
// to be reused.
void release_handle(ifx_cursor_t *h) {
  HandleTable &t = handles();
  std::lock_guard<std::mutex> lock(t.mu);
  magic_of(h).store(0, std::memory_order_release);
  h->cur_impl = nullptr;
  t.freed.push_back(h);
}

constinit HandleSlabs handle_slabs;

void throw_bad_handle(int sqlcode) { throw Error(sqlcode); }

// ---- Statement -----------------------------------------------------------------

Statement::Statement(Connection &conn, std::string name)
    : rec_(acquire_handle(kKindStatement, this)), conn_(conn), name_(std::move(name)) {}

Statement::~Statement() { release_handle(rec_); }

// The epoch is the one prepared() later compares with the open database. A null p is allowed and
// leaves the statement unprepared, so prepared() then throws -481.
void Statement::set_prepared(std::shared_ptr<Prepared> p, uint64_t epoch) {
  prep_ = std::move(p);
  if (prep_) prep_->forget_settings();
  epoch_ = epoch;
}

Prepared &Statement::prepared() {
  if (!prep_) throw Error(-481, 0, name_);
  // Only actions that run against a database are tied to the epoch. For them, a database that was
  // closed, or whose epoch has changed since the prepare, gives -410.
  if (needs_database(*prep_)) {
    Database *db = conn_.database_or_null();
    if (db == nullptr || db->epoch() != epoch_) throw Error(-410, 0, name_);
  }
  return *prep_;
}

// ---- Cursor --------------------------------------------------------------------

Cursor::Cursor(Connection &conn, std::string name)
    : rec_(acquire_handle(kKindCursor, this)), conn_(conn), name_(std::move(name)) {}

Cursor::~Cursor() {
  close();
  release_handle(rec_);
}

void Cursor::declare(Statement &stmt, int flags) {
  // Closing comes first because a lent SQLite statement must go back to the Prepared it came from,
  // and prep_ is replaced below. If the checks that follow throw, the cursor is closed but keeps
  // its earlier declaration.
  close();
  Prepared &p = stmt.prepared();
  if (p.t.statement_type != SQ_SELECT && p.t.statement_type != SQ_EXECPROC)
    throw Error(-481, 0, name_);
  prep_ = stmt.shared_prepared();
  Database *db = conn_.database_or_null();
  epoch_ = db ? db->epoch() : 0;
  flags_ = flags;
  rec_->cur_flags = flags;
  declared_ = true;
  writer_.reset();
}

// stmt_ is a bare alias of own_stmt_, borrowed from prep_ by open(). A null stmt_ means nothing is
// on loan, which makes repeated calls harmless.
void Cursor::release_statement() {
  if (stmt_ == nullptr) return;
  stmt_ = nullptr;
  if (prep_) prep_->return_main(std::move(own_stmt_));
  own_stmt_.reset();
}

// Can be called in any state. It leaves the declaration, epoch and rowno_ alone so the cursor can
// be opened again, and it tests open_ for the row locks before clearing it.
void Cursor::close() {
  release_statement();
  if (open_ && prep_ && prep_->t.for_update) release_cursor_rows(conn_, this);
  rows_.clear();
  unstored_.reset();
  materialized_ = false;
  keeping_ = false;
  kept_from_ = 0;
  open_ = false;
  exhausted_ = false;
  current_rowid_ = 0;
}

void Cursor::open(const ifx_sqlda_t *in) {
  if (!declared_ || !prep_) throw Error(-481, 0, name_);
  Database &db = conn_.database();
  if (db.epoch() != epoch_ || prep_->dead) throw Error(-410, 0, name_);
  close();
  rowno_ = 0;
  rec_->cur_rowno = 0;
  const sql::Translation &t = prep_->t;
  // A procedure runs to its end here and all its rows go into the store. With materialized_ and
  // exhausted_ set and no statement borrowed, later fetches read only from rows_.
  if (t.action == sql::Action::ExecuteProcedure) {
    describe_procedure(*prep_);
    std::vector<Row> rows = run_procedure(conn_, *prep_, in);
    keep_rows_from_here(db);
    for (Row &row : rows) rows_.append(std::move(row));
    materialized_ = true;
    exhausted_ = true;
    open_ = true;
    return;
  }
  if (scroll()) keep_rows_from_here(db);
  db.statement_starts();
  admit(conn_, *prep_);
  report_estimates(db, *prep_);
  // Statements ahead of the main one run to completion and any rows they give are dropped. With
  // t.main == 2, statements 0 and 1 run here. Each is reset before its result code is judged, so a
  // failure does not leave it active.
  for (std::size_t i = 0; i < t.main; ++i) {
    sqlite3_stmt *pre = prep_->stmt(i);
    int rc;
    while ((rc = sqlite3_step(pre)) == SQLITE_ROW) {
    }
    sqlite3_reset(pre);
    if (rc != SQLITE_DONE) throw_sqlite(db.handle(), rc, Op::Other, &db, t.table);
  }
  own_stmt_ = prep_->lend_main();
  stmt_ = own_stmt_.get();
  // open_ is still false here, so a failure must hand the borrowed statement back at once instead
  // of leaving it out on loan.
  try {
    bind_inputs(conn_, *prep_, stmt_, in);
    if (t.for_update && db.in_transaction() && !t.for_update_table.empty())
      hold_file_for_update(db, t.for_update_table);
  } catch (...) {
    release_statement();
    throw;
  }
  // The main statement has been bound but not stepped: its first row is computed by the first
  // fetch, and errors from running it surface there.
  open_ = true;
}

// The budget and the place of the file are read at each OPEN, as the other
// settings are read when they are needed.
void Cursor::keep_rows_from_here(const Database &db) {
  const char *tmp = ifx_getenv("TMPDIR");
  rows_.reset(RowStore::budget_setting(),
              tmp != nullptr && *tmp != '\0' ? std::string(tmp) : directory_of(db.path()));
}

inline bool Cursor::step_stmt() {
  Database *open_db = conn_.database_or_null();
  if (open_db == nullptr) throw Error(-349);
  Database &db = *open_db;
  // Both the end and an error set exhausted_, because stepping a finished SQLite statement again
  // would restart it from the first row. After a failed step, later fetches therefore report
  // SQLNOTFOUND.
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_DONE) {
    exhausted_ = true;
    return false;
  }
  if (rc != SQLITE_ROW) {
    exhausted_ = true;
    throw_sqlite(db.handle(), rc, Op::Read, &db, prep_->t.table);
  }
  return true;
}

// A FOR UPDATE translation selects the rowid right after the declared columns: with 3 columns it
// is at index 3. Other statements have no such column, so 0 is kept.
void Cursor::keep_stmt_row(Row &keep) const {
  std::size_t ncols = prep_->t.columns.size();
  keep.cells.clear();
  keep.cells.reserve(ncols);
  for (std::size_t i = 0; i < ncols; ++i)
    keep.cells.push_back(keep_column(stmt_, static_cast<int>(i)));
  keep.rowid = prep_->t.for_update ? sqlite3_column_int64(stmt_, static_cast<int>(ncols)) : 0;
}

void Cursor::stand_on(int64_t rowid) {
  // The row stays locked against other connections until the cursor
  // moves on or closes (or the transaction ends).
  if (!prep_->t.for_update_table.empty())
    lock_fetched_row(conn_, this, prep_->t.for_update_table, rowid);
  // Set after the lock call, so if that throws, the cursor does not claim to stand on a row it
  // failed to lock.
  current_rowid_ = rowid;
}

inline bool Cursor::step_one(Row *keep) {
  RequestScope running(conn_);
  if (!step_stmt()) return false;
  if (prep_->t.for_update)
    stand_on(sqlite3_column_int64(stmt_, static_cast<int>(prep_->t.columns.size())));
  if (keep) keep_stmt_row(*keep);
  return true;
}

// Reads the rest of the result into the store so that the SQLite statement, and the snapshot it
// holds, can be let go while the cursor stays open. It uses step_stmt rather than step_one, so
// rows read ahead are not locked; fetch_forward locks each as it is reached.
bool Cursor::keep_remaining_rows() {
  Database *db = conn_.database_or_null();
  // A statement not stepped yet (or already at its end) holds no snapshot.
  if (!open_ || stmt_ == nullptr || sqlite3_stmt_busy(stmt_) == 0 || db == nullptr ||
      db->epoch() != epoch_)
    return false;
  RequestScope running(conn_);
  // A forward cursor starts its store at the current position: after 5 delivered rows kept_from_
  // is 5 and row 6 lands at index 0. If an earlier call was cut short, keeping_ is already set and
  // the rows stored so far are preserved.
  if (!scroll() && !keeping_) {
    keep_rows_from_here(*db);
    kept_from_ = rowno_;
    keeping_ = true;
  }
  // A row the store refused stays in unstored_, to be offered again.
  for (;;) {
    if (!unstored_) {
      Row row;
      if (exhausted_ || !step_stmt()) break;
      keep_stmt_row(row);
      unstored_ = std::move(row);
    }
    rows_.append(std::move(*unstored_));
    unstored_.reset();
  }
  release_statement();
  exhausted_ = true;
  return true;
}

// A missing spec and fdNone both mean the next row. Forward cursors accept nothing else.
int Cursor::fetch(ifx_sqlda_t *out, const ifx_fetch_spec_t *spec) {
  if (!open_) throw Error(-400, 0, name_);
  int dir = spec ? spec->fdir : fdNext;
  if (dir == fdNone) dir = fdNext;
  int rc;
  if (!scroll()) {
    if (dir != fdNext) throw Error(-482, 0, name_);
    rc = fetch_forward(out);
  } else {
    if (dir < fdNext || dir > fdCurrent) throw Error(-482, 0, name_);
    rc = fetch_scroll(out, dir, spec ? spec->fval : 0);
  }
  rec_->cur_rowno = rowno_;
  if (rc == 0) sqlca().sqlerrd[2] = 1;
  return rc;
}

inline int Cursor::fetch_forward(ifx_sqlda_t *out) {
  if (materialized_ || keeping_) {
    // A row already read but refused by the store comes right after the kept ones, so it must be
    // stored before deciding that they have run out.
    if (unstored_) {
      rows_.append(std::move(*unstored_));
      unstored_.reset();
    }
    auto i = static_cast<std::size_t>(rowno_ - kept_from_);
    if (i < rows_.size()) {
      const Row &row = rows_.at(i);
      if (keeping_ && prep_->t.for_update) stand_on(row.rowid);
      deliver_row(row, out);
      // Advanced only after delivery, so if delivery throws, the next fetch offers the same kept
      // row again.
      ++rowno_;
      return 0;
    }
    // Kept rows delivered: the rest is still the statement's when keeping
    // them was cut short.
    if (materialized_) return SQLNOTFOUND;
  }
  if (exhausted_ || !step_one(nullptr)) return SQLNOTFOUND;
  // Counted before delivery, unlike a kept row: the statement has already moved on and cannot give
  // this row twice.
  ++rowno_;
  deliver_stmt_row(out);
  return 0;
}

// Positions are 1-based and computed in 64 bits, so adding to rowno_ cannot overflow. From row 3,
// fdRelative with -2 gives row 1; fdCurrent before any fetch gives 0 and so SQLNOTFOUND.
int Cursor::fetch_scroll(ifx_sqlda_t *out, int dir, int32_t value) {
  int64_t target = 0;
  switch (dir) {
    case fdNext:
      target = int64_t{rowno_} + 1;
      break;
    case fdPrevious:
      target = int64_t{rowno_} - 1;
      break;
    case fdFirst:
      target = 1;
      break;
    case fdLast:
      // Too large to be reached, so the loop below reads to the end; the target is then replaced
      // by the number of rows, which is 0 for an empty result.
      target = INT32_MAX;
      break;
    case fdRelative:
      target = int64_t{rowno_} + value;
      break;
    case fdAbsolute:
      target = value;
      break;
    case fdCurrent:
      target = rowno_;
      break;
    default:
      break;
  }
  if (target < 1) return SQLNOTFOUND;
  while (static_cast<int64_t>(rows_.size()) < target) {
    if (!unstored_) {
      Row row;
      if (exhausted_ || !step_one(&row)) break;
      unstored_ = std::move(row);
    }
    // A row the store refused (its file could not be written) is offered
    // again by the next fetch, so no row of the result is skipped.
    rows_.append(std::move(*unstored_));
    unstored_.reset();
  }
  if (dir == fdLast) target = static_cast<int64_t>(rows_.size());
  // Going past the end returns before rowno_ or current_rowid_ change, so the cursor keeps its
  // place, although the rows read on the way stay stored.
  if (target < 1 || target > static_cast<int64_t>(rows_.size())) return SQLNOTFOUND;
  const Row &row = rows_.at(static_cast<std::size_t>(target - 1));
  current_rowid_ = row.rowid;
  rowno_ = static_cast<int32_t>(target);
  deliver_row(row, out);
  return 0;
}

inline void Cursor::deliver_stmt_row(ifx_sqlda_t *out) {
  // Without a descriptor the fetch still moves the cursor; only the copying and its warnings are
  // skipped.
  if (out == nullptr) return;
  const auto &cols = prep_->t.columns;
  if (writer_.write(stmt_, cols, *out, locators_)) set_warning(1);
  if (out->sqld != static_cast<int>(cols.size())) set_warning(3);
}

void Cursor::deliver_row(const Row &row, ifx_sqlda_t *out) {
  if (out) deliver(row, *prep_, out, locators_);
}

}  // namespace esql
