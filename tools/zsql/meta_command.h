// Meta commands: the lines starting with a backslash that talk to the shell
// rather than to the server (\tables, \describe t, \timing on, ...).
//
// A meta command is one line: its name, then arguments separated by blanks;
// an argument may be quoted with ' or " to hold blanks.
#ifndef ZERK2_TOOLS_ZSQL_META_COMMAND_H
#define ZERK2_TOOLS_ZSQL_META_COMMAND_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zsql {

enum class MetaKind {
  Help,
  Quit,
  Tables,
  Describe,
  Timing,
  Info,
  Explain,
  Format,
  Pager,
  Edit,
  Run,
};

struct MetaCommand {
  MetaKind kind = MetaKind::Help;
  std::vector<std::string> args;
};

// The command of Line (which starts with '\'), or an error text for an
// unknown command or a wrong number of arguments.
struct MetaParse {
  std::optional<MetaCommand> command;
  std::string error;
};
MetaParse parse_meta(std::string_view Line);

// Whether Line is a meta command (a backslash as its first non-blank).
bool is_meta(std::string_view Line);

// Splits Text into words at blanks; ' or " quote a word (the quote doubled
// inside stands for itself).  nullopt for an unclosed quote.
std::optional<std::vector<std::string>> split_words(std::string_view Text);

// "on"/"off" (also true/false, yes/no, 1/0); no word toggles Current.
std::optional<bool> parse_switch(const std::vector<std::string> &Args, bool Current);

// The help text listing every meta command.
std::string_view meta_help();

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_META_COMMAND_H
