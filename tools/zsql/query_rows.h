// QueryRows: an open dataset's rows as text, one row at a time.
//
// Each column keeps the Informix type its cursor described (CHAR or
// VARCHAR, a DECIMAL's scale, a DATETIME's qualifier), so values come out as
// the server's tools write them: CHAR without its padding, DECIMAL and
// MONEY with their scale, DATE in the DBDATE order, DATETIME as
// "yyyy-mm-dd hh:mm:ss" cut to its fields.
//
// The dataset is referenced, not owned, and must stay open while rows are
// read.  With a scroll cursor nothing is cached, so a long result keeps
// memory flat.
#ifndef ZERK2_TOOLS_ZSQL_QUERY_ROWS_H
#define ZERK2_TOOLS_ZSQL_QUERY_ROWS_H

#include <string>
#include <vector>

#include "tools/zsql/row.h"

namespace host {
class TField;
}
namespace zerk2 {
class TIDataset;
}

namespace zsql {

// The order and separator of DATE text, from a DBDATE value ("MDY4/",
// "DMY4-", "Y4MD."); years always with four digits.
struct DateStyle {
  char order[3] = {'M', 'D', 'Y'};
  char separator = '/';  // '\0' for none
};
DateStyle parse_dbdate(const char *Value);
std::string date_text(int Year, int Month, int Day, const DateStyle &Style);

class QueryRows {
 public:
  explicit QueryRows(zerk2::TIDataset &DataSet);

  const std::vector<Column> &columns() const { return columns_; }
  // The next row (the first at the first call); false after the last.
  bool next(RowText &Row);
  // Values of the current row, for callers that move the dataset
  // themselves.
  void current(RowText &Row) const;

 private:
  struct Source {
    host::TField *field;
    int sqltype;
    int sqllen;
  };
  void text_of(const Source &S, FieldText &Out) const;

  zerk2::TIDataset &ds_;
  std::vector<Column> columns_;
  std::vector<Source> sources_;
  DateStyle dates_;
  bool started_ = false;
};

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_QUERY_ROWS_H
