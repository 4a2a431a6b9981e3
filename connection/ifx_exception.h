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

  // What a caller may act on, from the SQL and ISAM codes:
  // another session holds a lock this one needs (ISAM -107 record locked,
  // -113 file locked, -143 deadlock, -144/-154 lock timeout; SQL -233, -263,
  // -289, -378) -- roll back and retry;
  bool IsLockConflict() const noexcept;
  // a row broke a constraint: unique (-239, -268, and -346/-271 with ISAM
  // -100), NOT NULL (-391), check (-530), referential (-691, -692), a NULL
  // in a primary key (-703);
  bool IsConstraintViolation() const noexcept;
  // what the statement names is not there: no row (100), table (-206),
  // column (-217), index (-319), routine (-674), a database or anything else
  // with ISAM -111 "no record found" that is no constraint.
  bool IsNotFound() const noexcept;

  // Read-only, as the codes of a raised error never change.
  const int SQLCODE;
  const int ISAMCODE;
  const int ERRCODE;
  const std::string ErrorMessage;
};

}  // namespace zerk2

#endif  // ZERK2_CONNECTION_IFX_EXCEPTION_H
