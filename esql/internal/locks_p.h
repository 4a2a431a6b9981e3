// locks_p.h: internal to the runtime, not installed.
//
// Table and row locks as a server keeps them, for the connections of one
// process.  SQLite locks a whole file, and only while a connection writes;
// the locks a server takes on tables (LOCK TABLE) and on rows fetched FOR
// UPDATE live here instead, in one LockSpace per database file that every
// open of that file in the process shares.  Another process opening the same
// file does not see these locks: it meets only SQLite's file lock (see
// esql/README.md for what that covers).
//
// A lock belongs to an owner (one open Database) and, for row locks, to the
// cursor that fetched the row.  Locks taken inside a transaction last to its
// end; others end when released (UNLOCK TABLE, the cursor moving on or
// closing) or when the owner closes.
//
// Lifetime: a LockSpace lives while some Database of its file holds the
// shared_ptr; the process-wide index keeps weak references only.
// Threading: every member is guarded by the space's mutex; waiters sleep on
// its condition variable and are woken by every release.
#ifndef ZERK2_ESQL_INTERNAL_LOCKS_P_H
#define ZERK2_ESQL_INTERNAL_LOCKS_P_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace esql {

using LockOwner = const void *;

// How long a request waits for a lock: SET LOCK MODE's seconds (0 not at
// all, -1 forever), measured from when the request first met the lock.
class LockDeadline {
 public:
  explicit LockDeadline(int seconds)
      : seconds_(seconds),
        at_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 0)) {}
  bool waits() const { return seconds_ != 0; }
  bool forever() const { return seconds_ < 0; }
  std::chrono::steady_clock::time_point at() const { return at_; }

 private:
  int seconds_;
  std::chrono::steady_clock::time_point at_;
};

// Outcome of waiting for a lock.
enum class LockWait { Granted, Locked, TimedOut, Interrupted };

class LockSpace {
 public:
  // The space of the database file at path (made canonical), shared by every
  // Database of this process on that file.
  static std::shared_ptr<LockSpace> of(const std::string &path);

  LockSpace() = default;
  LockSpace(const LockSpace &) = delete;
  LockSpace &operator=(const LockSpace &) = delete;

  // Cheap checks that keep statements free of lock work when nobody holds a
  // lock of that kind.
  bool any_table_locks() const { return table_locks_.load(std::memory_order_acquire) > 0; }
  bool any_row_locks() const { return row_locks_.load(std::memory_order_acquire) > 0; }

  // Runs attempt under the space's mutex until it returns true, sleeping
  // between tries as the deadline allows; brk (may be null) ends the wait
  // when it turns true (sqlbreak).
  LockWait acquire(const std::function<bool()> &attempt, const LockDeadline &deadline,
                   const std::atomic<bool> *brk);

  // ---- Under the mutex (inside an acquire attempt) ----
  // The mode owner holds on table: 0 none, 1 share, 2 exclusive.
  int held(LockOwner owner, const std::string &table) const;
  // Takes a table lock when no other owner's lock conflicts with it.
  bool try_lock_table(LockOwner owner, const std::string &table, bool exclusive, bool until_tx);
  // Whether owner may read (write = false) or change a table now.
  bool admits(LockOwner owner, const std::string &table, bool write) const;
  // Locks one row for owner's cursor, when no other owner holds the row or
  // a lock on its table.  Releases the cursor's earlier row first unless it
  // was taken inside a transaction.
  bool try_lock_row(LockOwner owner, const void *cursor, const std::string &table, int64_t rowid,
                    bool until_tx);
  // Whether another owner holds one of rows of table (all = every row).
  bool rows_held_by_others(LockOwner owner, const std::string &table,
                           const std::vector<int64_t> &rows, bool all) const;

  // ---- Releases (take the mutex themselves, wake waiters) ----
  // UNLOCK TABLE; false when owner held no lock on it.
  bool unlock_table(LockOwner owner, const std::string &table);
  // The row locks a cursor took outside a transaction.
  void release_cursor(LockOwner owner, const void *cursor);
  // The end of owner's transaction: every lock taken inside it.
  void release_transaction(LockOwner owner);
  // The owner closes: everything it holds.
  void release_all(LockOwner owner);

  // Requests sleeping in acquire() now (lets tests wait for a waiter
  // without timing).
  int waiting() const;

 private:
  struct TableHold {
    bool exclusive = false;
    bool until_tx = false;
  };
  struct RowHold {
    LockOwner owner = nullptr;
    const void *cursor = nullptr;
    bool until_tx = false;
  };
  using RowKey = std::pair<std::string, int64_t>;

  void release_cursor_locked(LockOwner owner, const void *cursor);
  // Every lock owner holds, or only those taken inside its transaction.
  void release_owned(LockOwner owner, bool transaction_only);
  void recount();

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, std::map<LockOwner, TableHold>> tables_;
  std::map<RowKey, RowHold> rows_;
  std::atomic<int> table_locks_{0};
  std::atomic<int> row_locks_{0};
  int waiters_ = 0;
};

}  // namespace esql

#endif
