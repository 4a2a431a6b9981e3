// The entry points as the package calls them, checked against what a server
// and its client library report: messages, status figures, warning flags,
// connection switches, cursor life across transactions and directions, and
// the values that must come back as they went in.
#include <atomic>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "session.h"

namespace esql_test {
namespace {

// Gives the eight warning flags as one string, sqlwarn0 first, so a test can compare them at once.
// In "WW W    " the flags 0, 1 and 3 are set and the others are blank.
std::string warnings() {
  const auto &w = fnsqlca()->sqlwarn;
  return {w.sqlwarn0, w.sqlwarn1, w.sqlwarn2, w.sqlwarn3,
          w.sqlwarn4, w.sqlwarn5, w.sqlwarn6, w.sqlwarn7};
}

// A text as the package composes it from rgetmsg: the catalog text used as a
// format with sqlerrm as its one argument.
std::string composed(int code) {
  // rgetmsg supplies the text and the loop puts sqlerrm in place of each %s; any other character
  // is copied as it is. sqlerrm belongs to the last statement, so this must be called before
  // another one runs.
  char fmt[2048] = {};
  if (rgetmsg(code, fmt, sizeof fmt) != 0) return "<no message>";
  std::string out;
  for (const char *p = fmt; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += fnsqlca()->sqlerrm;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// Fixture with a logged database. The tests create their own tables, usually t with an integer
// column a, which rowid_of relies on. Logging gives the tests their begin, commit and rollback.
class ReviewTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    connect_and_create("review", "log");
  }
  ifx_cursor_t *prep(const char *name, const std::string &sql) {
    ifx_cursor_t *s = sqli_prep(1, name, sql.c_str(), nullptr, nullptr, -1, 1, 0);
    EXPECT_NE(s, nullptr) << sql << ": " << sqlcode() << " " << fnsqlca()->sqlerrm;
    return s;
  }
  // Takes a cursor through the order the entry points need: locate the name, tie it to a prepared
  // statement with the flags, then open it without input values. The caller frees the cursor;
  // tests that loop do so before using the name again.
  ifx_cursor_t *declare_and_open(const char *name, ifx_cursor_t *stmt, int flags) {
    ifx_cursor_t *c = sqli_curs_locate(1, name, 0);
    EXPECT_NE(c, nullptr) << sqlcode();
    EXPECT_EQ(sqli_curs_decl_dynm(1, c, name, stmt, flags, 0), 0) << sqlcode();
    EXPECT_EQ(sqli_curs_open(1, c, nullptr, nullptr, nullptr, 0, 0), 0) << sqlcode();
    return c;
  }
  // The rowid of the row of t whose column a holds value.
  int32_t rowid_of(int value) {
    // describe_int_output points out at this local, so sqli_exec with an output descriptor
    // delivers the row straight into it, with no cursor. The value asked for should stand in just
    // one row.
    int32_t rowid = 0;
    ifx_sqlvar_t var{};
    ifx_sqlda_t out{};
    describe_int_output(out, var, rowid);
    ifx_cursor_t *s = prep("rowid_of", "select rowid from t where a = " + std::to_string(value));
    EXPECT_EQ(sqli_exec(1, s, nullptr, nullptr, nullptr, &out, nullptr, nullptr, 0), 0)
        << sqlcode();
    return rowid;
  }
};

// ---- Messages ------------------------------------------------------------------

TEST(MessagesTest, EveryCatalogTextIsAFormatForSqlerrmEndingInALineBreak) {
  int found = 0;
  // Every number in the range is tried and those without a text are skipped. The range takes in
  // the codes the other tests expect, such as -1803 and -201.
  for (int code = -2000; code <= 200; ++code) {
    char buf[2048] = {};
    if (rgetmsg(code, buf, sizeof buf) != 0) continue;
    ++found;
    std::string m = buf;
    ASSERT_FALSE(m.empty()) << code;
    EXPECT_EQ(m.back(), '\n') << code;
    EXPECT_EQ(m.find('\n'), m.size() - 1) << code << ": one line";
    // The package formats the text with sqlerrm as the only argument: a
    // single %s at most, and no other directive.
    int directives = 0;
    for (std::size_t i = 0; i < m.size(); ++i) {
      if (m[i] != '%') continue;
      ++directives;
      // A doubled %% fails here as well, since the first % is not followed by s. A % at the very
      // end is compared as a NUL instead of being read past.
      EXPECT_EQ(i + 1 < m.size() ? m[i + 1] : '\0', 's') << code << ": " << m;
    }
    EXPECT_LE(directives, 1) << code << ": " << m;
  }
  // If every lookup failed, the loop would skip all its checks and pass; this and the known code
  // -201 prevent that.
  EXPECT_GT(found, 0);
  char buf[2048] = {};
  EXPECT_EQ(rgetmsg(-201, buf, sizeof buf), 0);  // the scan saw the catalog
}

// Tries the length limit from both sides. With a text of 40 characters need is 41: a buffer of 41
// is accepted and one of 40 gives -1232.
TEST(MessagesTest, ABufferTooSmallIsRefusedNotCut) {
  char full[2048] = {};
  ASSERT_EQ(rgetmsg(-206, full, sizeof full), 0);
  const int need = static_cast<int>(std::strlen(full)) + 1;
  std::vector<char> small(static_cast<std::size_t>(need), 'x');
  // Exactly large enough: the whole text with its line break.
  EXPECT_EQ(rgetmsg(-206, small.data(), need), 0);
  EXPECT_STREQ(small.data(), full);
  // One byte short: refused, and what it holds is a terminated text.
  std::vector<char> shorter(static_cast<std::size_t>(need - 1), 'x');
  EXPECT_EQ(rgetmsg(-206, shorter.data(), need - 1), -1232);
  // memchr stops at the end of the buffer, where strlen would run on if the terminator were
  // absent.
  EXPECT_NE(std::memchr(shorter.data(), '\0', shorter.size()), nullptr);
  EXPECT_EQ(rgetmsg(-1232, full, sizeof full), 0);
}

// One failing statement with its code. It runs against t with the columns a and b, after setup has
// added what the error needs, such as a second table that also has a column a.
struct DialectError {
  const char *what;
  const char *setup;  // run first (may be empty)
  const char *sql;
  int code;
  const char *subject;  // must appear in the composed message; "" when none
};

void PrintTo(const DialectError &c, std::ostream *os) { *os << c.what; }

class DialectErrorTest : public ReviewTest, public ::testing::WithParamInterface<DialectError> {};

TEST_P(DialectErrorTest, HasAMessageNamingItsSubject) {
  const DialectError &c = GetParam();
  exec("create table t (a integer, b integer)");
  if (*c.setup) exec(c.setup);
  EXPECT_EQ(sqli_exec_immed(c.sql), c.code) << c.what;
  // sqlerrm still describes the failed statement here, so the message is composed before anything
  // else is run.
  const std::string text = composed(c.code);
  EXPECT_NE(text, "<no message>") << c.what;
  if (*c.subject) {
    EXPECT_NE(text.find(c.subject), std::string::npos) << c.what << ": " << text;
  }
}

// The index case uses the column b the second time, so the clash lies in the name ia and not in
// the column. Cases with an empty subject need a message but no name in it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialectErrorTest,
    ::testing::Values(DialectError{"table exists", "", "create table t (x integer)", -310, "t"},
                      DialectError{"column twice", "", "create table d (k integer, k char(1))",
                                   -246, "k"},
                      DialectError{"index exists", "create index ia on t (a)",
                                   "create index ia on t (b)", -316, "ia"},
                      DialectError{"no such index", "", "drop index nosuch", -319, "nosuch"},
                      DialectError{"open quote", "", "select 'abc from t", -282, ""},
                      DialectError{"ambiguous column", "create table u (a integer)",
                                   "select a from t, u", -324, "a"},
                      DialectError{"column exists", "", "alter table t add (a integer)", -328, "a"},
                      DialectError{"union order by", "",
                                   "select a from t union select b from t order by zz", -309, ""}),
    [](const ::testing::TestParamInfo<DialectError> &tp) {
      std::string n = tp.param.what;
      for (char &ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// ---- Status figures and warning flags ------------------------------------------------

TEST_F(ReviewTest, UpdateAndDeleteReportTheRowidOfTheLastRowProcessed) {
  exec("create table t (a integer)");
  for (int v : {1, 2, 3}) exec("insert into t values (" + std::to_string(v) + ")");
  const int32_t second = rowid_of(2), third = rowid_of(3);
  ASSERT_NE(second, third);
  exec("update t set a = 20 where a = 2");
  // sqlerrd[5] is the rowid of the last row and sqlerrd[2] the number of rows. Changing a from 2
  // to 20 leaves the rowid as it was.
  EXPECT_EQ(fnsqlca()->sqlerrd[5], second);
  EXPECT_EQ(fnsqlca()->sqlerrd[2], 1);
  exec("delete from t where a = 3");
  EXPECT_EQ(fnsqlca()->sqlerrd[5], third);
  exec("update t set a = 0 where a = 99");
  // The delete before left third in this figure, so 0 shows that it was reset.
  EXPECT_EQ(fnsqlca()->sqlerrd[5], 0);  // no row processed
  EXPECT_EQ(fnsqlca()->sqlerrd[2], 0);
  // Through a prepared statement and sqli_exec, as the package writes rows.
  ifx_cursor_t *upd = prep("upd", "update t set a = a + 1 where rowid = " + std::to_string(second));
  ASSERT_EQ(sqli_exec(1, upd, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0)
      << sqlcode();
  EXPECT_EQ(fnsqlca()->sqlerrd[5], second);
  // An insert that inserted nothing reports no rowid, not the last insert's.
  exec("insert into t values (7)");
  // Makes sure there is a rowid that could be left over, or the 0 below would prove nothing.
  ASSERT_GT(fnsqlca()->sqlerrd[5], 0);
  exec("insert into t select a from t where a = 99");
  EXPECT_EQ(fnsqlca()->sqlerrd[2], 0);
  EXPECT_EQ(fnsqlca()->sqlerrd[5], 0);
}

TEST_F(ReviewTest, FailedInsertReportsNoRowid) {
  exec("create table t (a integer unique)");
  exec("insert into t values (1)");
  EXPECT_GT(fnsqlca()->sqlerrd[5], 0);
  EXPECT_EQ(sqli_exec_immed("insert into t values (1)"), -268);
  EXPECT_EQ(fnsqlca()->sqlerrd[5], 0);  // the package takes 0 as "no row"
  EXPECT_EQ(fnsqlca()->sqlerrd[1], -100);
}

struct WhereCase {
  const char *sql;
  int type;
  char warn4;
};

// The statements are prepared and never run. A missing where clause shows in two ways: as its own
// statement type, such as SQ_UPDALL against SQ_UPDATE, and as W in sqlwarn4. It is a warning, so
// sqlcode stays 0.
TEST_F(ReviewTest, PreparedUpdateOrDeleteWithoutWhereWarns) {
  exec("create table t (a integer)");
  const WhereCase cases[] = {
      {"update t set a = 1", SQ_UPDALL, 'W'},
      {"delete from t", SQ_DELALL, 'W'},
      {"update t set a = 1 where a = 2", SQ_UPDATE, ' '},
      {"delete from t where a = 1", SQ_DELETE, ' '},
      {"select a from t", SQ_SELECT, ' '},
      {"insert into t values (1)", SQ_INSERT, ' '},
  };
  for (const WhereCase &c : cases) {
    ifx_cursor_t *s = prep("w", c.sql);
    EXPECT_EQ(sqlcode(), 0) << c.sql;
    EXPECT_EQ(fnsqlca()->sqlwarn.sqlwarn4, c.warn4) << c.sql;
    EXPECT_EQ(fnsqlca()->sqlwarn.sqlwarn0, c.warn4 == 'W' ? 'W' : ' ') << c.sql;
    EXPECT_EQ(sqli_describe_stmt(1, s, nullptr, 0), c.type) << c.sql;
    ASSERT_EQ(sqli_curs_free(1, s), 0);
  }
}

TEST_F(ReviewTest, FetchCountsTheRowItDeliveredAndNoneAtTheEnd) {
  exec("create table t (a integer)");
  exec("insert into t values (1)");
  OpenCursor c("cnt_cur", "select a from t");
  ASSERT_EQ(c.open_rc(), 0);
  ASSERT_EQ(c.fetch(), 0);
  EXPECT_EQ(fnsqlca()->sqlerrd[2], 1);
  ASSERT_EQ(c.fetch(), SQLNOTFOUND);
  EXPECT_EQ(fnsqlca()->sqlcode, SQLNOTFOUND);
  EXPECT_EQ(fnsqlca()->sqlerrd[2], 0);
}

// ---- Connections ---------------------------------------------------------------------

TEST_F(ServerTest, SwitchingConnectionsReportsTheDatabaseFlags) {
  // Three connections are open at once: a logged database, an ANSI one and one with no database.
  // Each switch must report the flags of the database it lands on. The logged one comes a second
  // time at the end, to show that its flags return after the blank set.
  connect_and_create("logged_db", "log", "logged");
  connect_and_create("ansi_db", "ansi", "ansi");
  ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", "bare", nullptr, 0), 0);
  struct Case {
    const char *name;
    const char *flags;
  } cases[] = {
      {"logged", "WW W    "}, {"ansi", "WWWW    "}, {"bare", "        "}, {"logged", "WW W    "}};
  for (const Case &c : cases) {
    ASSERT_EQ(sqli_connect_set(0, c.name, 0), 0) << c.name;
    EXPECT_EQ(warnings(), c.flags) << c.name;
  }
  // Parking reports nothing about the database.
  ASSERT_EQ(sqli_connect_set(0, "logged", 1), 0);
  EXPECT_EQ(warnings(), "        ");
}

// Both connections go, including the dormant one, and their names become unknown (-1803). The
// database itself stays and can be opened from a new connection.
TEST_F(ServerTest, SqlexitEndsEveryConnection) {
  connect_and_create("one", "", "a");
  ASSERT_EQ(sqli_connect_open(1, 0, "@othersrv", "b", nullptr, 0), 0);
  EXPECT_EQ(sqlexit(), 0);
  EXPECT_EQ(ifx_getcur_conn_name(), nullptr);
  for (const char *name : {"a", "b"}) EXPECT_EQ(sqli_connect_set(0, name, 0), -1803) << name;
  // A name of an ended connection can be used again.
  EXPECT_EQ(sqli_connect_open(1, 0, "@testsrv", "a", nullptr, 0), 0);
  EXPECT_EQ(sqli_db_open("one", 0), 0);
}

TEST_F(ServerTest, SqlexitLeavesAConnectionAnotherThreadIsWorkingOn) {
  connect_and_create("busy", "", "a");
  exec("create table n (a integer)");
  // With 30 rows the eightfold join below has 30 to the 8th, about 656 thousand million,
  // combinations, so the count will not finish before the test interrupts it.
  for (int i = 0; i < 30; ++i) exec("insert into n values (" + std::to_string(i) + ")");
  std::atomic<bool> done{false};
  int rc = 0;
  // The worker runs on this thread's connection a, which is what makes sqlexit here collide with
  // it. rc is a plain int and is read after join.
  std::thread worker([&] {
    rc = sqli_exec_immed("select count(*) from n a, n b, n c, n d, n e, n f, n g, n h");
    done = true;
  });
  while (sqldone() == 0 && !done) std::this_thread::yield();
  ASSERT_FALSE(done) << "the request ended before it was seen running";
  EXPECT_EQ(sqlexit(), -439);  // ending it now would pull the database from under the request
  EXPECT_STREQ(ifx_getcur_conn_name(), "a");
  // sqlbreak is sent again and again until the worker is done, so the test does not hang on one
  // call coming at the right moment.
  while (!done) {
    sqlbreak();
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(rc, -213);
  EXPECT_EQ(sqlexit(), 0);
  EXPECT_EQ(ifx_getcur_conn_name(), nullptr);
}

TEST_F(ServerTest, SqlexitLeavesAMultithreadedConnectionActiveInAnotherThread) {
  ASSERT_EQ(sqli_mt_connect(1, 0, "@testsrv", "mine", nullptr, 0), 0);
  // step passes the turn between the threads: 1 when theirs is connected, 2 when sqlexit has been
  // refused, 3 when theirs is parked.
  std::atomic<int> step{0};
  std::thread other([&] {
    // EXPECT and not ASSERT: a return here would leave step at 0 and the other thread waiting for
    // ever.
    EXPECT_EQ(sqli_mt_connect(1, 0, "@testsrv", "theirs", nullptr, 0), 0);
    step = 1;
    while (step != 2) std::this_thread::yield();
    EXPECT_EQ(sqli_connect_set(0, "theirs", 1), 0);  // parked: any thread may end it
    step = 3;
  });
  while (step != 1) std::this_thread::yield();
  EXPECT_EQ(sqlexit(), -1802);
  EXPECT_STREQ(ifx_getcur_conn_name(), "mine");  // nothing was ended
  step = 2;
  while (step != 3) std::this_thread::yield();
  other.join();
  EXPECT_EQ(sqlexit(), 0);
  EXPECT_EQ(sqli_connect_set(0, "theirs", 0), -1803);
}

// Connection a keeps an uncommitted insert while b is current and reads the same database. That a
// is still in its transaction after the switch back is shown by the rollback, which returns 0.
TEST_F(ServerTest, DormantConnectionKeepsItsTransaction) {
  connect_and_create("txdb", "log", "a");
  exec("create table t (a integer)");
  ASSERT_EQ(sqli_trans_begin(), 0);
  exec("insert into t values (1)");
  ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", "b", nullptr, 0), 0);
  ASSERT_EQ(sqli_db_open("txdb", 0), 0);
  EXPECT_EQ(query("select count(*) from t"), "0");  // not committed yet
  ASSERT_EQ(sqli_connect_set(0, "a", 0), 0);
  ASSERT_EQ(sqli_trans_rollback(), 0);
  EXPECT_EQ(query("select count(*) from t"), "0");
  EXPECT_EQ(sqli_trans_commit(), -255);  // the rollback ended it
}

TEST_F(ReviewTest, CallsThatRunNoStatementLeaveTheStatusRecord) {
  EXPECT_EQ(sqli_exec_immed("select * from nosuch"), -206);
  // A copy and not a pointer, because fnsqlca() gives the live record that later calls could
  // change.
  const ifx_sqlca_t before = *fnsqlca();
  ASSERT_EQ(before.sqlerrd[1], -111);
  char buf[2048] = {};
  // What the package calls between the failed call and reading its status.
  EXPECT_EQ(rgetmsg(before.sqlcode, buf, sizeof buf), 0);
  EXPECT_EQ(rgetmsg(before.sqlerrd[1], buf, sizeof buf), 0);
  EXPECT_EQ(sqldone(), 0);
  EXPECT_STREQ(ifx_getcur_conn_name(), "con1");
  EXPECT_NE(fninetlogin(), nullptr);
  EXPECT_NE(fnFetBufSize(), nullptr);
  EXPECT_EQ(std::memcmp(fnsqlca(), &before, sizeof before), 0);
}

TEST_F(ReviewTest, StatusIsPerThreadLoginAndFetchBufferPerProcess) {
  exec("create table t (a integer)");
  ifx_sqlca_t *mine = fnsqlca();
  ifx_sqlca_t *theirs = nullptr;
  ifx_inetlogin_t *login = nullptr;
  int16_t *fetbuf = nullptr;
  int rc = 0, seen = 0;
  std::thread other([&] {
    rc = sqli_exec_immed("select * from nosuch");
    seen = fnsqlca()->sqlcode;
    theirs = fnsqlca();
    login = fninetlogin();
    fetbuf = fnFetBufSize();
  });
  other.join();
  EXPECT_EQ(rc, -206);
  EXPECT_EQ(seen, -206);
  // Only the addresses are compared. The record of a thread that has ended must not be read, so
  // its code was saved in seen.
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(mine->sqlcode, 0);  // this thread's last call succeeded
  EXPECT_EQ(login, fninetlogin());
  EXPECT_EQ(fetbuf, fnFetBufSize());
}

// With no name given, equal text must not lead to a shared handle, or freeing one would take the
// other's statement away. The freed handle is refused with -404.
TEST_F(ReviewTest, UnnamedPreparesOfOneTextAreStatementsOfTheirOwn) {
  exec("create table t (a integer)");
  exec("insert into t values (1)");
  ifx_cursor_t *first = sqli_prep(1, nullptr, "select a from t", nullptr, nullptr, -1, 1, 0);
  ifx_cursor_t *second = sqli_prep(1, nullptr, "select a from t", nullptr, nullptr, -1, 1, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  ASSERT_EQ(sqli_curs_free(1, first), 0);
  EXPECT_EQ(sqli_describe_stmt(1, second, nullptr, 0), SQ_SELECT) << "freeing one left the other";
  EXPECT_EQ(sqli_describe_stmt(1, first, nullptr, 0), -404);
}

// A break sent while nothing runs must not be stored up: it would then hit the next fetch, which
// has to give 2, or the insert.
TEST_F(ReviewTest, SqlbreakWithNoRequestRunningLeavesAnOpenCursorAlone) {
  exec("create table t (a integer)");
  for (int v : {1, 2, 3}) exec("insert into t values (" + std::to_string(v) + ")");
  OpenCursor c("idle_cur", "select a from t order by a");
  ASSERT_EQ(c.open_rc(), 0);
  ASSERT_EQ(c.fetch(), 0);
  ASSERT_EQ(sqldone(), 0);  // nothing runs: there is nothing to interrupt
  EXPECT_EQ(sqlbreak(), 0);
  EXPECT_EQ(c.fetch(), 0) << sqlcode();
  EXPECT_EQ(c.text(), "2");
  exec("insert into t values (4)");  // nor the next statement
}

// ---- Cursors -------------------------------------------------------------------------

TEST_F(ReviewTest, CommitClosesOnlyTheCursorsWithoutHold) {
  exec("create table t (a integer)");
  for (int v : {1, 2, 3}) exec("insert into t values (" + std::to_string(v) + ")");
  struct Case {
    const char *end;  // how the transaction ends
    int flags;
    int after;  // the next fetch
  } cases[] = {
      {"commit", 0, -400},
      {"commit", CURSOR_HOLD, 0},
      {"commit", CURSOR_SCROLL | CURSOR_HOLD, 0},
      {"rollback", 0, -400},
      {"rollback", CURSOR_SCROLL, -400},
  };
  // Prepared once, outside the transactions; each round declares a new cursor on it, so it has to
  // outlast every commit and rollback.
  ifx_cursor_t *sel = prep("sel", "select a from t order by a");
  int32_t a = 0;
  ifx_sqlvar_t var{};
  ifx_sqlda_t out{};
  describe_int_output(out, var, a);
  for (const Case &c : cases) {
    // The cursor is opened and moved to row 1 inside the transaction, so the fetch after its end
    // tells whether it survived. -400 means the cursor is not open.
    ASSERT_EQ(sqli_trans_begin(), 0);
    ifx_cursor_t *cur = declare_and_open("across", sel, c.flags);
    ASSERT_EQ(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, nullptr), 0);
    ASSERT_EQ(std::string(c.end) == "commit" ? sqli_trans_commit() : sqli_trans_rollback(), 0);
    EXPECT_EQ(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, nullptr), c.after)
        << c.end << " " << c.flags;
    if (c.after == 0) {
      EXPECT_EQ(a, 2) << c.end << " " << c.flags;
      EXPECT_EQ(cur->cur_rowno, 2);
    }
    ASSERT_EQ(sqli_curs_free(1, cur), 0);
  }
}

// Each case walks a new cursor over 10, 20 and 30. A move that finds no row gives 100 and leaves
// cur_rowno alone: from row 2, relative 5 would be row 7, so it stays 2 and fdCurrent still gives
// 20. A next from row 3 also runs out, but the previous after it gives 20, not 30.
TEST_F(ReviewTest, ScrollCursorMovesFromBeforeTheFirstRow) {
  exec("create table t (a integer)");
  for (int v : {10, 20, 30}) exec("insert into t values (" + std::to_string(v) + ")");
  ifx_cursor_t *sel = prep("sel", "select a from t order by a");
  int32_t a = 0;
  ifx_sqlvar_t var{};
  ifx_sqlda_t out{};
  describe_int_output(out, var, a);
  // The first two fields are the request, the other three the result: return code, value fetched
  // and cur_rowno. val matters for fdRelative and fdAbsolute; value is not compared when rc is not
  // 0.
  struct Step {
    int dir, val, rc, value, rowno;
  };
  struct Case {
    const char *what;
    std::vector<Step> steps;
  } cases[] = {
      {"current before any row", {{fdCurrent, 0, 100, 0, 0}, {fdNext, 0, 0, 10, 1}}},
      {"previous before any row", {{fdPrevious, 0, 100, 0, 0}, {fdNext, 0, 0, 10, 1}}},
      {"relative from the start", {{fdRelative, 2, 0, 20, 2}, {fdRelative, 0, 0, 20, 2}}},
      {"absolute zero and negative", {{fdAbsolute, 0, 100, 0, 0}, {fdAbsolute, -1, 100, 0, 0}}},
      {"relative past the end keeps the row",
       {{fdAbsolute, 2, 0, 20, 2}, {fdRelative, 5, 100, 0, 2}, {fdCurrent, 0, 0, 20, 2}}},
      {"last then next then previous",
       {{fdLast, 0, 0, 30, 3}, {fdNext, 0, 100, 0, 3}, {fdPrevious, 0, 0, 20, 2}}},
      {"none is next", {{fdNone, 0, 0, 10, 1}, {fdNone, 0, 0, 20, 2}}},
  };
  for (const Case &c : cases) {
    ifx_cursor_t *cur = declare_and_open("scroll", sel, CURSOR_SCROLL);
    for (const Step &s : c.steps) {
      // None of the rows holds -1, so it shows whether the fetch wrote anything.
      a = -1;
      ifx_fetch_spec_t spec{s.val, s.dir, 0};
      EXPECT_EQ(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, &spec), s.rc)
          << c.what << " " << s.dir;
      if (s.rc == 0) {
        EXPECT_EQ(a, s.value) << c.what << " " << s.dir;
      } else {
        EXPECT_EQ(a, -1) << c.what << " " << s.dir << ": nothing written";
      }
      EXPECT_EQ(cur->cur_rowno, s.rowno) << c.what << " " << s.dir;
    }
    ASSERT_EQ(sqli_curs_free(1, cur), 0);
  }
}

TEST_F(ReviewTest, ScrollCursorOnNoRows) {
  exec("create table t (a integer)");
  ifx_cursor_t *sel = prep("sel", "select a from t");
  ifx_cursor_t *cur = declare_and_open("empty", sel, CURSOR_SCROLL);
  // The four directions tried end alike on an empty result: SQLNOTFOUND with cur_rowno still 0. No
  // output descriptor is needed, as no row is delivered.
  for (int dir : {fdLast, fdFirst, fdNext, fdCurrent}) {
    ifx_fetch_spec_t spec{0, dir, 0};
    EXPECT_EQ(sqli_curs_fetch(1, cur, nullptr, nullptr, nullptr, &spec), SQLNOTFOUND) << dir;
    EXPECT_EQ(cur->cur_rowno, 0) << dir;
  }
}

TEST_F(ReviewTest, OpeningAnOpenCursorStartsItOver) {
  exec("create table t (a integer)");
  for (int v : {1, 2}) exec("insert into t values (" + std::to_string(v) + ")");
  ifx_cursor_t *sel = prep("sel", "select a from t order by a");
  TextRow row(1);
  for (int flags : {0, CURSOR_SCROLL}) {
    ifx_cursor_t *cur = declare_and_open("again", sel, flags);
    ASSERT_EQ(sqli_curs_fetch(1, cur, nullptr, row.da(), nullptr, nullptr), 0);
    ASSERT_EQ(sqli_curs_fetch(1, cur, nullptr, row.da(), nullptr, nullptr), 0);
    ASSERT_EQ(cur->cur_rowno, 2);
    // Opened again with no close in between, after both rows were read; the cursor must stand
    // before row 1 again instead of failing or going on to the end.
    ASSERT_EQ(sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(cur->cur_rowno, 0) << flags;
    ASSERT_EQ(sqli_curs_fetch(1, cur, nullptr, row.da(), nullptr, nullptr), 0);
    EXPECT_EQ(row.text(), "1") << flags;
    EXPECT_EQ(cur->cur_rowno, 1) << flags;
    ASSERT_EQ(sqli_curs_free(1, cur), 0);
  }
}

TEST_F(ReviewTest, CursorErrorsLeaveTheCursorUsable) {
  exec("create table t (a integer)");
  exec("insert into t values (1)");
  ifx_cursor_t *sel = prep("sel", "select a from t");
  ifx_cursor_t *cur = sqli_curs_locate(1, "never", 0);
  ASSERT_NE(cur, nullptr);
  // Declared, never opened.
  ASSERT_EQ(sqli_curs_decl_dynm(1, cur, "never", sel, 0, 0), 0);
  EXPECT_EQ(sqli_curs_fetch(1, cur, nullptr, nullptr, nullptr, nullptr), -400);
  EXPECT_NE(composed(-400).find('\n'), std::string::npos);
  // A statement that returns no rows cannot be a cursor.
  ifx_cursor_t *ins = prep("ins", "insert into t values (2)");
  ifx_cursor_t *other = sqli_curs_locate(1, "insert_cursor", 0);
  EXPECT_LT(sqli_curs_decl_dynm(1, other, "insert_cursor", ins, 0, 0), 0);
  // An output entry of a type the runtime does not know.
  ASSERT_EQ(sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0), 0);
  char buf[16] = {};
  ifx_sqlvar_t var{};
  var.sqltype = 77;
  var.sqllen = 4;
  var.sqldata = buf;
  ifx_sqlda_t out{};
  out.sqld = 1;
  out.sqlvar = &var;
  EXPECT_EQ(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, nullptr), -1260);
  EXPECT_EQ(std::string(buf, sizeof buf), std::string(sizeof buf, '\0')) << "nothing written";
  // The cursor goes on with a type it knows.
  ASSERT_EQ(sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0), 0);
  // Opening again put the cursor before the first row, so 1 is expected whether or not the refused
  // fetch had used the row up.
  TextRow row(1);
  ASSERT_EQ(sqli_curs_fetch(1, cur, nullptr, row.da(), nullptr, nullptr), 0) << sqlcode();
  EXPECT_EQ(row.text(), "1");
}

// ---- Values --------------------------------------------------------------------------

TEST_F(ReviewTest, EmptyTextsStayEmptyInEveryCharacterType) {
  exec(
      "create table e (c char(4), vc varchar(10), nc nchar(4), nvc nvarchar(10), tx text, b byte)");
  ifx_cursor_t *ins = prep("ins", "insert into e values (?, ?, ?, ?, ?, ?)");
  // Each buffer is just a terminator: an empty text, which the server must keep apart from NULL in
  // all six column types.
  char empty[4][1] = {{'\0'}, {'\0'}, {'\0'}, {'\0'}};
  ifx_loc_t locs[2] = {};
  std::vector<ifx_sqlvar_t> in(6);
  const int16_t char_types[] = {SQLCHAR, SQLVCHAR, SQLNCHAR, SQLNVCHAR};
  for (int i = 0; i < 4; ++i) {
    in[static_cast<std::size_t>(i)].sqltype = char_types[i];
    in[static_cast<std::size_t>(i)].sqllen = 1;
    in[static_cast<std::size_t>(i)].sqldata = empty[i];
  }
  for (int i = 0; i < 2; ++i) {
    ifx_loc_t &l = locs[i];
    l.loc_loctype = LOCMEMORY;
    l.loc_type = i == 0 ? SQLTEXT : SQLBYTES;
    // A null locator is told by loc_indicator, which stays 0 here from the initialiser. The buffer
    // is real but loc_size is 0, so the value is empty and not NULL.
    l.loc_buffer = empty[0];
    l.loc_size = 0;
    l.loc_bufsize = 1;
    in[static_cast<std::size_t>(4 + i)].sqltype = l.loc_type;
    in[static_cast<std::size_t>(4 + i)].sqllen = sizeof(ifx_loc_t);
    // For TEXT and BYTE the entry points to the locator, not to the data, so locs must live until
    // sqli_exec returns.
    in[static_cast<std::size_t>(4 + i)].sqldata = reinterpret_cast<char *>(&l);
  }
  ifx_sqlda_t in_da{};
  in_da.sqld = 6;
  in_da.sqlvar = in.data();
  ASSERT_EQ(sqli_exec(1, ins, &in_da, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0)
      << sqlcode();
  // No value is NULL on the server side.
  EXPECT_EQ(
      query("select count(*) from e where c is null or vc is null or nc is null or nvc is null "
            "or tx is null or b is null"),
      "0");
  ifx_cursor_t *sel = prep("sel", "select c, vc, nc, nvc, tx, b from e");
  ifx_sqlda_t *desc = nullptr;
  ASSERT_EQ(sqli_describe_stmt(1, sel, &desc, 0), SQ_SELECT);
  ASSERT_NE(desc, nullptr);
  // Holds the output buffers that desc points to. When the outer vector grows, the inner ones are
  // moved and keep their storage, so the pointers stored in sqldata stay valid.
  std::vector<std::vector<char>> bufs;
  for (int i = 0; i < desc->sqld; ++i) {
    ifx_sqlvar_t &v = desc->sqlvar[i];
    if (v.sqltype == SQLTEXT || v.sqltype == SQLBYTES) {
      bufs.emplace_back(sizeof(ifx_loc_t), '\0');
      auto *l = reinterpret_cast<ifx_loc_t *>(bufs.back().data());
      l->loc_loctype = LOCMEMORY;
      // A size of -1 asks the library to allocate the memory for the value itself.
      l->loc_bufsize = -1;
    } else {
      // Room for the terminator: CHAR(4) is described with 4 and needs 5 bytes.
      v.sqllen += 1;
      bufs.emplace_back(static_cast<std::size_t>(v.sqllen), 'x');
    }
    v.sqldata = bufs.back().data();
  }
  ifx_cursor_t *cur = declare_and_open("empties", sel, 0);
  ASSERT_EQ(sqli_curs_fetch(1, cur, nullptr, desc, nullptr, nullptr), 0) << sqlcode();
  EXPECT_STREQ(desc->sqlvar[0].sqldata, "    ");  // CHAR(4): blank-padded
  EXPECT_STREQ(desc->sqlvar[1].sqldata, "");
  EXPECT_STREQ(desc->sqlvar[2].sqldata, "    ");
  EXPECT_STREQ(desc->sqlvar[3].sqldata, "");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(risnull(desc->sqlvar[i].sqltype, desc->sqlvar[i].sqldata), 0) << i;
  for (int i = 4; i < 6; ++i) {
    auto *l = reinterpret_cast<ifx_loc_t *>(desc->sqlvar[i].sqldata);
    EXPECT_EQ(l->loc_indicator, 0) << i;
    EXPECT_EQ(l->loc_size, 0) << i;
  }
  ASSERT_EQ(sqli_curs_free(1, cur), 0);
  ifx_free_sqlda(desc);
}

}  // namespace
}  // namespace esql_test
