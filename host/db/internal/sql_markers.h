#ifndef ZERK2_HOST_DB_INTERNAL_SQL_MARKERS_H
#define ZERK2_HOST_DB_INTERNAL_SQL_MARKERS_H
// Internal to host/db: finds `:name` parameter markers in SQL text.

#include <string>
#include <string_view>
#include <vector>

namespace host::internal {

// The text with every marker replaced by `?`, and the marker names in order
// of appearance (one entry per marker, repeated names repeated).
struct ScannedSql {
  std::string text;
  std::vector<std::string> names;
};

// Scans Informix SQL text for `:name` markers.  Text inside single- or
// double-quoted literals and inside `--`, `/* */` and `{ }` comments is left
// alone.  A colon is a marker only when it does not follow a letter, digit,
// underscore or another colon and is followed by a name: so `a::int` casts,
// `stores:customer` database qualifiers and `12:30` time literals stay as
// they are.  A name is a run of letters, digits and underscores, or a
// double-quoted text (`:"order date"`), whose quotes are not part of it.
ScannedSql ScanSqlMarkers(std::string_view sql);

}  // namespace host::internal

#endif  // ZERK2_HOST_DB_INTERNAL_SQL_MARKERS_H
