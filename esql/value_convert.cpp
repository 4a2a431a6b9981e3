// Conversions between the kinds of a Value, the server-side way.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "esql/internal/convert_p.h"
#include "esql/value/value.h"

namespace esql {

// The text form of a value, as a server converts it to a character column.
std::string_view to_text(const Value &v, std::string &buf) {
  switch (v.kind) {
    case Value::Text:
    case Value::Bytes:
      return v.text;
    case Value::Int:
      buf = std::to_string(v.i);
      return buf;
    case Value::Real: {
      dec_t d;
      check(dec_from_double(v.d, d));
      buf = dec_to_text(d);
      return buf;
    }
    case Value::Dec:
      buf = dec_to_text(v.dec);
      return buf;
    case Value::Date:
      check(date_format(static_cast<int32_t>(v.i), buf));
      return buf;
    case Value::Dtime:
      check(dt_to_ansi(v.dt, buf));
      return buf;
    case Value::Intrvl:
      check(iv_to_ansi(v.iv, buf));
      return buf;
    case Value::Null:
      break;
  }
  buf.clear();
  return buf;
}

dec_t to_dec(const Value &v) {
  dec_t d{};
  switch (v.kind) {
    case Value::Int:
      dec_from_int64(v.i, d);
      return d;
    case Value::Real:
      check(dec_from_double(v.d, d));
      return d;
    case Value::Dec:
      return v.dec;
    case Value::Date:
      dec_from_int64(v.i, d);
      return d;
    case Value::Text:
      check(dec_from_text(trim_blanks(v.text), d));
      return d;
    default:
      throw Error(kDtBadConversion);
  }
}

int64_t to_int(const Value &v, int64_t limit, int range_code) {
  int64_t r = 0;
  switch (v.kind) {
    case Value::Int:
    case Value::Date:
      r = v.i;
      break;
    case Value::Real: {
      double x = std::round(v.d);
      if (!std::isfinite(x) || x > 9.2e18 || x < -9.2e18) throw Error(range_code);
      r = static_cast<int64_t>(x);
      break;
    }
    case Value::Dec:
    case Value::Text: {
      dec_t d = to_dec(v);
      dec_round(d, 0);
      if (dec_to_int64(d, r) < 0) throw Error(range_code);
      break;
    }
    default:
      throw Error(kDtBadConversion);
  }
  if (r > limit || r < -limit) throw Error(range_code);
  return r;
}

double to_double(const Value &v) {
  switch (v.kind) {
    case Value::Int:
    case Value::Date:
      return static_cast<double>(v.i);
    case Value::Real:
      return v.d;
    case Value::Dec:
    case Value::Text: {
      double x = 0;
      check(dec_to_double(to_dec(v), x));
      return x;
    }
    default:
      throw Error(kDtBadConversion);
  }
}

int32_t to_date(const Value &v) {
  if (v.kind != Value::Text) return to_date(v, ClientSettings{});  // no setting is read
  return to_date(v, current_settings());
}

int32_t to_date(const Value &v, const ClientSettings &settings) {
  switch (v.kind) {
    case Value::Date:
    case Value::Int:
      if (v.i < kDateMin || v.i > kDateMax) throw Error(kBadDayNumber);
      return static_cast<int32_t>(v.i);
    case Value::Text: {
      int32_t day = 0;
      check(date_parse(trim_blanks(v.text), settings, date_today(), day));
      return day;
    }
    case Value::Dtime: {
      int32_t day = 0;
      check(dt_to_date(v.dt, day));
      return day;
    }
    default:
      throw Error(kDtBadConversion);
  }
}

dtime_t to_dtime(const Value &v, int16_t qual) {
  dtime_t out{};
  out.dt_qual = qual;
  switch (v.kind) {
    case Value::Dtime:
      if (v.dt.dt_qual == qual) return v.dt;
      check(dt_extend(v.dt, out));
      return out;
    case Value::Text:
      check(dt_from_ansi(v.text, out));
      return out;
    case Value::Date:
      check(dt_from_date(static_cast<int32_t>(v.i), qual, out));
      return out;
    default:
      throw Error(kDtBadConversion);
  }
}

intrvl_t to_intrvl(const Value &v, int16_t qual) {
  intrvl_t out{};
  out.in_qual = qual;
  switch (v.kind) {
    case Value::Intrvl:
      if (v.iv.in_qual == qual) return v.iv;
      check(iv_extend(v.iv, out));
      return out;
    case Value::Text:
      check(iv_from_ansi(v.text, out));
      return out;
    default:
      throw Error(kDtBadConversion);
  }
}

}  // namespace esql
