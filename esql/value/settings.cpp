// Client settings: a process-wide table of overrides in front of the
// process environment, as a client library keeps its own environment.
#include "esql/value/settings.h"
#include "esql/value/ascii_p.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

namespace esql {
namespace {

struct SettingsTable {
  std::mutex mutex;
  // nullptr: set empty, which hides the process's value as well.
  std::map<std::string, const std::string *, std::less<>> overrides;
  // Every value text ever set; ifx_getenv hands out pointers into it, which
  // must outlive any later override of the same name.
  std::set<std::string, std::less<>> texts;
  std::atomic<uint64_t> generation{0};
};

SettingsTable &table() {
  static SettingsTable t;  // process-wide by the nature of the environment
  return t;
}

}  // namespace

int settings_put(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos || eq == 0) return -1;
  const std::string name(line.substr(0, eq));
  const std::string_view value = line.substr(eq + 1);
  SettingsTable &t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.generation.fetch_add(1, std::memory_order_release);
  if (value.empty()) {
    t.overrides[name] = nullptr;
    return 0;
  }
  const std::string *text = &*t.texts.emplace(value).first;
  t.overrides[name] = text;
  return 0;
}

uint64_t settings_generation() { return table().generation.load(std::memory_order_acquire); }

const char *settings_get_cstr(const char *name) {
  if (name == nullptr || *name == '\0') return nullptr;
  {
    SettingsTable &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.overrides.find(std::string_view(name));
    if (it != t.overrides.end()) return it->second != nullptr ? it->second->c_str() : nullptr;
  }
  const char *env = std::getenv(name);
  return env != nullptr && *env != '\0' ? env : nullptr;
}

std::optional<std::string> settings_get(std::string_view name) {
  const char *v = settings_get_cstr(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

DbDateFormat parse_dbdate(std::string_view text) {
  DbDateFormat f;
  DbDateFormat result;
  int count = 0;
  bool seen_m = false, seen_d = false, seen_y = false;
  size_t i = 0;
  using ascii::upper;
  while (i < text.size() && count < 3) {
    const char c = upper(text[i]);
    if (c == 'M' && !seen_m) {
      seen_m = true;
    } else if (c == 'D' && !seen_d) {
      seen_d = true;
    } else if (c == 'Y' && !seen_y && i + 1 < text.size() &&
               (text[i + 1] == '2' || text[i + 1] == '4')) {
      seen_y = true;
      f.four_digit_year = text[i + 1] == '4';
      ++i;
    } else {
      return result;  // not a DBDATE: the default
    }
    f.order[count++] = c;
    ++i;
  }
  if (count < 3) return result;
  f.separator = '/';
  if (i < text.size()) {
    const char s = text[i];
    if (s == '/' || s == '-' || s == '.')
      f.separator = s;
    else if (s == '0')
      f.separator = '\0';
  }
  return f;
}

char parse_dbcentury(std::string_view text) {
  if (text.size() == 1 && (text[0] == 'P' || text[0] == 'F' || text[0] == 'C' || text[0] == 'R'))
    return text[0];
  return 'R';
}

DbMoneyFormat parse_dbmoney(std::string_view text) {
  DbMoneyFormat m;
  if (text.empty()) return m;
  const size_t sep = text.find_first_of(".,");
  if (sep == std::string_view::npos) {
    m.front = std::string(text);
    return m;
  }
  m.front = std::string(text.substr(0, sep));
  m.decimal = text[sep];
  m.back = std::string(text.substr(sep + 1));
  return m;
}

ClientSettings current_settings() {
  ClientSettings s;
  if (const char *v = settings_get_cstr("DBDATE"))
    s.dbdate = parse_dbdate(v);
  else if (const char *g = settings_get_cstr("GL_DATE"))
    s.gl_date = g;
  if (const char *v = settings_get_cstr("DBCENTURY")) s.dbcentury = parse_dbcentury(v);
  if (const char *v = settings_get_cstr("DBMONEY")) s.dbmoney = parse_dbmoney(v);
  if (const char *v = settings_get_cstr("DBTIME"))
    s.datetime_format = v;
  else if (const char *g = settings_get_cstr("GL_DATETIME"))
    s.datetime_format = g;
  return s;
}

}  // namespace esql
