// Table and row locks shared by the connections of one database file.
#include "esql/internal/locks_p.h"

#include <climits>
#include <cstdlib>

namespace esql {

namespace {

// Every LockSpace of the process by canonical file path.  Locks are shared
// by all connections to one file within the process, which is why this one
// index is process-wide.
struct SpaceIndex {
  // Guards spaces. An entry holds only a weak_ptr, so the index never keeps a LockSpace alive: it
  // goes away with the last shared_ptr handed out by LockSpace::of.
  std::mutex mu;
  std::map<std::string, std::weak_ptr<LockSpace>> spaces;
};

// Allocated on first use and never deleted, so no destructor can run at exit while another thread
// still looks up a space.
SpaceIndex &index() {
  static SpaceIndex *i = new SpaceIndex;  // lives until exit, like the connections
  return *i;
}

// Resolves symbolic links and relative parts so that different spellings of one file share a key.
// When realpath fails, as it does for a file that does not exist, the path as given becomes the
// key.
std::string canonical(const std::string &path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) != nullptr) return buf;
  return path;
}

}  // namespace

// Finds or creates the space under the index mutex, so two threads opening the same file at once
// get the same object. Entries whose space has gone are swept out on each call, which keeps the
// index from growing with every file ever opened.
std::shared_ptr<LockSpace> LockSpace::of(const std::string &path) {
  std::string key = canonical(path);
  SpaceIndex &ix = index();
  std::lock_guard<std::mutex> lock(ix.mu);
  for (auto it = ix.spaces.begin(); it != ix.spaces.end();) {
    if (it->second.expired())
      it = ix.spaces.erase(it);
    else
      ++it;
  }
  // A new key yields an empty weak_ptr, whose lock() returns null just as an expired one does, so
  // one path creates the space for both cases.
  auto &slot = ix.spaces[key];
  if (auto s = slot.lock()) return s;
  auto s = std::make_shared<LockSpace>();
  slot = s;
  return s;
}

// Runs attempt with mu_ held, first at once and then after each wake-up or slice, until it
// succeeds, the deadline passes or brk is set. The mutex is not recursive, so attempt may use
// try_lock_table, try_lock_row, held, admits or rows_held_by_others, but would deadlock in a
// member that locks mu_ itself, such as unlock_table or release_cursor.
LockWait LockSpace::acquire(const std::function<bool()> &attempt, const LockDeadline &deadline,
                            const std::atomic<bool> *brk) {
  std::unique_lock<std::mutex> lock(mu_);
  if (attempt()) return LockWait::Granted;
  if (!deadline.waits()) return LockWait::Locked;
  ++waiters_;
  // Takes the waiter off the count on every way out, an exception from attempt included. It is
  // declared after lock and so destroyed before it, which keeps the decrement under mu_.
  struct Leave {
    int &n;
    ~Leave() { --n; }
  } leave{waiters_};
  for (;;) {
    if (brk && brk->load()) return LockWait::Interrupted;
    auto now = std::chrono::steady_clock::now();
    if (!deadline.forever() && now >= deadline.at()) return LockWait::TimedOut;
    // Releases wake the waiters; the short slice bounds how late a
    // sqlbreak from another thread is seen.
    auto until = now + std::chrono::milliseconds(50);
    // With a deadline 120 ms away the waits end at about 50, 100 and 120 ms, so there is one more
    // attempt at the deadline itself before TimedOut is returned.
    if (!deadline.forever() && deadline.at() < until) until = deadline.at();
    // Gives up mu_ while asleep, which lets other owners release their locks. A spurious wake-up
    // only costs another attempt.
    cv_.wait_until(lock, until);
    if (attempt()) return LockWait::Granted;
  }
}

// Returns 0 for no lock, 1 for shared and 2 for exclusive. The caller must already hold mu_.
int LockSpace::held(LockOwner owner, const std::string &table) const {
  auto t = tables_.find(table);
  if (t == tables_.end()) return 0;
  auto h = t->second.find(owner);
  if (h == t->second.end()) return 0;
  return h->second.exclusive ? 2 : 1;
}

bool LockSpace::try_lock_table(LockOwner owner, const std::string &table, bool exclusive,
                               bool until_tx) {
  if (!admits(owner, table, exclusive)) return false;
  // Rows another owner locked keep an exclusive table lock out.
  if (exclusive) {
    for (auto it = rows_.lower_bound({table, INT64_MIN});
         it != rows_.end() && it->first.first == table; ++it)
      if (it->second.owner != owner) return false;
  }
  // One hold per owner and table: locking again replaces the mode and the duration instead of
  // adding a second hold.
  TableHold &mine = tables_[table][owner];
  mine.exclusive = exclusive;
  mine.until_tx = until_tx;
  recount();
  return true;
}

// The owner's own hold never counts against it. If another owner holds the table shared, a read is
// admitted and a write is not; if that hold is exclusive, both are refused.
bool LockSpace::admits(LockOwner owner, const std::string &table, bool write) const {
  auto t = tables_.find(table);
  if (t == tables_.end()) return true;
  for (const auto &[o, h] : t->second) {
    if (o == owner) continue;
    if (h.exclusive || write) return false;
  }
  return true;
}

// Moves the cursor's lock to a new row: its previous row is released first, unless held until the
// transaction ends, and stays released even if the new row is refused. The caller must hold mu_.
bool LockSpace::try_lock_row(LockOwner owner, const void *cursor, const std::string &table,
                             int64_t rowid, bool until_tx) {
  release_cursor_locked(owner, cursor);
  // A row lock counts as a write, so even a shared table lock of another owner refuses it.
  if (!admits(owner, table, true)) return false;
  RowKey key{table, rowid};
  auto it = rows_.find(key);
  if (it != rows_.end()) {
    if (it->second.owner != owner) return false;
    // Already ours; a lock taken inside the transaction stays one.
    it->second.cursor = cursor;
    it->second.until_tx = it->second.until_tx || until_tx;
    return true;
  }
  rows_.emplace(std::move(key), RowHold{owner, cursor, until_tx});
  recount();
  return true;
}

// With all set, rows is ignored and every locked row of the table is checked.
bool LockSpace::rows_held_by_others(LockOwner owner, const std::string &table,
                                    const std::vector<int64_t> &rows, bool all) const {
  if (all) {
    for (auto it = rows_.lower_bound({table, INT64_MIN});
         it != rows_.end() && it->first.first == table; ++it)
      if (it->second.owner != owner) return true;
    return false;
  }
  for (int64_t r : rows) {
    auto it = rows_.find({table, r});
    if (it != rows_.end() && it->second.owner != owner) return true;
  }
  return false;
}

bool LockSpace::unlock_table(LockOwner owner, const std::string &table) {
  std::lock_guard<std::mutex> lock(mu_);
  auto t = tables_.find(table);
  if (t == tables_.end() || t->second.erase(owner) == 0) return false;
  if (t->second.empty()) tables_.erase(t);
  recount();
  cv_.notify_all();
  return true;
}

// Needs mu_ held by the caller; release_cursor is the variant that takes it. Rows marked until_tx
// outlive the cursor and are left to release_owned.
void LockSpace::release_cursor_locked(LockOwner owner, const void *cursor) {
  bool any = false;
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (it->second.owner == owner && it->second.cursor == cursor && !it->second.until_tx) {
      it = rows_.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  if (any) {
    recount();
    cv_.notify_all();
  }
}

void LockSpace::release_cursor(LockOwner owner, const void *cursor) {
  std::lock_guard<std::mutex> lock(mu_);
  release_cursor_locked(owner, cursor);
}

// With transaction_only, locks not marked until_tx stay; otherwise everything the owner holds
// goes, whichever cursor took it.
void LockSpace::release_owned(LockOwner owner, bool transaction_only) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (it->second.owner == owner && (!transaction_only || it->second.until_tx))
      it = rows_.erase(it);
    else
      ++it;
  }
  for (auto t = tables_.begin(); t != tables_.end();) {
    auto h = t->second.find(owner);
    if (h != t->second.end() && (!transaction_only || h->second.until_tx)) t->second.erase(h);
    if (t->second.empty())
      t = tables_.erase(t);
    else
      ++t;
  }
  recount();
  cv_.notify_all();
}

void LockSpace::release_transaction(LockOwner owner) { release_owned(owner, true); }

void LockSpace::release_all(LockOwner owner) { release_owned(owner, false); }

int LockSpace::waiting() const {
  std::lock_guard<std::mutex> lock(mu_);
  return waiters_;
}

// Copies the map sizes into atomics, which can be read without mu_. Call it under mu_ after each
// insertion or removal. One table with two holders and another with one give a table count of 3.
void LockSpace::recount() {
  int n = 0;
  for (const auto &[name, holders] : tables_) n += static_cast<int>(holders.size());
  table_locks_.store(n, std::memory_order_release);
  row_locks_.store(static_cast<int>(rows_.size()), std::memory_order_release);
}

}  // namespace esql
