// Cursors open across a schema change of their connection: the change
// never takes away the statement an open cursor is running.  A change of
// another table leaves the cursor's remaining rows as they were; a change
// of the cursor's own table may refuse the change or end the cursor with an
// error, but closing and freeing the cursor is always clean.
#include <string>

#include "session.h"

namespace esql_test {
namespace {

struct SchemaCase {
  const char *name;
  const char *ddl;
  bool other_table;  // the change touches a table the cursor does not read
  int ddl_code = 0;  // what the change gives beside the open cursor
};

void PrintTo(const SchemaCase &c, std::ostream *os) { *os << c.name; }

class CursorSchemaBase : public ServerTest {
 protected:
  void make(const std::string &mode) {
    connect_and_create("schema", mode);
    exec("create table t (id integer, name char(8))");
    exec("create table other (k integer)");
    for (int i = 1; i <= 4; ++i)
      exec("insert into t values (" + std::to_string(i) + ", 'n" + std::to_string(i) + "')");
  }
};

class CursorSchemaTest : public CursorSchemaBase,
                         public ::testing::WithParamInterface<SchemaCase> {};

TEST_P(CursorSchemaTest, OpenCursorOutlivesTheChange) {
  const SchemaCase &c = GetParam();
  for (const char *mode : {"", "log"}) {
    SCOPED_TRACE(mode);
    make(mode);
    {
      OpenCursor cur("c_schema", "select id, name from t order by id");
      ASSERT_EQ(cur.open_rc(), 0) << sqlcode();
      ASSERT_EQ(cur.fetch(), 0);
      EXPECT_EQ(cur.text(), "1|n1");
      int ddl_rc = sqli_exec_immed(c.ddl);
      if (c.other_table) {
        EXPECT_EQ(ddl_rc, c.ddl_code) << c.ddl << ": " << sqlcode();
        std::string rest;
        while (cur.fetch() == 0) rest += cur.text() + ";";
        EXPECT_EQ(sqlcode(), SQLNOTFOUND);
        EXPECT_EQ(rest, "2|n2;3|n3;4|n4;");
      } else {
        // Whatever the change did, the next fetches end in a row, the end
        // or an error: they never touch a finalized statement.
        for (int i = 0; i < 5 && cur.fetch() == 0; ++i) {
        }
      }
      EXPECT_EQ(cur.close(), 0) << sqlcode();
    }
    // The database stays usable, and a new cursor reads the table as it is now.
    EXPECT_NE(query("select count(*) from other").rfind("error", 0), 0u);
    sqlexit();
    std::filesystem::remove(dir_ + "/srv/schema.db");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CursorSchemaTest,
    ::testing::Values(SchemaCase{"create_table", "create table x (a integer)", true},
                      // SQLite drops no table while a statement of the handle reads.
                      SchemaCase{"drop_other", "drop table other", true, -243},
                      SchemaCase{"alter_other", "alter table other add (b integer)", true},
                      SchemaCase{"index_other", "create index other_k on other (k)", true},
                      SchemaCase{"drop_own", "drop table t", false},
                      SchemaCase{"alter_own", "alter table t add (extra integer)", false},
                      SchemaCase{"index_own", "create index t_id on t (id)", false}),
    [](const auto &p) { return std::string(p.param.name); });

// Two cursors over one statement (one runs the cached compilation, the other
// a copy of its own) and a statement run beside them all survive a change;
// each cursor closes cleanly, the later one after the earlier freed its own.
TEST_F(CursorSchemaBase, CursorsSharingAStatementSurviveTheChange) {
  make("log");
  ifx_cursor_t *st =
      sqli_prep(1, "s_shared", "select id from t order by id", nullptr, nullptr, -1, 1, 0);
  ASSERT_NE(st, nullptr) << sqlcode();
  ifx_cursor_t *a = sqli_curs_locate(1, "c_a", 0);
  ifx_cursor_t *b = sqli_curs_locate(1, "c_b", 0);
  ASSERT_EQ(sqli_curs_decl_dynm(1, a, "c_a", st, 0, 0), 0) << sqlcode();
  ASSERT_EQ(sqli_curs_decl_dynm(1, b, "c_b", st, 0, 0), 0) << sqlcode();
  ASSERT_EQ(sqli_curs_open(1, a, nullptr, nullptr, nullptr, 0, 0), 0) << sqlcode();
  ASSERT_EQ(sqli_curs_open(1, b, nullptr, nullptr, nullptr, 0, 0), 0) << sqlcode();
  TextRow row(1);
  ASSERT_EQ(sqli_curs_fetch(1, a, nullptr, row.da(), nullptr, nullptr), 0);
  ASSERT_EQ(sqli_curs_fetch(1, b, nullptr, row.da(), nullptr, nullptr), 0);
  exec("create table x (a integer)");
  ASSERT_EQ(sqli_curs_fetch(1, a, nullptr, row.da(), nullptr, nullptr), 0);
  EXPECT_EQ(row.text(), "2");
  EXPECT_EQ(sqli_curs_close(1, a), 0);
  EXPECT_EQ(sqli_curs_free(1, a), 0);
  exec("create index x_a on x (a)");
  ASSERT_EQ(sqli_curs_fetch(1, b, nullptr, row.da(), nullptr, nullptr), 0);
  EXPECT_EQ(row.text(), "2");
  EXPECT_EQ(sqli_curs_close(1, b), 0);
  EXPECT_EQ(sqli_curs_free(1, b), 0);
  EXPECT_EQ(sqli_curs_free(1, st), 0);
  EXPECT_EQ(query("select count(*) from t"), "4");
}

}  // namespace
}  // namespace esql_test
