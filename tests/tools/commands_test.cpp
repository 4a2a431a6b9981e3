// The shell's own language: meta commands, the kinds of statements it must
// tell apart, and the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zsql/meta_command.h"
#include "tools/zsql/options.h"
#include "tools/zsql/statement_kind.h"

namespace zsql {
namespace {

// Pins down how the shell reads its input: parse_meta turns a backslash line into a kind with
// arguments, classify sorts one SQL statement and takes out the database, file, delimiter or table
// it names, and parse_options reads the command line. The parsers hand back a mistake as error
// text in their result, which the tests match by a fragment so the rest of the wording may change.
// The tests share no state and open no database connection, so they can run in any order. Most
// walk a table of cases and print the input with a failure.
TEST(MetaCommandTest, NamesAliasesAndArguments) {
  struct Case {
    const char *line;
    MetaKind kind;
    std::vector<std::string> args;
  };
  // The rows also settle that names ignore case, that blanks around the line are dropped, and that
  // an alias gives the same kind as its long name, as \dt does for \tables. Single and double
  // quotes both keep a blank inside one argument.
  const Case cases[] = {
      {"\\tables", MetaKind::Tables, {}},
      {"  \\dt  ", MetaKind::Tables, {}},
      {"\\d customer", MetaKind::Describe, {"customer"}},
      {"\\DESCRIBE \"my table\";", MetaKind::Describe, {"my table"}},
      {"\\timing on", MetaKind::Timing, {"on"}},
      {"\\timing", MetaKind::Timing, {}},
      {"\\format json", MetaKind::Format, {"json"}},
      {"\\edit stock", MetaKind::Edit, {"stock"}},
      {"\\i 'my file.sql'", MetaKind::Run, {"my file.sql"}},
      {"\\q", MetaKind::Quit, {}},
      {"\\?", MetaKind::Help, {}},
      {"\\conninfo", MetaKind::Info, {}},
      {"\\explain off", MetaKind::Explain, {"off"}},
  };
  for (const Case &c : cases) {
    const MetaParse p = parse_meta(c.line);
    // The checks below dereference p.command, so a refused line has to end the test here; the rows
    // after it are then not tried.
    ASSERT_TRUE(p.command) << c.line << ": " << p.error;
    EXPECT_EQ(p.command->kind, c.kind) << c.line;
    // Arguments are compared after unquoting and without the closing semicolon: \DESCRIBE "my
    // table"; must give the single argument my table.
    EXPECT_EQ(p.command->args, c.args) << c.line;
  }
}

TEST(MetaCommandTest, MistakesAreNamed) {
  struct Case {
    const char *line;
    const char *error_part;
  };
  // Each command has its own range of argument counts: \describe needs exactly one, \tables none,
  // and \timing none or one, so two words after \timing are refused.
  const Case cases[] = {
      {"\\nosuch", "unknown command \\nosuch"}, {"\\describe", "takes 1 argument"},
      {"\\tables extra", "takes 0 arguments"},  {"\\timing on off", "takes 0 or 1 argument"},
      {"\\d 'open", "unclosed quote"},          {"\\", "must follow the backslash"},
  };
  for (const Case &c : cases) {
    const MetaParse p = parse_meta(c.line);
    EXPECT_FALSE(p.command) << c.line;
    EXPECT_NE(p.error.find(c.error_part), std::string::npos) << c.line << ": " << p.error;
  }
}

TEST(MetaCommandTest, SwitchesTakeOnOffOrToggle) {
  EXPECT_EQ(parse_switch({"on"}, false), true);
  EXPECT_EQ(parse_switch({"OFF"}, true), false);
  // Without an argument the second parameter, the present state, is inverted: true gives false
  // here, and false gives true below.
  EXPECT_EQ(parse_switch({}, true), false);
  EXPECT_EQ(parse_switch({}, false), true);
  EXPECT_FALSE(parse_switch({"maybe"}, false));
}

TEST(StatementKindTest, RowsLoadUnloadAndDatabaseStatementsAreToldApart) {
  struct Case {
    const char *text;
    StatementKind kind;
  };
  // Rows marks statements that give rows back. A select with INTO TEMP fills a table instead, so
  // it is Other, even when the clause follows a subquery in parentheses; the same words inside a
  // string literal do not count. Comments before the first keyword are skipped, so the unload
  // inside braces does not decide the kind.
  const Case cases[] = {
      {"select * from t", StatementKind::Rows},
      {"  -- a comment\n SELECT 1 from t", StatementKind::Rows},
      {"{ unload to 'x' } select 1 from t", StatementKind::Rows},
      {"select * from t into temp x", StatementKind::Other},
      {"select (select 1 from u) into temp x from t", StatementKind::Other},
      {"select 'into temp' from t", StatementKind::Rows},
      {"execute procedure p(1)", StatementKind::Rows},
      {"insert into t select * from u", StatementKind::Other},
      {"update t set a = 'select'", StatementKind::Other},
      {"create database shop with log", StatementKind::CreateDatabase},
      {"database shop", StatementKind::Database},
      {"close database", StatementKind::CloseDatabase},
      {"drop database shop", StatementKind::DropDatabase},
      {"drop table shop", StatementKind::Other},
      {"create table database (a int)", StatementKind::Other},
  };
  for (const Case &c : cases) EXPECT_EQ(classify(c.text).kind, c.kind) << c.text;
}

TEST(StatementKindTest, DatabaseStatementsNameTheirDatabase) {
  // The name keeps the case it was typed in, while the keywords around it may be in either case.
  EXPECT_EQ(classify("create database Shop with log").database, "Shop");
  EXPECT_EQ(classify("DROP DATABASE 'old'").database, "old");
  const Statement d = classify("database shop exclusive");
  EXPECT_EQ(d.database, "shop");
  EXPECT_TRUE(d.exclusive);
}

TEST(StatementKindTest, UnloadAndLoadAreReadApart) {
  // The semicolon is both the delimiter and part of a literal in the WHERE clause. The body must
  // run from select to the end of the text, with that literal untouched.
  const Statement u =
      classify("unload to '/tmp/a b.unl' delimiter ';' select * from t where a = ';'");
  ASSERT_EQ(u.kind, StatementKind::Unload) << u.error;
  EXPECT_EQ(u.file, "/tmp/a b.unl");
  EXPECT_EQ(u.delimiter, ';');
  EXPECT_EQ(u.body, "select * from t where a = ';'");

  // A doubled quote inside the file name stands for one quote, so 'it''s.unl' is read as it's.unl.
  const Statement l =
      classify("LOAD FROM 'it''s.unl' INSERT INTO informix.stock (stock_num, descr)");
  ASSERT_EQ(l.kind, StatementKind::Load) << l.error;
  EXPECT_EQ(l.file, "it's.unl");
  // The statement has no DELIMITER clause, so the default applies.
  EXPECT_EQ(l.delimiter, '|');
  EXPECT_EQ(l.table, "informix.stock");
  EXPECT_EQ(l.columns, (std::vector<std::string>{"stock_num", "descr"}));

  // Unlike a file name, a quoted owner keeps its quotes in table, and a missing column list leaves
  // columns empty.
  const Statement q = classify("load from 'x' insert into \"owner\".t");
  ASSERT_EQ(q.kind, StatementKind::Load) << q.error;
  EXPECT_EQ(q.table, "\"owner\".t");
  EXPECT_TRUE(q.columns.empty());
  // The second argument of classify replaces the default delimiter for a statement that names
  // none.
  EXPECT_EQ(classify("load from 'x' insert into t", '\t').delimiter, '\t');
}

TEST(StatementKindTest, MalformedLoadAndUnloadSayWhy) {
  struct Case {
    const char *text;
    const char *error_part;
  };
  // A delimiter must be a single character other than a backslash: the C++ text '\\' reaches the
  // parser as one backslash and is refused, as is the two-character 'ab'.
  const Case cases[] = {
      {"unload to x select 1 from t", "quoted file name"},
      {"unload to 'x' delete from t", "needs a SELECT"},
      {"unload to 'x' delimiter '\\' select 1 from t", "DELIMITER"},
      {"unload to 'x' delimiter 'ab' select 1 from t", "DELIMITER"},
      {"load 'x' insert into t", "LOAD FROM"},
      {"load from 'x' update t", "INSERT INTO"},
      {"load from 'x' insert into t (a b)", "',' or ')'"},
      {"load from 'x' insert into t values (1)", "nothing after"},
  };
  for (const Case &c : cases) {
    const Statement s = classify(c.text);
    // A broken LOAD or UNLOAD is Invalid, not Other, which keeps it apart from ordinary statements
    // such as an insert.
    EXPECT_EQ(s.kind, StatementKind::Invalid) << c.text;
    EXPECT_NE(s.error.find(c.error_part), std::string::npos) << c.text << ": " << s.error;
  }
}

TEST(OptionsTest, CommandLinesAreRead) {
  // The list starts after the program name. Options may also follow the database name, as
  // --no-pager does here.
  const OptionsParse p =
      parse_options({"-e", "select 1", "--format=csv", "-f", "a.sql", "shop", "--no-pager"});
  ASSERT_TRUE(p.error.empty()) << p.error;
  EXPECT_EQ(p.options.database, "shop");
  EXPECT_EQ(p.options.format, Format::Csv);
  EXPECT_FALSE(p.options.pager);
  // Sources from -e and -f share one list in command line order. The size is asserted first
  // because the checks below index into it.
  ASSERT_EQ(p.options.sources.size(), 2u);
  EXPECT_FALSE(p.options.sources[0].is_file);
  EXPECT_EQ(p.options.sources[0].text, "select 1");
  EXPECT_TRUE(p.options.sources[1].is_file);
  EXPECT_EQ(p.options.sources[1].text, "a.sql");

  EXPECT_TRUE(parse_options({"--demo"}).options.demo);
  // After a bare -- a word with a leading dash is taken as the database name.
  EXPECT_EQ(parse_options({"--", "-odd"}).options.database, "-odd");
}

TEST(OptionsTest, BadCommandLinesAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char *error_part;
  };
  const Case cases[] = {
      {{"-x"}, "unknown option -x"},
      {{"-e"}, "needs a value"},
      {{"--format", "xml"}, "unknown format xml"},
      {{"a", "b"}, "more than one database"},
      {{"--create"}, "needs a database name"},
      {{"--demo", "shop"}, "--demo uses its own database"},
      {{"--create", "--drop", "x"}, "exclude each other"},
      {{"--demo=yes"}, "takes no value"},
  };
  for (const Case &c : cases) {
    const OptionsParse p = parse_options(c.args);
    // The failure message reads args[0], so every row needs at least one argument.
    EXPECT_NE(p.error.find(c.error_part), std::string::npos) << c.args[0] << ": " << p.error;
  }
}

}  // namespace
}  // namespace zsql
