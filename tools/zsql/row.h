// What a result row is to the shell: columns with a name and a kind, and per
// row one text per column, or NULL.  Values are text by the time they reach
// a writer; the kind only decides alignment and JSON's number or string.
#ifndef ZERK2_TOOLS_ZSQL_ROW_H
#define ZERK2_TOOLS_ZSQL_ROW_H

#include <string>
#include <vector>

namespace zsql {

enum class ColumnKind { Text, Number };

struct Column {
  std::string name;
  ColumnKind kind = ColumnKind::Text;
};

struct FieldText {
  std::string text;
  bool null = false;
};

using RowText = std::vector<FieldText>;

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_ROW_H
