// name_list.h: internal to host/db, not installed.
//
// The ';'-separated name lists of FieldByName-style calls ("id;name"):
// each name trimmed, empty ones skipped.
#ifndef ZERK2_HOST_DB_INTERNAL_NAME_LIST_H
#define ZERK2_HOST_DB_INTERNAL_NAME_LIST_H

#include <string>
#include <string_view>

#include "host/rtl/sysutils.h"

namespace host {

// Calls each(name) for every name of the list, in order.
template <class F>
void for_each_listed_name(std::string_view names, F &&each) {
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t end = names.find(';', start);
    if (end == std::string_view::npos) end = names.size();
    const std::string name = Trim(names.substr(start, end - start));
    if (!name.empty()) each(name);
    start = end + 1;
  }
}

}  // namespace host

#endif
