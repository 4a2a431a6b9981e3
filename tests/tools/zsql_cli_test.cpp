// zsql run as a user runs it: arguments, standard input, files, and what
// lands in the database (read back by SQLite itself, not by zsql).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/zsql_process.h"

namespace zsql::test {
namespace {

// Files are named relative to home_, which run() also makes the program's working directory, so a
// test can pass the same bare name to -f, load or unload.
class ZsqlCliTest : public ZsqlTest {
 protected:
  void write_file(const std::string &name, const std::string &content) {
    // The stream is a temporary, closed and flushed at the end of this statement, so the content
    // is on disk before zsql starts. Binary mode keeps the bytes exactly as given.
    std::ofstream(home_ / name, std::ios::binary) << content;
  }
  std::string read_file(const std::string &name) {
    std::ifstream in(home_ / name, std::ios::binary);
    // A file that could not be opened reads as an empty string, so a missing output shows up as a
    // failed comparison.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A database "shop" with table t (a serial, b varchar(20), c date, d money(8,2)).
  void make_shop() {
    const Result r = run({"--create", "shop", "-e",
                          "create table t (a serial, b varchar(20), c date, d money(8,2));"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // "?" equals no count, so a query that gave no value cannot pass for a number.
  std::string count_t() { return sqlite_value("shop", "select count(*) from t").value_or("?"); }
};

TEST_F(ZsqlCliTest, ArgumentsCreateTheDatabaseAndRunStatementsInOrder) {
  // The first -e holds two statements and the second holds two more, all run in one session. A 0
  // for the serial column asks for the next number, which is why the rows come out as 1 and 2.
  const Result r = run({"--create", "shop", "-e",
                        "create table t (a serial, b varchar(20), c date, d money(8,2));\n"
                        "insert into t values (0, 'one', '05/20/2026', 1.5);",
                        "-e", "insert into t values (0, 'two', null, null); select * from t;"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "1 row inserted.\n"
            "1 row inserted.\n"
            "a | b   | c          |    d\n"
            "--+-----+------------+-----\n"
            "1 | one | 05/20/2026 | 1.50\n"
            "2 | two |            |\n"
            "(2 rows)\n");
  // Results and row counts go to standard output; a run without errors leaves the error stream
  // empty.
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_TRUE(std::filesystem::exists(server_dir() / "shop.db"));
  EXPECT_EQ(count_t(), "2");
  EXPECT_EQ(sqlite_value("shop", "select b from t where a = 2"), "two");
}

TEST_F(ZsqlCliTest, StandardInputAndFilesCarryStatementsOverLines) {
  make_shop();
  // The script has a comment line before a statement, a ';' inside quotes, a comment and a
  // statement on one line, and a last statement with neither ';' nor line break. Three rows mean
  // that each was cut in the right place.
  write_file("fill.sql",
             "-- a script\ninsert into t (b)\n  values ('from; file');\n"
             "{ a comment } insert into t (b) values ('it''s');\n"
             "insert into t (b) values ('last, no semicolon')");
  Result r = run({"shop", "-f", "fill.sql"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count_t(), "3");
  EXPECT_EQ(sqlite_value("shop", "select b from t where a = 2"), "it's");

  // With neither -e nor -f the statements come from standard input. In the CSV only the value with
  // a comma is quoted; a ';' needs no quotes.
  r = run({"shop", "--format", "csv"}, "select b\nfrom t\norder by a;\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "b\nfrom; file\nit's\n\"last, no semicolon\"\n");

  // "-f -" names standard input explicitly, and the format is given here with '=' instead of as a
  // separate argument.
  r = run({"shop", "-f", "-", "--format=json"}, "select a, b from t where a = 1;");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[\n{\"a\":1,\"b\":\"from; file\"}\n]\n");
}

TEST_F(ZsqlCliTest, BadInputPrintsTheLibraryErrorStopsAndChangesNothing) {
  make_shop();
  ASSERT_EQ(run({"shop", "-e", "insert into t (b) values ('kept');"}).status, 0);
  struct Case {
    const char *statement;
    const char *error_part;
  };
  // The texts are searched for as parts of the message, so "SQL -12" accepts each code that begins
  // with those digits. The last case is a command rather than SQL, so it ends with its line and
  // needs no ';'.
  const Case cases[] = {
      {"insert into t (b) valuez ('x');", "SQL -201"},
      {"insert into nosuch values (1);", "SQL -206"},
      {"select * from nosuch;", "(nosuch)"},
      {"insert into t (a, b) values ('abc', 'x');", "SQL -1213"},
      {"insert into t (c) values ('13/45/2026');", "SQL -12"},
      {"unload to 'x.unl' delete from t;", "UNLOAD needs a SELECT"},
      {"\\nosuch", "unknown command"},
  };
  for (const Case &c : cases) {
    const std::string script =
        std::string(c.statement) + "\ninsert into t (b) values ('not reached');\n";
    const Result r = run({"shop"}, script);
    EXPECT_EQ(r.status, 1) << c.statement;
    EXPECT_NE(r.err.find(c.error_part), std::string::npos) << c.statement << ": " << r.err;
    EXPECT_NE(r.err.find("line 1 of standard input"), std::string::npos) << r.err;
    EXPECT_EQ(count_t(), "1") << c.statement;
  }
}

TEST_F(ZsqlCliTest, DatabaseNamesThatWouldLeaveTheServerDirectoryAreRefused) {
  ASSERT_EQ(run({"--create", "inside"}).status, 0);
  // Names arrive by three routes: as the value of --create or --drop, as the database argument,
  // and inside SQL text. Each route has to refuse them, and the database inside exists so that a
  // wrongly accepted drop would be noticed.
  const std::vector<std::vector<std::string>> attempts = {
      {"--create", "../outside"},
      {"--create", "x; drop database inside"},
      {"../inside"},
      {"sub/inside"},
      {"inside", "-e", "create database '../outside';"},
      {"inside", "-e", "database '../../inside';"},
      {"--drop", "../inside"},
  };
  for (const auto &args : attempts) {
    const Result r = run(args);
    // args.back() is the name itself, or the whole statement where -e is used.
    EXPECT_NE(r.status, 0) << args.back();
    // The runtime refuses such a name (-354), its SQL parser a name that is
    // no identifier (-201); the shell checks the names it puts into SQL.
    const bool refused = r.err.find("SQL -354") != std::string::npos ||
                         r.err.find("SQL -201") != std::string::npos ||
                         r.err.find("is not a database name") != std::string::npos;
    EXPECT_TRUE(refused) << args.back() << ": " << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(server_dir().parent_path() / "outside.db"));
  EXPECT_TRUE(std::filesystem::exists(server_dir() / "inside.db"));
  // The parent directory may hold one entry, the server directory itself. This also catches a
  // stray file under a name the checks above do not look for.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(server_dir().parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ZsqlCliTest, DatabaseStatementsMoveTheSessionBetweenDatabases) {
  make_shop();
  // Table u exists only in two and table t only in shop, so each insert and select succeeds only
  // if the preceding database statement really switched. The drop comes after close database, when
  // two is no longer the current one.
  const Result r = run({"shop"},
                       "create database two;\ncreate table u (a int);\ninsert into u values (7);\n"
                       "database shop;\ninsert into t (b) values ('back in shop');\n"
                       "database two;\nselect a from u;\nclose database;\ndrop database two;\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Database two created."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("a\n-\n7\n(1 row)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Database two dropped."), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(server_dir() / "two.db"));
  EXPECT_EQ(sqlite_value("shop", "select b from t"), "back in shop");

  // A database that cannot be opened is an error; nothing else moves.
  const Result bad = run({"shop"}, "database nosuch;\n");
  // Status 1 stands for a statement that failed, as opposed to 2 for a bad command line.
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("SQL -329"), std::string::npos) << bad.err;
  const Result dropped = run({"--drop", "shop"});
  ASSERT_EQ(dropped.status, 0) << dropped.err;
  EXPECT_FALSE(std::filesystem::exists(server_dir() / "shop.db"));
}

TEST_F(ZsqlCliTest, UnloadAndLoadCarryAwkwardValuesBothWays) {
  make_shop();
  // A delimiter, a backslash and a line break inside values, an empty text,
  // NULLs, in a file as other tools write it.
  write_file("in.unl",
             "1|pipe \\| inside|05/20/2026|12.50|\n"
             "2|back\\\\slash|||\n"
             "3|two\\\nlines|01/02/2025|0.00|\n"
             "4|\\ |12/31/2026||\n");
  Result r = run({"shop", "-e", "load from 'in.unl' insert into t;"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4 rows loaded.\n");
  EXPECT_EQ(sqlite_value("shop", "select b from t where a = 1"), "pipe | inside");
  EXPECT_EQ(sqlite_value("shop", "select b from t where a = 2"), "back\\slash");
  EXPECT_EQ(sqlite_value("shop", "select b from t where a = 3"), "two\nlines");
  // sqlite_value reports NULL as a test failure, so getting "" back proves that the marked empty
  // text was not stored as NULL.
  EXPECT_EQ(sqlite_value("shop", "select b from t where a = 4"), "");
  // Only row 2 leaves both fields empty; row 4 has a date, so the count is 1.
  EXPECT_EQ(sqlite_value("shop", "select count(*) from t where c is null and d is null"), "1");

  r = run({"shop", "-e", "unload to 'out.unl' select * from t order by a;"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4 rows unloaded.\n");
  // Equal byte for byte, which works because order by a restores the order of the file and its
  // dates and amounts are already in the form the unload writes, such as 12.50 and 0.00.
  EXPECT_EQ(read_file("out.unl"), read_file("in.unl"));

  // The other delimiter, and a column list.
  r = run({"shop", "-e",
           "unload to 'semi.unl' delimiter ';' select b, a from t where a <= 2 order by a;"});
  ASSERT_EQ(r.status, 0) << r.err;
  // With ';' as delimiter the '|' inside the value is no longer escaped, while the backslash still
  // is.
  EXPECT_EQ(read_file("semi.unl"), "pipe | inside;1;\nback\\\\slash;2;\n");
  // The table is emptied first because the file brings back a = 1 and a = 2. The list (b, a)
  // matches the order of the fields in the file, not that of the table, so a mix-up would put text
  // into the serial column.
  r = run(
      {"shop", "-e", "delete from t; load from 'semi.unl' delimiter ';' insert into t (b, a);"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count_t(), "2");
  EXPECT_EQ(sqlite_value("shop", "select b from t where a = 2"), "back\\slash");
}

TEST_F(ZsqlCliTest, AFailingLoadLeavesNothingAndNamesTheLine) {
  make_shop();
  // One row is there beforehand, so a count of 1 afterwards means that the load added nothing and
  // also removed nothing older.
  ASSERT_EQ(run({"shop", "-e", "insert into t (b) values ('before');"}).status, 0);
  struct Case {
    const char *content;
    const char *error_part;
  };
  const Case cases[] = {
      {"0|a||1.00|\n0|b||2.00|\n0|c|99/99/2026|3.00|\n", "[line 3 of bad.unl]"},
      {"0|a||1.00|\n0|b|\n", "SQL -846"},
      {"0|a||1.00|\n0|multi\\\nline||x|\n", "[line 2 of bad.unl]"},
  };
  for (const Case &c : cases) {
    write_file("bad.unl", c.content);
    const Result r = run({"shop", "-e", "load from 'bad.unl' insert into t;"});
    EXPECT_EQ(r.status, 1) << c.content;
    EXPECT_NE(r.err.find(c.error_part), std::string::npos) << c.content << ": " << r.err;
    EXPECT_EQ(count_t(), "1") << c.content;
  }
  // Without a transaction log the rows already loaded are taken back too.
  ASSERT_EQ(run({"shop", "-e", "create database nolog; create table u (a int, b int);"}).status, 0);
  // Two good rows come before the bad one, so a count of 0 can only mean that they were removed
  // again.
  write_file("bad.unl", "1|1|\n2|2|\n3|x|\n");
  const Result r = run({"nolog", "-e", "load from 'bad.unl' insert into u;"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("[line 3 of bad.unl]"), std::string::npos) << r.err;
  EXPECT_EQ(sqlite_value("nolog", "select count(*) from u"), "0");
}

TEST_F(ZsqlCliTest, MetaCommandsDescribeTheDatabase) {
  make_shop();
  // The backslash commands end with their line, without ';'. The index is created first, in the
  // same session, so that \d has one to show.
  const Result r = run({"shop"}, "create unique index ix_b on t (b);\n\\tables\n\\d t\n\\info\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The list holds just the user's table: one row, with neither the index nor any table of the
  // system.
  EXPECT_NE(r.out.find("tabname | tabtype\n--------+--------\nt       | T\n(1 row)\n"),
            std::string::npos)
      << r.out;
  // \d gives the table back as SQL, with the serial column spelled out as not null although
  // make_shop did not say so.
  EXPECT_NE(r.out.find("create table t\n  (\n    a serial not null,\n    b varchar(20),\n"
                       "    c date,\n    d money(8,2)\n  );\n"
                       "create unique index ix_b on t (b);\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("database              shop\nlogging               transaction log\n"),
            std::string::npos)
      << r.out;
}

TEST_F(ZsqlCliTest, SwitchesChangeFormatExplainAndTiming) {
  make_shop();
  // A format stays in force until the next \format, so the first select prints CSV and the ones
  // after the second switch print JSON. \timing has no argument and turns timing on.
  const Result r = run({"shop"},
                       "insert into t (b) values ('x');\n\\format csv\nselect a, b from t;\n"
                       "\\format json\nselect b from t;\n\\explain on\nselect a from t;\n"
                       "\\explain off\n\\timing\nselect a from t where a = 0;\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // Both results are matched as one unbroken text, so nothing may be printed between them on
  // standard output. The notes about explain and the times go to the error stream for that reason.
  EXPECT_NE(r.out.find("a,b\n1,x\n[\n{\"b\":\"x\"}\n]\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Explain is on"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Time: "), std::string::npos) << r.err;
  // The plans are written to the working directory, which is home_. The query run while explain
  // was on must be there, and the one run after \explain off must not.
  std::ifstream plan(home_ / "sqexplain.out");
  const std::string plans((std::istreambuf_iterator<char>(plan)), {});
  EXPECT_NE(plans.find("select a from t"), std::string::npos) << plans;
  EXPECT_EQ(plans.find("where a = 0"), std::string::npos) << plans;
}

TEST_F(ZsqlCliTest, DemoCreatesItsShopOnceAndRunsTheTour) {
  Result r = run({"--demo"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Creating the demo database shop_demo"), std::string::npos) << r.out;
  // The tour provokes an error and prints its SQLCODE, yet the program still ends with status 0.
  for (const char *part :
       {"== A query", "== A parameterised query", "== An error", "SQLCODE  -206"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  const auto customers = sqlite_value("shop_demo", "select count(*) from customer");
  const auto items = sqlite_value("shop_demo", "select count(*) from items");
  EXPECT_EQ(customers, "500");
  // A missing value becomes "0", so stoi does not throw and the comparison fails as it should.
  EXPECT_GT(std::stoi(items.value_or("0")), 2000);

  r = run({"--demo"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("Creating"), std::string::npos) << r.out;
  // The same count after a second run shows that the existing database was reused and not filled
  // twice.
  EXPECT_EQ(sqlite_value("shop_demo", "select count(*) from customer"), customers);
}

TEST_F(ZsqlCliTest, TheEditModeAppliesAllChangesAtOnceOrNone) {
  make_shop();
  // The serial column numbers these rows 1, 2 and 3, so the row numbers in the edit commands below
  // agree with the values of a.
  ASSERT_EQ(run({"shop", "-e",
                 "insert into t (b, d) values ('one', 1); insert into t (b, d) values ('two', 2);"
                 "insert into t (b, d) values ('three', 3);"})
                .status,
            0);
  // Changes are only in the cache until apply; quit drops what is pending.
  Result r = run({"shop"}, "\\edit t\nset 1 b='uno'\ndelete 3\nquit\nquit\n");
  // The first quit only warns about the pending changes and stays in the edit mode; the second one
  // leaves and drops them. Leaving that way is no error, so the status is 0.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("changes are pending"), std::string::npos) << r.err;
  EXPECT_EQ(sqlite_value("shop", "select b from t where a = 1"), "one");
  EXPECT_EQ(count_t(), "3");

  // Three kinds of change go through one apply: an update that also sets a NULL, a delete and an
  // insert. The quit afterwards needs no repetition, as nothing is pending.
  r = run({"shop"},
          "\\edit t\nshow\nset 1 b='uno' d=null\ndelete 3\ninsert b='four' c='12/24/2026'\n"
          "pending\napply\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 | modified |"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Changes applied."), std::string::npos) << r.out;
  EXPECT_EQ(sqlite_value("shop", "select b from t where a = 1"), "uno");
  EXPECT_EQ(sqlite_value("shop", "select count(*) from t where a = 1 and d is null"), "1");
  EXPECT_EQ(sqlite_value("shop", "select count(*) from t where a = 3"), "0");
  // The new row gets 4, not the 3 that was just deleted. One row removed and one added keep the
  // count at 3.
  EXPECT_EQ(sqlite_value("shop", "select b from t where a = 4"), "four");

  // A change the server refuses writes nothing at all.
  ASSERT_EQ(run({"shop", "-e", "create unique index ix_tb on t (b);"}).status, 0);
  r = run({"shop"}, "\\edit t\nset 1 b='changed'\ninsert b='four'\napply\n");
  // Row 4 already holds 'four', so the insert breaks the unique index with -268. The change to row
  // 1 is valid by itself and must be undone with it, which is why b is still 'uno' below.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("SQL -268"), std::string::npos) << r.err;
  EXPECT_EQ(sqlite_value("shop", "select b from t where a = 1"), "uno");
  EXPECT_EQ(count_t(), "3");

  // Mistakes in the edit commands stop a script like any other error.
  r = run({"shop"}, "\\edit t\nset 9 b='x'\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("There is no row 9"), std::string::npos) << r.err;
}

TEST_F(ZsqlCliTest, BadCommandLinesExitWithTwo) {
  // The format is checked before any database is needed: none is named here. Help asked for is a
  // success and goes to standard output, not to the error stream.
  const Result r = run({"--format", "xml"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown format xml"), std::string::npos) << r.err;
  const Result help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: zsql [options] [database]"), std::string::npos);
}

}  // namespace
}  // namespace zsql::test
