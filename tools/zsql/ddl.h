// The text of column types and CREATE statements as the catalog describes
// them (syscolumns' coltype and collength, sysindexes' parts).
#ifndef ZERK2_TOOLS_ZSQL_DDL_H
#define ZERK2_TOOLS_ZSQL_DDL_H

#include <string>
#include <vector>

namespace zsql {

// "char(15)", "decimal(8,2)", "datetime year to second", "varchar(30)",
// "interval day(3) to second", with " not null" for the flagged codes.
std::string column_type_text(int ColType, int ColLength);

struct CatalogColumn {
  std::string name;
  int coltype = 0;
  int collength = 0;
};

struct CatalogIndex {
  std::string name;
  bool unique = false;
  // Column numbers from 1; negative for a descending part.
  std::vector<int> parts;
};

// CREATE TABLE with every column, then one CREATE INDEX per index; each
// statement ends with ';' and a line break.
std::string create_table_ddl(const std::string &Table, const std::vector<CatalogColumn> &Columns,
                             const std::vector<CatalogIndex> &Indexes);

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_DDL_H
