// StatementSplitter: cuts SQL text into statements at every ';' that stands
// outside quotes and comments.
//
// Text arrives piece by piece (a line from the prompt, a block of a file);
// the splitter keeps its scanning state between pieces, so a statement, a
// quoted string or a comment may span any number of lines.  It knows the
// quoting of Informix SQL: '...' and "..." with the quote doubled inside,
// "--" comments to the end of the line, "{...}" and "/* ... */" comments.
// A statement made only of blanks and comments is dropped.  Comments inside a
// statement stay in its text (the server's tokenizer knows them).
//
// A value type with no resources; one thread at a time.
#ifndef ZERK2_TOOLS_ZSQL_SPLITTER_H
#define ZERK2_TOOLS_ZSQL_SPLITTER_H

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace zsql {

class StatementSplitter {
 public:
  // Appends Text (line breaks included as they come) and cuts every
  // statement it completes.
  void feed(std::string_view Text);
  // The next complete statement, without its ';' and surrounding blanks.
  std::optional<std::string> next();
  // Whether an unfinished statement has begun (the prompt shows it).
  bool pending() const { return has_code_ || state_ != State::Code; }
  // Ends the input: the unfinished statement, if it holds any SQL, becomes a
  // statement of its own (a script's last statement may lack its ';').
  void finish();
  // Drops the unfinished statement (an interrupted prompt).
  void reset();

 private:
  enum class State { Code, SingleQuote, DoubleQuote, LineComment, BraceComment, BlockComment };

  // Scans current_ from pos_; stops early at a character whose meaning
  // depends on the next one ('-', '/', '*', a quote) until that one arrives,
  // unless AtEnd says no more text comes.
  void scan(bool AtEnd);
  void cut(std::size_t End);

  State state_ = State::Code;
  std::string current_;
  std::size_t pos_ = 0;
  bool has_code_ = false;
  std::deque<std::string> ready_;
};

// Blanks (spaces, tabs, line breaks) trimmed from both ends.
std::string_view trim(std::string_view Text);

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_SPLITTER_H
