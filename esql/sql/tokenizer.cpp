/*
 * Scans the text once from left to right; each turn of the loop either skips a blank or a comment,
 * or builds one token and appends it. Comments are tested before operators, so their opening
 * characters never come out as punctuation. The list closes with an End token, and a failure
 * throws with the offset where the bad piece began.
 */
#include "esql/sql/internal/tokenizer.h"

#include "esql/sql/translator.h"
#include "esql/value/ascii_p.h"

namespace esql::sql {

namespace {

// Bytes from 0x80 up count as letters, which keeps a multibyte character whole inside a name.
bool ident_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool ident_char(unsigned char c) { return ident_start(c) || (c >= '0' && c <= '9') || c == '$'; }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

using ascii::lower;

}  // namespace

std::vector<Token> tokenize(std::string_view s, bool delimident) {
  std::vector<Token> out;
  std::size_t i = 0;
  const std::size_t n = s.size();
  int params = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int at = static_cast<int>(i);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '{') {
      // Brace comments do not nest: the first closing brace ends the comment.
      const auto end = s.find('}', i + 1);
      if (end == std::string_view::npos) throw Error(-201, {}, at);
      i = end + 1;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const auto end = s.find("*/", i + 2);
      if (end == std::string_view::npos) throw Error(-201, {}, at);
      i = end + 2;
      continue;
    }
    Token t;
    t.offset = at;
    if (c == '\'' || c == '"') {
      // A quote doubled inside the text stands for itself.
      std::string v;
      std::size_t j = i + 1;
      bool closed = false;
      while (j < n) {
        if (s[j] == static_cast<char>(c)) {
          if (j + 1 < n && s[j + 1] == static_cast<char>(c)) {
            v += static_cast<char>(c);
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        v += s[j++];
      }
      if (!closed) throw Error(-282, {}, at);
      // A delimited identifier keeps its case, while the plain names below are lower-cased.
      if (c == '"' && delimident) {
        t.kind = Tok::QuotedIdent;
      } else {
        t.kind = Tok::String;
        t.dquoted = c == '"';
      }
      t.text = std::move(v);
      i = j;
    } else if (ident_start(c)) {
      std::size_t j = i;
      while (j < n && ident_char(static_cast<unsigned char>(s[j]))) t.text += lower(s[j++]);
      t.kind = Tok::Ident;
      i = j;
    } else if (digit(c) || (c == '.' && i + 1 < n && digit(static_cast<unsigned char>(s[i + 1])))) {
      std::size_t j = i;
      while (j < n && digit(static_cast<unsigned char>(s[j]))) ++j;
      if (j < n && s[j] == '.') {
        ++j;
        while (j < n && digit(static_cast<unsigned char>(s[j]))) ++j;
      }
      // An exponent counts only when a digit follows it: 1e5 is one number, but 1ex gives the
      // number 1 and the name ex.
      if (j < n && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < n && digit(static_cast<unsigned char>(s[k]))) {
          j = k;
          while (j < n && digit(static_cast<unsigned char>(s[j]))) ++j;
        }
      }
      t.kind = Tok::Number;
      t.text = std::string(s.substr(i, j - i));
      i = j;
    } else if (c == '?') {
      t.kind = Tok::Param;
      t.text = "?";
      t.param = ++params;
      ++i;
    } else {
      // Pairs are tried before single characters, otherwise <= would come out as < and =.
      static constexpr std::string_view two[] = {"||", "<>", "!=", "<=", ">=", "==", "::"};
      std::string_view op;
      for (auto o : two)
        if (s.substr(i, 2) == o) op = o;
      if (op.empty()) {
        static constexpr std::string_view one = "(),.;*+-/=<>[]:@";
        if (one.find(static_cast<char>(c)) == std::string_view::npos) throw Error(-202, {}, at);
        op = s.substr(i, 1);
      }
      t.kind = Tok::Punct;
      t.text = std::string(op);
      i += op.size();
    }
    out.push_back(std::move(t));
  }
  // Its offset is the text length, so an error about a missing word points just past the text.
  Token end;
  end.offset = static_cast<int>(n);
  out.push_back(end);
  return out;
}

}  // namespace esql::sql
