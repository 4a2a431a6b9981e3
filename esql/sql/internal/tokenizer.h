// tokenizer.h: Informix SQL text into tokens.
//
// Knows the three comment forms (-- to the end of the line, { ... } and
// /* ... */), single-quoted strings with doubled quotes inside, double-quoted
// texts (strings, or identifiers when DELIMIDENT is on), numbers, '?' markers
// (numbered in text order) and operators.  Every token keeps its byte offset
// for the error offset a server reports.
#ifndef ZERK2_ESQL_SQL_INTERNAL_TOKENIZER_H
#define ZERK2_ESQL_SQL_INTERNAL_TOKENIZER_H

#include <string>
#include <string_view>
#include <vector>

namespace esql::sql {

enum class Tok { Ident, QuotedIdent, String, Number, Param, Punct, End };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifiers lower-cased, strings unquoted, punctuation as written
  int offset = 0;
  int param = 0;         // 1-based ordinal of a '?' marker
  bool dquoted = false;  // a String written in double quotes
};

// Throws Error -202 (illegal character), -282 (quote without a matching
// quote), -201 (comment without its end).
std::vector<Token> tokenize(std::string_view text, bool delimident);

}  // namespace esql::sql

#endif
