// table_facts_p.h: internal to the runtime, not installed.
//
// What the optimizer's estimates need to know of the tables of one database
// handle, kept between prepares: a table's rows (estimated from its largest
// rowid) and whether an index is unique.  Index facts hold until the schema
// changes; row counts until the schema or the data changes, from this
// handle or another (SQLite's data version of the file, and its count of
// rows this handle changed).  The statements that ask stay compiled, one per table, so a
// count that has to be read again costs one b-tree descent.
//
// Lifetime: owned by its Database, used by the thread that holds it.
#ifndef ZERK2_ESQL_INTERNAL_TABLE_FACTS_P_H
#define ZERK2_ESQL_INTERNAL_TABLE_FACTS_P_H

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>

#include "esql/internal/sqlite_stmt_p.h"

namespace esql {

class TableFacts {
 public:
  explicit TableFacts(sqlite3 *db) : db_(db) {}
  TableFacts(const TableFacts &) = delete;
  TableFacts &operator=(const TableFacts &) = delete;
  ~TableFacts() = default;

  // Drops everything when the schema generation moved since the last call.
  void use_generation(uint64_t generation);
  // The largest rowid of main table `name` (0 when empty); -1 when there is
  // no such table (an alias, a subquery, a temporary table).
  int64_t rows(const std::string &name);
  // Index `index` of table `table`: whether it is unique and how many
  // columns it has; not unique when there is no such index.
  struct IndexShape {
    bool unique = false;
    int columns = 0;
  };
  IndexShape index(const std::string &table, const std::string &index);

 private:
  struct Rows {
    StmtHandle max_rowid;  // empty: no such table
    int64_t count = -1;
    bool known = false;
    uint64_t data_version = 0;
    int64_t changes = 0;
  };
  uint64_t data_version();

  sqlite3 *db_;
  uint64_t generation_ = 0;
  bool have_generation_ = false;
  std::map<std::string, Rows> rows_;
  std::map<std::string, IndexShape> indexes_;  // table, '\0', index
};

}  // namespace esql

#endif
