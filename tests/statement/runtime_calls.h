// Counts of the cursor calls that reach the client runtime, taken at the
// link seam: the statement test program is linked with the runtime's
// sqli_curs_open, sqli_curs_fetch and sqli_curs_close wrapped, so every call
// the package makes passes through a counter first (runtime_calls.cpp).
#ifndef ZERK2_TESTS_STATEMENT_RUNTIME_CALLS_H
#define ZERK2_TESTS_STATEMENT_RUNTIME_CALLS_H

namespace zerk2::statement_test {

struct RuntimeCalls {
  long opens = 0;
  long fetches = 0;
  long closes = 0;
};

// Totals since the program started.
RuntimeCalls runtime_calls();

// The calls made since construction or the last reset.
class CallCounter {
 public:
  CallCounter() : start_(runtime_calls()) {}
  void reset() { start_ = runtime_calls(); }
  long opens() const { return runtime_calls().opens - start_.opens; }
  long fetches() const { return runtime_calls().fetches - start_.fetches; }
  long closes() const { return runtime_calls().closes - start_.closes; }

 private:
  RuntimeCalls start_;
};

}  // namespace zerk2::statement_test

#endif  // ZERK2_TESTS_STATEMENT_RUNTIME_CALLS_H
