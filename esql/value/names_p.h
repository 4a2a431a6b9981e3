// names_p.h: internal to esql/value.  English month and weekday names, the
// only ones the runtime's client side knows (text is UTF-8, the locale is
// the default one).
#ifndef ZERK2_ESQL_VALUE_NAMES_P_H
#define ZERK2_ESQL_VALUE_NAMES_P_H

#include <string_view>

namespace esql::detail {

inline constexpr std::string_view kMonthNames[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
inline constexpr std::string_view kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};

// 1..12 when `word` is at least three letters and begins a month's name
// (either case), else 0.
int month_from_word(std::string_view word);
// 0..6 likewise for weekday names, else -1.
int weekday_from_word(std::string_view word);
// Length of the longest name of `names` that `text` starts with (either
// case), trying full names first, then three-letter forms; 0 if none.
// `index` gets the name's position.
size_t match_name(std::string_view text, const std::string_view *names, int count, int &index);

}  // namespace esql::detail

#endif
