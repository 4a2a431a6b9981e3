// Month and weekday names for the date and datetime texts.
#include "esql/value/names_p.h"
#include "esql/value/ascii_p.h"

namespace esql::detail {
namespace {

using ascii::lower;

bool prefix_of(std::string_view word, std::string_view name) {
  if (word.size() < 3 || word.size() > name.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (lower(word[i]) != lower(name[i])) return false;
  return true;
}

}  // namespace

int month_from_word(std::string_view word) {
  for (int m = 0; m < 12; ++m)
    if (prefix_of(word, kMonthNames[m])) return m + 1;
  return 0;
}

int weekday_from_word(std::string_view word) {
  for (int d = 0; d < 7; ++d)
    if (prefix_of(word, kWeekdayNames[d])) return d;
  return -1;
}

size_t match_name(std::string_view text, const std::string_view *names, int count, int &index) {
  for (size_t len : {size_t{0}, size_t{3}}) {
    for (int k = 0; k < count; ++k) {
      const std::string_view name = len == 0 ? names[k] : names[k].substr(0, len);
      if (text.size() < name.size()) continue;
      bool same = true;
      for (size_t i = 0; i < name.size() && same; ++i) same = lower(text[i]) == lower(name[i]);
      if (same) {
        index = k;
        return name.size();
      }
    }
  }
  return 0;
}

}  // namespace esql::detail
