// statement_p.h: internal to the runtime, not installed.
//
// Prepared statements and cursors behind the ifx_cursor_t handles that
// sqli_prep and sqli_curs_locate hand out.  Each object owns a handle record
// from a process-wide pool; a handle is accepted only when it points at a
// record of the pool that is live (cur_magic set), so a handle used after it
// was freed, or a pointer the runtime never handed out, is -404 without the
// object behind it being touched.
//
// Lifetime: owned by their Connection (unique_ptr by name); a cursor holds a
// shared_ptr to the translation it was declared for, so freeing the
// statement leaves a declared cursor usable, as on a server.  Pool records
// live for the whole process.
// Threading: used by the thread holding the connection.  Handing records out
// and taking them back is guarded by the pool's mutex; checking a handle
// takes no lock (the pool's memory only grows, and cur_magic is read and
// written atomically).
#ifndef ZERK2_ESQL_INTERNAL_STATEMENT_P_H
#define ZERK2_ESQL_INTERNAL_STATEMENT_P_H

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/ifxApi.h"
#include "esql/internal/database_p.h"
#include "esql/internal/row_p.h"
#include "esql/internal/row_store_p.h"

namespace esql {

class Connection;

inline constexpr uint32_t kHandleMagic = 0x5A524B32;  // "ZRK2"
inline constexpr int32_t kKindStatement = 1;
inline constexpr int32_t kKindCursor = 2;

class Statement {
 public:
  Statement(Connection &conn, std::string name);
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;
  ~Statement();

  ifx_cursor_t *handle() { return rec_; }
  Connection &connection() { return conn_; }
  const std::string &name() const { return name_; }

  // The translation; -410 when the database it was prepared on has closed.
  Prepared &prepared();
  std::shared_ptr<Prepared> shared_prepared() {
    prepared();
    return prep_;
  }
  void set_prepared(std::shared_ptr<Prepared> p, uint64_t epoch);
  // Locator buffers given to application descriptors of sqli_exec.
  LocatorBuffers &locators() { return locators_; }

 private:
  ifx_cursor_t *rec_;  // from the handle pool
  Connection &conn_;
  std::string name_;
  std::shared_ptr<Prepared> prep_;
  uint64_t epoch_ = 0;
  LocatorBuffers locators_;
};

class Cursor {
 public:
  Cursor(Connection &conn, std::string name);
  Cursor(const Cursor &) = delete;
  Cursor &operator=(const Cursor &) = delete;
  ~Cursor();

  ifx_cursor_t *handle() { return rec_; }
  Connection &connection() { return conn_; }
  const std::string &name() const { return name_; }

  void declare(Statement &stmt, int flags);
  void open(const ifx_sqlda_t *in);
  // 0, or 100 when no row is there.
  int fetch(ifx_sqlda_t *out, const ifx_fetch_spec_t *spec);
  void close();
  bool is_open() const { return open_; }
  bool hold() const { return (flags_ & CURSOR_HOLD) != 0; }
  bool scroll() const { return (flags_ & CURSOR_SCROLL) != 0; }
  // The rowid of the row the cursor stands on (WHERE CURRENT OF).
  int64_t current_rowid() const { return current_rowid_; }
  // Reads the rest of the result into the cursor's kept rows and ends its
  // SQLite statement, so that the cursor no longer holds the connection's
  // read snapshot; later fetches deliver the kept rows, exactly the rows the
  // statement would have given.  False when the cursor held no statement.
  // Rows kept before an error stay kept (the statement goes on after them).
  bool keep_remaining_rows();

 private:
  void release_statement();
  int fetch_forward(ifx_sqlda_t *out);
  int fetch_scroll(ifx_sqlda_t *out, int dir, int32_t value);
  bool step_one(Row *keep);  // advances the SQLite statement by one row
  bool step_stmt();          // the same, leaving locks and the current row alone
  void keep_stmt_row(Row &keep) const;
  void stand_on(int64_t rowid);  // the current row, locked for FOR UPDATE
  void deliver_stmt_row(ifx_sqlda_t *out);
  void deliver_row(const Row &row, ifx_sqlda_t *out);
  void keep_rows_from_here(const Database &db);

  ifx_cursor_t *rec_;  // from the handle pool
  Connection &conn_;
  std::string name_;
  std::shared_ptr<Prepared> prep_;
  uint64_t epoch_ = 0;
  int flags_ = 0;
  bool declared_ = false;
  bool open_ = false;
  StmtHandle own_stmt_;           // the running main statement, owned while open
  sqlite3_stmt *stmt_ = nullptr;  // own_stmt_.get()
  bool exhausted_ = false;
  int32_t rowno_ = 0;  // 1-based, as the handle shows it
  int64_t current_rowid_ = 0;
  // Scroll cursors and procedures keep the rows they have read: in memory
  // up to a budget, then in a temporary file of the cursor's.
  RowStore rows_;
  std::optional<Row> unstored_;  // read from SQLite, not yet taken by rows_
  bool materialized_ = false;
  // A forward cursor that kept the rest of its result: rows_ holds rows
  // from row number kept_from_ + 1 on.
  bool keeping_ = false;
  int32_t kept_from_ = 0;
  LocatorBuffers locators_;  // locator buffers given to descriptors not from describe
  RowWriter writer_;         // conversions chosen for the descriptor fetched into
};

// ---- Handle table ------------------------------------------------------------

// Handle records come from a pool that reuses a freed record only after
// thousands of others, so a stale handle is not mistaken for a new object.
// cur_id is the record's generation: a fresh process-wide number each time
// the record is handed out.
ifx_cursor_t *acquire_handle(int32_t kind, void *impl);
void release_handle(ifx_cursor_t *h);

// The memory the pool carves records from: slabs that are never freed, each
// published (address and size written, then the count raised) before any of
// its records is handed out, so a handle is checked without a lock.
class HandleSlabs {
 public:
  static constexpr int kMax = 32;
  // True when h is the address of a record of some slab.
  bool contains(const ifx_cursor_t *h) const noexcept {
    auto p = reinterpret_cast<uintptr_t>(h);
    int n = count_.load(std::memory_order_acquire);
    if (n == 0) return false;
    // Most processes never need more than the first slab.
    uintptr_t first = p - reinterpret_cast<uintptr_t>(base_[0]);
    if (first < size_[0] * sizeof(ifx_cursor_t)) return first % sizeof(ifx_cursor_t) == 0;
    for (int s = 1; s < n; ++s) {
      uintptr_t off = p - reinterpret_cast<uintptr_t>(base_[s]);
      if (off < size_[s] * sizeof(ifx_cursor_t)) return off % sizeof(ifx_cursor_t) == 0;
    }
    return false;
  }
  // Called under the pool's mutex only.
  int count() const noexcept { return count_.load(std::memory_order_relaxed); }
  ifx_cursor_t *base(int s) const noexcept { return base_[s]; }
  std::size_t size(int s) const noexcept { return size_[s]; }
  void publish(ifx_cursor_t *base, std::size_t size) noexcept {
    int n = count_.load(std::memory_order_relaxed);
    base_[n] = base;
    size_[n] = size;
    count_.store(n + 1, std::memory_order_release);
  }

 private:
  std::atomic<int> count_{0};
  ifx_cursor_t *base_[kMax] = {};
  std::size_t size_[kMax] = {};
};
// Process-wide, as the handles are.
extern constinit HandleSlabs handle_slabs;

[[noreturn]] void throw_bad_handle(int sqlcode);

// Kind of a live handle (kKindStatement / kKindCursor); -404 otherwise.
inline int32_t handle_kind(ifx_cursor_t *h) {
  if (h == nullptr || !handle_slabs.contains(h) ||
      std::atomic_ref<uint32_t>(h->cur_magic).load(std::memory_order_acquire) != kHandleMagic)
    throw_bad_handle(-404);
  return h->cur_kind;
}
// The statement or cursor behind a live handle; -404 for anything else
// (-481 for a cursor given where a statement is wanted).
inline Statement &statement_of(ifx_cursor_t *h) {
  if (handle_kind(h) != kKindStatement) throw_bad_handle(-481);
  return *static_cast<Statement *>(h->cur_impl);
}
inline Cursor &cursor_of(ifx_cursor_t *h) {
  if (handle_kind(h) != kKindCursor) throw_bad_handle(-404);
  return *static_cast<Cursor *>(h->cur_impl);
}

}  // namespace esql

#endif
