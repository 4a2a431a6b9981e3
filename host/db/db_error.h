#ifndef ZERK2_HOST_DB_DB_ERROR_H
#define ZERK2_HOST_DB_DB_ERROR_H
// Raising the framework's database errors.

#include <initializer_list>
#include <string>
#include <string_view>

#include "host/rtl/exception.h"

namespace host {

class TComponent;

// Raises EDatabaseError with Message; when Component has a name, the text
// reads "Name: Message", so a user can tell which dataset or field failed.
[[noreturn]] void DatabaseError(const std::string &Message, const TComponent *Component = nullptr);

// Raises EDatabaseError with Pattern, whose single "%s" is replaced by Arg.
[[noreturn]] void DatabaseErrorFmt(std::string_view Pattern, std::string_view Arg,
                                   const TComponent *Component = nullptr);

// Pattern with its "%s" markers replaced by the arguments in order.
std::string FormatMessage(std::string_view Pattern, std::initializer_list<std::string_view> Args);

}  // namespace host

#endif  // ZERK2_HOST_DB_DB_ERROR_H
