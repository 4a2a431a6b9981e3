/*
 * Builds the exception's message and codes, and sorts a failure into lock conflict, broken
 * constraint or missing object by looking up its SQL and ISAM codes in fixed lists.
 */
#include "connection/ifx_exception.h"

namespace zerk2 {

EIfxException::EIfxException(const std::string &Msg)
    : host::EDatabaseError(Msg), SQLCODE(0), ISAMCODE(0), ERRCODE(0) {}

// ErrorMessage can copy Message because the base class, initialised first, has already formatted
// it.
EIfxException::EIfxException(const std::string &Fmt, std::initializer_list<host::TVarRec> Args,
                             int SqlCode, int IsamCode, int ErrCode)
    : host::EDatabaseError(host::Format(Fmt, Args)),
      SQLCODE(SqlCode),
      ISAMCODE(IsamCode),
      ERRCODE(ErrCode),
      ErrorMessage(Message) {}

namespace {

bool one_of(int code, std::initializer_list<int> codes) {
  for (int c : codes)
    if (c == code) return true;
  return false;
}

}  // namespace

bool EIfxException::IsLockConflict() const noexcept {
  return one_of(ISAMCODE, {-107, -113, -143, -144, -154}) ||
         one_of(SQLCODE, {-107, -113, -143, -144, -154, -233, -263, -289, -378});
}

bool EIfxException::IsConstraintViolation() const noexcept {
  // SQL -271 or -346 counts only with ISAM -100; -271 with ISAM -111 is left to IsNotFound
  // instead.
  return one_of(SQLCODE, {-239, -268, -391, -530, -691, -692, -703}) ||
         (ISAMCODE == -100 && one_of(SQLCODE, {-271, -346}));
}

bool EIfxException::IsNotFound() const noexcept {
  // A missing parent row also comes with ISAM -111; it is a constraint.
  return SQLCODE == 100 || one_of(SQLCODE, {-206, -217, -319, -674}) ||
         (ISAMCODE == -111 && !IsConstraintViolation());
}

}  // namespace zerk2
