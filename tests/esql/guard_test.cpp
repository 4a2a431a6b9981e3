// What an entry point reports for a failure inside the runtime that no layer
// turned into a server code.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "esql/internal/status_p.h"

namespace {

// One way to fail and the record it must leave. The lambdas in the table capture nothing, so they
// convert to the plain function pointer raise.
struct Thrown {
  const char *name;
  void (*raise)();
  int sqlcode;
  const char *sqlerrm;  // what sqlerrm must contain
};

// GoogleTest finds this by argument type and prints the name; otherwise a failure would show the
// raw bytes of the structure.
void PrintTo(const Thrown &t, std::ostream *os) { *os << t.name; }

class GuardTest : public ::testing::TestWithParam<Thrown> {};

TEST_P(GuardTest, RecordsTheCodeAndNamesWhatHappened) {
  const Thrown &t = GetParam();
  // The code has to arrive twice, as guard's return value and in sqlca, since a client may look at
  // either.
  EXPECT_EQ(esql::guard([&]() -> int {
              t.raise();
              return 0;
            }),
            t.sqlcode);
  EXPECT_EQ(esql::sqlca().sqlcode, t.sqlcode);
  EXPECT_NE(std::string(esql::sqlca().sqlerrm).find(t.sqlerrm), std::string::npos)
      << esql::sqlca().sqlerrm;
}

// An esql::Error keeps its own code and bad_alloc has one reserved; anything else, even a thrown
// int, ends as kInternalError.
INSTANTIATE_TEST_SUITE_P(
    Exceptions, GuardTest,
    ::testing::Values(
        Thrown{"BadAlloc", [] { throw std::bad_alloc(); }, -1211, ""},
        Thrown{"RuntimeError", [] { throw std::runtime_error("index page 7 torn"); },
               esql::kInternalError, "std::runtime_error: index page 7 torn"},
        Thrown{"OutOfRange", [] { (void)std::string().at(3); }, esql::kInternalError,
               "std::out_of_range"},
        Thrown{"NotAnException", [] { throw 42; }, esql::kInternalError, "unknown exception"},
        Thrown{"ServerError", [] { throw esql::Error(-206, -111, "orders"); }, -206, "orders"}),
    [](const ::testing::TestParamInfo<Thrown> &case_info) {
      return std::string(case_info.param.name);
    });

TEST(Guard, ClearsTheRecordBeforeASuccessfulCall) {
  // Leaves an error in the record, so the successful call after it has something to clear.
  esql::guard([]() -> int { throw std::runtime_error("first"); });
  EXPECT_EQ(esql::guard([] { return 0; }), 0);
  EXPECT_EQ(esql::sqlca().sqlcode, 0);
  EXPECT_STREQ(esql::sqlca().sqlerrm, "");
}

}  // namespace
