#include "host/db/internal/sql_markers.h"

namespace host::internal {

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Index one past the end of a literal or comment that starts at `pos`, or
// `pos` itself when nothing of the kind starts there.  An unterminated one
// runs to the end of the text.
std::size_t SkipQuotedOrComment(std::string_view sql, std::size_t pos) {
  const char c = sql[pos];
  const auto find_or_end = [&](std::string_view what, std::size_t from) {
    const std::size_t at = sql.find(what, from);
    return at == std::string_view::npos ? sql.size() : at + what.size();
  };
  if (c == '\'' || c == '"') {
    // A doubled quote inside the literal reads as two adjacent literals,
    // which skips it correctly without special handling.
    return find_or_end(std::string_view(&sql[pos], 1), pos + 1);
  }
  if (c == '-' && pos + 1 < sql.size() && sql[pos + 1] == '-') return find_or_end("\n", pos + 2);
  if (c == '/' && pos + 1 < sql.size() && sql[pos + 1] == '*') return find_or_end("*/", pos + 2);
  if (c == '{') return find_or_end("}", pos + 1);
  return pos;
}

}  // namespace

ScannedSql ScanSqlMarkers(std::string_view sql) {
  ScannedSql out;
  out.text.reserve(sql.size());
  std::size_t pos = 0;
  while (pos < sql.size()) {
    const std::size_t skipped = SkipQuotedOrComment(sql, pos);
    if (skipped != pos) {
      out.text.append(sql.substr(pos, skipped - pos));
      pos = skipped;
      continue;
    }
    const char c = sql[pos];
    if (c != ':') {
      out.text.push_back(c);
      ++pos;
      continue;
    }
    if (pos + 1 < sql.size() && sql[pos + 1] == ':') {  // a cast: keep both colons
      out.text.append("::");
      pos += 2;
      continue;
    }
    const bool after_word = pos > 0 && IsNameChar(sql[pos - 1]);
    std::size_t end = pos + 1;
    std::string name;
    if (!after_word && end < sql.size() && sql[end] == '"') {
      const std::size_t close = sql.find('"', end + 1);
      if (close != std::string_view::npos && close > end + 1) {
        name = std::string(sql.substr(end + 1, close - end - 1));
        end = close + 1;
      }
    } else if (!after_word) {
      while (end < sql.size() && IsNameChar(sql[end])) ++end;
      name = std::string(sql.substr(pos + 1, end - pos - 1));
    }
    if (name.empty()) {
      out.text.push_back(c);
      ++pos;
      continue;
    }
    out.text.push_back('?');
    out.names.push_back(std::move(name));
    pos = end;
  }
  return out;
}

}  // namespace host::internal
