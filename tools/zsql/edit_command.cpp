/*
 * Turns one line typed in the edit mode into a command or an error text. parse_edit() takes the
 * first word, in upper or lower case, to choose the kind, then reads row numbers with number() and
 * COLUMN=VALUE pairs with assignments(). No table is touched here, so a row or column that does
 * not exist still parses. A mistake returns no command at all, so a caller does not get a
 * half-read one.
 */
#include "tools/zsql/edit_command.h"

#include <cctype>

#include "tools/zsql/splitter.h"

namespace zsql {

namespace {

std::string lower(std::string_view s) {
  std::string out;
  // The cast is needed because tolower() is undefined for most negative values, which a plain char
  // can have.
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A positive row number.
std::optional<int> number(std::string_view s) {
  // Nine digits at most, so that n cannot overflow: 999999999 fits an int of 32 bits, a tenth
  // digit might not. Signs are refused, and so is 0, as rows count from 1.
  if (s.empty() || s.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n == 0) return std::nullopt;
  return n;
}

// COLUMN=VALUE ... up to the end; false with Error set on a mistake.
bool assignments(std::string_view s, std::vector<Assignment> &out, std::string &error) {
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && blank(s[i])) ++i;
    if (i >= s.size()) break;
    // A name ends at a blank or at =, so b='x' and b = 'x' read the same.
    Assignment a;
    while (i < s.size() && s[i] != '=' && !blank(s[i])) a.column += s[i++];
    while (i < s.size() && blank(s[i])) ++i;
    if (a.column.empty() || i >= s.size() || s[i] != '=') {
      error = "COLUMN=VALUE was expected";
      return false;
    }
    ++i;
    while (i < s.size() && blank(s[i])) ++i;
    if (i < s.size() && s[i] == '\'') {
      // Inside quotes blanks are kept and a doubled quote stands for one: 'it''s' gives it's. Only
      // an unquoted value is compared with null, so 'NULL' stays a text.
      ++i;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == '\'') {
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            a.value += '\'';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        a.value += s[i++];
      }
      if (!closed) {
        error = "unclosed quote in the value of " + a.column;
        return false;
      }
    } else {
      while (i < s.size() && !blank(s[i])) a.value += s[i++];
      // Blanks after = were skipped, so the value is empty only when the line ends there.
      if (a.value.empty()) {
        error = "a value must follow " + a.column + "= (quote an empty text: '')";
        return false;
      }
      a.null = lower(a.value) == "null";
    }
    out.push_back(std::move(a));
  }
  return true;
}

}  // namespace

EditParse parse_edit(std::string_view Line) {
  // Semicolons at the end are dropped, so "delete 3;" reads as "delete 3"; one in front of a
  // closing quote stays.
  Line = trim(Line);
  while (!Line.empty() && Line.back() == ';') Line.remove_suffix(1);
  std::size_t end = 0;
  while (end < Line.size() && !blank(Line[end])) ++end;
  const std::string word = lower(Line.substr(0, end));
  std::string_view rest = trim(Line.substr(end));
  // The first word of the rest (a row number), and what follows it.
  std::size_t arg_end = 0;
  while (arg_end < rest.size() && !blank(rest[arg_end])) ++arg_end;
  const std::string_view arg = rest.substr(0, arg_end);
  const std::string_view after = trim(rest.substr(arg_end));

  EditCommand c;
  std::string error;
  if (word == "show" || word == "list") {
    c.kind = EditKind::Show;
    if (!arg.empty()) {
      const auto from = number(arg);
      // number() never gives 0, so a count of 0 tells the caller that none was typed.
      const auto count = after.empty() ? std::optional<int>(0) : number(after);
      if (!from || !count) return {std::nullopt, "show [FIRST [COUNT]] takes row numbers"};
      c.row = *from;
      c.count = *count;
    }
  } else if (word == "set" || word == "update") {
    c.kind = EditKind::Set;
    const auto row = number(arg);
    if (!row) return {std::nullopt, "set N COLUMN=VALUE ... needs a row number"};
    c.row = *row;
    if (!assignments(after, c.values, error)) return {std::nullopt, error};
    if (c.values.empty()) return {std::nullopt, "set N COLUMN=VALUE ... needs a value"};
  } else if (word == "insert" || word == "add") {
    c.kind = EditKind::Insert;
    if (!assignments(rest, c.values, error)) return {std::nullopt, error};
  } else if (word == "delete") {
    c.kind = EditKind::Delete;
    const auto row = number(arg);
    // Anything after the number is refused, so "delete 3 4" does not delete row 3 alone.
    if (!row || !after.empty()) return {std::nullopt, "delete N takes one row number"};
    c.row = *row;
  } else if (word == "pending" || word == "apply" || word == "cancel" || word == "help" ||
             word == "quit" || word == "exit" || word == "?" || word == "\\q") {
    // "apply 3" is an error here rather than an apply of every change.
    if (!rest.empty()) return {std::nullopt, word + " takes no arguments"};
    c.kind = word == "pending"                 ? EditKind::Pending
             : word == "apply"                 ? EditKind::Apply
             : word == "cancel"                ? EditKind::Cancel
             : (word == "help" || word == "?") ? EditKind::Help
                                               : EditKind::Quit;
  } else {
    return {std::nullopt, "unknown edit command " + word + " (help lists them)"};
  }
  return {c, {}};
}

// The view points at a string literal, which lives as long as the program, so it stays valid after
// the return.
std::string_view edit_help() {
  return "Changes stay in the table's cache until apply writes them all in one transaction.\n"
         "  show [FIRST [COUNT]]       rows with their numbers\n"
         "  set N COLUMN=VALUE ...     change row N ('quoted text', NULL)\n"
         "  insert COLUMN=VALUE ...    add a row\n"
         "  delete N                   delete row N\n"
         "  pending                    the changes not applied yet\n"
         "  apply                      write every change, or none when one fails\n"
         "  cancel                     throw every change away\n"
         "  quit                       leave the edit mode\n";
}

}  // namespace zsql
