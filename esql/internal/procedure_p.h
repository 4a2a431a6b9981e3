// procedure_p.h: internal to the runtime, not installed.
// Running registered procedures for EXECUTE PROCEDURE.
#ifndef ZERK2_ESQL_INTERNAL_PROCEDURE_P_H
#define ZERK2_ESQL_INTERNAL_PROCEDURE_P_H

#include <vector>

#include "client/ifxApi.h"
#include "esql/internal/connection_p.h"
#include "esql/internal/row_p.h"

namespace esql {

// Fills p.t.columns from the registration (-674 when unknown).
void describe_procedure(Prepared &p);
// Evaluates the arguments, calls the body, returns its rows in storage form.
std::vector<Row> run_procedure(Connection &c, Prepared &p, const ifx_sqlda_t *in);
// EXECUTE PROCEDURE through sqli_exec: the first row into out; 100 for none.
int run_procedure_once(Connection &c, Prepared &p, const ifx_sqlda_t *in, ifx_sqlda_t *out,
                       LocatorBuffers &locs);

}  // namespace esql

#endif
