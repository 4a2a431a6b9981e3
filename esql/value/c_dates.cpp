// C entry points: NULL forms, buffer sizes and DATE functions.
#include <string>

#include "client/ifxApi.h"
#include "esql/value/copy_out_p.h"
#include "esql/value/date.h"
#include "esql/value/errors.h"
#include "esql/value/nulls.h"

// The callers' buffers are as long as the longest text the call can make
// (a DBDATE text is 10 characters); a mask text has no such bound, so the
// runtime trusts the caller's buffer as a client library does.
using esql::detail::copy_out;

extern "C" {

int rtypmsize(int type, int len) { return esql::value_size(type, len); }
int risnull(int type, const char *data) { return esql::value_is_null(type, data); }
int rsetnull(int type, char *data) { return esql::value_set_null(type, data); }

int rstrdate(const char *text, int32_t *jdate) {
  if (text == nullptr || jdate == nullptr) return esql::kBadDateText;
  return esql::date_parse(text, *jdate);
}

int rdatestr(int32_t jdate, char *out) {
  if (out == nullptr) return esql::kBadDateFormat;
  std::string s;
  if (int rc = esql::date_format(jdate, s)) return rc;
  copy_out(s, out);
  return 0;
}

int rfmtdate(int32_t jdate, const char *fmt, char *out) {
  if (fmt == nullptr || out == nullptr) return esql::kBadDateFormat;
  std::string s;
  if (int rc = esql::date_format_mask(jdate, fmt, s)) return rc;
  copy_out(s, out);
  return 0;
}

int rdefmtdate(int32_t *jdate, const char *fmt, const char *text) {
  if (jdate == nullptr || fmt == nullptr) return esql::kBadDateFormat;
  if (text == nullptr) return esql::kBadDateText;
  return esql::date_parse_mask(fmt, text, *jdate);
}

int rmdyjul(const int16_t mdy[3], int32_t *jdate) {
  if (mdy == nullptr || jdate == nullptr) return esql::kBadDateText;
  return esql::date_from_ymd(mdy[2], mdy[0], mdy[1], *jdate);
}

int rjulmdy(int32_t jdate, int16_t mdy[3]) {
  if (mdy == nullptr) return esql::kBadDayNumber;
  esql::Ymd d;
  if (int rc = esql::date_to_ymd(jdate, d)) return rc;
  mdy[0] = static_cast<int16_t>(d.month);
  mdy[1] = static_cast<int16_t>(d.day);
  mdy[2] = static_cast<int16_t>(d.year);
  return 0;
}

int rdayofweek(int32_t jdate) { return esql::date_weekday(jdate); }

void rtoday(int32_t *jdate) {
  if (jdate != nullptr) *jdate = esql::date_today();
}

int ifx_putenv(const char *name_eq_value) {
  if (name_eq_value == nullptr) return -1;
  return esql::settings_put(name_eq_value);
}

const char *ifx_getenv(const char *name) { return esql::settings_get_cstr(name); }

}  // extern "C"
