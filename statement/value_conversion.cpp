// Value conversion between row-buffer entries and the framework's field
// buffers, variants and parameters.
//
// Dates never pass through the framework's locale: DATE values are read with
// a fixed-order mask and written in the form the runtime's DBDATE reads,
// DATETIME values both ways through one fixed YEAR TO SECOND format, so a
// value arrives as the same day and time to the second in every locale.
#include <algorithm>
#include <cstring>
#include <string>

#include "client/IfxConst.h"
#include "client/ifxApi.h"
#include "connection/ifx_exception.h"
#include "host/db/field.h"
#include "host/db/params.h"
#include "host/rtl/datetime.h"
#include "host/rtl/variant.h"
#include "statement/ifx_memory.h"
#include "statement/internal/date_text_p.h"
#include "statement/sqlvar_buffer.h"
#include "statement/statement.h"
#include "statement/type_mapping.h"

namespace zerk2 {
namespace {

constexpr int kTextBufferSize = 256;

bool is_blank_or_control(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Copies text into a field buffer of data_size bytes (0: size unknown, trust
// the caller), always zero-terminated.
void copy_text(void *data, const char *text, std::size_t len, int data_size) {
  if (data_size > 0) len = std::min(len, static_cast<std::size_t>(data_size - 1));
  std::memcpy(data, text, len);
  static_cast<char *>(data)[len] = '\0';
}

void copy_fixed(void *data, const void *value, std::size_t natural, int data_size) {
  const std::size_t n =
      data_size > 0 ? std::min(natural, static_cast<std::size_t>(data_size)) : natural;
  std::memcpy(data, value, n);
}

// A DECIMAL's value as the nearest double, straight from its base-100
// digits: they form an exact integer and a power of ten, and one division of
// two exactly held numbers rounds as reading the decimal's text would.
// False when the digits do not fit that way (the caller then converts
// through the client library).
bool decimal_to_double(const dec_t &Value, double &Result) {
  constexpr std::int64_t kExact = std::int64_t{1} << 53;
  std::int64_t digits = 0;
  for (int i = 0; i < Value.dec_ndgts; ++i) {
    if (i >= DECSIZE || digits >= kExact / 100) return false;
    digits = digits * 100 + Value.dec_dgts[i];
  }
  // value = digits * 100^(dec_exp - dec_ndgts)
  const int scale = 2 * (Value.dec_exp - Value.dec_ndgts);
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const int magnitude = scale < 0 ? -scale : scale;
  if (magnitude > 22) return false;
  double value = static_cast<double>(digits);
  if (scale >= 0) {
    value *= kPowers[magnitude];
    // Exact while the product stays an integer a double holds.
    if (value >= static_cast<double>(kExact)) return false;
  } else {
    value /= kPowers[magnitude];
  }
  Result = Value.dec_pos == 0 ? -value : value;
  return true;
}

// Year, month, day, hour, minute and second of a DATETIME, read straight
// from its digits (no text on the way: a scan reads one per row).  A dtime_t
// holds its fields as the base-100 places of one decimal, the year taking
// two, every later field one, the fraction after the point.  A value whose
// qualifier starts below YEAR is first extended to YEAR TO SECOND, the
// fields above it taken from the current date as the client library does;
// fields below the qualifier's end are the start of their unit (month and
// day 1, the time 0).
bool datetime_fields(const dtime_t &Value, int (&Fields)[6]) {
  const dtime_t *value = &Value;
  dtime_t extended{};
  if (TU_START(Value.dt_qual) != TU_YEAR) {
    extended.dt_qual = TU_DTENCODE(TU_YEAR, TU_SECOND);
    if (dtextend(&Value, &extended) < 0) return false;
    value = &extended;
  }
  const int end = std::min<int>(TU_END(value->dt_qual), TU_SECOND);
  const int whole_places = 2 + end / 2;  // year, then one per field
  const dec_t &digits = value->dt_dec;
  int places[7] = {0, 0, 1, 1, 0, 0, 0};
  for (int j = 0; j < whole_places; ++j) places[j] = 0;
  for (int i = 0; i < digits.dec_ndgts && i < DECSIZE; ++i) {
    // Digit i stands dec_exp - 1 - i places above the last whole place.
    const int j = whole_places - digits.dec_exp + i;
    if (j >= whole_places) break;
    if (j < 0) return false;
    places[j] = static_cast<unsigned char>(digits.dec_dgts[i]);  // a base-100 digit, 0..99
  }
  Fields[0] = places[0] * 100 + places[1];
  for (int k = 1; k < 6; ++k) Fields[k] = places[k + 1];
  return true;
}

host::TDateTime compose(host::TDateTime date, host::TDateTime time) {
  // Before 30 December 1899 the fraction still counts forwards in time.
  return date >= 0 ? date + time : date - time;
}

char *new_block(std::size_t size) { return static_cast<char *>(ifx_alloc_block(size)); }

// The size of a value block of the given SQL type: at least the record the
// type's value lives in, whatever rtypmsize reports.
std::size_t block_size(int sqltype, int sqllen) {
  ifx_sqlvar_t probe{};
  probe.sqltype = static_cast<int16_t>(sqltype);
  probe.sqllen = sqllen;
  return std::max<std::size_t>(ifx_value_size(probe),
                               sqllen > 0 ? static_cast<std::size_t>(sqllen) : 1);
}

int32_t date_to_day_number(host::TDateTime value) {
  int year, month, day;
  host::DecodeDate(value, year, month, day);
  const std::string text = internal::DbdateText(year, month, day, ifx_getenv("DBDATE"));
  int32_t jdate = 0;
  if (rstrdate(text.c_str(), &jdate) < 0) throw EIfxException(kMsgDateConversion);
  // A runtime that reads dates by another setting than DBDATE would give a
  // different day; refuse rather than store it.
  int16_t mdy[3];
  if (rjulmdy(jdate, mdy) < 0 || mdy[0] != month || mdy[1] != day || mdy[2] != year)
    throw EIfxException(kMsgDateConversion);
  return jdate;
}

}  // namespace

bool TIfxStatement::GetData(host::TField *Field, const ifx_sqlvar_t *Buffer, void *Data) {
  if (Buffer == nullptr) return false;
  const ifx_sqlvar_t &var = Buffer[Field->GetFieldNo() - 1];
  if (var.sqldata == nullptr || risnull(var.sqltype, var.sqldata) == 1) return false;
  if (Data == nullptr) return true;
  const int data_size = Field->GetDataSize();
  switch (var.sqltype) {
    case SQLCHAR:
    case SQLVCHAR:
    case SQLNCHAR:
    case SQLNVCHAR: {
      const char *text = var.sqldata;
      std::size_t len = std::strlen(text);
      while (len > 0 && is_blank_or_control(text[len - 1])) --len;
      copy_text(Data, text, len, data_size);
      break;
    }
    case SQLSMINT:
      copy_fixed(Data, var.sqldata, sizeof(int16_t), data_size);
      break;
    case SQLINT:
    case SQLSERIAL:
      copy_fixed(Data, var.sqldata, sizeof(int32_t), data_size);
      break;
    case SQLFLOAT:
      copy_fixed(Data, var.sqldata, sizeof(double), data_size);
      break;
    case SQLSMFLOAT: {
      float f;
      std::memcpy(&f, var.sqldata, sizeof f);
      const double d = f;
      copy_fixed(Data, &d, sizeof d, data_size);
      break;
    }
    case SQLDECIMAL:
    case SQLMONEY: {
      double d = 0;
      const auto *dec = reinterpret_cast<const dec_t *>(var.sqldata);
      if (!decimal_to_double(*dec, d)) dectodbl(dec, &d);
      copy_fixed(Data, &d, sizeof d, data_size);
      break;
    }
    case SQLDATE: {
      int32_t jdate;
      std::memcpy(&jdate, var.sqldata, sizeof jdate);
      int16_t mdy[3] = {};
      host::TDateTime date;
      if (rjulmdy(jdate, mdy) < 0 || !host::TryEncodeDate(mdy[2], mdy[0], mdy[1], date))
        throw EIfxException(kMsgDateConversion);
      const int32_t stamp = host::DateTimeToTimeStamp(date).Date;
      copy_fixed(Data, &stamp, sizeof stamp, data_size);
      break;
    }
    case SQLDTIME: {
      int fields[6] = {};
      host::TDateTime date, time;
      if (!datetime_fields(*reinterpret_cast<const dtime_t *>(var.sqldata), fields) ||
          !host::TryEncodeDate(fields[0], fields[1], fields[2], date) ||
          !host::TryEncodeTime(fields[3], fields[4], fields[5], 0, time))
        throw EIfxException(kMsgDatetimeConversion);
      const double value = compose(date, time);
      copy_fixed(Data, &value, sizeof value, data_size);
      break;
    }
    case SQLINTERVAL: {
      char text[kTextBufferSize] = {};
      if (intoasc(reinterpret_cast<const intrvl_t *>(var.sqldata), text) < 0)
        throw EIfxException(kMsgIntervalConversion);
      std::size_t len = std::strlen(text);
      while (len > 0 && is_blank_or_control(text[len - 1])) --len;
      std::size_t start = 0;
      while (start < len && is_blank_or_control(text[start])) ++start;
      copy_text(Data, text + start, len - start, data_size);
      break;
    }
    case SQLBYTES:
    case SQLTEXT:
      throw EIfxException(kMsgBlobNotAllowed);
    default:
      throw EIfxException("Illegal SQL-Type: " + std::to_string(var.sqltype));
  }
  return true;
}

void TIfxStatement::SetData(host::TFieldType DataType, const host::Variant &Value, int Index,
                            ifx_sqlvar_t *Entries) {
  // A copy: Value may be the entry's own value, which is freed below.
  const host::Variant value = Value;  // NOLINT(performance-unnecessary-copy-initialization)
  ifx_sqlvar_t &var = Entries[Index - 1];
  ifx_free_value(var);

  // Unassigned counts as NULL too: binding a parameter that was never given
  // a value as 0 or "" would store a value nobody chose.
  if (host::VarIsClear(value)) {
    const int sqltype = FieldTypeToSQLType(DataType);
    const int sqllen = rtypmsize(sqltype, 1);
    var.sqltype = static_cast<int16_t>(sqltype);
    var.sqllen = sqllen;
    var.sqldata = new_block(block_size(sqltype, sqllen));
    rsetnull(sqltype, var.sqldata);
    return;
  }

  switch (DataType) {
    case host::ftString: {
      const std::string text = value.AsString();
      const std::string_view c_text(text.c_str());  // up to an embedded zero
      // One byte beyond the terminator: the runtime tells a NULL text from
      // an empty one by the byte after the first, so even "" needs two.
      char *block = new_block(c_text.size() + 2);
      std::memcpy(block, c_text.data(), c_text.size());
      var.sqltype = SQLCHAR;
      var.sqllen = static_cast<int32_t>(c_text.size() + 1);
      var.sqldata = block;
      break;
    }
    case host::ftSmallint:
    case host::ftInteger:
    case host::ftAutoInc: {
      const int n = value.AsInteger();
      if (DataType == host::ftSmallint) {
        const auto small = static_cast<int16_t>(n);
        var.sqldata = new_block(sizeof small);
        std::memcpy(var.sqldata, &small, sizeof small);
        var.sqltype = SQLSMINT;
        var.sqllen = sizeof small;
      } else {
        const auto whole = static_cast<int32_t>(n);
        var.sqldata = new_block(sizeof whole);
        std::memcpy(var.sqldata, &whole, sizeof whole);
        var.sqltype = DataType == host::ftAutoInc ? SQLSERIAL : SQLINT;
        var.sqllen = sizeof whole;
      }
      break;
    }
    case host::ftFloat: {
      const double d = value.AsDouble();
      var.sqldata = new_block(sizeof d);
      std::memcpy(var.sqldata, &d, sizeof d);
      var.sqltype = SQLFLOAT;
      var.sqllen = sizeof d;
      break;
    }
    case host::ftDate: {
      // A date variant, or a text the framework reads as a date, is a date;
      // any other value is a day number in the framework's time-stamp form.
      const host::TVarType vt = value.VarType() & host::varTypeMask;
      host::TDateTime date;
      if (vt == host::varDate || vt == host::varString)
        date = value.AsDateTime();
      else
        date = host::TimeStampToDateTime(host::TTimeStamp{0, value.AsInteger()});
      const int32_t jdate = date_to_day_number(date);
      var.sqldata = new_block(sizeof jdate);
      std::memcpy(var.sqldata, &jdate, sizeof jdate);
      var.sqltype = SQLDATE;
      var.sqllen = sizeof jdate;
      break;
    }
    case host::ftDateTime: {
      const host::TDateTime when = value.AsDateTime();
      int year, month, day, hour, minute, second, msec;
      host::DecodeDate(when, year, month, day);
      host::DecodeTime(when, hour, minute, second, msec);
      char text[64];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                    minute, second);
      const int16_t qual = TU_DTENCODE(TU_YEAR, TU_SECOND);
      char *block = new_block(sizeof(dtime_t));
      reinterpret_cast<dtime_t *>(block)->dt_qual = qual;
      if (dtcvfmtasc(text, internal::kDateTimeMask, reinterpret_cast<dtime_t *>(block)) < 0) {
        ifx_free_block(block);
        throw EIfxException(kMsgDatetimeConversion);
      }
      var.sqltype = SQLDTIME;
      var.sqllen = qual;
      var.sqldata = block;
      break;
    }
    case host::ftBlob:
    case host::ftMemo: {
      const int sqltype = DataType == host::ftBlob ? SQLBYTES : SQLTEXT;
      const std::string bytes = value.AsString();
      if (bytes.empty()) {
        const int sqllen = rtypmsize(sqltype, 1);
        var.sqltype = static_cast<int16_t>(sqltype);
        var.sqllen = sqllen;
        var.sqldata = new_block(block_size(sqltype, sqllen));
        rsetnull(sqltype, var.sqldata);
        break;
      }
      const int sqllen = rtypmsize(sqltype, 0);
      char *block = new_block(block_size(sqltype, sqllen));
      auto *loc = reinterpret_cast<ifx_loc_t *>(block);
      try {
        loc->loc_buffer = new_block(bytes.size());
      } catch (...) {
        ifx_free_block(block);
        throw;
      }
      std::memcpy(loc->loc_buffer, bytes.data(), bytes.size());
      loc->loc_loctype = LOCMEMORY;
      loc->loc_type = static_cast<int16_t>(sqltype);
      loc->loc_size = static_cast<int32_t>(bytes.size());
      loc->loc_bufsize = static_cast<int32_t>(bytes.size());
      var.sqltype = static_cast<int16_t>(sqltype);
      var.sqllen = sqllen;
      var.sqldata = block;
      break;
    }
    default:
      throw EIfxException(kMsgIllegalFieldType);
  }
}

void TIfxStatement::SetFieldData(host::TField *Field, ifx_sqlvar_t *Buffer, const void *Data) {
  host::Variant value = host::Null();
  if (Data != nullptr) {
    switch (Field->GetDataType()) {
      case host::ftString:
      case host::ftBlob:
      case host::ftMemo:
        value = host::Variant(static_cast<const char *>(Data));
        break;
      case host::ftSmallint: {
        int16_t n;
        std::memcpy(&n, Data, sizeof n);
        value = host::Variant(static_cast<int>(n));
        break;
      }
      case host::ftInteger:
      case host::ftAutoInc:
      case host::ftDate: {
        int32_t n;
        std::memcpy(&n, Data, sizeof n);
        value = host::Variant(n);
        break;
      }
      case host::ftFloat: {
        double d;
        std::memcpy(&d, Data, sizeof d);
        value = host::Variant(d);
        break;
      }
      case host::ftDateTime: {
        double d;
        std::memcpy(&d, Data, sizeof d);
        value = host::VarFromDateTime(d);
        break;
      }
      default:
        throw EIfxException(kMsgIllegalFieldType);
    }
  }
  SetData(Field->GetDataType(), value, Field->GetFieldNo(), Buffer);
}

void TIfxStatement::SetParamData(host::TParams *Params, int Index) {
  host::TParam *param = Params->GetItem(Index - 1);
  SetData(param->GetDataType(), param->GetValue(), Index, FInSqlda->sqlvar);
}

}  // namespace zerk2
