// The date texts handed to the client library follow DBDATE, and the texts it
// renders through the package's fixed masks are read back exactly.
#include "statement/internal/date_text_p.h"

#include <gtest/gtest.h>

namespace zerk2::internal {
namespace {

TEST(DbdateText, FollowsOrderYearPositionAndSeparator) {
  struct Case {
    const char *dbdate;
    const char *text;  // 8 January 2011
  };
  // A year written with 2 still gets four digits, a 0 at the end means no separator, and a missing
  // or unknown separator becomes a slash. Letters may be lower case. Null, empty or malformed
  // values give the same text as MDY4/.
  const Case cases[] = {
      {"MDY4/", "01/08/2011"}, {"DMY4-", "08-01-2011"}, {"DMY2-", "08-01-2011"},
      {"Y2DM.", "2011.08.01"}, {"MDY40", "01082011"},   {"Y4MD*", "2011/01/08"},
      {"MDY4", "01/08/2011"},  {"Y4MD-", "2011-01-08"}, {"dmy4.", "08.01.2011"},
      {"", "01/08/2011"},      {nullptr, "01/08/2011"}, {"XYZ", "01/08/2011"},
      {"MD", "01/08/2011"},    {"MY4D-", "01-2011-08"}, {"DY2M", "08/2011/01"},
      {"MDM4/", "01/08/2011"}, {"MDY3/", "01/08/2011"}, {"Y4DMY2", "2011/08/01"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(DbdateText(2011, 1, 8, c.dbdate), c.text) << (c.dbdate ? c.dbdate : "(null)");
}

TEST(DbdateText, KeepsFourDigitYearsOfEveryCentury) {
  // Year 1 is padded to 0001.
  EXPECT_EQ(DbdateText(1, 12, 31, "DMY4."), "31.12.0001");
  EXPECT_EQ(DbdateText(1899, 12, 31, "MDY2/"), "12/31/1899");
  EXPECT_EQ(DbdateText(9999, 2, 3, "Y4MD-"), "9999-02-03");
}

TEST(ParseIsoDate, ReadsOnlyTheExactForm) {
  int y = 0, m = 0, d = 0;
  ASSERT_TRUE(ParseIsoDate("2000-12-17", y, m, d));
  EXPECT_EQ(y, 2000);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(d, 17);
  // Each text breaks one thing: a digit short, other separators, a trailing blank, no separators,
  // letters for digits.
  for (const char *bad : {"", "2000-12-1", "2000/12/17", "2000-12-17 ", "20001217", "abcd-ef-gh"})
    EXPECT_FALSE(ParseIsoDate(bad, y, m, d)) << bad;
}

TEST(ParseIsoDateTime, ReadsOnlyTheExactForm) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  ASSERT_TRUE(ParseIsoDateTime("2000-12-17 14:05:09", y, mo, d, h, mi, s));
  // Packing the parts into one number checks them together: 2000 * 10000 + 12 * 100 + 17 is
  // 20001217.
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20001217);
  EXPECT_EQ(h * 10000 + mi * 100 + s, 140509);
  // Missing time, missing seconds, a T and a fraction are all refused.
  for (const char *bad :
       {"2000-12-17", "2000-12-17 14:05", "2000-12-17T14:05:09", "2000-12-17 14:05:09.750"})
    EXPECT_FALSE(ParseIsoDateTime(bad, y, mo, d, h, mi, s)) << bad;
}

}  // namespace
}  // namespace zerk2::internal
