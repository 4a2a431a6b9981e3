/*
 * Turns the numbers the catalog keeps about columns and indexes back into SQL text.
 * create_table_ddl() calls column_type_text() for each column, which picks the type from the code
 * and then reads the length the way that type packs it: a plain size, two bytes, or a qualifier.
 * No state is kept and no server is asked, so the result depends on the arguments alone.
 */
#include "tools/zsql/ddl.h"

#include "client/ifxApi.h"

namespace zsql {

namespace {

const char *unit_name(int code) {
  switch (code) {
    case TU_YEAR:
      return "year";
    case TU_MONTH:
      return "month";
    case TU_DAY:
      return "day";
    case TU_HOUR:
      return "hour";
    case TU_MINUTE:
      return "minute";
    case TU_SECOND:
      return "second";
    default:
      return "fraction";
  }
}

// "year to fraction(3)"; an interval's first field carries its precision
// when it differs from the field's natural width.
std::string qualifier_text(int qual, bool interval) {
  const int start = TU_START(static_cast<int16_t>(qual));
  const int end = TU_END(static_cast<int16_t>(qual));
  const int len = TU_LEN(static_cast<int16_t>(qual));
  std::string s = unit_name(start);
  if (interval && start <= TU_SECOND) {
    // The length counts the digits of all fields, and one step between fields is 2 codes and 2
    // digits, so taking off end - start leaves the first field's digits. For day(3) to second that
    // is 9 - 6 = 3, which differs from 2 and is written.
    const int lead = len - (end - start);
    const int natural = start == TU_YEAR ? 4 : 2;
    if (lead != natural) s += "(" + std::to_string(lead) + ")";
  }
  s += " to ";
  s += unit_name(end);
  // Codes after TU_SECOND count the fraction's digits: TU_SECOND + 3 gives fraction(3).
  if (end > TU_SECOND) s += "(" + std::to_string(end - TU_SECOND) + ")";
  return s;
}

std::string varchar_text(const char *name, int len) {
  // Both sizes share 16 bits, the minimum in the high byte, so a minimum of 128 or more makes a
  // signed 16-bit length negative. varchar(30,10) is 10 * 256 + 30 = 2590.
  if (len < 0) len += 65536;
  const int max = len % 256;
  const int min = len / 256;
  std::string s = std::string(name) + "(" + std::to_string(max);
  if (min > 0) s += "," + std::to_string(min);
  return s + ")";
}

}  // namespace

std::string column_type_text(int ColType, int ColLength) {
  const int type = ColType & SQLTYPE;
  std::string s;
  switch (type) {
    case SQLCHAR:
      s = "char(" + std::to_string(ColLength) + ")";
      break;
    case SQLNCHAR:
      s = "nchar(" + std::to_string(ColLength) + ")";
      break;
    case SQLSMINT:
      s = "smallint";
      break;
    case SQLINT:
      s = "integer";
      break;
    case SQLFLOAT:
      s = "float";
      break;
    case SQLSMFLOAT:
      s = "smallfloat";
      break;
    case SQLDECIMAL:
    case SQLMONEY: {
      s = type == SQLDECIMAL ? "decimal(" : "money(";
      // decimal(8,2) is 8 * 256 + 2 = 2050. A scale byte of 255 means that no scale was fixed, and
      // only the precision is written.
      const int precision = (ColLength >> 8) & 0xFF;
      const int scale = ColLength & 0xFF;
      s += std::to_string(precision);
      if (scale != 255) s += "," + std::to_string(scale);
      s += ")";
      break;
    }
    case SQLSERIAL:
      s = "serial";
      break;
    case SQLDATE:
      s = "date";
      break;
    case SQLDTIME:
      s = "datetime " + qualifier_text(ColLength, false);
      break;
    case SQLINTERVAL:
      s = "interval " + qualifier_text(ColLength, true);
      break;
    case SQLBYTES:
      s = "byte";
      break;
    case SQLTEXT:
      s = "text";
      break;
    case SQLVCHAR:
      s = varchar_text("varchar", ColLength);
      break;
    case SQLNVCHAR:
      s = varchar_text("nvarchar", ColLength);
      break;
    default:
      s = "unknown type " + std::to_string(type);
  }
  // Tested on ColType, as the mask has already removed the flag from type.
  if (ColType & SQLNONULL) s += " not null";
  return s;
}

std::string create_table_ddl(const std::string &Table, const std::vector<CatalogColumn> &Columns,
                             const std::vector<CatalogIndex> &Indexes) {
  std::string s = "create table " + Table + "\n  (\n";
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    s +=
        "    " + Columns[i].name + " " + column_type_text(Columns[i].coltype, Columns[i].collength);
    s += i + 1 < Columns.size() ? ",\n" : "\n";
  }
  s += "  );\n";
  for (const CatalogIndex &ix : Indexes) {
    s += std::string("create ") + (ix.unique ? "unique " : "") + "index " + ix.name + " on " +
         Table + " (";
    for (std::size_t i = 0; i < ix.parts.size(); ++i) {
      // Parts 2 and -1 give "b, a desc" for columns a and b. A number outside the table's columns
      // becomes a name such as column7 instead of an access outside the vector.
      const int no = ix.parts[i] < 0 ? -ix.parts[i] : ix.parts[i];
      if (i) s += ", ";
      s += no >= 1 && no <= static_cast<int>(Columns.size()) ? Columns[no - 1].name
                                                             : "column" + std::to_string(no);
      if (ix.parts[i] < 0) s += " desc";
    }
    s += ");\n";
  }
  return s;
}

}  // namespace zsql
