// Per-thread status record: the sqlca that fnsqlca hands out.
#include "esql/internal/status_p.h"

#include <cxxabi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

namespace esql {

thread_local constinit ifx_sqlca_t tls_sqlca = clean_status();

int set_error(int sqlcode, int isam, std::string_view errm, int offset) {
  ifx_sqlca_t &s = tls_sqlca;
  s.sqlcode = sqlcode;
  s.sqlerrd[1] = isam;
  s.sqlerrd[4] = offset;
  std::memset(s.sqlerrm, 0, sizeof s.sqlerrm);
  if (!errm.empty())  // an empty view may hold no pointer at all
    std::memcpy(s.sqlerrm, errm.data(), std::min(errm.size(), sizeof s.sqlerrm - 1));
  return sqlcode;
}

int set_error(const Error &e) { return set_error(e.sqlcode(), e.isam(), e.errm(), e.offset()); }

bool resource_errno(int err) { return err == EMFILE || err == ENFILE || err == ENOMEM; }

Error resource_error(int err) {
  if (err == ENOMEM) return Error(-1211, -ENOMEM);
  return Error(-err, -err);
}

namespace {

// The readable name of the exception's dynamic type ("std::runtime_error").
std::string type_name(const std::exception &e) {
  const char *mangled = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? demangled.get() : mangled;
}

}  // namespace

int set_internal_error(const std::exception *e) noexcept {
  try {
    if (e == nullptr) return set_error(kInternalError, 0, "unknown exception");
    return set_error(kInternalError, 0, type_name(*e) + ": " + e->what());
  } catch (const std::bad_alloc &) {
    return set_error(-1211);
  }
}

void set_warning(int n) {
  // The eight flags are consecutive characters; worked on as an array.
  char flags[sizeof tls_sqlca.sqlwarn];
  std::memcpy(flags, &tls_sqlca.sqlwarn, sizeof flags);
  if (n >= 1 && n <= 7) flags[n] = 'W';
  flags[0] = 'W';
  std::memcpy(&tls_sqlca.sqlwarn, flags, sizeof flags);
}

}  // namespace esql

extern "C" ifx_sqlca_t *fnsqlca(void) { return &esql::sqlca(); }
