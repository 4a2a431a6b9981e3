// A long-running program that builds its statement texts: the translation
// cache stays within its bound however many texts it sees.
#include <string>

#include "esql/internal/connection_p.h"
#include "../fixture.h"

using namespace esql_test;

namespace {

class CacheBoundTest : public ServerTest {};

TEST_F(CacheBoundTest, HundredThousandDistinctTextsStayWithinTheBound) {
  connect_and_create("cache");
  exec("create table t (id integer, name char(20))");
  esql::Database &db = esql::current_connection()->database();
  for (int i = 0; i < 100000; ++i) {
    std::string text = "select name from t where id = " + std::to_string(i);
    ASSERT_NE(sqli_prep(1, "s", text.c_str(), nullptr, nullptr, -1, 1, 0), nullptr) << i;
    ASSERT_LE(db.cached_translations(), esql::Database::kDefaultCacheLimit) << i;
  }
  EXPECT_EQ(db.cached_translations(), esql::Database::kDefaultCacheLimit);
}

}  // namespace
