// ddl_p.h: texts shared by the CREATE, DROP, ALTER and RENAME translations.
#ifndef ZERK2_ESQL_SQL_INTERNAL_DDL_P_H
#define ZERK2_ESQL_SQL_INTERNAL_DDL_P_H

#include <string>

namespace esql::sql {

// The prefix of the partial index that keeps a unique index to one NULL.
inline constexpr const char *kOneNullPrefix = "zk_null_";

// A subquery giving the tabid of a table of this name in systables.
std::string tabid_of(const std::string &name);
// The trigger that hands out SERIAL values: 0 takes the next value; a
// larger explicit value moves the counter up.
std::string serial_trigger(const std::string &name, const std::string &serial_col, bool temp);

}  // namespace esql::sql

#endif
