/*
 * Turns a stream of text pieces into a queue of statements. feed() and finish() append to or close
 * a buffer and run scan(), a character state machine, over the part not yet examined. At a ';' in
 * plain code scan() calls cut(), which moves the finished text to ready_, and next() hands that
 * out in order. Callers drain next() after feeding, and once more after finish().
 */
#include "tools/zsql/splitter.h"

namespace zsql {

std::string_view trim(std::string_view Text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!Text.empty() && blank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && blank(Text.back())) Text.remove_suffix(1);
  return Text;
}

void StatementSplitter::feed(std::string_view Text) {
  current_.append(Text);
  scan(false);
}

void StatementSplitter::finish() {
  scan(true);
  // Without code only blanks and comments are left, and reset() discards them.
  if (has_code_) cut(current_.size());
  reset();
}

void StatementSplitter::reset() {
  current_.clear();
  pos_ = 0;
  has_code_ = false;
  state_ = State::Code;
}

std::optional<std::string> StatementSplitter::next() {
  if (ready_.empty()) return std::nullopt;
  std::string s = std::move(ready_.front());
  ready_.pop_front();
  return s;
}

void StatementSplitter::cut(std::size_t End) {
  // The copy must precede the erase, because trim() returns a view into current_.
  if (has_code_) ready_.emplace_back(trim(std::string_view(current_).substr(0, End)));
  // Removes the ';' as well: cut(1) on "a;b" leaves "b". From finish(), End is the buffer's size
  // and no ';' follows.
  current_.erase(0, End + 1 <= current_.size() ? End + 1 : End);
  pos_ = 0;
  has_code_ = false;
}

void StatementSplitter::scan(bool AtEnd) {
  while (pos_ < current_.size()) {
    const char c = current_[pos_];
    const bool last = pos_ + 1 >= current_.size();
    const char after = last ? '\0' : current_[pos_ + 1];
    // The next character decides; wait for it unless the input ended.
    const auto needs_next = [&] { return last && !AtEnd; };
    switch (state_) {
      case State::Code:
        if (c == ';') {
          cut(pos_);
          continue;
        }
        // Returning keeps pos_ on this character, so the next feed() examines it again together
        // with its successor.
        if ((c == '-' || c == '/') && needs_next()) return;
        if (c == '-' && after == '-') {
          state_ = State::LineComment;
          pos_ += 2;
          continue;
        }
        if (c == '/' && after == '*') {
          state_ = State::BlockComment;
          pos_ += 2;
          continue;
        }
        if (c == '{') {
          state_ = State::BraceComment;
          break;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') break;
        if (!has_code_) {
          // Comments before a statement are no part of it.
          current_.erase(0, pos_);
          pos_ = 0;
          has_code_ = true;
        }
        if (c == '\'' || c == '"') state_ = c == '\'' ? State::SingleQuote : State::DoubleQuote;
        break;
      case State::SingleQuote:
      case State::DoubleQuote: {
        const char quote = state_ == State::SingleQuote ? '\'' : '"';
        if (c == quote) {
          if (needs_next()) return;
          if (after == quote) {
            pos_ += 2;  // a doubled quote stands for itself
            continue;
          }
          state_ = State::Code;
        }
        break;
      }
      case State::LineComment:
        if (c == '\n') state_ = State::Code;
        break;
      case State::BraceComment:
        if (c == '}') state_ = State::Code;
        break;
      case State::BlockComment:
        if (c == '*' && needs_next()) return;
        if (c == '*' && after == '/') {
          state_ = State::Code;
          pos_ += 2;
          continue;
        }
        break;
    }
    ++pos_;
  }
}

}  // namespace zsql
