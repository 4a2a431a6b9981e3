// TRegistry: keys and named values under HKEY_CURRENT_USER, kept in a
// per-user file.
//
// File location, first that applies:
//   1. TRegistry::FileName set on the instance;
//   2. TRegistry::SetDefaultFileName(path) (process-wide, for tests);
//   3. the environment variable ZERK2_REGISTRY_FILE;
//   4. $XDG_CONFIG_HOME/zerk2/registry, else $HOME/.config/zerk2/registry.
// The file is re-read by every operation and every change rewrites it whole
// under an advisory lock (<file>.lock): written to a temporary file, flushed
// and renamed over the old one, so a crash leaves the old or the new file,
// never half of one.  The file is created with mode 0600 and a missing
// zerk2 folder with mode 0700.  A damaged file raises ERegistryException
// naming the file and line; nothing is silently dropped.
//
// Key and value names are case-insensitive and keep their case; a key path
// uses '\' between its parts, a leading '\' makes it absolute, otherwise it
// is taken relative to the open key.  Only HKEY_CURRENT_USER is backed;
// opening a key under another root fails (returns false).  An instance
// belongs to one thread; separate instances (and processes) may share the file.
#ifndef ZERK2_HOST_RTL_REGISTRY_H
#define ZERK2_HOST_RTL_REGISTRY_H

#include <cstdint>
#include <string>

#include "host/rtl/object.h"

namespace host {

class TStrings;

using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

class TRegistry : public TObject {
 public:
  TRegistry() = default;
  ~TRegistry() override = default;

  HKEY RootKey = HKEY_CURRENT_USER;
  // Empty: the default location (see above).
  std::string FileName;

  static void SetDefaultFileName(const std::string &Path);
  // The file this process uses when an instance names none.
  static std::string DefaultFileName();
  std::string GetFileName() const;

  // Opens Key; with CanCreate a missing key (and its parents) is created.
  // Returns false when the key does not exist and may not be created.
  bool OpenKey(const std::string &Key, bool CanCreate);
  // Opens an existing key for reading only; writes then raise.
  bool OpenKeyReadOnly(const std::string &Key);
  void CloseKey();
  const std::string &GetCurrentPath() const noexcept { return FCurrentPath; }
  bool HasCurrentKey() const noexcept { return FOpen; }

  bool CreateKey(const std::string &Key);
  bool KeyExists(const std::string &Key) const;
  // Deletes the key with its subkeys and values; false if it did not exist.
  bool DeleteKey(const std::string &Key);
  void GetKeyNames(TStrings *Strings) const;

  bool ValueExists(const std::string &Name) const;
  // The open key's value names, in the order they were first written.
  void GetValueNames(TStrings *Strings) const;
  // A missing value reads as ""; an integer value raises
  // ERegistryException "Invalid data type for '%s'".
  std::string ReadString(const std::string &Name) const;
  void WriteString(const std::string &Name, const std::string &Value);
  // A missing or non-integer value raises "Invalid data type for '%s'".
  int ReadInteger(const std::string &Name) const;
  void WriteInteger(const std::string &Name, int Value);
  bool DeleteValue(const std::string &Name);

 private:
  std::string resolve(const std::string &Key) const;
  void check_writable(const std::string &Name) const;

  std::string FCurrentPath;
  bool FOpen = false;
  bool FReadOnly = false;
};

}  // namespace host

#endif  // ZERK2_HOST_RTL_REGISTRY_H
