/*
 * Sorts a statement by its leading words and leaves the rest of its SQL unparsed. classify() pulls
 * tokens from a Scanner and passes it by reference to the helpers, which continue where it
 * stopped. Tokens carry offsets into the text, so names and bodies can be copied as written
 * although words are lower-cased for comparison. What is not recognised keeps the kind Other,
 * while a LOAD or UNLOAD with a filled error field ends as Invalid.
 */
#include "tools/zsql/statement_kind.h"

#include <cctype>
#include <optional>

#include "tools/zsql/unload_format.h"

namespace zsql {

namespace {

// begin and end are offsets into the scanned text, with end one past the token and its quotes:
// 'ab' at offset 5 has the text ab, begin 5 and end 9.
struct Token {
  enum Kind { Word, String, Punct, End } kind = End;
  std::string text;  // a word in lower case, a string without its quotes
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Holds only a view and a position: the text must outlive it, and a copy serves as cheap
// lookahead.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}

  Token next() {
    skip();
    Token t;
    t.begin = i_;
    if (i_ >= s_.size()) {
      t.end = i_;
      return t;
    }
    const char c = s_[i_];
    if (c == '\'' || c == '"') {
      t.kind = Token::String;
      ++i_;
      while (i_ < s_.size()) {
        // A doubled quote adds one quote to the text and a single one ends the string, so 'it''s'
        // gives it's. An unclosed string runs to the end of the text and still counts as a String.
        if (s_[i_] == c) {
          if (i_ + 1 < s_.size() && s_[i_ + 1] == c) {
            t.text += c;
            i_ += 2;
            continue;
          }
          ++i_;
          break;
        }
        t.text += s_[i_++];
      }
    } else if (word_char(c)) {
      t.kind = Token::Word;
      // A dot continues a word but cannot begin one: owner.tab is one token, while in "owner".tab
      // the dot comes out as Punct.
      while (i_ < s_.size() && (word_char(s_[i_]) || s_[i_] == '.'))
        t.text += static_cast<char>(std::tolower(static_cast<unsigned char>(s_[i_++])));
    } else {
      t.kind = Token::Punct;
      t.text = c;
      ++i_;
    }
    t.end = i_;
    return t;
  }

  std::size_t pos() const { return i_; }

 private:
  static bool word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
  }

  void skip() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i_;
      } else if (c == '-' && i_ + 1 < s_.size() && s_[i_ + 1] == '-') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (c == '{') {
        while (i_ < s_.size() && s_[i_] != '}') ++i_;
        if (i_ < s_.size()) ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
        const auto close = s_.find("*/", i_ + 2);
        i_ = close == std::string_view::npos ? s_.size() : close + 2;
      } else {
        break;
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

bool is_word(const Token &t, std::string_view w) { return t.kind == Token::Word && t.text == w; }

// The rows-returning statements: a SELECT that does not go INTO a table,
// and the procedure calls.
StatementKind select_kind(Scanner &sc) {
  // Only an INTO outside all parentheses counts: "select a from t into temp x" is Other, as its
  // rows go to a table. The verb is not checked here, so any text without such an INTO comes back
  // as Rows.
  int depth = 0;
  Token prev;
  for (Token t = sc.next(); t.kind != Token::End; t = sc.next()) {
    if (t.kind == Token::Punct && t.text == "(") ++depth;
    if (t.kind == Token::Punct && t.text == ")") --depth;
    if (depth == 0 && is_word(prev, "into") &&
        (is_word(t, "temp") || is_word(t, "scratch") || is_word(t, "external")))
      return StatementKind::Other;
    prev = t;
  }
  return StatementKind::Rows;
}

// FILE [DELIMITER 'c'] after LOAD FROM / UNLOAD TO; the rest is the body.
bool file_clause(Scanner &sc, Statement &st, std::string_view text) {
  Token file = sc.next();
  if (file.kind != Token::String || file.text.empty()) {
    st.error = "a quoted file name must follow";
    return false;
  }
  st.file = file.text;
  std::size_t body = sc.pos();
  // Looks ahead on a copy. Without DELIMITER, sc stays right behind the file name, and
  // load_target() still gets INSERT as its next token.
  Scanner look = sc;
  Token t = look.next();
  if (is_word(t, "delimiter")) {
    Token d = look.next();
    if (d.kind != Token::String || d.text.size() != 1 || !valid_delimiter(d.text[0])) {
      st.error =
          "DELIMITER needs one character that is not a blank, a backslash, a line break "
          "or a hexadecimal digit";
      return false;
    }
    st.delimiter = d.text[0];
    body = look.pos();
    sc = look;
  }
  while (body < text.size() && std::isspace(static_cast<unsigned char>(text[body]))) ++body;
  st.body = std::string(text.substr(body));
  return true;
}

void load_target(Scanner &sc, Statement &st, std::string_view text) {
  Token t = sc.next();
  if (!is_word(t, "insert") || !is_word(sc.next(), "into")) {
    st.error = "LOAD needs INSERT INTO table [(columns)] after the file";
    return;
  }
  Token name = sc.next();
  if (name.kind != Token::Word && name.kind != Token::String) {
    st.error = "LOAD needs a table name after INSERT INTO";
    return;
  }
  // The table as written (an owner in quotes, a dot, the name).
  std::size_t end = name.end;
  // For "owner".tab the loop moves end past tab, so the table is copied with its quotes and case.
  // Afterwards the variable holds the first token beyond the name.
  Token after = sc.next();
  while (after.kind == Token::Punct && after.text == ".") {
    Token part = sc.next();
    end = part.end;
    after = sc.next();
  }
  st.table = std::string(text.substr(name.begin, end - name.begin));
  if (after.kind == Token::Punct && after.text == "(") {
    // Reads a word and a separator per turn until ')'. An empty list or a trailing comma is an
    // error, because ')' is not a word.
    for (Token c = sc.next();; c = sc.next()) {
      if (c.kind != Token::Word) {
        st.error = "a column name was expected in LOAD's column list";
        return;
      }
      st.columns.push_back(std::string(text.substr(c.begin, c.end - c.begin)));
      Token sep = sc.next();
      if (sep.kind == Token::Punct && sep.text == ")") break;
      if (!(sep.kind == Token::Punct && sep.text == ",")) {
        st.error = "',' or ')' was expected in LOAD's column list";
        return;
      }
    }
    after = sc.next();
  }
  if (after.kind != Token::End) st.error = "LOAD takes nothing after INSERT INTO table [(columns)]";
}

}  // namespace

Statement classify(std::string_view Text, char Delimiter) {
  Statement st;
  st.text = std::string(Text);
  st.delimiter = Delimiter;
  Scanner sc(Text);
  const Token first = sc.next();
  if (first.kind == Token::Word) st.verb = first.text;
  if (is_word(first, "begin") || is_word(first, "commit") || is_word(first, "rollback")) {
    Token t = sc.next();
    if (is_word(t, "work")) t = sc.next();
    // Further words after the optional WORK leave the kind at Other, so the statement is not taken
    // for a plain transaction command.
    if (t.kind == Token::End)
      st.kind = is_word(first, "begin")    ? StatementKind::Begin
                : is_word(first, "commit") ? StatementKind::Commit
                                           : StatementKind::Rollback;
  } else if (is_word(first, "select")) {
    st.kind = select_kind(sc);
  } else if (is_word(first, "execute")) {
    const Token t = sc.next();
    st.kind = is_word(t, "procedure") || is_word(t, "function") ? StatementKind::Rows
                                                                : StatementKind::Other;
  } else if (is_word(first, "unload") || is_word(first, "load")) {
    const bool unload = first.text == "unload";
    st.kind = unload ? StatementKind::Unload : StatementKind::Load;
    if (!is_word(sc.next(), unload ? "to" : "from")) {
      st.error = unload ? "UNLOAD TO 'file' SELECT ... was expected"
                        : "LOAD FROM 'file' INSERT INTO ... was expected";
    } else if (file_clause(sc, st, Text)) {
      if (unload) {
        Scanner body(st.body);
        // Both tests are needed: select_kind() alone would accept "delete from t" as Rows. It also
        // uses up its scanner, so the first word is read with a new one.
        if (select_kind(body) != StatementKind::Rows || !is_word(Scanner(st.body).next(), "select"))
          st.error = "UNLOAD needs a SELECT after the file";
      } else {
        load_target(sc, st, Text);
      }
    }
    // The helpers report through st.error, so this one test covers their failures; fields filled
    // before the error stay set.
    if (!st.error.empty()) st.kind = StatementKind::Invalid;
  } else if (is_word(first, "create") || is_word(first, "drop") || is_word(first, "database") ||
             is_word(first, "close")) {
    Token t = first;
    // DATABASE is its own keyword; the other verbs need it as their second word, so CREATE TABLE
    // leaves here as Other.
    if (!is_word(first, "database")) {
      t = sc.next();
      if (!is_word(t, "database")) return st;
    }
    if (is_word(first, "close")) {
      st.kind = StatementKind::CloseDatabase;
      return st;
    }
    const Token name = sc.next();
    if (name.kind != Token::Word && name.kind != Token::String) return st;
    // Cut from Text because a word token is lower-cased. For a quoted name the slice starts behind
    // the quote: in database "Shop" the token begins at 9, and four characters are taken from 10.
    st.database = std::string(
        Text.substr(name.kind == Token::String ? name.begin + 1 : name.begin,
                    name.kind == Token::String ? name.text.size() : name.end - name.begin));
    if (is_word(first, "create")) {
      st.kind = StatementKind::CreateDatabase;
    } else if (is_word(first, "drop")) {
      st.kind = StatementKind::DropDatabase;
    } else {
      st.kind = StatementKind::Database;
      st.exclusive = is_word(sc.next(), "exclusive");
    }
  }
  return st;
}

}  // namespace zsql
