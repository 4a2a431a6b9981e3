// Per-thread status record: the sqlca that fnsqlca hands out.
#include "esql/internal/status_p.h"

#include <algorithm>
#include <cstring>

namespace esql {

namespace {
thread_local ifx_sqlca_t tls_sqlca = [] {
  ifx_sqlca_t s{};
  std::memset(&s.sqlwarn, ' ', sizeof s.sqlwarn);
  return s;
}();
}  // namespace

ifx_sqlca_t& sqlca() { return tls_sqlca; }

void clear_status() {
  ifx_sqlca_t& s = tls_sqlca;
  s.sqlcode = 0;
  std::memset(s.sqlerrm, 0, sizeof s.sqlerrm);
  std::memset(s.sqlerrp, 0, sizeof s.sqlerrp);
  std::fill(std::begin(s.sqlerrd), std::end(s.sqlerrd), 0);
  std::memset(&s.sqlwarn, ' ', sizeof s.sqlwarn);
}

int set_error(int sqlcode, int isam, std::string_view errm, int offset) {
  ifx_sqlca_t& s = tls_sqlca;
  s.sqlcode = sqlcode;
  s.sqlerrd[1] = isam;
  s.sqlerrd[4] = offset;
  std::memset(s.sqlerrm, 0, sizeof s.sqlerrm);
  std::memcpy(s.sqlerrm, errm.data(), std::min(errm.size(), sizeof s.sqlerrm - 1));
  return sqlcode;
}

int set_error(const Error& e) { return set_error(e.sqlcode(), e.isam(), e.errm(), e.offset()); }

void set_warning(int n) {
  char* flags = &tls_sqlca.sqlwarn.sqlwarn0;
  if (n >= 1 && n <= 7) flags[n] = 'W';
  flags[0] = 'W';
}

}  // namespace esql

extern "C" ifx_sqlca_t* fnsqlca(void) { return &esql::sqlca(); }
