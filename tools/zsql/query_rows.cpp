/*
 * Turns the rows of an open dataset into text by the column types that its cursor described. The
 * constructor fills two parallel lists, columns_ for the writers and sources_ for the conversion,
 * so index i means the same column in both and in each row. next() moves the dataset and calls
 * current(), which sends every field through text_of(). The DATE style is read from the
 * environment once, at construction, and holds for all rows.
 */
#include "tools/zsql/query_rows.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/ifxApi.h"
#include "dataset/ifx_dataset.h"
#include "host/db/field.h"
#include "host/rtl/datetime.h"

namespace zsql {

namespace {

// Writes exactly two digits, the last two of v: 7 gives "07" and 123 gives "23".
void two(std::string &out, int v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

void four(std::string &out, int v) {
  two(out, v / 100);
  two(out, v % 100);
}

std::string hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// DATETIME text from the first to the last field of its qualifier.
std::string datetime_text(host::TDateTime v, int qual) {
  int y, mo, d, h, mi, s, ms;
  host::DecodeDate(v, y, mo, d);
  host::DecodeTime(v, h, mi, s, ms);
  const int start = TU_START(static_cast<int16_t>(qual));
  const int end = TU_END(static_cast<int16_t>(qual));
  std::string out;
  const int values[] = {y, mo, d, h, mi, s};
  const char before[] = {'\0', '-', '-', ' ', ':', ':'};
  for (int unit = TU_YEAR, i = 0; unit <= TU_SECOND; unit += 2, ++i) {
    // Units outside the qualifier are left out, and the first one written gets no separator: hour
    // to minute gives "14:30".
    if (unit < start || unit > end) continue;
    if (!out.empty()) out += before[i];
    if (unit == TU_YEAR) {
      four(out, y);
    } else {
      two(out, values[i]);
    }
  }
  // Past TU_SECOND, the distance to end is the number of fraction digits. The value holds
  // milliseconds only, so further digits are zeros: 45 ms gives ".04" with two digits and ".04500"
  // with five.
  if (end > TU_SECOND) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", ms);
    out += '.';
    out.append(buf, static_cast<std::size_t>(end - TU_SECOND) < 3u ? end - TU_SECOND : 3);
    out.append(end - TU_SECOND > 3 ? end - TU_SECOND - 3 : 0, '0');
  }
  return out;
}

}  // namespace

// Collects three order letters in either case, skipping a 2 or 4 right after Y, and takes the next
// character as the separator. "Y4MD." gives the order Y, M, D with '.', a '0' there means no
// separator, and nothing there keeps '/'. With fewer than three letters the whole default style is
// returned.
DateStyle parse_dbdate(const char *Value) {
  DateStyle style;
  if (!Value || !*Value) return style;
  int n = 0;
  char order[3] = {};
  const char *p = Value;
  for (; *p && n < 3; ++p) {
    const char c = static_cast<char>(*p & ~0x20);  // upper case
    if (c == 'M' || c == 'D' || c == 'Y') {
      order[n++] = c;
      if (c == 'Y' && (p[1] == '4' || p[1] == '2')) ++p;
    }
  }
  if (n != 3) return style;
  std::memcpy(style.order, order, 3);
  if (*p == '0')
    style.separator = '\0';
  else if (*p)
    style.separator = *p;
  return style;
}

// With the order D, M, Y and '-', the date 2024, 3, 7 gives "07-03-2024".
std::string date_text(int Year, int Month, int Day, const DateStyle &Style) {
  std::string out;
  for (int i = 0; i < 3; ++i) {
    if (i && Style.separator) out += Style.separator;
    if (Style.order[i] == 'Y') {
      four(out, Year);
    } else {
      two(out, Style.order[i] == 'M' ? Month : Day);
    }
  }
  return out;
}

QueryRows::QueryRows(zerk2::TIDataset &DataSet)
    : ds_(DataSet), dates_(parse_dbdate(std::getenv("DBDATE"))) {
  const ifx_sqlda_t *described = ds_.GetCursor() ? ds_.GetCursor()->GetOutSqlda() : nullptr;
  host::TFields *fields = ds_.GetFields();
  for (int i = 0; i < fields->GetCount(); ++i) {
    host::TField *f = fields->GetField(i);
    // A type of -1 stands for a column the cursor did not describe; it counts as Text and takes
    // the default branch of text_of().
    Source s{f, -1, 0};
    // Field numbers start at 1 and the sqlvar entries at 0. The range check below keeps a field
    // without an entry from reading outside the array.
    const int entry = f->GetFieldNo() - 1;
    if (described && entry >= 0 && entry < described->sqld) {
      // The mask strips the flag bits from the type, which would otherwise match none of the
      // cases.
      s.sqltype = described->sqlvar[entry].sqltype & SQLTYPE;
      s.sqllen = described->sqlvar[entry].sqllen;
    }
    const bool number = s.sqltype == SQLSMINT || s.sqltype == SQLINT || s.sqltype == SQLSERIAL ||
                        s.sqltype == SQLFLOAT || s.sqltype == SQLSMFLOAT ||
                        s.sqltype == SQLDECIMAL || s.sqltype == SQLMONEY;
    columns_.push_back({f->GetFieldName(), number ? ColumnKind::Number : ColumnKind::Text});
    sources_.push_back(s);
  }
}

bool QueryRows::next(RowText &Row) {
  // The open dataset already stands on its first row, so the first call must not move it, or that
  // row would be lost.
  if (started_)
    ds_.Next();
  else
    started_ = true;
  if (ds_.GetEof()) return false;
  current(Row);
  return true;
}

void QueryRows::current(RowText &Row) const {
  Row.resize(sources_.size());
  for (std::size_t i = 0; i < sources_.size(); ++i) text_of(sources_[i], Row[i]);
}

void QueryRows::text_of(const Source &S, FieldText &Out) const {
  host::TField *f = S.field;
  Out.null = f->GetIsNull();
  Out.text.clear();
  if (Out.null) return;
  switch (S.sqltype) {
    case SQLCHAR:
    case SQLNCHAR: {
      Out.text = f->GetAsString();
      const auto end = Out.text.find_last_not_of(' ');
      Out.text.resize(end == std::string::npos ? 0 : end + 1);
      if (Out.text.empty()) Out.text = " ";  // a blank CHAR is not the empty text
      return;
    }
    case SQLDECIMAL:
    case SQLMONEY: {
      // The low byte of the length is the scale: DECIMAL(10,2) has 0x0A02, so 12.5 is written as
      // "12.50". A scale of 255 marks a floating decimal, which has no fixed number of places and
      // is written by GetAsString() below.
      const int scale = S.sqllen & 0xFF;
      if (scale != 255) {
        char buf[400];
        const auto r =
            std::to_chars(buf, buf + sizeof buf, f->GetAsFloat(), std::chars_format::fixed, scale);
        // If the digits do not fit into buf the text stays empty.
        Out.text.assign(buf, r.ec == std::errc() ? r.ptr : buf);
        return;
      }
      break;
    }
    case SQLDATE: {
      int y, m, d;
      host::DecodeDate(f->GetAsDateTime(), y, m, d);
      Out.text = date_text(y, m, d, dates_);
      return;
    }
    case SQLDTIME:
      // For a DATETIME the length field holds the qualifier, which tells the first and last unit
      // to write.
      Out.text = datetime_text(f->GetAsDateTime(), S.sqllen);
      return;
    case SQLBYTES:
      Out.text = hex(f->GetAsString());
      return;
    default:
      break;
  }
  Out.text = f->GetAsString();
}

}  // namespace zsql
