// admission_p.h: internal to the runtime, not installed.
//
// What a statement meets before and while it runs besides SQLite itself: the
// table locks of other connections, the rows their FOR UPDATE cursors hold,
// and the SET EXPLAIN output.  The lock work is skipped outright when the
// database file's lock space holds no lock of the kind concerned.
//
// Threading: called by the thread holding the connection; the lock space
// does its own locking.
#ifndef ZERK2_ESQL_INTERNAL_ADMISSION_P_H
#define ZERK2_ESQL_INTERNAL_ADMISSION_P_H

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "esql/internal/connection_p.h"
#include "esql/internal/locks_p.h"

namespace esql {

// Throws the lock error of a wait that did not end in the lock: sqlcode with
// ISAM -107 (not waiting) or -154 (waited), -213 when sqlbreak ended it.
[[noreturn]] void throw_lock(LockWait w, int sqlcode, const std::string &table);

// Before a statement of p runs (an ordinary statement or a cursor's open):
// waits for the table locks of other connections that keep it out, as SET
// LOCK MODE says, and writes its plan when SET EXPLAIN is on.
void admit(Connection &c, Prepared &p);

// A row fetched through a FOR UPDATE cursor: locked for the cursor until it
// moves on or closes, or to the end of the transaction it was fetched in.
// Another connection's lock on it is the error -244.
void lock_fetched_row(Connection &c, const void *cursor, const std::string &table, int64_t rowid);
// A FOR UPDATE cursor opened inside a transaction takes SQLite's write lock
// at once: the updates through it must not meet a read snapshot that another
// connection's commit has made stale, so others cannot write (any table)
// until the transaction ends.  -263 when another connection writes now.
void hold_file_for_update(Database &db, const std::string &table);
// The cursor closed: its row locks taken outside a transaction end.
void release_cursor_rows(Connection &c, const void *cursor);

// Watches the rows an UPDATE or DELETE of p changes through SQLite's update
// hook.  It always keeps the rowid of the last one (sqlerrd[5]).  While
// other connections hold row locks on the table it also records them all,
// and conflict() tells whether one of them is locked by another connection,
// in which case the statement must be undone and retried after wait();
// active() is false when no row lock exists.
class RowWatch {
 public:
  RowWatch(Database &db, const Prepared &p);
  RowWatch(const RowWatch &) = delete;
  RowWatch &operator=(const RowWatch &) = delete;
  ~RowWatch();

  bool active() const { return active_; }
  // changes: the rows the statement reported; a DELETE that changed more
  // rows than the hook saw removed the table's rows wholesale.
  bool conflict(int64_t changes);
  LockWait wait(const LockDeadline &deadline);
  // The rowid of the last row of the table changed so far, or 0.  Rows a
  // DELETE removes wholesale (no WHERE) are not seen one by one.
  int64_t last_rowid() const { return last_rowid_; }

 private:
  static void on_change(void *self, int op, const char *dbname, const char *table,
                        sqlite3_int64 rowid);

  Database &db_;
  std::string table_;
  bool hooked_ = false;
  bool active_ = false;
  bool deleting_ = false;
  int64_t last_rowid_ = 0;
  bool all_ = false;
  std::vector<int64_t> rows_;
};

}  // namespace esql

#endif
