/*
 * Checks how SQL text is cut into tokens, at which byte each token starts and which error a broken
 * text raises. Token lists are flattened into one string by a helper, so a whole result is
 * compared and printed at once. Offsets and errors have their own tests because that string leaves
 * positions out. The tests call tokenize() directly and need no database.
 */
#include <gtest/gtest.h>

#include "esql/sql/internal/tokenizer.h"
#include "esql/sql/translator.h"

namespace esql::sql {
namespace {

std::string kinds(const std::vector<Token> &t) {
  std::string r;
  for (const auto &k : t) {
    switch (k.kind) {
      case Tok::Ident:
        r += "I(" + k.text + ")";
        break;
      case Tok::QuotedIdent:
        r += "Q(" + k.text + ")";
        break;
      case Tok::String:
        r += "S(" + k.text + ")";
        break;
      case Tok::Number:
        r += "N(" + k.text + ")";
        break;
      case Tok::Param:
        r += "P" + std::to_string(k.param);
        break;
      case Tok::Punct:
        r += k.text;
        break;
      case Tok::End:
        r += "$";
        break;
    }
    r += ' ';
  }
  return r;
}

// With delimident false a double-quoted text is a string, with true an identifier that keeps its
// capitals. 1e has no exponent digits, so it splits into number 1 and identifier e.
TEST(Tokenizer, TokensOfInformixText) {
  struct Case {
    const char *text;
    bool delimident;
    const char *want;
  } cases[] = {
      {"SELECT a FROM T", false, "I(select) I(a) I(from) I(t) $ "},
      {"'it''s' \"say \"\"hi\"\"\"", false, "S(it's) S(say \"hi\") $ "},
      {"\"Owner\".t", true, "Q(Owner) . I(t) $ "},
      {"a -- comment ; 'x\nb", false, "I(a) I(b) $ "},
      {"a { comment 'x } b /* c ' */ c", false, "I(a) I(b) I(c) $ "},
      {"? , ?", false, "P1 , P2 $ "},
      {"1 2.5 .5 1e3 1e", false, "N(1) N(2.5) N(.5) N(1e3) N(1) I(e) $ "},
      {"a||b <> c != d <= e >= f", false, "I(a) || I(b) <> I(c) != I(d) <= I(e) >= I(f) $ "},
      {"c[1,3]", false, "I(c) [ N(1) , N(3) ] $ "},
      {"'--not a comment' '{no}'", false, "S(--not a comment) S({no}) $ "},
  };
  for (const auto &c : cases) EXPECT_EQ(kinds(tokenize(c.text, c.delimident)), c.want) << c.text;
}

// The string 'a''b' takes six bytes from 12, so the question mark is at 19 and End at 20, the
// text's length.
TEST(Tokenizer, OffsetsCountBytesOfTheText) {
  const auto t = tokenize("select  x,\n 'a''b' ?", false);
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0].offset, 0);
  EXPECT_EQ(t[1].offset, 8);
  EXPECT_EQ(t[2].offset, 9);
  EXPECT_EQ(t[3].offset, 12);
  EXPECT_EQ(t[4].offset, 19);
  EXPECT_EQ(t[5].offset, 20);
}

// An unclosed string or comment is reported where it opens. In 'a'' the last two quotes form one
// escaped quote, leaving the string open.
TEST(Tokenizer, FaultsAreTheServersCodes) {
  struct Case {
    const char *text;
    int code;
    int offset;
  } cases[] = {
      {"select 'abc", -282, 7},     {"select \"abc", -282, 7},    {"select 'a''", -282, 7},
      {"select # from t", -202, 7}, {"select a { open", -201, 9}, {"select a /* open", -201, 9},
  };
  for (const auto &c : cases) {
    try {
      tokenize(c.text, false);
      ADD_FAILURE() << c.text;
    } catch (const Error &e) {
      EXPECT_EQ(e.sqlcode, c.code) << c.text;
      EXPECT_EQ(e.offset, c.offset) << c.text;
    }
  }
}

}  // namespace
}  // namespace esql::sql
