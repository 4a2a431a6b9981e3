// The message catalog behind rgetmsg: one text for every code the runtime
// produces (the dialect's included), each a format for sqlerrm with at most
// one %s and ending in a line break.  rgetmsg answers -1228 for a code it
// does not know and -1232 for a buffer the text does not fit.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "client/ifxApi.h"

namespace {

// One catalog row. Both members are plain constants, so the whole table is built at compile time
// and the returned text pointers stay valid for the life of the process; nobody frees them.
struct Message {
  // The lookup key. Each code should appear once: the order check accepts equal neighbours, but
  // the search stops at the first of them, so the text of a second would never be returned.
  int code;
  // A format the caller expands, not a finished message. For -206 rgetmsg hands back the text with
  // its %s still in place, and the caller puts sqlerrm there. Adding a second %s, or another
  // conversion, would make that expansion read an argument it was not given.
  const char *text;
};

// Sorted by code (most negative first) so that the lookup can bisect.
constexpr Message kMessages[] = {
    {-79716, "System or internal error (%s).\n"},
    {-25596,
     "The database server is not a valid server name or not listed in the sqlhosts file: %s.\n"},
    {-25560, "Environment variable INFORMIXSERVER must be set (sqlhosts file %s).\n"},
    {-1823, "Connection (%s) already exists.\n"},
    {-1813, "Only the current connection can be made dormant.\n"},
    {-1811, "Implicit connection not allowed after an explicit connection.\n"},
    {-1809, "Server rejected the connection.\n"},
    {-1803, "Connection does not exist.\n"},
    {-1802, "Connection name in use.\n"},
    {-1800, "Invalid transaction state.\n"},
    {-1279, "Value exceeds string column length.\n"},
    {-1268, "Invalid datetime or interval qualifier.\n"},
    {-1267, "The result of a datetime computation is out of range.\n"},
    {-1266, "Intervals or datetimes are incompatible for the operation.\n"},
    {-1265, "Overflow occurred on a datetime or interval operation.\n"},
    {-1264, "Extra characters at the end of a datetime or interval.\n"},
    {-1263,
     "A field in a datetime or interval value is incorrect or an illegal operation specified on "
     "datetime field.\n"},
    {-1262, "Non-numeric character in datetime or interval.\n"},
    {-1261, "Too many digits in the first field of datetime or interval.\n"},
    {-1260, "It is not possible to convert between the specified types.\n"},
    {-1232, "Message buffer too small.\n"},
    {-1228, "Message number not found in the message catalog.\n"},
    {-1226, "Decimal or money value exceeds maximum precision.\n"},
    {-1218, "String to date conversion error.\n"},
    {-1216, "Illegal exponent.\n"},
    {-1215, "Value exceeds limit of INTEGER precision.\n"},
    {-1214, "Value too large to fit in a SMALLINT.\n"},
    {-1213, "A character to numeric conversion process failed.\n"},
    {-1212, "Date conversion format must contain a month, day, and year component.\n"},
    {-1211, "Out of memory.\n"},
    {-1210, "Date could not be converted to month/day/year format.\n"},
    {-1209, "Without any delimiters, this date must contain exactly 6 or 8 digits.\n"},
    {-1207, "Converted value does not fit into the allotted space.\n"},
    {-1206, "Invalid day in date.\n"},
    {-1205, "Invalid month in date.\n"},
    {-1204, "Invalid year in date.\n"},
    {-1202, "An attempt was made to divide by zero.\n"},
    {-1201, "Decimal or money value underflow.\n"},
    {-1200, "Decimal or money value overflow.\n"},
    {-999, "Not implemented yet.\n"},
    {-952, "User (%s)'s password is not correct for the database server.\n"},
    {-930, "Cannot connect to database server (%s).\n"},
    {-908, "Attempt to connect to database server (%s) failed.\n"},
    {-692, "Key value for constraint (%s) is still being referenced.\n"},
    {-691, "Missing key in referenced table for referential constraint (%s).\n"},
    {-674, "Routine (%s) can not be resolved.\n"},
    {-609, "Illegal attempt to use a TEXT or BYTE host variable.\n"},
    {-535, "Already in transaction.\n"},
    {-530, "Check constraint (%s) failed.\n"},
    {-482, "Invalid operation on a non-SCROLL cursor.\n"},
    {-481, "Invalid statement name or statement was not prepared.\n"},
    {-459, "Database server (%s) is not available: the request was refused.\n"},
    {-458, "Long transaction aborted: the database server rolled the transaction back.\n"},
    {-451, "Illegal locator type (%s).\n"},
    {-439, "A request is still running on this connection.\n"},
    {-410, "Prepare statement failed or was not executed.\n"},
    {-404, "The cursor or statement is not available.\n"},
    {-400, "Fetch attempted on unopened cursor.\n"},
    {-391, "Cannot insert a null into column (%s).\n"},
    {-362, "Statement too complex (%s).\n"},
    {-354, "Incorrect database or cursor name format (%s).\n"},
    {-349, "Database not selected yet.\n"},
    {-346, "Could not update a row in the table.\n"},
    {-330, "Cannot create or rename the database (%s).\n"},
    {-329, "Database not found or no system permission.\n"},
    {-328, "Column (%s) already exists in table.\n"},
    {-324, "Ambiguous column (%s).\n"},
    {-319, "Index (%s) does not exist.\n"},
    {-316, "Index (%s) already exists in database.\n"},
    {-310, "Table (%s) already exists in database.\n"},
    {-309, "ORDER BY (or GROUP BY) column or expression must be in SELECT list.\n"},
    {-294, "The column (%s) must be in the GROUP BY list.\n"},
    {-289, "Cannot lock table (%s) in requested mode.\n"},
    {-284, "A subquery has returned not exactly one row.\n"},
    {-282, "Found a quote for which there is no matching quote.\n"},
    {-271, "Could not insert new row into the table.\n"},
    {-268, "Unique constraint (%s) violated.\n"},
    {-263, "Could not lock row for UPDATE.\n"},
    {-256, "Transaction not available.\n"},
    {-255, "Not in transaction.\n"},
    {-254, "Too many or too few host variables given.\n"},
    {-246, "Column (%s) appears more than once in the table.\n"},
    {-244, "Could not do a physical-order read to fetch next row.\n"},
    {-243, "Could not position within a table (%s).\n"},
    {-240, "Could not delete a row.\n"},
    {-239,
     "Could not insert new row - duplicate value in a UNIQUE INDEX column (Unique Index:%s).\n"},
    {-236, "Number of columns in INSERT does not match number of VALUES.\n"},
    {-217, "Column (%s) not found in any table in the query (or SLV is undefined).\n"},
    {-213, "Statement interrupted by user.\n"},
    {-206, "The specified table (%s) is not in the database.\n"},
    {-205,
     "ROWID cannot be used with views (%s) that have aggregates, GROUP BY or several tables.\n"},
    {-202, "An illegal character has been found in the statement.\n"},
    {-201, "A syntax error has occurred.\n"},
    {-154, "ISAM error: Lock Timeout Expired.\n"},
    {-131, "ISAM error: no free disk space.\n"},
    {-113, "ISAM error: the file is locked.\n"},
    {-111, "ISAM error: no record found.\n"},
    {-107, "ISAM error: record is locked.\n"},
    {-105, "ISAM error: bad isam file format.\n"},
    {-100, "ISAM error: duplicate value for a record with unique key.\n"},
    {-30, "Read-only file system.\n"},
    {-28, "No space left on device.\n"},
    {-27, "File too large.\n"},
    {-24, "Too many open files.\n"},
    {-23, "Too many open files in the system.\n"},
    {-21, "Is a directory.\n"},
    {-20, "Not a directory.\n"},
    {-13, "Permission denied.\n"},
    {-12, "Cannot allocate memory.\n"},
    {-5, "I/O error.\n"},
    {-2, "No such file or directory.\n"},
    {-1, "Operation not permitted.\n"},
    {100, "No rows found.\n"},
};

// Stops the build when a row is out of order, since bisecting an unsorted table would miss codes
// that are present. A new -203 belongs between -205 and -202; placed after -202 it would fail
// here. The positive code 100 comes last for the same reason.
static_assert(std::is_sorted(std::begin(kMessages), std::end(kMessages),
                             [](const Message &a, const Message &b) { return a.code < b.code; }));

}  // namespace

namespace esql {
// The catalog text of code, or nullptr.  Tests use it to check that every
// code they meet has a message.
const char *message_text(int code) {
  // Finds the first row whose code is not less than the one asked for, which need not be a match:
  // a search for -204 passes -205 and stops at -202. The comparison takes a Message on the left
  // and a plain int on the right, so no dummy Message has to be built for the search.
  auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), code,
                             [](const Message &m, int c) { return m.code < c; });
  // The end test has to come first, because a code above 100 leaves the iterator past the last
  // row, where it must not be read. The equality test then turns a near miss, such as -202 found
  // for -204, into nullptr.
  return it != std::end(kMessages) && it->code == code ? it->text : nullptr;
}
}  // namespace esql

// Copies the catalog text of msgnum into buf, where buflen counts the closing null as well.
// Returns 0 when the whole text fitted, -1228 for an unknown code, -1232 for a text that was cut,
// and -1 when there is no buffer to write to. Except in that last case buf holds a terminated
// string on return, so a caller that ignores the result can still print it.
extern "C" int rgetmsg(int msgnum, char *buf, int buflen) {
  // Must precede the casts to size_t below: a buflen of -1 would become the largest possible size
  // and the bound on the write would be lost.
  if (buf == nullptr || buflen <= 0) return -1;
  // The pointer leads into the constant table, so it needs no release and no lock, and calls from
  // several threads do not disturb each other.
  const char *text = esql::message_text(msgnum);
  if (text == nullptr) {
    // Writes a substitute text that names the number, so the buffer is usable even on failure. For
    // 5 it reads "Message number 5 not found." The text may be cut in a small buffer, yet the
    // result is still -1228: the unknown code takes precedence over the lack of room.
    std::snprintf(buf, static_cast<size_t>(buflen), "Message number %d not found.\n", msgnum);
    return -1228;
  }
  // A text cut to the buffer would lose its closing line break, which the
  // caller replaces: refuse it (the buffer still holds a terminated text).
  int need = std::snprintf(buf, static_cast<size_t>(buflen), "%s", text);
  // snprintf returns the length of the full text without its null, even when it had to cut, so the
  // text fits only if need is strictly smaller than buflen. "Out of memory." with its line break
  // is 15 characters: a buffer of 16 gives 0, while one of 15 loses the line break and gives
  // -1232. The text is passed as an argument to "%s" and not as the format, so that its own %s is
  // copied and not expanded.
  return need < buflen ? 0 : -1232;
}
