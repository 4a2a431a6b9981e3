// The process-wide login record and fetch buffer size.  Both are plain
// process-wide state, as in a vendor's client library: the package fills the
// login record just before it connects and serialises its connects.
#include <cstdint>

#include "client/ifxApi.h"

namespace {
ifx_inetlogin_t g_login{};
int16_t g_fetbufsize = 4096;
}  // namespace

extern "C" ifx_inetlogin_t *fninetlogin(void) { return &g_login; }
extern "C" int16_t *fnFetBufSize(void) { return &g_fetbufsize; }
