/*
 * Maps output formats to and from their names and creates the writer for a format; both switches
 * treat Table as the fallback after the switch, so each path returns a value.
 */
#include "tools/zsql/result_writer.h"

#include <cctype>
#include <string>

#include "tools/zsql/internal/writers_p.h"

namespace zsql {

std::optional<Format> parse_format(std::string_view Name) {
  std::string lower;
  // The cast to unsigned char matters because tolower() is undefined for negative values other
  // than EOF.
  for (char c : Name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "table") return Format::Table;
  if (lower == "csv") return Format::Csv;
  if (lower == "json") return Format::Json;
  return std::nullopt;
}

std::string_view format_name(Format F) {
  switch (F) {
    case Format::Csv:
      return "csv";
    case Format::Json:
      return "json";
    case Format::Table:
      break;
  }
  return "table";
}

std::unique_ptr<ResultWriter> make_writer(Format F, Output &Out) {
  switch (F) {
    case Format::Csv:
      return internal::make_csv_writer(Out);
    case Format::Json:
      return internal::make_json_writer(Out);
    case Format::Table:
      break;
  }
  return internal::make_table_writer(Out);
}

}  // namespace zsql
