// The framework's exception classes.  Every error the host layer raises is a
// host::Exception (a std::exception) carrying its text in Message, so callers
// can catch the family they can act on and show the rest.
#ifndef ZERK2_HOST_RTL_EXCEPTION_H
#define ZERK2_HOST_RTL_EXCEPTION_H

#include <exception>
#include <string>

namespace host {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char *what() const noexcept override { return Message.c_str(); }

  std::string Message;
};

// The arguments are class names, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ZERK2_HOST_EXCEPTION(Name, Base) \
  class Name : public Base {             \
   public:                               \
    using Base::Base;                    \
  }
// NOLINTEND(bugprone-macro-parentheses)

// Raised silently: the application object does not show it.
ZERK2_HOST_EXCEPTION(EAbort, Exception);
ZERK2_HOST_EXCEPTION(EListError, Exception);
ZERK2_HOST_EXCEPTION(EStringListError, EListError);
ZERK2_HOST_EXCEPTION(EConvertError, Exception);
ZERK2_HOST_EXCEPTION(EVariantError, Exception);
ZERK2_HOST_EXCEPTION(EVariantTypeCastError, EVariantError);
ZERK2_HOST_EXCEPTION(EVariantOverflowError, EVariantError);
ZERK2_HOST_EXCEPTION(EDatabaseError, Exception);
ZERK2_HOST_EXCEPTION(EOutOfMemory, Exception);
ZERK2_HOST_EXCEPTION(EInvalidOperation, Exception);
ZERK2_HOST_EXCEPTION(EInvalidPointer, Exception);
ZERK2_HOST_EXCEPTION(EComponentError, Exception);
ZERK2_HOST_EXCEPTION(EStreamError, Exception);
ZERK2_HOST_EXCEPTION(EFCreateError, EStreamError);
ZERK2_HOST_EXCEPTION(EFOpenError, EStreamError);
ZERK2_HOST_EXCEPTION(EFilerError, EStreamError);
ZERK2_HOST_EXCEPTION(EReadError, EFilerError);
ZERK2_HOST_EXCEPTION(EWriteError, EFilerError);
ZERK2_HOST_EXCEPTION(EClassNotFound, EFilerError);
ZERK2_HOST_EXCEPTION(EParserError, Exception);
ZERK2_HOST_EXCEPTION(ERegistryException, Exception);

}  // namespace host

#endif  // ZERK2_HOST_RTL_EXCEPTION_H
