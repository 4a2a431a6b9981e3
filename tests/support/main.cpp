// The main of every test program. With ZERK2_TEST_COMMA_LOCALE set, the
// whole program runs under a comma-decimal C locale (CTest runs each program
// once that way), or every test is skipped with the reason when no such
// locale can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "comma_locale.h"

namespace {

class CommaLocaleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string why;
    if (!zerk2_test::use_comma_locale(why)) GTEST_SKIP() << why;
  }
  void TearDown() override { zerk2_test::use_c_locale(); }
};

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv("ZERK2_TEST_COMMA_LOCALE") != nullptr)
    ::testing::AddGlobalTestEnvironment(new CommaLocaleEnvironment);  // owned by GoogleTest
  return RUN_ALL_TESTS();
}
