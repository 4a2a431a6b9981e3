// zsql at an interactive prompt on a pseudo-terminal: statements over
// lines, errors that keep the session going, paging, history.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tools/zsql_process.h"

namespace zsql::test {
namespace {

// Adds nothing to ZsqlTest: it gives the prompt tests a suite of their own, on the fixture's home
// and environment.
class ZsqlTerminalTest : public ZsqlTest {};

// wait_for() looks only after what earlier waits consumed, so the texts must be named in the order
// they appear. The wait for a prompt after an error shows that the session went on.
TEST_F(ZsqlTerminalTest, APromptSessionRunsStatementsOverLinesAndSurvivesErrors) {
  ASSERT_EQ(run({"--create", "shop", "-e", "create table t (a int, b char(10));"}).status, 0);
  Terminal term({"shop"}, env_, home_);
  ASSERT_TRUE(term.wait_for("zsql> ")) << term.seen();
  term.type("insert into t\r");
  // No semicolon has been typed yet, so the shell asks for the rest of the statement with its
  // continuation prompt.
  ASSERT_TRUE(term.wait_for("   -> ")) << term.seen();
  term.type("values (1, 'one');\r");
  ASSERT_TRUE(term.wait_for("1 row inserted.")) << term.seen();
  term.type("select * fron t;\r");
  ASSERT_TRUE(term.wait_for("SQL -201")) << term.seen();
  ASSERT_TRUE(term.wait_for("zsql> ")) << term.seen();
  term.type("database nosuch;\r");  // fails; shop stays open
  ASSERT_TRUE(term.wait_for("SQL -329")) << term.seen();
  term.type("\\timing on\r");
  ASSERT_TRUE(term.wait_for("Timing is on.")) << term.seen();
  term.type("select b from t;\r");
  ASSERT_TRUE(term.wait_for("one")) << term.seen();
  ASSERT_TRUE(term.wait_for("(1 row)")) << term.seen();
  ASSERT_TRUE(term.wait_for("Time: ")) << term.seen();
  term.type("\\q\r");
  EXPECT_EQ(term.finish(), 0) << term.seen();
  // Read only after finish() has seen the program end. One row means that the insert typed over
  // two lines ran once and the failed statements after it changed nothing.
  EXPECT_EQ(sqlite_value("shop", "select count(*) from t"), "1");
  // Both typed lines must form one entry: \012 is the octal code of the line break between them,
  // \040 that of a blank.
  std::ifstream history(home_ / ".zsql_history");
  const std::string saved((std::istreambuf_iterator<char>(history)), {});
  // libedit keeps each entry on one line, its blanks and breaks encoded.
  EXPECT_NE(saved.find("insert\\040into\\040t\\012values\\040(1,\\040'one');"), std::string::npos)
      << saved;
}

TEST_F(ZsqlTerminalTest, CtrlCDropsTheUnfinishedStatementAndTheSessionGoesOn) {
  ASSERT_EQ(run({"--create", "shop", "-e", "create table t (a int);"}).status, 0);
  Terminal term({"shop"}, env_, home_);
  ASSERT_TRUE(term.wait_for("zsql> ")) << term.seen();
  term.type("insert into t\r");
  ASSERT_TRUE(term.wait_for("   -> ")) << term.seen();
  term.type("\x03");
  ASSERT_TRUE(term.wait_for("^C")) << term.seen();
  ASSERT_TRUE(term.wait_for("zsql> ")) << term.seen();
  // If "insert into t" were still held, this line would complete it and insert 1; error -201 shows
  // that it was dropped.
  term.type("values (1);\r");  // alone no statement: the server says so
  ASSERT_TRUE(term.wait_for("SQL -201")) << term.seen();
  term.type("insert into t values (2);\r");
  ASSERT_TRUE(term.wait_for("1 row inserted.")) << term.seen();
  term.type("\\q\r");
  EXPECT_EQ(term.finish(), 0) << term.seen();
  // group_concat() lists every value of a, so a row left by the dropped statement would show
  // beside the 2.
  EXPECT_EQ(sqlite_value("shop", "select group_concat(a) from t"), "2");
}

TEST_F(ZsqlTerminalTest, ALongLoadShowsProgressOnATerminalOnly) {
  ASSERT_EQ(run({"--create", "shop", "-e", "create table t (a int, b varchar(30));"}).status, 0);
  {
    // The inner block closes the stream, and so flushes it, before zsql reads the file. Row 7 is
    // "7|row number 7|", with a | after each field.
    std::ofstream rows(home_ / "rows.unl");
    for (int i = 0; i < 300000; ++i) rows << i << "|row number " << i << "|\n";
  }
  // Through a pipe: no bar, only the result.
  const Result piped = run({"shop", "-e", "load from 'rows.unl' insert into t;"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err.find("load ["), std::string::npos) << piped.err;
  EXPECT_EQ(piped.out, "300000 rows loaded.\n");

  // The bar appears at once rather than after half a second, so that a fast
  // machine shows it too.
  std::vector<std::string> env = env_;
  env.push_back("ZSQL_PROGRESS_AFTER_MS=0");
  Terminal term({"shop"}, env, home_);
  ASSERT_TRUE(term.wait_for("zsql> ")) << term.seen();
  term.type("load from 'rows.unl' insert into t;\r");
  // The bar has to be waited for before the result, since a match of the result would consume the
  // output in front of it. Both waits get more than the default 20 seconds because the load is
  // large.
  ASSERT_TRUE(term.wait_for("load [", std::chrono::seconds(120))) << term.seen();
  ASSERT_TRUE(term.wait_for("300000 rows loaded.", std::chrono::seconds(120))) << term.seen();
  term.type("\\q\r");
  EXPECT_EQ(term.finish(), 0) << term.seen();
  // 300000 rows through the pipe and the same 300000 again on the terminal; the table has no key
  // that would refuse them.
  EXPECT_EQ(sqlite_value("shop", "select count(*) from t"), "600000");
}

TEST_F(ZsqlTerminalTest, ALongResultPagesAndStopsWhenAsked) {
  // Each insert from n doubles the table: 1 row becomes 2, 4, 8, 16, 32 and then 64, holding the
  // numbers 1 to 64.
  ASSERT_EQ(run({"--create", "shop", "-e",
                 "create table n (i int); insert into n values (1); "
                 "insert into n select i + 1 from n; insert into n select i + 2 from n; "
                 "insert into n select i + 4 from n; insert into n select i + 8 from n; "
                 "insert into n select i + 16 from n; insert into n select i + 32 from n;"})
                .status,
            0);
  Terminal term({"shop"}, env_, home_, 10);
  ASSERT_TRUE(term.wait_for("zsql> ")) << term.seen();
  term.type("select i from n order by i;\r");
  ASSERT_TRUE(term.wait_for("-- more")) << term.seen();
  EXPECT_EQ(term.seen().find("\n     64"), std::string::npos);
  term.type("\r");  // the next page
  ASSERT_TRUE(term.wait_for("-- more")) << term.seen();
  term.type("q\r");
  ASSERT_TRUE(term.wait_for("zsql> ")) << term.seen();
  // seen() holds the whole session, not just the part since the last wait, so the row count of the
  // full result was never printed.
  EXPECT_EQ(term.seen().find("(64 rows)"), std::string::npos) << term.seen();
  term.type("select count(*) from n;\r");
  ASSERT_TRUE(term.wait_for("64")) << term.seen();
  term.type("\\quit\r");
  EXPECT_EQ(term.finish(), 0) << term.seen();
}

TEST_F(ZsqlTerminalTest, AnEditedRowThatAnotherProgramChangedIsReportedNotOverwritten) {
  ASSERT_EQ(run({"--create", "shop", "-e",
                 "create table t (a int, b varchar(20)); insert into t values (1, 'first');"
                 "insert into t values (2, 'second');"})
                .status,
            0);
  Terminal term({"shop"}, env_, home_);
  ASSERT_TRUE(term.wait_for("zsql> ")) << term.seen();
  term.type("\\edit t\r");
  ASSERT_TRUE(term.wait_for("edit t> ")) << term.seen();
  term.type("set 1 b='mine'\r");
  ASSERT_TRUE(term.wait_for("edit t> ")) << term.seen();
  term.type("set 2 b='also mine'\r");
  ASSERT_TRUE(term.wait_for("edit t> ")) << term.seen();
  // Meanwhile another program changes the first row.
  const Result other = run({"shop", "-e", "update t set b = 'theirs' where a = 1;"});
  ASSERT_EQ(other.status, 0) << other.err;
  term.type("apply\r");
  ASSERT_TRUE(term.wait_for("another program changed or deleted this row")) << term.seen();
  ASSERT_TRUE(term.wait_for("edit t> ")) << term.seen();
  EXPECT_EQ(sqlite_value("shop", "select b from t where a = 1"), "theirs");
  // Row 2 had no conflict, yet it keeps its old value: apply writes either every change or none.
  EXPECT_EQ(sqlite_value("shop", "select b from t where a = 2"), "second");
  term.type("cancel\r");
  ASSERT_TRUE(term.wait_for("Changes dropped.")) << term.seen();
  term.type("quit\r");
  // quit leaves only the edit mode, so \q is still needed to end the shell.
  ASSERT_TRUE(term.wait_for("zsql> ")) << term.seen();
  term.type("\\q\r");
  EXPECT_EQ(term.finish(), 0) << term.seen();
}

}  // namespace
}  // namespace zsql::test
