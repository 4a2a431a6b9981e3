// Result writers: a result set as an aligned table, CSV or JSON, written row
// by row as the rows arrive, so that a long result starts at once and keeps
// memory flat.
//
// The table writer holds back the first rows (kTableSample of them) to find
// the column widths; later rows wider than that widen their cells and lose
// the alignment, they are never cut.  CSV follows RFC 4180 (a header line,
// fields quoted when they hold a comma, a quote or a line break; NULL is an
// empty field).  JSON is an array of objects, one per line, numbers as
// numbers and NULL as null.
//
// A writer writes into an Output it does not own; one result per begin/end.
#ifndef ZERK2_TOOLS_ZSQL_RESULT_WRITER_H
#define ZERK2_TOOLS_ZSQL_RESULT_WRITER_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/zsql/output.h"
#include "tools/zsql/row.h"

namespace zsql {

enum class Format { Table, Csv, Json };

// "table", "csv", "json" (any case); nothing else.
std::optional<Format> parse_format(std::string_view Name);
std::string_view format_name(Format F);

class ResultWriter {
 public:
  virtual ~ResultWriter() = default;
  virtual void begin(const std::vector<Column> &Columns) = 0;
  virtual void row(const RowText &Values) = 0;
  // Ends the result (the table's closing line and row count, JSON's ']').
  virtual void end() = 0;
};

inline constexpr int kTableSample = 100;

std::unique_ptr<ResultWriter> make_writer(Format F, Output &Out);

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_RESULT_WRITER_H
