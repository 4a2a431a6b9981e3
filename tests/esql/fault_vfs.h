// fault_vfs.h: an SQLite file layer that stands between the runtime and the
// disk, for crash tests run in a child process.  It can
//   - keep every write to a write-ahead log in the process's memory until
//     the log is synced, so that killing the process loses exactly what a
//     power loss would lose (the operating system's cache is not on disk);
//   - kill the process (SIGKILL) at its n-th write, sync or truncate of any
//     file, so that a test can stop a writer at every step of its work.
// Installed as SQLite's default, it serves every handle the runtime opens
// afterwards.  One per process; meant for a child that exits when done.
#ifndef ZERK2_TESTS_ESQL_FAULT_VFS_H
#define ZERK2_TESTS_ESQL_FAULT_VFS_H

#include <sqlite3.h>

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace esql_test {

class FaultVfs {
 public:
  // volatile_log: hold log writes until a sync; kill_at: the 1-based
  // count of the write/sync/truncate that kills the process (0: never).
  static void install(bool volatile_log, long kill_at) {
    FaultVfs &f = self();
    f.volatile_log_ = volatile_log;
    f.countdown_ = kill_at;
    f.real_ = sqlite3_vfs_find(nullptr);
    f.vfs_ = *f.real_;
    f.vfs_.zName = "zerk2_fault";
    f.vfs_.szOsFile = static_cast<int>(sizeof(File)) + f.real_->szOsFile;
    f.vfs_.xOpen = &open;
    sqlite3_vfs_register(&f.vfs_, 1);
  }

 private:
  struct Pending {
    sqlite3_int64 offset;
    std::string bytes;
  };
  struct File {
    sqlite3_file base;
    bool log;
    std::vector<Pending> *pending;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
  };

  static FaultVfs &self() {
    static FaultVfs f;
    return f;
  }
  static File *file(sqlite3_file *f) { return reinterpret_cast<File *>(f); }
  static bool held(File *f) { return f->log && self().volatile_log_; }
  static void step() {
    long &n = self().countdown_;
    if (n > 0 && --n == 0) raise(SIGKILL);
  }

  static int flush(File *f) {
    if (!held(f)) return SQLITE_OK;
    for (const Pending &p : *f->pending) {
      int rc = f->real()->pMethods->xWrite(f->real(), p.bytes.data(),
                                           static_cast<int>(p.bytes.size()), p.offset);
      if (rc != SQLITE_OK) return rc;
    }
    f->pending->clear();
    return SQLITE_OK;
  }

  static int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *out, int flags,
                  int *out_flags) {
    File *f = file(out);
    f->log = (flags & SQLITE_OPEN_WAL) != 0;
    f->pending = nullptr;
    sqlite3_vfs *real = self().real_;
    int rc = real->xOpen(real, name, f->real(), flags, out_flags);
    if (f->real()->pMethods == nullptr) {
      out->pMethods = nullptr;
      return rc;
    }
    f->pending = new std::vector<Pending>;
    static sqlite3_io_methods methods = make_methods();
    out->pMethods = &methods;
    return rc;
  }

  static sqlite3_io_methods make_methods() {
    sqlite3_io_methods m{};
    m.iVersion = 3;
    m.xClose = [](sqlite3_file *f) {
      delete file(f)->pending;
      return file(f)->real()->pMethods->xClose(file(f)->real());
    };
    m.xRead = [](sqlite3_file *pf, void *buf, int amt, sqlite3_int64 off) {
      File *f = file(pf);
      int rc = f->real()->pMethods->xRead(f->real(), buf, amt, off);
      if (!held(f) || f->pending->empty()) return rc;
      if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
      sqlite3_int64 size = 0;
      for (const Pending &p : *f->pending) {
        sqlite3_int64 from = std::max(off, p.offset);
        sqlite3_int64 to =
            std::min(off + amt, p.offset + static_cast<sqlite3_int64>(p.bytes.size()));
        if (from < to)
          std::memcpy(static_cast<char *>(buf) + (from - off), p.bytes.data() + (from - p.offset),
                      static_cast<std::size_t>(to - from));
        size = std::max(size, p.offset + static_cast<sqlite3_int64>(p.bytes.size()));
      }
      if (rc == SQLITE_OK) return rc;
      return off + amt <= size ? SQLITE_OK : SQLITE_IOERR_SHORT_READ;
    };
    m.xWrite = [](sqlite3_file *pf, const void *buf, int amt, sqlite3_int64 off) {
      step();
      File *f = file(pf);
      if (held(f)) {
        f->pending->push_back(
            {off, std::string(static_cast<const char *>(buf), static_cast<std::size_t>(amt))});
        return SQLITE_OK;
      }
      return f->real()->pMethods->xWrite(f->real(), buf, amt, off);
    };
    m.xTruncate = [](sqlite3_file *pf, sqlite3_int64 size) {
      step();
      File *f = file(pf);
      int rc = flush(f);
      return rc != SQLITE_OK ? rc : f->real()->pMethods->xTruncate(f->real(), size);
    };
    m.xSync = [](sqlite3_file *pf, int flags) {
      step();
      File *f = file(pf);
      int rc = flush(f);
      return rc != SQLITE_OK ? rc : f->real()->pMethods->xSync(f->real(), flags);
    };
    m.xFileSize = [](sqlite3_file *pf, sqlite3_int64 *size) {
      File *f = file(pf);
      int rc = f->real()->pMethods->xFileSize(f->real(), size);
      if (rc == SQLITE_OK && held(f))
        for (const Pending &p : *f->pending)
          *size = std::max(*size, p.offset + static_cast<sqlite3_int64>(p.bytes.size()));
      return rc;
    };
    m.xLock = [](sqlite3_file *f, int l) {
      return file(f)->real()->pMethods->xLock(file(f)->real(), l);
    };
    m.xUnlock = [](sqlite3_file *f, int l) {
      return file(f)->real()->pMethods->xUnlock(file(f)->real(), l);
    };
    m.xCheckReservedLock = [](sqlite3_file *f, int *out) {
      return file(f)->real()->pMethods->xCheckReservedLock(file(f)->real(), out);
    };
    m.xFileControl = [](sqlite3_file *f, int op, void *arg) {
      return file(f)->real()->pMethods->xFileControl(file(f)->real(), op, arg);
    };
    m.xSectorSize = [](sqlite3_file *f) {
      return file(f)->real()->pMethods->xSectorSize(file(f)->real());
    };
    m.xDeviceCharacteristics = [](sqlite3_file *f) {
      return file(f)->real()->pMethods->xDeviceCharacteristics(file(f)->real());
    };
    m.xShmMap = [](sqlite3_file *f, int page, int size, int extend, void volatile **out) {
      return file(f)->real()->pMethods->xShmMap(file(f)->real(), page, size, extend, out);
    };
    m.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
      return file(f)->real()->pMethods->xShmLock(file(f)->real(), offset, n, flags);
    };
    m.xShmBarrier = [](sqlite3_file *f) {
      file(f)->real()->pMethods->xShmBarrier(file(f)->real());
    };
    m.xShmUnmap = [](sqlite3_file *f, int del) {
      return file(f)->real()->pMethods->xShmUnmap(file(f)->real(), del);
    };
    // Memory-mapped reads would pass the held writes by: none.
    m.xFetch = [](sqlite3_file *, sqlite3_int64, int, void **out) {
      *out = nullptr;
      return SQLITE_OK;
    };
    m.xUnfetch = [](sqlite3_file *, sqlite3_int64, void *) { return SQLITE_OK; };
    return m;
  }

  bool volatile_log_ = false;
  long countdown_ = 0;
  sqlite3_vfs *real_ = nullptr;
  sqlite3_vfs vfs_{};
};

}  // namespace esql_test

#endif
