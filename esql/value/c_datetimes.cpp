// C entry points: DATETIME and INTERVAL texts, extension, current time.
#include <string>

#include "client/ifxApi.h"
#include "esql/value/copy_out_p.h"
#include "esql/value/datetime.h"
#include "esql/value/errors.h"
#include "esql/value/interval.h"

// dttoasc and intoasc write at most 26 and 21 bytes (the longest forms);
// the caller's buffer holds them, as the client library requires.
using esql::detail::copy_out;

extern "C" {

int dtcvasc(const char *text, dtime_t *dt) {
  if (text == nullptr || dt == nullptr) return esql::kDtNonNumeric;
  return esql::dt_from_ansi(text, *dt);
}

int dttoasc(const dtime_t *dt, char *out) {
  if (dt == nullptr || out == nullptr) return esql::kDtBadQualifier;
  std::size_t size = 0;
  if (esql::dt_to_ansi_chars(*dt, out, size)) return 0;
  std::string s;
  if (int rc = esql::dt_to_ansi(*dt, s)) return rc;
  copy_out(s, out);
  return 0;
}

int dtcvfmtasc(const char *text, const char *fmt, dtime_t *dt) {
  if (text == nullptr || dt == nullptr) return esql::kDtNonNumeric;
  return esql::dt_parse(text, fmt ? fmt : "", *dt);
}

int dttofmtasc(const dtime_t *dt, char *out, int buflen, const char *fmt) {
  if (dt == nullptr || out == nullptr || buflen < 1) return esql::kNoSpace;
  // No mask means the settings' format; an empty mask asks for nothing.
  if (fmt != nullptr && *fmt == '\0') {
    out[0] = '\0';
    return 0;
  }
  std::string s;
  if (int rc = esql::dt_format(*dt, fmt ? fmt : "", s)) return rc;
  if (s.size() + 1 > static_cast<size_t>(buflen)) return esql::kNoSpace;
  copy_out(s, out);
  return 0;
}

int dtextend(const dtime_t *in, dtime_t *out) {
  if (in == nullptr || out == nullptr) return esql::kDtBadQualifier;
  const dtime_t source = *in;  // in and out may be the same record
  return esql::dt_extend(source, *out);
}

void dtcurrent(dtime_t *dt) {
  if (dt) esql::dt_current(*dt);
}

int incvasc(const char *text, intrvl_t *iv) {
  if (iv == nullptr) return esql::kDtNonNumeric;
  return esql::iv_from_ansi(text ? text : "", *iv);
}

int intoasc(const intrvl_t *iv, char *out) {
  if (iv == nullptr || out == nullptr) return esql::kDtBadQualifier;
  std::string s;
  if (int rc = esql::iv_to_ansi(*iv, s)) return rc;
  copy_out(s, out);
  return 0;
}

}  // extern "C"
