/*
 * Checks conversions between calendar dates, day-count values, time stamps and text. Dates are
 * doubles whose whole part counts days and whose fraction is the time of day. The Locales tests
 * install their own format settings for the length of a test and go from value to text and back.
 * Tests that install none depend on the default settings, which write month/day/year with slashes.
 */
#include "host/rtl/datetime.h"

#include <gtest/gtest.h>

#include "host/rtl/exception.h"
#include "host/rtl/format_settings.h"

namespace {

using namespace host;

// Day 0 is 30 December 1899, so 1 January 1900 is 2 and earlier dates are negative. 1900 is no
// leap year, being divisible by 100 but not by 400. DayOfWeek counts Sunday as 1, which makes
// Monday 2.
TEST(DateTime, EpochAndKnownDays) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
  EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);  // Monday
}

// The years include both ends of the range and the century rules: 100 and 1900 have no leap day,
// 400 and 2000 do.
TEST(DateTime, EncodeDecodeRoundTripOverTheCalendar) {
  for (int y : {1, 4, 100, 400, 1582, 1899, 1900, 1999, 2000, 2024, 9999}) {
    for (int m = 1; m <= 12; ++m) {
      for (int d : {1, 15, DaysInMonth(y, m)}) {
        int yy, mm, dd;
        DecodeDate(EncodeDate(y, m, d), yy, mm, dd);
        // Packs the date into one number, 29 February 2024 becoming 20240229, so a single
        // comparison covers the three parts.
        ASSERT_EQ(yy * 10000 + mm * 100 + dd, y * 10000 + m * 100 + d);
      }
    }
  }
}

TEST(DateTime, TimeStampsOfPositiveAndNegativeDates) {
  TTimeStamp ts = DateTimeToTimeStamp(EncodeDate(2000, 1, 1) + EncodeTime(12, 0, 0, 0));
  EXPECT_EQ(ts.Date, DateDelta + 36526);
  EXPECT_EQ(ts.Time, MSecsPerDay / 2);
  // -1.25 is 29 December 1899, 06:00: the fraction counts forward from the day.
  ts = DateTimeToTimeStamp(-1.25);
  EXPECT_EQ(ts.Date, DateDelta - 1);
  EXPECT_EQ(ts.Time, MSecsPerDay / 4);
  // The way back must subtract the fraction for a negative day: -1 - 0.25 gives -1.25, whereas
  // adding it would give -0.75.
  EXPECT_DOUBLE_EQ(TimeStampToDateTime(ts), -1.25);
  // A time stamp counts 1 January of year 1 as day 1; that date encodes as -693593, so DateDelta
  // is 693594.
  EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(1, 1, 1)).Date, 1);
  // A fraction that rounds to a whole day carries into the next day.
  ts = DateTimeToTimeStamp(10.9999999999);
  // The input is about 0.009 ms short of midnight, which rounds to a full day of milliseconds.
  // That must become time 0 on day 11, not a time equal to MSecsPerDay.
  EXPECT_EQ(ts.Date, DateDelta + 11);
  EXPECT_EQ(ts.Time, 0);
  // Negative members are refused, and so is day 0, since day numbers start at 1.
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{-1, 5}), EConvertError);
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{0, 0}), EConvertError);
}

TEST(DateTime, DecodeTimeToTheMillisecond) {
  int h, m, s, ms;
  DecodeTime(EncodeTime(23, 59, 58, 999), h, m, s, ms);
  // Packs the parts as hhmmss followed by three digits of milliseconds. A fraction cut off instead
  // of rounded could show up here as 998.
  EXPECT_EQ(h * 10000000 + m * 100000 + s * 1000 + ms, 235958999);
}

struct LocaleCase {
  const char *name;
  char date_sep;
  const char *short_date;
  const char *written_date;  // 2024-03-07 14:05:09
  const char *date_time_text;
};

// gtest would otherwise print the case as raw bytes, padding included.
void PrintTo(const LocaleCase &c, std::ostream *os) { *os << c.name; }

class Locales : public ::testing::TestWithParam<LocaleCase> {
 protected:
  // The scope object is a member because the settings have to stay in force through the test body,
  // after SetUp has returned. The time format is the same for each case, so only date order,
  // padding and separator differ.
  void SetUp() override {
    TFormatSettings fs;
    fs.DateSeparator = GetParam().date_sep;
    fs.ShortDateFormat = GetParam().short_date;
    fs.LongTimeFormat = "hh:nn:ss";
    scope_ = std::make_unique<ScopedFormatSettings>(fs);
  }
  std::unique_ptr<ScopedFormatSettings> scope_;
  const TDateTime when_ = EncodeDate(2024, 3, 7) + EncodeTime(14, 5, 9, 0);
};

// Text written under a locale must read back to the same value under it. A value at midnight is
// written as the date alone.
TEST_P(Locales, WritesAndReadsDatesInTheLocaleOrder) {
  EXPECT_EQ(DateToStr(when_), GetParam().written_date);
  EXPECT_EQ(DateTimeToStr(when_), GetParam().date_time_text);
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 7)), GetParam().written_date)
      << "midnight shows no time";
  EXPECT_DOUBLE_EQ(StrToDateTime(GetParam().date_time_text), when_);
  EXPECT_DOUBLE_EQ(StrToDate(GetParam().written_date), EncodeDate(2024, 3, 7));
  // The separator is the locale's; the package's own pictures use it.
  std::string picture =
      std::string("dd") + GetParam().date_sep + "mm" + GetParam().date_sep + "yyyy hh:nn:ss";
  std::string out;
  DateTimeToString(out, picture, when_);
  EXPECT_EQ(out,
            std::string("07") + GetParam().date_sep + "03" + GetParam().date_sep + "2024 14:05:09");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Locales,
    ::testing::Values(LocaleCase{"US", '/', "M/d/yyyy", "3/7/2024", "3/7/2024 14:05:09"},
                      LocaleCase{"German", '.', "dd.MM.yyyy", "07.03.2024", "07.03.2024 14:05:09"}),
    [](const auto &p) { return std::string(p.param.name); });

// The same digits could mean 2 January; the short date format decides that they mean 1 February.
TEST(DateTime, DayFirstTextReadsAsDayFirstOnlyInDayFirstLocales) {
  TFormatSettings fs;
  fs.DateSeparator = '.';
  fs.ShortDateFormat = "dd.mm.yyyy";
  ScopedFormatSettings scope(fs);
  EXPECT_DOUBLE_EQ(StrToDateTime("01.02.2024 00:00:00"), EncodeDate(2024, 2, 1));
  EXPECT_THROW(StrToDate("1/2/2024"), EConvertError) << "wrong separator accepted";
}

TEST(DateTime, PictureDirectives) {
  // Month, day, hour, minute and second are single digits so that padded and unpadded directives
  // give different text.
  const TDateTime t = EncodeDate(2024, 3, 7) + EncodeTime(9, 5, 3, 42);
  struct {
    const char *fmt;
    const char *out;
  } cases[] = {
      {"yyyy-mm-dd", "2024-03-07"}, {"yy/m/d", "24/3/7"},       {"hh:mm:ss.zzz", "09:05:03.042"},
      {"h:n:s", "9:5:3"},           {"mmm mmmm", "Mar March"},  {"ddd dddd", "Thu Thursday"},
      {"h am/pm", "9 am"},          {"hh AMPM", "09 AM"},       {"'yyyy' yyyy", "yyyy 2024"},
      {"\"at\" hh", "at 09"},       {"c", "3/7/2024 09:05:03"}, {"ddddd", "3/7/2024"},
  };
  // "mm" is the month in a date but the minute after an hour, as "hh:mm:ss.zzz" giving
  // 09:05:03.042 shows. Quoted text is copied as it stands, and the am/pm marker follows the case
  // used in the picture.
  for (const auto &c : cases) EXPECT_EQ(FormatDateTime(c.fmt, t), c.out) << c.fmt;
  EXPECT_EQ(FormatDateTime("h:nn a/p", EncodeTime(13, 0, 0, 0)), "1:00 p");
  // On the twelve-hour clock hour 0 is written as 12, and 13 as 1.
  EXPECT_EQ(FormatDateTime("h AM/PM", EncodeTime(0, 30, 0, 0)), "12 AM");
}

TEST(DateTime, ParsingErrorsAndTwoDigitYears) {
  EXPECT_THROW(StrToDateTime("not a date"), EConvertError);
  // The text is well formed, but February has no day 30, so the calendar check has to refuse it.
  EXPECT_THROW(StrToDate("2/30/2024"), EConvertError);
  EXPECT_THROW(StrToTime("25:00"), EConvertError);
  EXPECT_THROW(StrToDateTime("3/7/2024 10:00 junk"), EConvertError);
  try {
    StrToDate("x");
    FAIL();
  } catch (const EConvertError &e) {
    EXPECT_STREQ(e.what(), "'x' is not a valid date");
  }
  EXPECT_DOUBLE_EQ(StrToTime("2:30 PM"), EncodeTime(14, 30, 0, 0));
  // Digits after the point are a count of milliseconds, not a decimal fraction: ".5" means 5 ms,
  // not 500.
  EXPECT_DOUBLE_EQ(StrToTime("12:00:01.5"), EncodeTime(12, 0, 1, 5));
  // Text with a time alone gives day 0 plus the fraction.
  EXPECT_DOUBLE_EQ(StrToDateTime("10:15"), EncodeTime(10, 15, 0, 0));
  int y, m, d;
  DecodeDate(StrToDate("1/2/05"), y, m, d);
  EXPECT_EQ(y % 100, 5);
  EXPECT_GE(y, 2000);
}

}  // namespace
