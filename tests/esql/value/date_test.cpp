// DATE: day numbers, DBDATE texts, DBCENTURY, masks.
#include <string>

#include <gtest/gtest.h>

#include "esql/value/date.h"
#include "esql/value/errors.h"

namespace {

int32_t day_of(int y, int m, int d) {
  int32_t out = 0;
  EXPECT_EQ(esql::date_from_ymd(y, m, d, out), 0);
  return out;
}

TEST(DateNumbers, KnownDays) {
  struct Case {
    int y, m, d;
    int32_t day;
    int weekday;
  };
  const Case cases[] = {
      {1899, 12, 31, 0, 0},
      {1900, 1, 1, 1, 1},
      {1899, 12, 30, -1, 6},
      {1, 1, 1, esql::kDateMin, 1},
      {9999, 12, 31, esql::kDateMax, 5},
      // One less than the serials of spreadsheets and of TDateTime, which count from 30 Dec 1899.
      {2007, 12, 25, 39440, 2},
      {2000, 2, 29, 36584, 2},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(day_of(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(esql::date_weekday(c.day), c.weekday) << c.day;
    esql::Ymd back;
    ASSERT_EQ(esql::date_to_ymd(c.day, back), 0);
    EXPECT_EQ(back.year, c.y);
    EXPECT_EQ(back.month, c.m);
    EXPECT_EQ(back.day, c.d);
  }
}

TEST(DateNumbers, EveryDayRoundTripsAcrossFourCenturies) {
  int32_t expected = day_of(1800, 1, 1);
  for (int y = 1800; y < 2200; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= esql::days_in_month(y, m); ++d) {
        int32_t got = 0;
        ASSERT_EQ(esql::date_from_ymd(y, m, d, got), 0);
        ASSERT_EQ(got, expected) << y << "-" << m << "-" << d;
        ++expected;
      }
}

TEST(DateNumbers, Errors) {
  struct Case {
    int y, m, d;
    int rc;
  };
  const Case cases[] = {
      {0, 1, 1, esql::kBadYear},     {10000, 1, 1, esql::kBadYear}, {2000, 13, 1, esql::kBadMonth},
      {2000, 0, 1, esql::kBadMonth}, {1900, 2, 29, esql::kBadDay},  {2023, 4, 31, esql::kBadDay},
      {2023, 1, 0, esql::kBadDay},
  };
  for (const Case &c : cases) {
    int32_t out = 0;
    EXPECT_EQ(esql::date_from_ymd(c.y, c.m, c.d, out), c.rc) << c.y << "-" << c.m << "-" << c.d;
  }
  esql::Ymd ymd;
  EXPECT_EQ(esql::date_to_ymd(esql::kDateMax + 1, ymd), esql::kBadDayNumber);
  EXPECT_EQ(esql::date_to_ymd(esql::kDateNull, ymd), esql::kBadDayNumber);
}

TEST(DateDbdate, RenderingsOfEighthJanuary2011) {
  struct Case {
    const char *dbdate;
    const char *text;
  };
  const Case cases[] = {
      {"MDY4/", "01/08/2011"}, {"DMY2-", "08-01-11"}, {"MDY4", "01/08/2011"},
      {"Y2DM.", "11.08.01"},   {"MDY20", "010811"},   {"Y4MD*", "2011/01/08"},
      {"", "01/08/2011"},      {"XYZ", "01/08/2011"}, {"DMY4.", "08.01.2011"},
  };
  const int32_t day = day_of(2011, 1, 8);
  for (const Case &c : cases) {
    std::string out;
    ASSERT_EQ(esql::date_format(day, esql::parse_dbdate(c.dbdate), out), 0);
    EXPECT_EQ(out, c.text) << c.dbdate;
    // What a DBDATE writes it reads back.
    esql::ClientSettings s;
    s.dbdate = esql::parse_dbdate(c.dbdate);
    int32_t back = 0;
    EXPECT_EQ(esql::date_parse(out, s, day_of(2011, 6, 1), back), 0) << c.dbdate;
    EXPECT_EQ(back, day) << c.dbdate;
  }
}

TEST(DateDbdate, ParsesFlexibleSeparatorsAndReportsErrors) {
  esql::ClientSettings mdy;  // default MDY4/
  const int32_t today = day_of(2024, 3, 5);
  struct Case {
    const char *text;
    int rc;
    int y, m, d;
  };
  const Case cases[] = {
      {"12/25/2007", 0, 2007, 12, 25},
      {" 12-25-2007 ", 0, 2007, 12, 25},
      {"1.2.2003", 0, 2003, 1, 2},
      {"12252007", 0, 2007, 12, 25},
      {"122507", 0, 2007, 12, 25},
      {"12/25/07", 0, 2007, 12, 25},
      {"12/25/2007 10:20:30", 0, 2007, 12, 25},
      {"13/25/2007", esql::kBadMonth, 0, 0, 0},
      {"02/30/2024", esql::kBadDay, 0, 0, 0},
      {"02/03/12345", esql::kBadYear, 0, 0, 0},
      {"", esql::kBadDateText, 0, 0, 0},
      {"abc", esql::kBadDateText, 0, 0, 0},
      {"12/25", esql::kBadDateText, 0, 0, 0},
      {"1225200", esql::kBadDateText, 0, 0, 0},
      {"12/25/2007x", esql::kBadDateText, 0, 0, 0},
  };
  for (const Case &c : cases) {
    int32_t out = 0;
    EXPECT_EQ(esql::date_parse(c.text, mdy, today, out), c.rc) << c.text;
    if (c.rc == 0) {
      EXPECT_EQ(out, day_of(c.y, c.m, c.d)) << c.text;
    }
  }
}

// DBDATE and DBCENTURY together, as rstrdate reads them: the year's place
// and width come from DBDATE, a two-digit year is completed by DBCENTURY
// around today (fixed here at 5 March 2024).
TEST(DateDbdate, TwoDigitYearsThroughDbcentury) {
  struct Case {
    const char *dbdate, *dbcentury, *text;
    int rc;
    int y, m, d;
  };
  const Case cases[] = {
      {"DMY2-", "R", "08-01-11", 0, 2011, 1, 8},
      {"DMY2-", "R", "08-01-99", 0, 2099, 1, 8},
      {"DMY2-", "P", "08-01-99", 0, 1999, 1, 8},
      {"DMY2-", "P", "05-03-24", 0, 1924, 3, 5},  // today itself is not in the past
      {"DMY2-", "P", "04-03-24", 0, 2024, 3, 4},
      {"DMY2-", "F", "05-03-24", 0, 2124, 3, 5},  // nor in the future
      {"DMY2-", "F", "06-03-24", 0, 2024, 3, 6},
      {"DMY2-", "C", "01-01-70", 0, 2070, 1, 1},
      {"DMY2-", "C", "01-01-80", 0, 1980, 1, 1},
      {"DMY2-", "c", "01-01-80", 0, 2080, 1, 1},  // lower case is no setting: R
      {"DMY2-", "X", "01-01-80", 0, 2080, 1, 1},
      {"Y2MD.", "P", "99.12.31", 0, 1999, 12, 31},
      {"Y2MD.", "R", "9.12.31", 0, 2009, 12, 31},  // one digit is padded to two
      {"MDY20", "R", "010811", 0, 2011, 1, 8},     // no separator: fixed places
      {"MDY20", "R", "01082011", 0, 2011, 1, 8},   // eight digits: a four-digit year
      {"DMY40", "R", "08012011", 0, 2011, 1, 8},
      {"Y4MD0", "R", "20110108", 0, 2011, 1, 8},
      {"Y4DM0", "R", "110801", 0, 2011, 1, 8},               // six digits: the year takes two
      {"MDY4*", "R", "01/08/2011", 0, 2011, 1, 8},           // invalid separator: written as '/'
      {"MDY4*", "R", "01*08*2011", 0, 2011, 1, 8},           // any non-digit separates on input
      {"DMY4-", "R", "2011-01-08", esql::kBadDay, 0, 0, 0},  // 2011 is no day
      {"DMY4-", "R", "32-01-2011", esql::kBadDay, 0, 0, 0},
      {"DMY4-", "R", "08-13-2011", esql::kBadMonth, 0, 0, 0},
      {"MDY20", "R", "0108111", esql::kBadDateText, 0, 0, 0},
      {"Y2DM.", "R", "11.29.02", esql::kBadDay, 0, 0, 0},
      {"Y2DM.", "R", "12.29.02", 0, 2012, 2, 29},
  };
  const int32_t today = day_of(2024, 3, 5);
  for (const Case &c : cases) {
    esql::ClientSettings s;
    s.dbdate = esql::parse_dbdate(c.dbdate);
    s.dbcentury = esql::parse_dbcentury(c.dbcentury);
    int32_t out = 0;
    EXPECT_EQ(esql::date_parse(c.text, s, today, out), c.rc)
        << c.dbdate << " " << c.dbcentury << " " << c.text;
    if (c.rc == 0) {
      EXPECT_EQ(out, day_of(c.y, c.m, c.d)) << c.dbdate << " " << c.dbcentury << " " << c.text;
    }
  }
}

// GL_DATE is read only while DBDATE is absent; its texts use the
// %-directives of DATETIME formats.
TEST(DateGlDate, FormatsAndParsesByDirectives) {
  struct Case {
    const char *gl_date, *text;
  };
  const Case cases[] = {
      {"%d.%m.%Y", "08.01.2011"},    {"%Y/%m/%d", "2011/01/08"},
      {"%b %d, %Y", "Jan 08, 2011"}, {"%A %e %B %Y", "Saturday  8 January 2011"},
      {"%y%m%d", "110108"},          {"%m/%d/%y", "01/08/11"},
  };
  const int32_t day = day_of(2011, 1, 8);
  for (const Case &c : cases) {
    esql::ClientSettings s;
    s.gl_date = c.gl_date;
    std::string out;
    ASSERT_EQ(esql::date_format(day, s, out), 0) << c.gl_date;
    EXPECT_EQ(out, c.text) << c.gl_date;
    int32_t back = 0;
    ASSERT_EQ(esql::date_parse(out, s, day_of(2024, 3, 5), back), 0) << c.gl_date << " " << out;
    EXPECT_EQ(back, day) << c.gl_date;
  }
  esql::ClientSettings s;
  s.gl_date = "%d.%m.%Y";
  int32_t back = 0;
  EXPECT_EQ(esql::date_parse("01/08/2011", s, day_of(2024, 3, 5), back), esql::kBadDateText);
  EXPECT_EQ(esql::date_parse("30.02.2011", s, day_of(2024, 3, 5), back), esql::kBadDateText);
  s.gl_date = "%d.%m.%y";
  s.dbcentury = 'P';
  ASSERT_EQ(esql::date_parse("08.01.99", s, day_of(2024, 3, 5), back), 0);
  EXPECT_EQ(back, day_of(1999, 1, 8));
  std::string out;
  EXPECT_EQ(esql::date_format(esql::kDateNull, s, out), esql::kBadDayNumber);
}

TEST(DateCentury, ExpandsTwoDigitYears) {
  struct Case {
    char mode;
    int ty, tm, td;
    int yy, m, d;
    int want;
  };
  const Case cases[] = {
      {'P', 2003, 4, 6, 1, 1, 1, 2001},  {'F', 2005, 5, 7, 1, 1, 1, 2101},
      {'C', 2000, 4, 6, 1, 1, 1, 2001},  {'R', 2024, 3, 5, 99, 1, 1, 2099},
      {'P', 2024, 3, 5, 99, 1, 1, 1999}, {'F', 2024, 3, 5, 24, 3, 6, 2024},
      {'F', 2024, 3, 5, 24, 3, 5, 2124},  // never today itself
      {'P', 2024, 3, 5, 24, 3, 5, 1924}, {'C', 2024, 3, 5, 70, 1, 1, 2070},
      {'C', 2024, 3, 5, 80, 1, 1, 1980},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(esql::expand_year(c.yy, c.m, c.d, c.mode, day_of(c.ty, c.tm, c.td)), c.want)
        << c.mode << " " << c.yy;
  }
  // Through DBDATE text with a fixed today.
  esql::ClientSettings s;
  s.dbcentury = 'P';
  int32_t out = 0;
  ASSERT_EQ(esql::date_parse("1/1/1", s, day_of(2003, 4, 6), out), 0);
  EXPECT_EQ(out, day_of(2001, 1, 1));
  EXPECT_EQ(esql::parse_dbcentury("p"), 'R');  // settings are case sensitive
  EXPECT_EQ(esql::parse_dbcentury("C"), 'C');
}

TEST(DateMask, FormatsChristmas2007) {
  struct Case {
    const char *mask;
    const char *text;
  };
  const Case cases[] = {
      {"mmdd", "1225"},
      {"mmddyy", "122507"},
      {"ddmmyy", "251207"},
      {"yydd", "0725"},
      {"yymmdd", "071225"},
      {"dd", "25"},
      {"yy/mm/dd", "07/12/25"},
      {"yy mm dd", "07 12 25"},
      {"mmm. dd, yyyy", "Dec. 25, 2007"},
      {"yyyy dd mm", "2007 25 12"},
      {"ddd, mmm. dd, yyyy", "Tue, Dec. 25, 2007"},
      {"(ddd) mmm. dd, yyyy", "(Tue) Dec. 25, 2007"},
      {"mmyyddmm", "12072512"},
      {"ww", "02"},
      {"DD.MM.YYYY", "25.12.2007"},
      {"", ""},
  };
  const int32_t day = day_of(2007, 12, 25);
  for (const Case &c : cases) {
    std::string out;
    ASSERT_EQ(esql::date_format_mask(day, c.mask, out), 0) << c.mask;
    EXPECT_EQ(out, c.text) << c.mask;
  }
  std::string out;
  EXPECT_EQ(esql::date_format_mask(esql::kDateNull, "dd", out), esql::kBadDayNumber);
}

TEST(DateMask, ParsesLooseInput) {
  struct Case {
    const char *mask;
    const char *text;
    int rc;
  };
  const Case cases[] = {
      {"mmddyy", "Dec. 25th, 2007", 0},
      {"mmm. dd. yyyy", "dec 25 2007", 0},
      {"mmm. dd. yyyy", "DEC-25-2007", 0},
      {"mmm. dd. yyyy", "122507", 0},
      {"mmm. dd. yyyy", "12/25/07", 0},
      {"yy/mm/dd", "2007, December 25", 0},
      {"dd-mm-yy", "This 25th day of December 2007", 0},
      {"yyyymmdd", "20071225", 0},
      {"mmddyy", "1225207", esql::kDateNoDelimiters},
      {"mmdd", "12/25", esql::kBadDateFormat},
      {"mmddyy", "13/25/07", esql::kBadMonth},
      {"mmddyy", "12/32/07", esql::kBadDay},
      {"ddmmyy", "Dec 25 2007", esql::kBadDay},
      {"mmddyy", "12/25", esql::kBadDateText},
  };
  const int32_t christmas = day_of(2007, 12, 25);
  for (const Case &c : cases) {
    int32_t out = 0;
    EXPECT_EQ(esql::date_parse_mask(c.mask, c.text, 'R', day_of(2020, 1, 1), out), c.rc)
        << c.mask << " / " << c.text;
    if (c.rc == 0) {
      EXPECT_EQ(out, christmas) << c.mask << " / " << c.text;
    }
  }
}

TEST(DateMask, FormatThenParseRoundTrips) {
  const char *masks[] = {"dd.mm.yyyy", "yyyy-mm-dd", "mmm dd yyyy", "ddd dd/mm/yyyy"};
  for (int32_t day :
       {day_of(1, 1, 1), day_of(1969, 7, 20), day_of(2024, 2, 29), day_of(9999, 12, 31)}) {
    for (const char *mask : masks) {
      std::string text;
      ASSERT_EQ(esql::date_format_mask(day, mask, text), 0);
      int32_t back = 0;
      ASSERT_EQ(esql::date_parse_mask(mask, text, 'R', day_of(2020, 1, 1), back), 0)
          << mask << " " << text;
      EXPECT_EQ(back, day) << mask << " " << text;
    }
  }
}

}  // namespace
