/*
 * Turns registry calls into reads or updates of a text file; the object holds no key data, only
 * the current path and two flags. Names are resolved to a normalized path, then reads search a
 * freshly loaded Store, while changes hand modify a callback that returns true if it altered the
 * Store. Writing or deleting a value needs a successful OpenKey first. The default file name is
 * the one state shared between instances, and a mutex guards it.
 */
#include "host/rtl/registry.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "host/rtl/exception.h"
#include "host/rtl/format.h"
#include "host/rtl/internal/registry_file_p.h"
#include "host/rtl/strings.h"
#include "host/rtl/sysutils.h"
#include "host/rtl/scope_guard.h"

namespace host {

using namespace registry_file;

namespace {

std::mutex g_default_mutex;
std::string g_default_file;  // set by SetDefaultFileName

}  // namespace

void TRegistry::SetDefaultFileName(const std::string &Path) {
  std::lock_guard lock(g_default_mutex);
  // An empty Path brings back the lookup through the environment.
  g_default_file = Path;
}

std::string TRegistry::DefaultFileName() {
  {
    std::lock_guard lock(g_default_mutex);
    if (!g_default_file.empty()) return g_default_file;
  }
  if (const char *env = std::getenv("ZERK2_REGISTRY_FILE"); env != nullptr && *env != '\0')
    return env;
  // A relative XDG_CONFIG_HOME is ignored and HOME is tried next.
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

// With "A\B" open, "C/D" gives "A\B\C\D" and "\C" gives "C". An empty Key gives the open key
// itself.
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
    // The test and the creation share one callback, so both work on the same loaded Store.
    modify(file, [&](Store &s) {
      ok = true;
      if (path.empty() || s.exists(path)) return false;
      s.create(path);
      return true;
    });
  } else {
    ok = load(file).exists(path);
  }
  // A failed open leaves the previously opened key and its read-only flag as they were.
  if (ok) {
    FCurrentPath = path;
    FOpen = true;
    FReadOnly = false;
  }
  return ok;
}

bool TRegistry::OpenKeyReadOnly(const std::string &Key) {
  if (!OpenKey(Key, false)) return false;
  // Must follow OpenKey, which resets the flag on success.
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  FCurrentPath.clear();
  FOpen = false;
  FReadOnly = false;
}

// Returns true for a key that already exists too, and does not change which key is open.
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
// True for key itself and for whatever lies below it. The separator test keeps "Software" from
// matching under "Soft": the character at index 4 is 'w', not '\'.
bool under(const std::string &path, const std::string &key) {
  return SameText(path, key) || (path.size() > key.size() && path[key.size()] == '\\' &&
                                 SameText(std::string_view(path).substr(0, key.size()), key));
}

// Clears Strings and lets `fill` add the names, all inside one update; the
// update is closed even when reading the store throws.
template <class F>
void refill(TStrings *Strings, F &&fill) {
  Strings->BeginUpdate();
  ScopeGuard end_update([&] { Strings->EndUpdate(); });
  Strings->Clear();
  fill();
  end_update.finish();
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
      // found gathers the hits over all keys, since one deletion can remove a whole subtree.
      found = found || hit;
      return hit;
    });
    return found;
  });
  // The open key may have been the deleted one or one of its subkeys; staying open would let a
  // later write bring it back.
  if (found && FOpen && under(FCurrentPath, path)) CloseKey();
  return found;
}

void TRegistry::GetKeyNames(TStrings *Strings) const {
  if (Strings == nullptr) return;
  refill(Strings, [&] {
    // The list has been cleared by now, so another root yields an empty list rather than the old
    // content.
    if (RootKey != HKEY_CURRENT_USER) return;
    Store s = load(GetFileName());
    for (const KeyData &k : s.keys) {
      std::string rest;
      // At the root there is no prefix to cut off, and under would match nothing for an empty key.
      if (FCurrentPath.empty()) {
        rest = k.path;
      } else if (k.path.size() > FCurrentPath.size() && under(k.path, FCurrentPath)) {
        rest = k.path.substr(FCurrentPath.size() + 1);
      } else {
        continue;
      }
      // Only the next path part counts: with "A" open, "A\B\C" and "A\B\D" both give "B", and the
      // IndexOf test adds it once.
      std::string child = rest.substr(0, rest.find('\\'));
      if (Strings->IndexOf(child) < 0) Strings->Add(child);
    }
  });
}

namespace {
// The result points into s, so the caller must keep that Store alive while using it.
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
  if (v->is_int) throw ERegistryException(Format("Invalid data type for '%s'", {Name}));
  return v->text;
}

int TRegistry::ReadInteger(const std::string &Name) const {
  // Another root gets an empty Store, so it ends in the same exception as a missing value.
  Store s = RootKey == HKEY_CURRENT_USER ? load(GetFileName()) : Store{};
  const Value *v = find_value(s, FCurrentPath, Name);
  if (v == nullptr || !v->is_int)
    throw ERegistryException(Format("Invalid data type for '%s'", {Name}));
  return static_cast<int>(v->number);
}

// A read-only key, another root and no open key all raise the same message.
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
        // Overwriting in place keeps the value's position and the spelling of its name; is_int is
        // copied too, so a write may turn text into a number or back.
        v.is_int = nv.is_int;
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
  // The parameter Value hides the type of that name, hence the qualified host::Value.
  host::Value v;
  v.name = Name;
  v.text = Value;
  put_value(GetFileName(), FCurrentPath, std::move(v));
}

void TRegistry::WriteInteger(const std::string &Name, int Value) {
  check_writable(Name);
  host::Value v;
  v.name = Name;
  v.is_int = true;
  // Negative numbers are kept as their 32-bit pattern: -1 becomes FFFFFFFF, and ReadInteger's cast
  // turns it back into -1.
  v.number = static_cast<std::uint32_t>(Value);
  put_value(GetFileName(), FCurrentPath, std::move(v));
}

bool TRegistry::DeleteValue(const std::string &Name) {
  // Unlike the Write methods, this reports a key that cannot be written by returning false.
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
