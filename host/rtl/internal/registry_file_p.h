// registry_file_p.h: internal to host/rtl, not installed.
//
// The registry's file: its keys and values in memory (Store), reading and
// writing the text format, and the advisory lock one read-modify-write holds.
// TRegistry (registry.cpp) works on it; the format is described in
// host/rtl/README.md.
#ifndef ZERK2_HOST_RTL_INTERNAL_REGISTRY_FILE_P_H
#define ZERK2_HOST_RTL_INTERNAL_REGISTRY_FILE_P_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/rtl/sysutils.h"

namespace host::registry_file {

struct Value {
  std::string name;
  bool is_int = false;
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

// Joins the parts of a key path by '\', dropping empty parts ('/' also splits).
std::string normalize(const std::string &path);

// The file's keys; an empty store when the file does not exist yet.
// ERegistryException naming the file and the line for a damaged file.
Store load(const std::string &file);

// Replaces the file by store's contents (a temporary file renamed over it).
void save(const std::string &file, const Store &store);

// Holds the advisory lock of a registry file for one read-modify-write.
class FileLock {
 public:
  // Creates the file's folder when missing; ERegistryException on failure.
  explicit FileLock(const std::string &file);
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;
  ~FileLock();

 private:
  int fd_ = -1;
};

// Loads the file under its lock, lets change edit the store, and saves it
// when change returns true.
template <class F>
void modify(const std::string &file, F &&change) {
  FileLock lock(file);
  Store store = load(file);
  if (change(store)) save(file, store);
}

}  // namespace host::registry_file

#endif
