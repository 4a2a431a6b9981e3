// The rows a scroll cursor has read: the first ones in memory, the rest in
// an unlinked temporary file.
#include "esql/internal/row_store_p.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "client/ifxApi.h"
#include "esql/internal/status_p.h"

namespace esql {

namespace {

// Rows written go out in blocks of about this size, so a walk past the
// budget costs one write per block rather than one per row.
constexpr std::size_t kWriteBlock = 64 * 1024;
constexpr std::size_t kReadBlock = 64 * 1024;

[[noreturn]] void throw_file_error(int err, const std::string &dir) {
  Error e = resource_error(err != 0 ? err : EIO);
  throw Error(e.sqlcode(), e.isam(), dir);
}

// What a row costs in memory: the row, its cells, and text too long to live
// inside the string itself.
std::size_t memory_of(const Row &row) {
  std::size_t n = sizeof(Row) + row.cells.capacity() * sizeof(Cell);
  for (const Cell &c : row.cells)
    if (c.s.capacity() > std::string().capacity()) n += c.s.capacity() + 1;
  return n;
}

// ---- The serialized form: the rowid, the cell count, then per cell its
// storage class and value; integers as zigzag varints, doubles as their
// eight bytes, text and blobs as a varint length and the bytes.

void put_varint(std::string &out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

uint64_t zigzag(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

void encode(const Row &row, std::string &out) {
  put_varint(out, zigzag(row.rowid));
  put_varint(out, row.cells.size());
  for (const Cell &c : row.cells) {
    out.push_back(static_cast<char>(c.type));
    switch (c.type) {
      case SQLITE_INTEGER:
        put_varint(out, zigzag(c.i));
        break;
      case SQLITE_FLOAT: {
        char b[sizeof c.d];
        std::memcpy(b, &c.d, sizeof b);
        out.append(b, sizeof b);
        break;
      }
      case SQLITE_TEXT:
      case SQLITE_BLOB:
        put_varint(out, c.s.size());
        out.append(c.s);
        break;
      default:
        break;
    }
  }
}

// Reads what encode wrote; false when the bytes end early or make no sense
// (the file was damaged under us).
class Decoder {
 public:
  explicit Decoder(std::string_view in) : in_(in) {}
  bool varint(uint64_t &v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos_ >= in_.size()) return false;
      auto b = static_cast<unsigned char>(in_[pos_++]);
      v |= uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }
  bool bytes(std::size_t n, std::string_view &out) {
    if (in_.size() - pos_ < n) return false;
    out = in_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  bool done() const { return pos_ == in_.size(); }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
};

bool decode(std::string_view in, Row &row) {
  Decoder d(in);
  uint64_t v = 0, count = 0;
  if (!d.varint(v) || !d.varint(count) || count > in.size()) return false;
  row.rowid = unzigzag(v);
  row.cells.resize(static_cast<std::size_t>(count));
  for (Cell &c : row.cells) {
    std::string_view b;
    if (!d.bytes(1, b)) return false;
    c.type = static_cast<unsigned char>(b[0]);
    switch (c.type) {
      case SQLITE_INTEGER:
        if (!d.varint(v)) return false;
        c.i = unzigzag(v);
        break;
      case SQLITE_FLOAT:
        if (!d.bytes(sizeof c.d, b)) return false;
        std::memcpy(&c.d, b.data(), sizeof c.d);
        break;
      case SQLITE_TEXT:
      case SQLITE_BLOB:
        if (!d.varint(v) || !d.bytes(static_cast<std::size_t>(v), b)) return false;
        c.s.assign(b);
        break;
      case SQLITE_NULL:
        break;
      default:
        return false;
    }
  }
  return d.done();
}

}  // namespace

RowStore::~RowStore() { close_file(); }

std::size_t RowStore::budget_setting() {
  const char *v = ifx_getenv("ZERK2_SCROLL_MEMORY");
  if (v == nullptr || *v == '\0') return kDefaultBudget;
  char *end = nullptr;
  errno = 0;
  unsigned long long n = std::strtoull(v, &end, 10);
  if (end == v || *end != '\0' || errno == ERANGE || *v == '-') return kDefaultBudget;
  return static_cast<std::size_t>(n);
}

void RowStore::reset(std::size_t budget, std::string spill_dir) {
  close_file();
  memory_.clear();
  memory_.shrink_to_fit();
  memory_bytes_ = 0;
  offsets_.clear();
  offsets_.shrink_to_fit();
  flushed_ = end_ = 0;
  pending_.clear();
  pending_.shrink_to_fit();
  block_.clear();
  block_.shrink_to_fit();
  block_start_ = 0;
  read_ = Row();
  budget_ = budget;
  dir_ = std::move(spill_dir);
}

void RowStore::clear() {
  std::string dir = std::move(dir_);
  reset(budget_, std::move(dir));
}

void RowStore::close_file() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void RowStore::open_file() {
  const std::string dir = dir_.empty() ? std::string(".") : dir_;
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without anonymous files: a named one, unlinked at once.
    std::string name = dir + "/zerk2-scroll-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0) throw_file_error(errno, dir);
  fd_ = fd;
}

void RowStore::append(Row &&row) {
  if (fd_ < 0) {
    std::size_t cost = memory_of(row);
    if (memory_bytes_ + cost <= budget_) {
      memory_.push_back(std::move(row));
      memory_bytes_ += cost;
      return;
    }
    open_file();
  }
  std::size_t before = pending_.size();
  offsets_.push_back(end_);
  try {
    encode(row, pending_);
  } catch (...) {
    pending_.resize(before);
    offsets_.pop_back();
    throw;
  }
  end_ += pending_.size() - before;
  if (pending_.size() >= kWriteBlock) {
    try {
      flush();
    } catch (...) {
      // The row is not kept: the caller sees the error, and the store stays
      // as it was before this row.
      end_ -= pending_.size() - before;
      pending_.resize(before);
      offsets_.pop_back();
      throw;
    }
  }
}

void RowStore::flush() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    ssize_t n = ::pwrite(fd_, pending_.data() + done, pending_.size() - done,
                         static_cast<off_t>(flushed_ + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_file_error(errno, dir_);
    }
    if (n == 0) throw_file_error(ENOSPC, dir_);
    done += static_cast<std::size_t>(n);
  }
  flushed_ += pending_.size();
  pending_.clear();
}

// One pread of the aligned block that holds bytes [start, stop) (more when
// the row runs past the block), so the next rows either way are read from
// memory: a cursor that walks the file costs one read per block.
void RowStore::read_block(uint64_t start, uint64_t stop) {
  uint64_t from = start / kReadBlock * kReadBlock;
  uint64_t to = std::min<uint64_t>(std::max<uint64_t>(from + kReadBlock, stop), flushed_);
  block_.resize(static_cast<std::size_t>(to - from));
  block_start_ = from;
  std::size_t got = 0;
  while (got < block_.size()) {
    ssize_t n =
        ::pread(fd_, block_.data() + got, block_.size() - got, static_cast<off_t>(from + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      block_.clear();
      throw_file_error(errno, dir_);
    }
    if (n == 0) {
      block_.clear();
      throw_file_error(EIO, dir_);
    }
    got += static_cast<std::size_t>(n);
  }
}

const Row &RowStore::at(std::size_t i) {
  if (i < memory_.size()) return memory_[i];
  std::size_t k = i - memory_.size();
  uint64_t start = offsets_[k];
  uint64_t stop = k + 1 < offsets_.size() ? offsets_[k + 1] : end_;
  auto len = static_cast<std::size_t>(stop - start);
  std::string_view bytes;
  if (start >= flushed_) {
    // Still waiting in the write block.
    bytes = std::string_view(pending_).substr(static_cast<std::size_t>(start - flushed_), len);
  } else {
    if (start < block_start_ || stop > block_start_ + block_.size()) read_block(start, stop);
    bytes = std::string_view(block_).substr(static_cast<std::size_t>(start - block_start_), len);
  }
  if (!decode(bytes, read_)) throw_file_error(EIO, dir_);
  return read_;
}

}  // namespace esql
