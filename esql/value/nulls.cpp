// NULL forms and buffer sizes by SQL type code or C host-variable type.
#include "esql/value/nulls.h"

#include <cstdint>
#include <cstring>

#include "client/ifxApi.h"

namespace esql {
namespace {

enum class Form {
  Char,
  Short,
  Int,
  Float,
  Double,
  Decimal,
  Datetime,
  Interval,
  Locator,
  NullType,
  Unknown
};

Form form_of(int type) {
  if (type >= 0x100) type &= SQLTYPE;  // the not-null flag of a column type
  switch (type) {
    case SQLCHAR:
    case SQLVCHAR:
    case SQLNCHAR:
    case SQLNVCHAR:
    case CCHARTYPE:
    case CFIXCHARTYPE:
    case CSTRINGTYPE:
    case CVCHARTYPE:
      return Form::Char;
    case SQLSMINT:
    case CSHORTTYPE:
      return Form::Short;
    case SQLINT:
    case SQLSERIAL:
    case SQLDATE:
    case CINTTYPE:
    case CLONGTYPE:
    case CDATETYPE:
      return Form::Int;
    case SQLSMFLOAT:
    case CFLOATTYPE:
      return Form::Float;
    case SQLFLOAT:
    case CDOUBLETYPE:
      return Form::Double;
    case SQLDECIMAL:
    case SQLMONEY:
    case CDECIMALTYPE:
    case CMONEYTYPE:
      return Form::Decimal;
    case SQLDTIME:
    case CDTIMETYPE:
      return Form::Datetime;
    case SQLINTERVAL:
    case CINVTYPE:
      return Form::Interval;
    case SQLBYTES:
    case SQLTEXT:
    case CLOCATORTYPE:
      return Form::Locator;
    case SQLNULL:
      return Form::NullType;
    default:
      return Form::Unknown;
  }
}

bool all_ff(const char *data, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(data[i]) != 0xFF) return false;
  return true;
}

}  // namespace

bool is_character_type(int type) { return form_of(type) == Form::Char; }

int value_size(int type, int len) {
  switch (form_of(type)) {
    case Form::Char:
      return len < 1 ? 2 : len + 1;
    case Form::Short:
      return 2;
    case Form::Int:
    case Form::Float:
      return 4;
    case Form::Double:
      return 8;
    case Form::Decimal:
      return static_cast<int>(sizeof(dec_t));
    case Form::Datetime:
      return static_cast<int>(sizeof(dtime_t));
    case Form::Interval:
      return static_cast<int>(sizeof(intrvl_t));
    case Form::Locator:
      return static_cast<int>(sizeof(ifx_loc_t));
    case Form::NullType:
      return 0;
    case Form::Unknown:
      break;
  }
  return -1;
}

int value_is_null(int type, const char *data) {
  if (data == nullptr) return 1;
  switch (form_of(type)) {
    case Form::Char:
      return data[0] == 0 && data[1] == 1 ? 1 : 0;
    case Form::Short: {
      int16_t v;
      std::memcpy(&v, data, sizeof v);
      return v == INT16_MIN ? 1 : 0;
    }
    case Form::Int: {
      int32_t v;
      std::memcpy(&v, data, sizeof v);
      return v == INT32_MIN ? 1 : 0;
    }
    case Form::Float:
      return all_ff(data, 4) ? 1 : 0;
    case Form::Double:
      return all_ff(data, 8) ? 1 : 0;
    case Form::Decimal: {
      int16_t pos;
      std::memcpy(&pos, data + offsetof(dec_t, dec_pos), sizeof pos);
      return pos == -1 ? 1 : 0;
    }
    case Form::Datetime: {
      int16_t pos;
      std::memcpy(&pos, data + offsetof(dtime_t, dt_dec) + offsetof(dec_t, dec_pos), sizeof pos);
      return pos == -1 ? 1 : 0;
    }
    case Form::Interval: {
      int16_t pos;
      std::memcpy(&pos, data + offsetof(intrvl_t, in_dec) + offsetof(dec_t, dec_pos), sizeof pos);
      return pos == -1 ? 1 : 0;
    }
    case Form::Locator: {
      int32_t ind;
      std::memcpy(&ind, data + offsetof(ifx_loc_t, loc_indicator), sizeof ind);
      return ind == -1 ? 1 : 0;
    }
    case Form::NullType:
      break;  // no value, so no NULL form either
    case Form::Unknown:
      break;
  }
  return 0;
}

int value_set_null(int type, char *data) {
  if (data == nullptr) return -1;
  switch (form_of(type)) {
    case Form::Char:
      data[0] = 0;
      data[1] = 1;
      return 0;
    case Form::Short: {
      const int16_t v = INT16_MIN;
      std::memcpy(data, &v, sizeof v);
      return 0;
    }
    case Form::Int: {
      const int32_t v = INT32_MIN;
      std::memcpy(data, &v, sizeof v);
      return 0;
    }
    case Form::Float:
      std::memset(data, 0xFF, 4);
      return 0;
    case Form::Double:
      std::memset(data, 0xFF, 8);
      return 0;
    case Form::Decimal: {
      const int16_t pos = -1;
      std::memcpy(data + offsetof(dec_t, dec_pos), &pos, sizeof pos);
      return 0;
    }
    case Form::Datetime: {
      const int16_t pos = -1;
      std::memcpy(data + offsetof(dtime_t, dt_dec) + offsetof(dec_t, dec_pos), &pos, sizeof pos);
      return 0;
    }
    case Form::Interval: {
      const int16_t pos = -1;
      std::memcpy(data + offsetof(intrvl_t, in_dec) + offsetof(dec_t, dec_pos), &pos, sizeof pos);
      return 0;
    }
    case Form::Locator: {
      const int32_t ind = -1;
      std::memcpy(data + offsetof(ifx_loc_t, loc_indicator), &ind, sizeof ind);
      return 0;
    }
    case Form::NullType:
      break;  // nothing to write the NULL form into
    case Form::Unknown:
      break;
  }
  return -1;
}

}  // namespace esql
