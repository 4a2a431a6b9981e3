/*
 * Builds error texts from patterns and throws them as EDatabaseError, with DatabaseErrorFmt
 * formatting first and DatabaseError adding the component's name.
 */
#include "host/db/db_error.h"

#include "host/rtl/component.h"

namespace host {

std::string FormatMessage(std::string_view Pattern, std::initializer_list<std::string_view> Args) {
  std::string out;
  out.reserve(Pattern.size() + 32);
  auto arg = Args.begin();
  for (std::size_t i = 0; i < Pattern.size(); ++i) {
    // Inserted text is not scanned again, so a "%s" inside an argument stays as it is. Surplus
    // markers vanish, surplus arguments are ignored, and a lone '%' is copied.
    if (Pattern[i] == '%' && i + 1 < Pattern.size() && Pattern[i + 1] == 's') {
      if (arg != Args.end()) out.append(*arg++);
      ++i;
    } else {
      out.push_back(Pattern[i]);
    }
  }
  return out;
}

void DatabaseError(const std::string &Message, const TComponent *Component) {
  if (Component != nullptr && !Component->GetName().empty()) {
    throw EDatabaseError(Component->GetName() + ": " + Message);
  }
  throw EDatabaseError(Message);
}

void DatabaseErrorFmt(std::string_view Pattern, std::string_view Arg, const TComponent *Component) {
  DatabaseError(FormatMessage(Pattern, {Arg}), Component);
}

}  // namespace host
