// The commands of the table edit mode (\edit TABLE): show, set, insert,
// delete, pending, apply, cancel, help, quit.
#ifndef ZERK2_TOOLS_ZSQL_EDIT_COMMAND_H
#define ZERK2_TOOLS_ZSQL_EDIT_COMMAND_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zsql {

// One COLUMN=VALUE of set and insert: the value quoted with ' (doubled
// inside) or a bare word; a bare NULL is NULL.
struct Assignment {
  std::string column;
  std::string value;
  bool null = false;
};

enum class EditKind { Show, Set, Insert, Delete, Pending, Apply, Cancel, Help, Quit };

struct EditCommand {
  EditKind kind = EditKind::Help;
  int row = 0;    // set, delete; show: first row
  int count = 0;  // show: how many (0: the default)
  std::vector<Assignment> values;
};

struct EditParse {
  std::optional<EditCommand> command;
  std::string error;
};
EditParse parse_edit(std::string_view Line);

std::string_view edit_help();

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_EDIT_COMMAND_H
