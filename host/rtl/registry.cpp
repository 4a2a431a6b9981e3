#include "host/rtl/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "host/rtl/exception.h"
#include "host/rtl/format.h"
#include "host/rtl/strings.h"
#include "host/rtl/sysutils.h"

namespace host {

namespace {

constexpr const char *kHeader = "ZERK2 REGISTRY 1";

struct Value {
  std::string name;
  bool isInt = false;
  std::string text;
  std::uint32_t number = 0;
};

struct KeyData {
  std::string path;  // parts joined by '\', no leading or trailing '\'
  std::vector<Value> values;
};

struct Store {
  std::vector<KeyData> keys;

  KeyData *find(const std::string &path) {
    for (KeyData &k : keys) {
      if (SameText(k.path, path)) return &k;
    }
    return nullptr;
  }
  bool exists(const std::string &path) const {
    if (path.empty()) return true;
    for (const KeyData &k : keys) {
      if (SameText(k.path, path)) return true;
      if (k.path.size() > path.size() && k.path[path.size()] == '\\' &&
          SameText(std::string_view(k.path).substr(0, path.size()), path)) {
        return true;  // a subkey implies its parents
      }
    }
    return false;
  }
  KeyData &create(const std::string &path) {
    if (KeyData *k = find(path)) return *k;
    keys.push_back(KeyData{path, {}});
    return keys.back();
  }
};

std::mutex g_default_mutex;
std::string g_default_file;  // set by SetDefaultFileName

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

[[noreturn]] void fail(const std::string &file, const std::string &what) {
  throw ERegistryException("Registry file " + file + ": " + what);
}

std::string escape(const std::string &s) {
  std::string out;
  for (char c : s) {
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

Store load(const std::string &file) {
  Store store;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return store;
    fail(file, std::string("cannot be read: ") + std::strerror(errno));
  }
  std::string line;
  int lineNo = 0;
  KeyData *current = nullptr;
  auto bad = [&](const std::string &what) { fail(file, Format("line %d: %s", {lineNo, what})); };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lineNo == 1) {
      if (line != kHeader) bad("not a registry file (expected \"" + std::string(kHeader) + "\")");
      continue;
    }
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']') bad("unterminated key name");
      std::string path = normalize(line.substr(1, line.size() - 2));
      if (path.empty()) bad("empty key name");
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
      if (!unquote(line, pos, v.text) || pos != line.size()) bad("malformed string value");
    } else if (line.compare(pos, 6, "dword:") == 0) {
      std::string hex = line.substr(pos + 6);
      if (hex.size() != 8) bad("malformed dword value");
      char *end = nullptr;
      unsigned long n = std::strtoul(hex.c_str(), &end, 16);
      if (end != hex.c_str() + hex.size()) bad("malformed dword value");
      v.isInt = true;
      v.number = static_cast<std::uint32_t>(n);
    } else {
      bad("unknown value type");
    }
    for (const Value &existing : current->values) {
      if (SameText(existing.name, v.name)) bad("duplicate value \"" + v.name + "\"");
    }
    current->values.push_back(std::move(v));
  }
  if (in.bad()) fail(file, "read error");
  if (lineNo == 0) fail(file, "line 1: empty file (expected \"" + std::string(kHeader) + "\")");
  return store;
}

void make_dirs(const std::string &file) {
  auto slash = file.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  std::string dir = file.substr(0, slash);
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return;
  make_dirs(dir);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    fail(file, "cannot create folder " + dir + ": " + std::strerror(errno));
  }
}

void save(const std::string &file, const Store &store) {
  std::string text = std::string(kHeader) + "\n";
  for (const KeyData &k : store.keys) {
    text += "\n[" + k.path + "]\n";
    for (const Value &v : k.values) {
      text += "\"" + escape(v.name) + "\"=";
      if (v.isInt) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08X", v.number);
        text += buf;
      } else {
        text += "\"" + escape(v.text) + "\"";
      }
      text += '\n';
    }
  }
  std::string tmp = file + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());  // mode 0600
  if (fd < 0) fail(file, std::string("cannot create a temporary file: ") + std::strerror(errno));
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      fail(file, std::string("cannot write: ") + std::strerror(err));
    }
    done += static_cast<std::size_t>(n);
  }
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

// Holds the advisory lock of a registry file for one read-modify-write.
class FileLock {
 public:
  explicit FileLock(const std::string &file) {
    make_dirs(file);
    std::string lock = file + ".lock";
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) fail(file, "cannot open lock file " + lock + ": " + std::strerror(errno));
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fail(file, std::string("cannot lock: ") + std::strerror(errno));
      }
    }
  }
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;
  ~FileLock() { ::close(fd_); }  // closing releases the lock

 private:
  int fd_ = -1;
};

template <class F>
void modify(const std::string &file, F &&change) {
  FileLock lock(file);
  Store store = load(file);
  if (change(store)) save(file, store);
}

}  // namespace

void TRegistry::SetDefaultFileName(const std::string &Path) {
  std::lock_guard lock(g_default_mutex);
  g_default_file = Path;
}

std::string TRegistry::DefaultFileName() {
  {
    std::lock_guard lock(g_default_mutex);
    if (!g_default_file.empty()) return g_default_file;
  }
  if (const char *env = std::getenv("ZERK2_REGISTRY_FILE"); env != nullptr && *env != '\0')
    return env;
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    return std::string(xdg) + "/zerk2/registry";
  }
  if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.config/zerk2/registry";
  }
  throw ERegistryException(
      "No registry file: neither ZERK2_REGISTRY_FILE, XDG_CONFIG_HOME nor HOME is set");
}

std::string TRegistry::GetFileName() const {
  return FileName.empty() ? DefaultFileName() : FileName;
}

std::string TRegistry::resolve(const std::string &Key) const {
  if (!Key.empty() && (Key[0] == '\\' || Key[0] == '/')) return normalize(Key);
  return normalize(FCurrentPath + "\\" + Key);
}

bool TRegistry::OpenKey(const std::string &Key, bool CanCreate) {
  if (RootKey != HKEY_CURRENT_USER) return false;
  std::string path = resolve(Key);
  const std::string file = GetFileName();
  bool ok = false;
  if (CanCreate) {
    modify(file, [&](Store &s) {
      ok = true;
      if (path.empty() || s.exists(path)) return false;
      s.create(path);
      return true;
    });
  } else {
    ok = load(file).exists(path);
  }
  if (ok) {
    FCurrentPath = path;
    FOpen = true;
    FReadOnly = false;
  }
  return ok;
}

bool TRegistry::OpenKeyReadOnly(const std::string &Key) {
  if (!OpenKey(Key, false)) return false;
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  FCurrentPath.clear();
  FOpen = false;
  FReadOnly = false;
}

bool TRegistry::CreateKey(const std::string &Key) {
  if (RootKey != HKEY_CURRENT_USER) return false;
  std::string path = resolve(Key);
  if (path.empty()) return false;
  modify(GetFileName(), [&](Store &s) {
    if (s.exists(path)) return false;
    s.create(path);
    return true;
  });
  return true;
}

bool TRegistry::KeyExists(const std::string &Key) const {
  if (RootKey != HKEY_CURRENT_USER) return false;
  std::string path = resolve(Key);
  return !path.empty() && load(GetFileName()).exists(path);
}

namespace {
bool under(const std::string &path, const std::string &key) {
  return SameText(path, key) || (path.size() > key.size() && path[key.size()] == '\\' &&
                                 SameText(std::string_view(path).substr(0, key.size()), key));
}

// Clears Strings and lets `fill` add the names, all inside one update; the
// update is closed even when reading the store throws.
template <class F>
void refill(TStrings *Strings, F &&fill) {
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    fill();
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}
}  // namespace

bool TRegistry::DeleteKey(const std::string &Key) {
  if (RootKey != HKEY_CURRENT_USER) return false;
  std::string path = resolve(Key);
  if (path.empty()) return false;
  bool found = false;
  modify(GetFileName(), [&](Store &s) {
    std::erase_if(s.keys, [&](const KeyData &k) {
      bool hit = under(k.path, path);
      found = found || hit;
      return hit;
    });
    return found;
  });
  if (found && FOpen && under(FCurrentPath, path)) CloseKey();
  return found;
}

void TRegistry::GetKeyNames(TStrings *Strings) const {
  if (Strings == nullptr) return;
  refill(Strings, [&] {
    if (RootKey != HKEY_CURRENT_USER) return;
    Store s = load(GetFileName());
    for (const KeyData &k : s.keys) {
      std::string rest;
      if (FCurrentPath.empty()) {
        rest = k.path;
      } else if (k.path.size() > FCurrentPath.size() && under(k.path, FCurrentPath)) {
        rest = k.path.substr(FCurrentPath.size() + 1);
      } else {
        continue;
      }
      std::string child = rest.substr(0, rest.find('\\'));
      if (Strings->IndexOf(child) < 0) Strings->Add(child);
    }
  });
}

namespace {
const Value *find_value(Store &s, const std::string &path, const std::string &name) {
  KeyData *k = s.find(path);
  if (k == nullptr) return nullptr;
  for (const Value &v : k->values) {
    if (SameText(v.name, name)) return &v;
  }
  return nullptr;
}
}  // namespace

bool TRegistry::ValueExists(const std::string &Name) const {
  if (RootKey != HKEY_CURRENT_USER) return false;
  Store s = load(GetFileName());
  return find_value(s, FCurrentPath, Name) != nullptr;
}

void TRegistry::GetValueNames(TStrings *Strings) const {
  if (Strings == nullptr) return;
  refill(Strings, [&] {
    if (RootKey != HKEY_CURRENT_USER) return;
    Store s = load(GetFileName());
    if (KeyData *k = s.find(FCurrentPath)) {
      for (const Value &v : k->values) Strings->Add(v.name);
    }
  });
}

std::string TRegistry::ReadString(const std::string &Name) const {
  if (RootKey != HKEY_CURRENT_USER) return {};
  Store s = load(GetFileName());
  const Value *v = find_value(s, FCurrentPath, Name);
  if (v == nullptr) return {};
  if (v->isInt) throw ERegistryException(Format("Invalid data type for '%s'", {Name}));
  return v->text;
}

int TRegistry::ReadInteger(const std::string &Name) const {
  Store s = RootKey == HKEY_CURRENT_USER ? load(GetFileName()) : Store{};
  const Value *v = find_value(s, FCurrentPath, Name);
  if (v == nullptr || !v->isInt)
    throw ERegistryException(Format("Invalid data type for '%s'", {Name}));
  return static_cast<int>(v->number);
}

void TRegistry::check_writable(const std::string &Name) const {
  if (FReadOnly || RootKey != HKEY_CURRENT_USER || !FOpen) {
    throw ERegistryException(Format("Failed to set data for '%s'", {Name}));
  }
}

namespace {
void put_value(const std::string &file, const std::string &path, Value nv) {
  modify(file, [&](Store &s) {
    KeyData &k = s.create(path);
    for (Value &v : k.values) {
      if (SameText(v.name, nv.name)) {
        v.isInt = nv.isInt;
        v.text = nv.text;
        v.number = nv.number;
        return true;
      }
    }
    k.values.push_back(std::move(nv));
    return true;
  });
}
}  // namespace

void TRegistry::WriteString(const std::string &Name, const std::string &Value) {
  check_writable(Name);
  host::Value v;
  v.name = Name;
  v.text = Value;
  put_value(GetFileName(), FCurrentPath, std::move(v));
}

void TRegistry::WriteInteger(const std::string &Name, int Value) {
  check_writable(Name);
  host::Value v;
  v.name = Name;
  v.isInt = true;
  v.number = static_cast<std::uint32_t>(Value);
  put_value(GetFileName(), FCurrentPath, std::move(v));
}

bool TRegistry::DeleteValue(const std::string &Name) {
  if (FReadOnly || RootKey != HKEY_CURRENT_USER || !FOpen) return false;
  bool found = false;
  modify(GetFileName(), [&](Store &s) {
    KeyData *k = s.find(FCurrentPath);
    if (k == nullptr) return false;
    found = std::erase_if(k->values, [&](const Value &v) { return SameText(v.name, Name); }) > 0;
    return found;
  });
  return found;
}

}  // namespace host
