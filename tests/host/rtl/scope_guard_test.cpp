// ScopeGuard runs its cleanup exactly once, whichever way the block is left,
// and never lets a second exception out while one is on its way.
#include "host/rtl/scope_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "host/rtl/exception.h"
#include "host/rtl/strings.h"

namespace {

TEST(ScopeGuard, RunsOnceOnEveryWayOut) {
  int runs = 0;
  {
    host::ScopeGuard g([&] { ++runs; });
  }
  EXPECT_EQ(runs, 1) << "normal end of scope";
  EXPECT_THROW(
      {
        host::ScopeGuard g([&] { ++runs; });
        throw std::runtime_error("body");
      },
      std::runtime_error);
  EXPECT_EQ(runs, 2) << "left by an exception";
  {
    host::ScopeGuard g([&] { ++runs; });
    g.finish();
  }
  EXPECT_EQ(runs, 3) << "finish() and the destructor ran it twice";
  {
    host::ScopeGuard g([&] { ++runs; });
    g.dismiss();
  }
  EXPECT_EQ(runs, 3) << "dismissed";
}

TEST(ScopeGuard, FinishLetsTheCleanupsExceptionThrough) {
  host::ScopeGuard g([] { throw std::logic_error("cleanup"); });
  EXPECT_THROW(g.finish(), std::logic_error);
}

TEST(ScopeGuard, TheBodysExceptionWinsOverTheCleanups) {
  try {
    host::ScopeGuard g([] { throw std::logic_error("cleanup"); });
    throw std::runtime_error("body");
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "body");
  } catch (...) {
    FAIL() << "the cleanup's exception replaced the body's";
  }
}

// A list whose update ends while an insert failed is usable again: the
// update count went back to zero and the next change is reported.
TEST(ScopeGuard, AFailedStringsChangeEndsItsUpdate) {
  host::TStringList list;
  list.Add("a");
  int changes = 0;
  list.OnChange = [&](host::TObject *) { ++changes; };
  EXPECT_THROW(list.Move(0, 5), host::EStringListError);
  list.Add("b");
  EXPECT_EQ(changes, 2) << "the list stayed inside BeginUpdate";
}

}  // namespace
