// The translation cache keeps the most recently used texts, as many as
// ZERK2_STMT_CACHE says, so programs that build their texts stay flat.
#include <string>

#include "esql/internal/connection_p.h"
#include "fixture.h"

using namespace esql_test;

namespace {

class TranslationCacheTest : public ServerTest {
 protected:
  void prepare(int n) {
    std::string text = "select tabname from systables where tabid = " + std::to_string(n);
    ASSERT_NE(sqli_prep(1, "s", text.c_str(), nullptr, nullptr, -1, 1, 0), nullptr) << sqlcode();
  }
};

TEST_F(TranslationCacheTest, LeastRecentlyUsedTextsMakeRoom) {
  put("ZERK2_STMT_CACHE=4");
  connect_and_create("cache");
  esql::Database &db = esql::current_connection()->database();
  for (int i = 1; i <= 6; ++i) prepare(i);
  EXPECT_EQ(db.cached_translations(), 4u);
  uint64_t before = db.translations();
  prepare(3);  // among the last four: still kept
  prepare(6);
  EXPECT_EQ(db.translations(), before);
  prepare(1);  // gone: translated again, and pushes out 4, the least recent
  EXPECT_EQ(db.translations(), before + 1);
  prepare(4);
  EXPECT_EQ(db.translations(), before + 2);
  prepare(3);
  EXPECT_EQ(db.translations(), before + 2);
  EXPECT_EQ(db.cached_translations(), 4u);
}

TEST_F(TranslationCacheTest, ZeroKeepsNothing) {
  put("ZERK2_STMT_CACHE=0");
  connect_and_create("cache");
  esql::Database &db = esql::current_connection()->database();
  prepare(1);
  prepare(1);
  EXPECT_EQ(db.translations(), 2u);
  EXPECT_EQ(db.cached_translations(), 0u);
}

}  // namespace
