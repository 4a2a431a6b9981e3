// catalog_p.h: SQL the DDL translation writes into the catalog.
#ifndef ZERK2_ESQL_SQL_INTERNAL_CATALOG_P_H
#define ZERK2_ESQL_SQL_INTERNAL_CATALOG_P_H

#include <string>
#include <vector>

#include "esql/sql/translator.h"

namespace esql::sql {

// INSERT INTO syscolumns of `cols`, numbered from first_colno, for the table
// whose tabid `tabid_sql` yields.
std::string catalog_insert_columns(const std::string &tabid_sql,
                                   const std::vector<CatalogColumn> &cols, int first_colno);

}  // namespace esql::sql

#endif
