// A connection whose open cursors hold an old read snapshot writes after
// another connection committed: outside a transaction the write succeeds
// (the cursors keep the rest of their result themselves), and the cursors
// go on delivering exactly the rows of the result they opened on.  Inside a
// transaction the stale snapshot still refuses the write.
#include <string>

#include "session.h"

namespace esql_test {
namespace {

class StaleSnapshotTest : public ServerTest {
 protected:
  // Connection "a" makes database `stale` with table t of `rows` rows and
  // table u; connection "b" opens it too.  "a" is current afterwards.
  void make(const std::string &mode, int rows = 6) {
    connect_and_create("stale", mode, "a");
    exec("create table t (id integer, v integer)");
    exec("create table u (id integer)");
    exec("insert into u values (1)");
    for (int i = 1; i <= rows; ++i)
      exec("insert into t values (" + std::to_string(i) + ", " + std::to_string(i * 10) + ")");
    ASSERT_EQ(sqli_connect_open(1, 0, "stale@testsrv", "b", nullptr, 0), 0) << sqlcode();
    on("a");
  }
  void TearDown() override {
    put("ZERK2_SCROLL_MEMORY=");
    ServerTest::TearDown();
  }
  void on(const char *name) { ASSERT_EQ(sqli_connect_set(0, name, 0), 0) << sqlcode(); }
  // The rows a cursor still delivers, as "id|v;...".
  static std::string rest(OpenCursor &cur) {
    std::string out;
    int rc;
    while ((rc = cur.fetch()) == 0) out += (out.empty() ? "" : ";") + cur.text();
    if (rc != SQLNOTFOUND) out += " error " + std::to_string(rc);
    return out;
  }
};

struct StaleCase {
  const char *name;
  const char *mode;   // database kind
  int flags;          // cursor flags
  const char *write;  // what "a" runs after "b" committed
  const char *after;  // what t then holds, in id order
};

void PrintTo(const StaleCase &c, std::ostream *os) { *os << c.name; }

class StaleWriteTest : public StaleSnapshotTest, public ::testing::WithParamInterface<StaleCase> {};

// The dataset's sequence: open, fetch some rows, another connection updates
// and commits, this one updates a row and goes on fetching.
TEST_P(StaleWriteTest, WriteSucceedsAndTheCursorKeepsItsRows) {
  const StaleCase &c = GetParam();
  make(c.mode);
  OpenCursor cur("c_stale", "select id, v from t order by id", c.flags);
  ASSERT_EQ(cur.open_rc(), 0) << sqlcode();
  ASSERT_EQ(cur.fetch(), 0);
  ASSERT_EQ(cur.fetch(), 0);
  EXPECT_EQ(cur.text(), "2|20");
  on("b");
  exec("update t set v = 99 where id = 5");
  on("a");
  EXPECT_EQ(sqli_exec_immed(c.write), 0) << c.write << ": " << sqlcode() << "/" << isam();
  // The result the cursor opened on, whatever was written since.
  EXPECT_EQ(rest(cur), "3|30;4|40;5|50;6|60");
  EXPECT_EQ(cur.close(), 0);
  EXPECT_EQ(query("select v from t order by id"), c.after);
  on("b");
  EXPECT_EQ(query("select v from t order by id"), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, StaleWriteTest,
    ::testing::Values(
        StaleCase{"update_logged", "log", 0, "update t set v = 31 where id = 3",
                  "10;20;31;40;99;60"},
        StaleCase{"update_unlogged", "", 0, "update t set v = 31 where id = 3",
                  "10;20;31;40;99;60"},
        StaleCase{"update_same_row", "log", 0, "update t set v = v + 1 where id = 5",
                  "10;20;30;40;100;60"},
        StaleCase{"delete_logged", "log", 0, "delete from t where id = 4", "10;20;30;99;60"},
        StaleCase{"insert_other_table", "log", 0, "insert into u values (2)", "10;20;30;40;99;60"},
        StaleCase{"update_scroll", "log", CURSOR_SCROLL, "update t set v = 31 where id = 3",
                  "10;20;31;40;99;60"}),
    [](const auto &p) { return std::string(p.param.name); });

// A scroll cursor still moves back over the rows it read before the write.
TEST_F(StaleSnapshotTest, ScrollCursorMovesBackAfterTheWrite) {
  make("log");
  OpenCursor cur("c_scroll", "select id, v from t order by id", CURSOR_SCROLL);
  ASSERT_EQ(cur.open_rc(), 0);
  ASSERT_EQ(cur.fetch(), 0);
  on("b");
  exec("delete from t where id = 6");
  on("a");
  exec("update t set v = 0 where id = 1");
  EXPECT_EQ(rest(cur), "2|20;3|30;4|40;5|50;6|60");
  ifx_fetch_spec_t first{};
  first.fdir = fdFirst;
  ifx_cursor_t *h = sqli_curs_locate(1, "c_scroll", 0);
  TextRow row(2);
  ASSERT_EQ(sqli_curs_fetch(1, h, nullptr, row.da(), nullptr, &first), 0);
  EXPECT_EQ(row.text(), "1|10");
}

// Several open cursors of the connection: one partly read keeps its rows, one
// read to its end stays at its end, and one not read yet holds no snapshot:
// it reads when it is first fetched from, and sees what was committed.
TEST_F(StaleSnapshotTest, EveryOpenCursorKeepsItsRows) {
  make("log", 3);
  OpenCursor partly("c_partly", "select id, v from t order by id");
  OpenCursor unread("c_unread", "select id from u");
  OpenCursor done("c_done", "select id from t where id = 1");
  ASSERT_EQ(partly.fetch(), 0);
  ASSERT_EQ(done.fetch(), 0);
  ASSERT_EQ(done.fetch(), SQLNOTFOUND);
  on("b");
  exec("insert into u values (7)");
  on("a");
  exec("update t set v = 0");
  EXPECT_EQ(rest(partly), "2|20;3|30");
  EXPECT_EQ(rest(unread), "1;7");
  EXPECT_EQ(done.fetch(), SQLNOTFOUND);
}

// A FOR UPDATE cursor outside a transaction: after the write it still
// locks the row it stands on and updates it WHERE CURRENT OF.
TEST_F(StaleSnapshotTest, ForUpdateCursorGoesOnLockingItsRows) {
  make("log", 3);
  OpenCursor cur("c_upd", "select id, v from t for update", 0);
  ASSERT_EQ(cur.open_rc(), 0) << sqlcode();
  ASSERT_EQ(cur.fetch(), 0);
  on("b");
  exec("update u set id = 2");
  on("a");
  exec("update t set v = 11 where id = 1");
  ASSERT_EQ(cur.fetch(), 0);
  EXPECT_EQ(cur.text(), "2|20");
  on("b");
  EXPECT_EQ(sqli_exec_immed("update t set v = 0 where id = 2"), -346);
  on("a");
  exec("update t set v = 21 where current of c_upd");
  EXPECT_EQ(rest(cur), "3|30");
  EXPECT_EQ(cur.close(), 0);
  EXPECT_EQ(query("select v from t order by id"), "11;21;30");
}

// Kept rows past the memory budget go to the cursor's file and come back
// in order, with the long values they had.
TEST_F(StaleSnapshotTest, KeptRowsPastTheBudgetComeBackFromTheFile) {
  put("ZERK2_SCROLL_MEMORY=2000");
  make("log", 0);
  exec("create table w (id integer, s varchar(200))");
  std::string expected;
  for (int i = 1; i <= 60; ++i) {
    std::string s(40 + i, static_cast<char>('a' + i % 26));
    exec("insert into w values (" + std::to_string(i) + ", '" + s + "')");
    if (i > 1) expected += (expected.empty() ? "" : ";") + std::to_string(i) + "|" + s;
  }
  OpenCursor cur("c_big", "select id, s from w order by id");
  ASSERT_EQ(cur.fetch(), 0);
  on("b");
  exec("delete from w where id > 30");
  on("a");
  exec("update w set s = 'x' where id = 1");
  EXPECT_EQ(rest(cur), expected);
}

// Inside a transaction the snapshot is the transaction's: the write is
// still refused, and the cursor reads on in its snapshot.
TEST_F(StaleSnapshotTest, InsideATransactionTheStaleSnapshotStillRefuses) {
  make("log");
  exec("begin work");
  OpenCursor cur("c_tx", "select id, v from t order by id");
  ASSERT_EQ(cur.fetch(), 0);
  on("b");
  exec("update t set v = 99 where id = 5");
  on("a");
  EXPECT_EQ(sqli_exec_immed("update t set v = 0 where id = 1"), -346);
  EXPECT_EQ(isam(), -107);
  EXPECT_EQ(rest(cur), "2|20;3|30;4|40;5|50;6|60");
  exec("rollback work");
}

}  // namespace
}  // namespace esql_test
