// DATETIME: storage layout, ANSI and format texts, extension, arithmetic.
#include <string>

#include <gtest/gtest.h>

#include "esql/value/date.h"
#include "esql/value/datetime.h"
#include "esql/value/decimal.h"
#include "esql/value/errors.h"
#include "esql/value/interval.h"

namespace {

constexpr int16_t kYearToSecond = TU_DTENCODE(TU_YEAR, TU_SECOND);
constexpr int16_t kYearToF3 = TU_DTENCODE(TU_YEAR, TU_F3);
constexpr int16_t kYearToF5 = TU_DTENCODE(TU_YEAR, TU_F5);
constexpr int16_t kHourToF3 = TU_DTENCODE(TU_HOUR, TU_F3);
constexpr int16_t kYearToDay = TU_DTENCODE(TU_YEAR, TU_DAY);
constexpr int16_t kMonthToDay = TU_DTENCODE(TU_MONTH, TU_DAY);

const esql::DtFields kNow{2024, 3, 5, 10, 20, 30, 12345};

dtime_t dt(const char *text, int16_t qual) {
  dtime_t d{};
  d.dt_qual = qual;
  EXPECT_EQ(esql::dt_from_ansi(text, d), 0) << text;
  return d;
}

std::string ansi(const dtime_t &d) {
  std::string s;
  EXPECT_EQ(esql::dt_to_ansi(d, s), 0);
  return s;
}

TEST(DatetimeLayout, FieldDigitsJoinedWithFractionAfterThePoint) {
  struct Case {
    const char *text;
    int16_t qual;
    const char *decimal;
  };
  const Case cases[] = {
      {"2024-03-05 10:20:30", kYearToSecond, "20240305102030"},
      {"10:20:30.125", kHourToF3, "102030.125"},
      {"2024-03-05", kYearToDay, "20240305"},
      {"0001-01-01 00:00:00.00001", kYearToF5, "10101000000.00001"},
  };
  for (const Case &c : cases) {
    const dtime_t d = dt(c.text, c.qual);
    EXPECT_EQ(esql::dec_to_text(d.dt_dec), c.decimal) << c.text;
    EXPECT_EQ(ansi(d), c.text);
    esql::DtFields f;
    ASSERT_EQ(esql::dt_to_fields(d, f), 0);
    dtime_t again{};
    ASSERT_EQ(esql::dt_from_fields(f, c.qual, again), 0);
    EXPECT_EQ(esql::dec_compare(again.dt_dec, d.dt_dec), 0);
  }
}

TEST(DatetimeAnsi, ParsingRules) {
  struct Case {
    const char *text;
    int16_t qual;
    int rc;
    const char *back;
  };
  const Case cases[] = {
      {"  2024-03-05 10:20:30  ", kYearToSecond, 0, "2024-03-05 10:20:30"},
      {"2024-3-5 1:2:3", kYearToSecond, 0, "2024-03-05 01:02:03"},
      {"2024-03-05 10:20:30", kYearToF3, 0, "2024-03-05 10:20:30.000"},
      {"2024-03-05 10:20:30.1", kYearToF3, 0, "2024-03-05 10:20:30.100"},
      {"2024-03-05 10:20:30.123456", kYearToF3, 0, "2024-03-05 10:20:30.123"},
      {"2024-02-29", kYearToDay, 0, "2024-02-29"},
      {"02-29", kMonthToDay, 0, "02-29"},
      {"2023-02-29", kYearToDay, esql::kDtFieldRange, ""},
      {"2024-13-01", kYearToDay, esql::kDtFieldRange, ""},
      {"2024-03-05 24:00:00", kYearToSecond, esql::kDtFieldRange, ""},
      {"2024-03-05 10:60:00", kYearToSecond, esql::kDtFieldRange, ""},
      {"2024-03-05 10:20", kYearToSecond, esql::kDtFieldRange, ""},
      {"20245-03-05", kYearToDay, esql::kDtFirstFieldDigits, ""},
      {"2024/03/05", kYearToDay, esql::kDtNonNumeric, ""},
      {"2024-0x-05", kYearToDay, esql::kDtNonNumeric, ""},
      {"2024-03-05 x", kYearToDay, esql::kDtExtraChars, ""},
      {"2024-03-05 10:20:30.5", kYearToSecond, esql::kDtExtraChars, ""},
      {"", kYearToDay, esql::kDtNonNumeric, ""},
  };
  for (const Case &c : cases) {
    dtime_t d{};
    d.dt_qual = c.qual;
    EXPECT_EQ(esql::dt_from_ansi(c.text, d), c.rc) << c.text;
    if (c.rc == 0) {
      EXPECT_EQ(ansi(d), c.back) << c.text;
    }
  }
  dtime_t bad{};
  bad.dt_qual = TU_ENCODE(4, TU_SECOND, TU_YEAR);
  EXPECT_EQ(esql::dt_from_ansi("2024", bad), esql::kDtBadQualifier);
}

TEST(DatetimeAnsi, StorageTextSortsLikeTime) {
  const char *ordered[] = {"0001-01-01 00:00:00", "1999-12-31 23:59:59", "2000-01-01 00:00:00",
                           "2024-03-05 09:00:00", "2024-03-05 10:00:00", "9999-12-31 23:59:59"};
  for (size_t i = 1; i < std::size(ordered); ++i) {
    const dtime_t a = dt(ordered[i - 1], kYearToSecond), b = dt(ordered[i], kYearToSecond);
    EXPECT_LT(ansi(a), ansi(b));
    EXPECT_EQ(esql::dt_compare(a, b), -1);
    EXPECT_EQ(esql::dt_compare(b, a), 1);
  }
}

TEST(DatetimeFormat, Directives) {
  const dtime_t d = dt("2007-12-25 14:05:09.750", kYearToF3);
  esql::ClientSettings s;
  struct Case {
    const char *fmt;
    const char *text;
  };
  const Case cases[] = {
      {"%Y-%m-%d %H:%M:%S", "2007-12-25 14:05:09"},
      {"%d.%m.%Y %H:%M:%S", "25.12.2007 14:05:09"},
      {"%y%m%d", "071225"},
      {"%b %B %a %A", "Dec December Tue Tuesday"},
      {"%I:%M %p", "02:05 PM"},
      {"%F3|%F1|%F5|%F", "750|7|75000|750"},
      {"%e|%C|%w|%D|%%", "25|20|2|12/25/07|%"},
      {"%5d|%-5d|%05d", "   25|25   |00025"},
      {"", "2007-12-25 14:05:09.750"},
  };
  for (const Case &c : cases) {
    std::string out;
    ASSERT_EQ(esql::dt_format(d, c.fmt, s, kNow, out), 0) << c.fmt;
    EXPECT_EQ(out, c.text) << c.fmt;
  }
  // A setting replaces the default format; fields above the value come from now.
  s.datetime_format = "%H.%M";
  std::string out;
  ASSERT_EQ(esql::dt_format(d, "", s, kNow, out), 0);
  EXPECT_EQ(out, "14.05");
  ASSERT_EQ(esql::dt_format(dt("10:20:30.125", kHourToF3), "%Y-%m-%d %H", esql::ClientSettings{},
                            kNow, out),
            0);
  EXPECT_EQ(out, "2024-03-05 10");
  ASSERT_EQ(esql::dt_format(dt("2007-12-25 14:05:09", kYearToSecond), "", esql::ClientSettings{},
                            kNow, out),
            0);
  EXPECT_EQ(out, "2007-12-25 14:05:09");
}

TEST(DatetimeFormat, ParsesAndExtendsToTheTarget) {
  esql::ClientSettings s;
  struct Case {
    const char *text;
    const char *fmt;
    int16_t target;
    int rc;
    const char *ansi;
  };
  const Case cases[] = {
      {"25.12.2007 14:05:09", "%d.%m.%Y %H:%M:%S", kYearToSecond, 0, "2007-12-25 14:05:09"},
      {" 2007-12-25 14:05:09 ", "", kYearToSecond, 0, "2007-12-25 14:05:09"},
      {"2007-12-25 14:05:09.5", "", kYearToF3, 0, "2007-12-25 14:05:09.500"},
      {"Dec 25 2007", "%b %d %Y", kYearToSecond, 0, "2007-12-25 00:00:00"},
      {"25 December 2007 02:05 PM", "%d %B %Y %I:%M %p", kYearToSecond, 0, "2007-12-25 14:05:00"},
      {"14:05", "%H:%M", kYearToSecond, 0, "2024-03-05 14:05:00"},
      {"2007-12-25 14:05:09", "%Y-%m-%d %H:%M:%S", kYearToDay, 0, "2007-12-25"},
      {"071225", "%y%m%d", kYearToDay, 0, "2007-12-25"},
      {"2007-12-25", "%Y %d", kYearToDay, esql::kDtNonNumeric, ""},
      {"2007 25", "%Y %d", kYearToDay, esql::kDtBadQualifier, ""},
      {"2007-13-25", "%Y-%m-%d", kYearToDay, esql::kDtFieldRange, ""},
      {"2007-12-25 junk", "%Y-%m-%d", kYearToDay, esql::kDtExtraChars, ""},
      {"x2007-12-25", "%Y-%m-%d", kYearToDay, esql::kDtNonNumeric, ""},
      {"2007-12-25 14:05:09.", "%Y-%m-%d %H:%M:%S.%F0", kYearToSecond, 0, "2007-12-25 14:05:09"},
      {"2007-12-25 14:05:09.12", "%Y-%m-%d %H:%M:%S.%F2", kYearToF3, 0, "2007-12-25 14:05:09.120"},
      {"2007-12-25 14:05:09.123", "%Y-%m-%d %H:%M:%S.%F2", kYearToF3, esql::kDtExtraChars, ""},
      {"12:05 AM", "%I:%M %p", TU_DTENCODE(TU_HOUR, TU_MINUTE), 0, "00:05"},
      {"12:05 pm", "%I:%M %p", TU_DTENCODE(TU_HOUR, TU_MINUTE), 0, "12:05"},
      {"13:05 PM", "%I:%M %p", TU_DTENCODE(TU_HOUR, TU_MINUTE), esql::kDtFieldRange, ""},
  };
  for (const Case &c : cases) {
    dtime_t d{};
    d.dt_qual = c.target;
    EXPECT_EQ(esql::dt_parse(c.text, c.fmt, s, kNow, d), c.rc) << c.text;
    if (c.rc == 0) {
      EXPECT_EQ(ansi(d), c.ansi) << c.text;
    }
  }
}

TEST(DatetimeFormat, FormatThenParseRoundTrips) {
  const char *formats[] = {"", "%d.%m.%Y %H:%M:%S", "%Y%m%d%H%M%S", "%A %d %B %Y %I:%M:%S %p"};
  const char *values[] = {"0001-01-01 00:00:00", "2000-02-29 12:00:00", "2024-03-05 00:59:59",
                          "9999-12-31 23:59:59"};
  for (const char *v : values) {
    for (const char *f : formats) {
      std::string text;
      ASSERT_EQ(esql::dt_format(dt(v, kYearToSecond), f, esql::ClientSettings{}, kNow, text), 0);
      dtime_t back{};
      back.dt_qual = kYearToSecond;
      ASSERT_EQ(esql::dt_parse(text, f, esql::ClientSettings{}, kNow, back), 0) << f << " " << text;
      EXPECT_EQ(ansi(back), v) << f;
    }
  }
}

TEST(DatetimeExtend, HighFieldsFromNowLowFieldsZero) {
  struct Case {
    const char *text;
    int16_t from, to;
    int rc;
    const char *ansi;
  };
  const Case cases[] = {
      {"10:20:30.125", kHourToF3, kYearToF3, 0, "2024-03-05 10:20:30.125"},
      {"2007-12-25", kYearToDay, kYearToSecond, 0, "2007-12-25 00:00:00"},
      {"2007-12-25 14:05:09", kYearToSecond, TU_DTENCODE(TU_YEAR, TU_MONTH), 0, "2007-12"},
      {"2007-12", TU_DTENCODE(TU_YEAR, TU_MONTH), kYearToDay, 0, "2007-12-01"},
      {"2007-12-25 14:05:09.750", kYearToF3, TU_DTENCODE(TU_YEAR, TU_F1), 0,
       "2007-12-25 14:05:09.7"},
      {"25 10", TU_DTENCODE(TU_DAY, TU_HOUR), TU_DTENCODE(TU_YEAR, TU_MINUTE), 0,
       "2024-03-25 10:00"},
      {"31", TU_DTENCODE(TU_DAY, TU_DAY), kYearToDay, 0, "2024-03-31"},
      {"12", TU_DTENCODE(TU_MONTH, TU_MONTH), kYearToDay, 0, "2024-12-01"},
      {"10:20", TU_DTENCODE(TU_HOUR, TU_MINUTE), TU_DTENCODE(TU_MONTH, TU_HOUR), 0, "03-05 10"},
      {"5", TU_DTENCODE(TU_FRAC, TU_F1), TU_DTENCODE(TU_SECOND, TU_F3), 0, "30.500"},
      {"2007-12-25 14:05:09", kYearToSecond, TU_DTENCODE(TU_HOUR, TU_SECOND), 0, "14:05:09"},
      {"02-29", kMonthToDay, kYearToDay, esql::kDtFieldRange, ""},  // now is 2024: exists
  };
  for (const Case &c : cases) {
    dtime_t out{};
    out.dt_qual = c.to;
    const int rc = esql::dt_extend(dt(c.text, c.from), kNow, out);
    if (std::string(c.text) == "02-29") {
      EXPECT_EQ(rc, 0);  // 2024 is a leap year
      esql::DtFields common = kNow;
      common.year = 2023;
      EXPECT_EQ(esql::dt_extend(dt(c.text, c.from), common, out), c.rc);
      continue;
    }
    ASSERT_EQ(rc, c.rc) << c.text;
    EXPECT_EQ(ansi(out), c.ansi) << c.text;
  }
}

TEST(DatetimeDates, ConvertBothWays) {
  int32_t day = 0;
  ASSERT_EQ(esql::date_from_ymd(2007, 12, 25, day), 0);
  dtime_t d{};
  ASSERT_EQ(esql::dt_from_date(day, kYearToSecond, d), 0);
  EXPECT_EQ(ansi(d), "2007-12-25 00:00:00");
  int32_t back = 0;
  ASSERT_EQ(esql::dt_to_date(dt("2007-12-25 23:59:59", kYearToSecond), back), 0);
  EXPECT_EQ(back, day);
}

TEST(DatetimeArithmetic, DifferenceIsAnInterval) {
  struct Case {
    const char *a, *b;
    int16_t qa;
    int16_t iv_qual;
    const char *text;
  };
  const Case cases[] = {
      {"2024-03-05 10:20:30", "2024-03-01 08:10:28", kYearToSecond, 0, "        4 02:10:02"},
      {"2024-03-01 00:00:00", "2024-03-05 00:00:01", kYearToSecond,
       TU_IENCODE(3, TU_DAY, TU_SECOND), " -4 00:00:01"},
      {"2024-03-01", "2023-02-28", kYearToDay, TU_IENCODE(4, TU_DAY, TU_DAY), " 367"},
      {"2024-03", "2020-05", TU_DTENCODE(TU_YEAR, TU_MONTH), 0, "   3-10"},
      {"2024-01-01 00:00:00.5", "2023-12-31 23:59:59.25", kYearToF3,
       TU_IENCODE(2, TU_SECOND, TU_F3), " 1.250"},
  };
  for (const Case &c : cases) {
    intrvl_t iv{};
    iv.in_qual = c.iv_qual;
    ASSERT_EQ(esql::dt_subtract(dt(c.a, c.qa), dt(c.b, c.qa), iv), 0) << c.a;
    std::string text;
    ASSERT_EQ(esql::iv_to_ansi(iv, text), 0);
    EXPECT_EQ(text, c.text) << c.a << " - " << c.b;
  }
  intrvl_t small{};
  small.in_qual = TU_IENCODE(1, TU_DAY, TU_DAY);
  EXPECT_EQ(esql::dt_subtract(dt("2024-03-01", kYearToDay), dt("2023-01-01", kYearToDay), small),
            esql::kDtFirstFieldDigits);
}

TEST(DatetimeArithmetic, AddingIntervals) {
  auto iv = [](const char *text, int16_t qual) {
    intrvl_t v{};
    v.in_qual = qual;
    EXPECT_EQ(esql::iv_from_ansi(text, v), 0) << text;
    return v;
  };
  const int16_t months = TU_IENCODE(4, TU_YEAR, TU_MONTH);
  const int16_t days = TU_IENCODE(5, TU_DAY, TU_SECOND);
  struct Case {
    const char *dt;
    int16_t q;
    const char *iv;
    int16_t iq;
    int sign;
    int rc;
    const char *ansi;
  };
  const Case cases[] = {
      {"2024-01-15", kYearToDay, "0-1", months, 1, 0, "2024-02-15"},
      {"2024-01-31", kYearToDay, "0-1", months, 1, esql::kDtResultRange, ""},
      {"2024-02-29", kYearToDay, "1-0", months, 1, esql::kDtResultRange, ""},
      {"2024-02-29", kYearToDay, "4-0", months, 1, 0, "2028-02-29"},
      {"2024-03-31", kYearToDay, "0-1", months, -1, esql::kDtResultRange, ""},
      {"2024-12-15 10:00:00", kYearToSecond, "0-1", months, 1, 0, "2025-01-15 10:00:00"},
      {"2024-03-05 23:30:00", kYearToSecond, "0 01:00:00", days, 1, 0, "2024-03-06 00:30:00"},
      {"2024-03-01 00:00:00", kYearToSecond, "1 00:00:01", days, -1, 0, "2024-02-28 23:59:59"},
      {"9999-12-31 23:00:00", kYearToSecond, "1 00:00:00", days, 1, esql::kDtResultRange, ""},
      {"2024-03-05", kYearToDay, "0 01:00:00", days, 1, esql::kDtIncompatible, ""},
  };
  for (const Case &c : cases) {
    dtime_t out{};
    EXPECT_EQ(esql::dt_add_interval(dt(c.dt, c.q), iv(c.iv, c.iq), c.sign, out), c.rc)
        << c.dt << " " << c.iv;
    if (c.rc == 0) {
      EXPECT_EQ(ansi(out), c.ansi) << c.dt << " " << c.iv;
    }
  }
}

TEST(DatetimeCurrent, HonoursTheQualifier) {
  dtime_t d{};
  d.dt_qual = kYearToDay;
  esql::dt_current(d);
  int32_t day = 0;
  ASSERT_EQ(esql::dt_to_date(d, day), 0);
  // The clock may pass midnight between the two reads.
  EXPECT_LE(esql::date_today() - day, 1);
  EXPECT_GE(esql::date_today() - day, 0);
  dtime_t zero{};
  esql::dt_current(zero);
  EXPECT_EQ(zero.dt_qual, TU_CURRQUAL());
}

}  // namespace
