// row_store_p.h: internal to the runtime, not installed.
//
// The rows a scroll cursor (or a cursor on a procedure) has read, in the
// order it read them, reachable by position.  A server keeps such rows in its
// temporary space; here the server is in the application's process, so the
// store keeps only the first rows in memory, up to a byte budget, and writes
// every later row, serialized, to a temporary file of its own: the file is
// created unlinked (nothing is left behind after a crash) in TMPDIR, else
// beside the database, when the budget is first passed, and closed by
// clear() or the destructor.  An index of file offsets lets any row be read
// back with one pread, whatever the direction the cursor moves in; the
// block that pread brings in serves the neighbouring rows too.
//
// A file that cannot be made, written or read is the system's errno as a
// resource error (-28 a full disk, -2 a missing TMPDIR...), never the
// database's fault.
//
// Lifetime: owned by one cursor.  Not thread-safe; used by the thread that
// holds the cursor's connection.
#ifndef ZERK2_ESQL_INTERNAL_ROW_STORE_P_H
#define ZERK2_ESQL_INTERNAL_ROW_STORE_P_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "esql/internal/row_p.h"

namespace esql {

class RowStore {
 public:
  // Bytes of rows kept in memory when ZERK2_SCROLL_MEMORY does not say.
  static constexpr std::size_t kDefaultBudget = std::size_t{4} << 20;

  RowStore() = default;
  RowStore(const RowStore &) = delete;
  RowStore &operator=(const RowStore &) = delete;
  ~RowStore();

  // Forgets every row and closes the file; the next rows are kept in memory
  // up to budget bytes, then in a file in spill_dir (TMPDIR, else the
  // database's directory, chosen by the caller).
  void reset(std::size_t budget, std::string spill_dir);
  void clear();

  std::size_t size() const { return memory_.size() + offsets_.size(); }
  // On an error (the file cannot be made or written) the row is left as it
  // was and the store unchanged.
  void append(Row &&row);
  // Row i (< size()); a row read from the file stays valid until the next
  // call of at(), append() or reset().
  const Row &at(std::size_t i);
  // Whether any row went to the file (rows were read past the budget).
  bool spilled() const { return fd_ >= 0; }

  // The budget ZERK2_SCROLL_MEMORY gives (a count of bytes), else the default.
  static std::size_t budget_setting();

 private:
  void open_file();
  void flush();
  void read_block(uint64_t start, uint64_t stop);
  void close_file() noexcept;

  std::vector<Row> memory_;
  std::size_t memory_bytes_ = 0;
  std::size_t budget_ = kDefaultBudget;
  std::string dir_;
  int fd_ = -1;
  // Where each row of the file starts; a row ends where the next starts, the
  // last one at end_.  Bytes from flushed_ on are still in pending_.
  std::vector<uint64_t> offsets_;
  uint64_t flushed_ = 0;
  uint64_t end_ = 0;
  std::string pending_;
  // The last block read from the file, from block_start_ on.
  std::string block_;
  uint64_t block_start_ = 0;
  Row read_;
};

}  // namespace esql

#endif
