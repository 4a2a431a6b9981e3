// The registry's text file: reading, writing, locking.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "host/rtl/exception.h"
#include "host/rtl/format.h"
#include "host/rtl/internal/registry_file_p.h"
#include "host/rtl/sysutils.h"

namespace host::registry_file {

namespace {

// save writes this line and load demands it exactly, so changing it makes existing files
// unreadable.
constexpr const char *kHeader = "ZERK2 REGISTRY 1";

[[noreturn]] void fail(const std::string &file, const std::string &what) {
  throw ERegistryException("Registry file " + file + ": " + what);
}

// Line breaks must be escaped because load reads one value per line. What is written here has to
// stay readable by unquote.
std::string escape(const std::string &s) {
  std::string out;
  for (char c : s) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test below as
    // control characters; the unsigned copy lets UTF-8 text through unchanged.
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", u);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Reads a "quoted" text at s[pos]; advances pos past the closing quote.
bool unquote(const std::string &s, std::size_t &pos, std::string &out) {
  // On failure pos and out may already have changed, so callers must not use them after a false
  // result.
  if (pos >= s.size() || s[pos] != '"') return false;
  ++pos;
  out.clear();
  while (pos < s.size()) {
    char c = s[pos++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= s.size()) return false;
    char e = s[pos++];
    switch (e) {
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        // Both hex digits must be present: "1F" becomes 1 * 16 + 15 = 31.
        if (pos + 2 > s.size()) return false;
        int v = 0;
        for (int i = 0; i < 2; ++i) {
          char h = s[pos++];
          int d = (h >= '0' && h <= '9')   ? h - '0'
                  : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                  : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                                           : -1;
          if (d < 0) return false;
          v = v * 16 + d;
        }
        out += static_cast<char>(v);
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

// Creates the folders above file that are missing, private to the user
// (mode 0700) like the file itself.
void make_dirs(const std::string &file) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(file).parent_path();
  // A bare file name has no folder part, so there is nothing to create.
  if (dir.empty()) return;
  std::error_code ec;
  std::vector<fs::path> fresh;
  // The missing folders are noted before they are created, because afterwards new and old ones
  // look alike and only the new ones may have their mode changed.
  for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    fresh.push_back(p);
    // A root path is its own parent, so without this the walk would not end.
    if (p == p.parent_path()) break;
  }
  if (fresh.empty()) return;
  fs::create_directories(dir, ec);
  if (ec) fail(file, "cannot create folder " + dir.string() + ": " + ec.message());
  for (const fs::path &p : fresh) fs::permissions(p, fs::perms::owner_all, ec);
}

}  // namespace

// Brings a path to the one form used for keys, with single '\' separators and none at the ends:
// "/A//B\" becomes "A\B". A path made only of separators becomes empty.
std::string normalize(const std::string &path) {
  std::string out;
  std::string part;
  auto flush = [&] {
    if (!part.empty()) {
      if (!out.empty()) out += '\\';
      out += part;
      part.clear();
    }
  };
  for (char c : path) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      part += c;
    }
  }
  flush();
  return out;
}

Store load(const std::string &file) {
  Store store;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // A file that does not exist yet counts as an empty registry; other failures to open it raise.
    if (errno == ENOENT) return store;
    fail(file, std::string("cannot be read: ") + std::strerror(errno));
  }
  std::string line;
  int line_no = 0;
  KeyData *current = nullptr;
  auto bad = [&](const std::string &what) { fail(file, Format("line %d: %s", {line_no, what})); };
  while (std::getline(in, line)) {
    ++line_no;
    // The file is opened in binary mode, so the '\r' of a CRLF line end has to be removed here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line_no == 1) {
      if (line != kHeader) bad("not a registry file (expected \"" + std::string(kHeader) + "\")");
      continue;
    }
    // Comments and blank lines are not kept in the Store, so the next save drops them.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']') bad("unterminated key name");
      std::string path = normalize(line.substr(1, line.size() - 2));
      if (path.empty()) bad("empty key name");
      // The pointer is replaced at each key line, so none is used after a later create may have
      // moved the keys.
      current = &store.create(path);
      continue;
    }
    if (line[0] != '"') bad("expected a [key] or a \"name\"=value line");
    if (current == nullptr) bad("value outside of any key");
    std::size_t pos = 0;
    Value v;
    if (!unquote(line, pos, v.name)) bad("malformed value name");
    if (pos >= line.size() || line[pos] != '=') bad("'=' expected after the value name");
    ++pos;
    if (pos < line.size() && line[pos] == '"') {
      // The closing quote must end the line; text after it is an error.
      if (!unquote(line, pos, v.text) || pos != line.size()) bad("malformed string value");
    } else if (line.compare(pos, 6, "dword:") == 0) {
      std::string hex = line.substr(pos + 6);
      // Exactly 8 digits always fit 32 bits, so "0000002A" gives 42 and the cast below loses
      // nothing.
      if (hex.size() != 8) bad("malformed dword value");
      char *end = nullptr;
      unsigned long n = std::strtoul(hex.c_str(), &end, 16);
      if (end != hex.c_str() + hex.size()) bad("malformed dword value");
      v.is_int = true;
      v.number = static_cast<std::uint32_t>(n);
    } else {
      bad("unknown value type");
    }
    // Names are compared without case, so "Size" and "SIZE" in one key are duplicates.
    for (const Value &existing : current->values) {
      if (SameText(existing.name, v.name)) bad("duplicate value \"" + v.name + "\"");
    }
    current->values.push_back(std::move(v));
  }
  // getline stops the same way at the end of the file and on a read error; without this test a
  // partly read file would pass as complete.
  if (in.bad()) fail(file, "read error");
  if (line_no == 0) fail(file, "line 1: empty file (expected \"" + std::string(kHeader) + "\")");
  return store;
}

void save(const std::string &file, const Store &store) {
  std::string text = std::string(kHeader) + "\n";
  for (const KeyData &k : store.keys) {
    text += "\n[" + k.path + "]\n";
    for (const Value &v : k.values) {
      text += "\"" + escape(v.name) + "\"=";
      if (v.is_int) {
        char buf[16];
        // The zero padding gives the 8 digits load insists on; with "dword:" and the terminator
        // that is 15 characters.
        std::snprintf(buf, sizeof buf, "dword:%08X", v.number);
        text += buf;
      } else {
        text += "\"" + escape(v.text) + "\"";
      }
      text += '\n';
    }
  }
  // The temporary file sits beside the real one because rename cannot cross file systems. mkstemp
  // writes the chosen name back into tmp.
  std::string tmp = file + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());  // mode 0600
  if (fd < 0) fail(file, std::string("cannot create a temporary file: ") + std::strerror(errno));
  std::size_t done = 0;
  // write may take only part of the text: if 600 of 1000 bytes go out, the next round sends the
  // remaining 400.
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, as close and unlink may overwrite errno.
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      fail(file, std::string("cannot write: ") + std::strerror(err));
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(tmp.c_str());
    fail(file, std::string("cannot write: ") + std::strerror(errno));
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    fail(file, std::string("cannot replace: ") + std::strerror(err));
  }
}

FileLock::FileLock(const std::string &file) {
  make_dirs(file);
  // A separate file is locked because save replaces the registry file by renaming; a lock on the
  // old file would not hold back a process that opens the new one.
  std::string lock = file + ".lock";
  fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) fail(file, "cannot open lock file " + lock + ": " + std::strerror(errno));
  // Waits until the other holder lets go; a signal may interrupt the wait, which then starts
  // again.
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fail(file, std::string("cannot lock: ") + std::strerror(errno));
    }
  }
}

FileLock::~FileLock() { ::close(fd_); }  // closing releases the lock

}  // namespace host::registry_file
