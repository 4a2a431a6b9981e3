// exec_p.h: internal to the runtime, not installed.
//
// Running one translated statement: the actions the core performs itself
// (databases, transactions, settings, table locks) and the SQLite statements
// of ordinary SQL, with parameters bound and the status figures left in the
// status record.
#ifndef ZERK2_ESQL_INTERNAL_EXEC_P_H
#define ZERK2_ESQL_INTERNAL_EXEC_P_H

#include <sqlite3.h>

#include <string_view>

#include "client/ifxApi.h"
#include "esql/internal/connection_p.h"
#include "esql/internal/row_p.h"

namespace esql {

// Translates text on the current connection's open database (-349 without
// one).  Database-level statements (CREATE DATABASE, DATABASE) need no open
// database: they are translated with an empty catalog.
std::shared_ptr<Prepared> translate_on(Connection &c, std::string_view text);

// Executes p on c.  in binds the markers, out receives the row of a
// singleton SELECT.  Returns 0 or 100.
int execute(Connection &c, Prepared &p, const ifx_sqlda_t *in, ifx_sqlda_t *out,
            LocatorBuffers &locs);

// Binds the input descriptor to the main statement's markers (and the
// current row of a WHERE CURRENT OF cursor).
void bind_inputs(Connection &c, Prepared &p, sqlite3_stmt *st, const ifx_sqlda_t *in);

// How a statement type touches a table, for lock errors.
Op op_of(int statement_type);

// Writes the current row of st (or a kept row) into the output descriptor.
// Sets sqlwarn1 when a value was cut.
void deliver(sqlite3_stmt *st, const Prepared &p, ifx_sqlda_t *out, LocatorBuffers &locs);
void deliver(const Row &row, const Prepared &p, ifx_sqlda_t *out, LocatorBuffers &locs);

// The locator buffers owned by a descriptor that describe allocated, or
// nullptr for an application's descriptor.
LocatorBuffers *descriptor_locators(ifx_sqlda_t *out);

}  // namespace esql

#endif
