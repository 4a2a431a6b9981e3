// comma_locale.h: puts the process under a C locale whose decimal point is a
// comma, as a GUI application's setlocale(LC_ALL, "") does on a German or
// French desktop. Library code must not change its number text under it.
//
// A locale the system has is used as it is; otherwise one is compiled with
// localedef into a cache directory shared by the test processes (under the
// temporary directory), and LOCPATH points there.
#ifndef ZERK2_TESTS_SUPPORT_COMMA_LOCALE_H
#define ZERK2_TESTS_SUPPORT_COMMA_LOCALE_H

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace zerk2_test {

inline bool comma_is_decimal_point() {
  const std::lconv *lc = std::localeconv();
  return lc != nullptr && std::string(lc->decimal_point) == ",";
}

// Sets LC_ALL to a comma-decimal locale. False, with the reason in why,
// when none can be had; the caller then skips.
inline bool use_comma_locale(std::string &why) {
  for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr && comma_is_decimal_point()) return true;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path cache =
      fs::temp_directory_path(ec) / ("zerk2-test-locales-" + std::to_string(::getuid()));
  const fs::path target = cache / "de_DE.UTF-8";
  if (!fs::exists(target, ec)) {
    fs::create_directories(cache, ec);
    // Compiled aside and renamed into place, so a parallel test process
    // never sees half a locale.
    std::string work = (cache / "build.XXXXXX").string();
    if (::mkdtemp(work.data()) == nullptr) {
      why = "cannot make a directory under " + cache.string();
      return false;
    }
    const fs::path built = fs::path(work) / "de_DE.UTF-8";
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + built.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !fs::exists(built, ec)) {
      fs::remove_all(work, ec);
      why = "no comma-decimal locale installed and localedef could not build de_DE.UTF-8";
      return false;
    }
    fs::rename(built, target, ec);  // losing the race to another process is fine
    fs::remove_all(work, ec);
  }
  ::setenv("LOCPATH", cache.c_str(), 1);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr || !comma_is_decimal_point()) {
    std::setlocale(LC_ALL, "C");
    why = "the locale built with localedef in " + cache.string() + " does not load";
    return false;
  }
  return true;
}

// Back to the "C" locale every program starts in.
inline void use_c_locale() {
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LOCPATH");
}

}  // namespace zerk2_test

#endif
