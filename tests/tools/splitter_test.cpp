// The statement splitter: where statements end, in whatever pieces the text
// arrives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zsql/splitter.h"

namespace zsql {
namespace {

// next() hands out one finished statement per call and an empty optional when none is ready, so
// the loop also stops in front of a statement that is still open.
std::vector<std::string> drain(StatementSplitter &s) {
  std::vector<std::string> out;
  while (auto st = s.next()) out.push_back(*st);
  return out;
}

// Splits Text fed in pieces of Piece characters (0: all at once).
std::vector<std::string> split(const std::string &text, std::size_t piece) {
  StatementSplitter s;
  if (piece == 0) {
    s.feed(text);
  } else {
    for (std::size_t i = 0; i < text.size(); i += piece) s.feed(text.substr(i, piece));
  }
  // Must come before the drain: text after the last ';' counts as a statement only once the end of
  // input is known.
  s.finish();
  return drain(s);
}

TEST(SplitterTest, CutsAtSemicolonsOutsideQuotesAndCommentsWhateverThePieces) {
  struct Case {
    const char *text;
    std::vector<std::string> statements;
  };
  // The ';' and the blanks around a statement are dropped, while comments inside it stay as typed.
  // A stretch holding only blanks or comments yields nothing at all.
  const Case cases[] = {
      {"select 1; select 2;", {"select 1", "select 2"}},
      {"  select 1 ;\n\n", {"select 1"}},
      {"insert into t values ('a;b');", {"insert into t values ('a;b')"}},
      {"insert into t values ('it''s; fine');", {"insert into t values ('it''s; fine')"}},
      {"select \"a;\"\"b\" from t;", {"select \"a;\"\"b\" from t"}},
      {"select 1 -- not; here\n, 2;", {"select 1 -- not; here\n, 2"}},
      {"select {; brace} 1;", {"select {; brace} 1"}},
      {"select /* ; * / */ 1;", {"select /* ; * / */ 1"}},
      {"select 1 - -2;", {"select 1 - -2"}},
      {"select 4/2;", {"select 4/2"}},
      {"-- only a comment;\n;", {}},
      {"{ a comment }; /* another */;", {}},
      {";;;", {}},
      {"select 1", {"select 1"}},  // the last statement may lack its ';'
      {"create table t (a int);\ninsert into t\nvalues (1);",
       {"create table t (a int)", "insert into t\nvalues (1)"}},
  };
  for (const Case &c : cases)
    for (std::size_t piece : {0, 1, 2, 3, 7})
      EXPECT_EQ(split(c.text, piece), c.statements) << c.text << " in pieces of " << piece;
}

TEST(SplitterTest, PendingTellsWhetherAStatementHasBegun) {
  StatementSplitter s;
  EXPECT_FALSE(s.pending());
  s.feed("-- a comment line\n");
  EXPECT_FALSE(s.pending());
  s.feed("select 'open\n");
  EXPECT_TRUE(s.pending());
  EXPECT_FALSE(s.next());
  s.feed("quote';\n");
  // The statement is complete though not yet fetched, and the line break after its ';' begins no
  // new one.
  EXPECT_FALSE(s.pending());
  EXPECT_EQ(s.next(), std::optional<std::string>("select 'open\nquote'"));
  s.feed("select 1\n");
  EXPECT_TRUE(s.pending());
  // reset() throws the half-typed "select 1" away, so the finish() below has nothing left to turn
  // into a statement.
  s.reset();
  EXPECT_FALSE(s.pending());
  s.finish();
  EXPECT_FALSE(s.next());
}

TEST(SplitterTest, AnUnclosedQuoteAtTheEndStillYieldsItsText) {
  // The server then reports the quote; the shell never drops text silently.
  EXPECT_EQ(split("select 'abc", 0), std::vector<std::string>{"select 'abc"});
}

}  // namespace
}  // namespace zsql
