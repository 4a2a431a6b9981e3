// explain_p.h: internal to the runtime, not installed.
//
// The optimizer's view of a statement as the runtime reports it: estimates
// of the rows it returns or touches and of its cost (sqlerrd[0] and [3]
// after PREPARE and OPEN), and the plan SET EXPLAIN ON appends to its file,
// both drawn from SQLite's EXPLAIN QUERY PLAN and the tables' sizes.
//
// Threading: called by the thread holding the connection.
#ifndef ZERK2_ESQL_INTERNAL_EXPLAIN_P_H
#define ZERK2_ESQL_INTERNAL_EXPLAIN_P_H

#include "esql/internal/database_p.h"

namespace esql {

// Works out p's estimates once (kept in p) and leaves them in sqlerrd[0] and
// sqlerrd[3].  Statements other than SELECT, INSERT, UPDATE and DELETE have
// none (0).
void report_estimates(Database &db, Prepared &p);

// Appends p's plan to the database's explain file:
//   QUERY:
//   ------
//   <statement text>
//
//   Estimated Cost: <n>
//   Estimated # of Rows Returned: <n>
//
//     1) <step>
//        2) <nested step>
// A file that cannot be written does not fail the statement.
void write_explain(Database &db, Prepared &p);

// Whether statements of this type have a plan.
bool has_plan(int statement_type);

}  // namespace esql

#endif
