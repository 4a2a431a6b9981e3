// date_text_p.h (internal): the texts by which DATE and DATETIME values pass
// between the framework and the client library.
//
// The framework's locale order and separators never enter these texts: dates
// are written in the form the runtime's DBDATE setting reads, and read back
// through masks of fixed order, so a value arrives as the same calendar day
// and time to the second whatever the locale says.
#ifndef ZERK2_STATEMENT_INTERNAL_DATE_TEXT_P_H
#define ZERK2_STATEMENT_INTERNAL_DATE_TEXT_P_H

#include <string>

namespace zerk2::internal {

// The client-library date mask that rfmtdate fills with year, month, day.
inline constexpr const char *kReadDateMask = "yyyy-mm-dd";
// The client-library DATETIME format for reading and writing YEAR TO SECOND.
inline constexpr const char *kDateTimeMask = "%Y-%m-%d %H:%M:%S";

// The date as text in the form a DBDATE setting describes: month (M), day (D)
// and year (Y2 or Y4) in the order the setting names them, and the separator
// ('/', '-', '.', or '0' for none; anything else, or none given, is '/').  An
// empty or unreadable setting is the default MDY4/, as the runtime takes it.
// The year is written with four digits even for Y2 settings, so that no
// century is lost to the two-digit expansion.
std::string DbdateText(int Year, int Month, int Day, const char *Dbdate);

// Reads "yyyy-mm-dd" as rfmtdate writes it with kReadDateMask; false when the
// text is not of that form.
bool ParseIsoDate(const char *Text, int &Year, int &Month, int &Day);

// Reads "yyyy-mm-dd hh:mm:ss" as dttofmtasc writes it with kDateTimeMask.
bool ParseIsoDateTime(const char *Text, int &Year, int &Month, int &Day, int &Hour, int &Minute,
                      int &Second);

}  // namespace zerk2::internal

#endif  // ZERK2_STATEMENT_INTERNAL_DATE_TEXT_P_H
