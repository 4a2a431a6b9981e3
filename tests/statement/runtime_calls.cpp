// The wrapped cursor entry points of the statement test program: each counts
// its call and passes it on to the runtime unchanged.
#include "tests/statement/runtime_calls.h"

#include "client/ifxApi.h"

namespace {
zerk2::statement_test::RuntimeCalls totals;
}

extern "C" {
int __real_sqli_curs_open(int one, ifx_cursor_t *cursor, ifx_sqlda_t *in, void *r1, void *r2,
                          int zero, int zero2);
int __real_sqli_curs_fetch(int one, ifx_cursor_t *cursor, void *r1, ifx_sqlda_t *out, void *r2,
                           ifx_fetch_spec_t *spec);
int __real_sqli_curs_close(int one, ifx_cursor_t *cursor);

int __wrap_sqli_curs_open(int one, ifx_cursor_t *cursor, ifx_sqlda_t *in, void *r1, void *r2,
                          int zero, int zero2) {
  ++totals.opens;
  return __real_sqli_curs_open(one, cursor, in, r1, r2, zero, zero2);
}

int __wrap_sqli_curs_fetch(int one, ifx_cursor_t *cursor, void *r1, ifx_sqlda_t *out, void *r2,
                           ifx_fetch_spec_t *spec) {
  ++totals.fetches;
  return __real_sqli_curs_fetch(one, cursor, r1, out, r2, spec);
}

int __wrap_sqli_curs_close(int one, ifx_cursor_t *cursor) {
  ++totals.closes;
  return __real_sqli_curs_close(one, cursor);
}
}

namespace zerk2::statement_test {
RuntimeCalls runtime_calls() { return totals; }
}  // namespace zerk2::statement_test
