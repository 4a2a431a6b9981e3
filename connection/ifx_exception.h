// EIfxException: the package's exception.
//
// Raised by a connection's status check for a failed client-library call
// (with the call's sqlcode and ISAM code), and with a plain message for errors
// the package finds itself (all codes 0, ErrorMessage empty).  It derives from
// the framework's EDatabaseError so that dataset error events receive it
// without a cast.  A value type: copied when thrown, no resources.
#ifndef ZERK2_CONNECTION_IFX_EXCEPTION_H
#define ZERK2_CONNECTION_IFX_EXCEPTION_H

#include <initializer_list>
#include <string>

#include "host/rtl/exception.h"
#include "host/rtl/format.h"

namespace zerk2 {

class EIfxException : public host::EDatabaseError {
 public:
  // A message of the package's own; the codes stay 0.
  explicit EIfxException(const std::string &Msg);
  // The message is Fmt applied to Args with the host's Format; ErrorMessage
  // holds the same text.
  EIfxException(const std::string &Fmt, std::initializer_list<host::TVarRec> Args, int SqlCode,
                int IsamCode, int ErrCode);

  // Read-only, as the codes of a raised error never change.
  const int SQLCODE;
  const int ISAMCODE;
  const int ERRCODE;
  const std::string ErrorMessage;
};

}  // namespace zerk2

#endif  // ZERK2_CONNECTION_IFX_EXCEPTION_H
