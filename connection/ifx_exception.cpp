#include "connection/ifx_exception.h"

namespace zerk2 {

EIfxException::EIfxException(const std::string &Msg)
    : host::EDatabaseError(Msg), SQLCODE(0), ISAMCODE(0), ERRCODE(0) {}

EIfxException::EIfxException(const std::string &Fmt, std::initializer_list<host::TVarRec> Args,
                             int SqlCode, int IsamCode, int ErrCode)
    : host::EDatabaseError(host::Format(Fmt, Args)),
      SQLCODE(SqlCode),
      ISAMCODE(IsamCode),
      ERRCODE(ErrCode),
      ErrorMessage(Message) {}

}  // namespace zerk2
