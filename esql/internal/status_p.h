// status_p.h: internal to the runtime, not installed.
//
// The per-thread status record and the one exception type the runtime's
// internals throw.  Every entry point clears the record on entry and, when a
// runtime call fails, converts the exception into sqlcode / sqlerrd[1] /
// sqlerrm / sqlerrd[4] in one place (guard()), so no failure can leave a
// stale or half-written status behind.
#ifndef ZERK2_ESQL_INTERNAL_STATUS_P_H
#define ZERK2_ESQL_INTERNAL_STATUS_P_H

#include <cstddef>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "client/ifxApi.h"
#include "esql/sql/translator.h"

namespace esql {

// A failure as a server reports it: the SQL code, the ISAM code (0 when the
// server gives none), the text that replaces %s in the message, and the
// offset of the error in the statement text.
class Error : public std::exception {
 public:
  explicit Error(int sqlcode, int isam = 0, std::string errm = {}, int offset = 0)
      : sqlcode_(sqlcode), isam_(isam), errm_(std::move(errm)), offset_(offset) {}
  const char *what() const noexcept override { return errm_.c_str(); }
  int sqlcode() const noexcept { return sqlcode_; }
  int isam() const noexcept { return isam_; }
  const std::string &errm() const noexcept { return errm_; }
  int offset() const noexcept { return offset_; }

 private:
  int sqlcode_;
  int isam_;
  std::string errm_;
  int offset_;
};

// The record as a successful call leaves it (sqlwarn blank, not 0).
constexpr ifx_sqlca_t clean_status() {
  ifx_sqlca_t s{};
  s.sqlwarn = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  return s;
}

// The per-thread record itself.  Initialised at compile time, so reaching
// it needs no initialisation check; status.cpp defines it.
extern thread_local constinit ifx_sqlca_t tls_sqlca;

// The calling thread's record.
inline ifx_sqlca_t &sqlca() { return tls_sqlca; }

// Clears the record, on entry to every call: all zero up to the warning
// flags, which are blanks.
inline void clear_status() {
  static_assert(offsetof(ifx_sqlca_t, sqlwarn) + sizeof(ifx_sqlca_t::sqlwarn) ==
                sizeof(ifx_sqlca_t));
  std::memset(&tls_sqlca, 0, offsetof(ifx_sqlca_t, sqlwarn));
  std::memset(&tls_sqlca.sqlwarn, ' ', sizeof tls_sqlca.sqlwarn);
}

// Whether errno says a resource ran out (descriptors, memory), and the error
// that names it: -24 / -23 with the same ISAM code for descriptors, -1211
// with ISAM -12 for memory.  Such a failure is never blamed on the database.
bool resource_errno(int err);
Error resource_error(int err);

// Writes an error into the record and returns its code.
int set_error(int sqlcode, int isam = 0, std::string_view errm = {}, int offset = 0);
int set_error(const Error &e);

// Marks sqlwarn flag n (1..7) and sqlwarn0.
void set_warning(int n);

// The code of a failure inside the runtime that no server code describes (a
// standard library exception, a broken invariant); sqlerrm names it.
inline constexpr int kInternalError = -79716;

// Records an exception no layer turned into a server code: kInternalError
// with the exception's type and what() in sqlerrm, or "unknown exception"
// when e is null (something not derived from std::exception was thrown).
int set_internal_error(const std::exception *e) noexcept;

// Runs body with the record cleared first; an Error or any other exception
// becomes the record's status.  Returns body's result, or the error code.
// Only running out of memory is -1211.
template <class F>
int guard(F &&body) noexcept {
  clear_status();
  try {
    return body();
  } catch (const Error &e) {
    return set_error(e);
  } catch (const sql::Error &e) {
    return set_error(e.sqlcode, e.isam, e.sqlerrm, e.offset);
  } catch (const std::bad_alloc &) {
    return set_error(-1211);
  } catch (const std::exception &e) {
    return set_internal_error(&e);
  } catch (...) {
    return set_internal_error(nullptr);
  }
}

}  // namespace esql

#endif
