// The wrapped entry points of the dataset test program: each logs what it
// sends and passes the call on to the runtime unchanged.
#include "tests/dataset/sent_sql.h"

#include "client/ifxApi.h"

namespace {
// Keeps one ordered record of what the program hands to six entry points of the client runtime,
// then makes the real call with the same arguments and returns its result. All wrappers append to
// the single vector held here, a function-local static that is built on first use. sent_log()
// gives out the same vector read-only. Entries are only ever added, so a position taken earlier
// stays valid as a starting point for SentSql. Logging comes before the call, so a statement the
// server refuses is recorded too.
std::vector<std::string> &log() {
  static std::vector<std::string> entries;
  return entries;
}
}  // namespace

extern "C" {
// The linker's wrap option sends calls of a name to its __wrap_ form and binds the __real_ form to
// the runtime's own function. C linkage keeps both spellings unmangled so that they match.
int __real_sqli_exec_immed(const char *text);
ifx_cursor_t *__real_sqli_prep(int one, const char *stmt_name, const char *text, void *r1, void *r2,
                               int last_stmt_type, int one2, int zero);
int __real_sqli_exec(int one, ifx_cursor_t *stmt, ifx_sqlda_t *in, void *r1, void *r2,
                     ifx_sqlda_t *out, void *r3, void *r4, int zero);
int __real_sqli_trans_begin(void);
int __real_sqli_trans_commit(void);
int __real_sqli_trans_rollback(void);

int __wrap_sqli_exec_immed(const char *text) {
  // Building a std::string from a null pointer is undefined, so null is logged as an empty entry
  // while the runtime still receives the null.
  log().emplace_back(text != nullptr ? text : "");
  return __real_sqli_exec_immed(text);
}

ifx_cursor_t *__wrap_sqli_prep(int one, const char *stmt_name, const char *text, void *r1, void *r2,
                               int last_stmt_type, int one2, int zero) {
  log().emplace_back(text != nullptr ? text : "");
  return __real_sqli_prep(one, stmt_name, text, r1, r2, last_stmt_type, one2, zero);
}

int __wrap_sqli_exec(int one, ifx_cursor_t *stmt, ifx_sqlda_t *in, void *r1, void *r2,
                     ifx_sqlda_t *out, void *r3, void *r4, int zero) {
  // The text was logged at the prepare, so a statement prepared once and run twice leaves one text
  // and two of these entries.
  log().emplace_back("EXECUTE");
  return __real_sqli_exec(one, stmt, in, r1, r2, out, r3, r4, zero);
}

int __wrap_sqli_trans_begin(void) {
  log().emplace_back("BEGIN");
  return __real_sqli_trans_begin();
}

int __wrap_sqli_trans_commit(void) {
  log().emplace_back("COMMIT");
  return __real_sqli_trans_commit();
}

int __wrap_sqli_trans_rollback(void) {
  log().emplace_back("ROLLBACK");
  return __real_sqli_trans_rollback();
}
}

namespace zerk2::dataset_test {
const std::vector<std::string> &sent_log() { return log(); }
}  // namespace zerk2::dataset_test
