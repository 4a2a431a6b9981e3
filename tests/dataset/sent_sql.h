// What the dataset test program sends to the client runtime, taken at the
// link seam: sqli_exec_immed, sqli_prep, sqli_exec and the transaction calls
// are wrapped (tests/CMakeLists.txt), so every statement text the package
// executes at once or prepares, every execution of a prepared statement and
// every BEGIN, COMMIT and ROLLBACK is logged before it passes on unchanged
// (sent_sql.cpp).
#ifndef ZERK2_TESTS_DATASET_SENT_SQL_H
#define ZERK2_TESTS_DATASET_SENT_SQL_H

#include <string>
#include <vector>

namespace zerk2::dataset_test {

// Everything sent since the program started: statement texts as given,
// executions of prepared statements as "EXECUTE", transactions as "BEGIN",
// "COMMIT", "ROLLBACK".
const std::vector<std::string> &sent_log();

// What was sent since construction or the last reset.
class SentSql {
 public:
  SentSql() : start_(sent_log().size()) {}
  void reset() { start_ = sent_log().size(); }
  std::vector<std::string> all() const {
    return {sent_log().begin() + static_cast<long>(start_), sent_log().end()};
  }
  // The entries that begin with Prefix.
  std::vector<std::string> starting(const std::string &Prefix) const {
    std::vector<std::string> out;
    for (const std::string &s : all())
      if (s.rfind(Prefix, 0) == 0) out.push_back(s);
    return out;
  }

 private:
  std::size_t start_;
};

}  // namespace zerk2::dataset_test

#endif  // ZERK2_TESTS_DATASET_SENT_SQL_H
