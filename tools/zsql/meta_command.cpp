/*
 * Turns a backslash line into a command kind and its argument words, without carrying anything
 * out. parse_meta strips the backslash and closing semicolons, lets split_words take the rest
 * apart, and looks the first word up in kCommands, whose entry also sets how many arguments may
 * follow. The result holds either a command or an error text. parse_switch is a separate step for
 * commands whose argument is an on/off word.
 */
#include "tools/zsql/meta_command.h"

#include <cctype>

#include "tools/zsql/splitter.h"

namespace zsql {

namespace {

// One accepted spelling of a command; both argument limits are inclusive.
struct Entry {
  const char *name;
  MetaKind kind;
  int min_args;
  int max_args;
};

// An alias is simply another row with the same kind and limits. Names must be in lower case,
// because the typed name is lowered before an exact comparison; \TABLES is found, but the
// abbreviation \tab is not.
constexpr Entry kCommands[] = {
    {"help", MetaKind::Help, 0, 0},
    {"?", MetaKind::Help, 0, 0},
    {"quit", MetaKind::Quit, 0, 0},
    {"q", MetaKind::Quit, 0, 0},
    {"tables", MetaKind::Tables, 0, 0},
    {"dt", MetaKind::Tables, 0, 0},
    {"describe", MetaKind::Describe, 1, 1},
    {"d", MetaKind::Describe, 1, 1},
    {"timing", MetaKind::Timing, 0, 1},
    {"info", MetaKind::Info, 0, 0},
    {"conninfo", MetaKind::Info, 0, 0},
    {"explain", MetaKind::Explain, 0, 1},
    {"format", MetaKind::Format, 0, 1},
    {"pager", MetaKind::Pager, 0, 1},
    {"edit", MetaKind::Edit, 1, 1},
    {"run", MetaKind::Run, 1, 1},
    {"i", MetaKind::Run, 1, 1},
};

std::string lower(std::string_view s) {
  std::string out;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool is_meta(std::string_view Line) {
  Line = trim(Line);
  return !Line.empty() && Line.front() == '\\';
}

std::optional<std::vector<std::string>> split_words(std::string_view Text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (true) {
    while (i < Text.size() && std::isspace(static_cast<unsigned char>(Text[i]))) ++i;
    if (i >= Text.size()) break;
    std::string word;
    // A word ends only at a blank outside quotes, so quoted and bare pieces that touch are joined:
    // a'b c'd gives the single word "ab cd", and '' alone gives an empty word.
    while (i < Text.size() && !std::isspace(static_cast<unsigned char>(Text[i]))) {
      const char c = Text[i];
      if (c == '\'' || c == '"') {
        ++i;
        bool closed = false;
        while (i < Text.size()) {
          if (Text[i] == c) {
            // Looks one character ahead to tell a doubled quote from the closing one: 'it''s'
            // yields it's. The other kind of quote is ordinary text here.
            if (i + 1 < Text.size() && Text[i + 1] == c) {
              word += c;
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          word += Text[i++];
        }
        if (!closed) return std::nullopt;
      } else {
        word += c;
        ++i;
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

MetaParse parse_meta(std::string_view Line) {
  Line = trim(Line);
  if (!Line.empty() && Line.front() == '\\') Line.remove_prefix(1);
  while (!Line.empty() && Line.back() == ';') Line.remove_suffix(1);
  auto words = split_words(Line);
  if (!words) return {std::nullopt, "unclosed quote"};
  // Reached by a lone backslash, or by one followed only by semicolons or blanks.
  if (words->empty()) return {std::nullopt, "a command name must follow the backslash"};
  const std::string name = lower(words->front());
  words->erase(words->begin());
  for (const Entry &e : kCommands) {
    if (name != e.name) continue;
    // The name has already been removed, so n counts arguments only. "\timing a b" has n = 2
    // against limits 0 and 1 and reports "takes 0 or 1 argument".
    const int n = static_cast<int>(words->size());
    if (n < e.min_args || n > e.max_args) {
      std::string want = e.min_args == e.max_args
                             ? std::to_string(e.min_args)
                             : std::to_string(e.min_args) + " or " + std::to_string(e.max_args);
      return {std::nullopt,
              "\\" + name + " takes " + want + " argument" + (e.max_args == 1 ? "" : "s")};
    }
    return {MetaCommand{e.kind, std::move(*words)}, {}};
  }
  return {std::nullopt, "unknown command \\" + name + " (\\help lists them)"};
}

// Only the first word is looked at, in any case of letters. An unknown word gives nullopt rather
// than Current, so the caller has to handle it.
std::optional<bool> parse_switch(const std::vector<std::string> &Args, bool Current) {
  if (Args.empty()) return !Current;
  const std::string w = lower(Args.front());
  if (w == "on" || w == "true" || w == "yes" || w == "1") return true;
  if (w == "off" || w == "false" || w == "no" || w == "0") return false;
  return std::nullopt;
}

// The view points at a string literal and stays valid for the whole run. The text is not built
// from kCommands, so a new command has to be added in both places.
std::string_view meta_help() {
  return "SQL statements end with ';' and may span lines.  Besides the server's SQL:\n"
         "  UNLOAD TO 'file' [DELIMITER 'c'] SELECT ...      rows to a file ('|' unload "
         "format)\n"
         "  LOAD FROM 'file' [DELIMITER 'c'] INSERT INTO t [(cols)]   rows from such a file\n"
         "Meta commands:\n"
         "  \\tables              the tables of the database (\\dt)\n"
         "  \\describe TABLE      the CREATE statement of a table (\\d)\n"
         "  \\edit TABLE          edit a table's rows, applied all at once\n"
         "  \\format [FORMAT]     table, csv or json\n"
         "  \\timing [on|off]     show how long each statement takes\n"
         "  \\explain [on|off]    write query plans to sqexplain.out\n"
         "  \\pager [on|off]      page long results on a terminal\n"
         "  \\info                the connection and the database (\\conninfo)\n"
         "  \\run FILE            run the statements of a file (\\i)\n"
         "  \\help                this text (\\?)\n"
         "  \\quit                leave (\\q, or end of input)\n";
}

}  // namespace zsql
