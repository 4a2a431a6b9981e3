#include "host/rtl/format_settings.h"

namespace host {

TFormatSettings FormatSettings;

}  // namespace host
