// The value entry points as a client program calls them.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client/ifxApi.h"
#include "esql/value/errors.h"

namespace {

// Each test leaves the settings it changed as it found them.
class ClientSettingsTest : public ::testing::Test {
 protected:
  // Clears the settings by putting empty values, which hides the process's own values as well. A
  // setting missing from this list must be cleared by the test that puts it, or later tests in the
  // same process will see it.
  void TearDown() override {
    for (const char *n :
         {"DBDATE=", "DBCENTURY=", "DBTIME=", "GL_DATE=", "GL_DATETIME=", "ZERK2_VALUE_TEST="})
      ifx_putenv(n);
  }
};

TEST_F(ClientSettingsTest, PutenvOverridesAndEmptyValueUnsets) {
  ::setenv("ZERK2_VALUE_TEST", "from-process", 1);
  // Needs a name that no earlier put in this process has touched, because even an empty put hides
  // the process's value.
  EXPECT_STREQ(ifx_getenv("ZERK2_VALUE_TEST"), "from-process");
  // The line is split at its first equals sign, so the value here is "a=b".
  ASSERT_EQ(ifx_putenv("ZERK2_VALUE_TEST=a=b"), 0);
  // This pointer is held across the two puts below, which must neither free nor overwrite the text
  // it points to.
  const char *first = ifx_getenv("ZERK2_VALUE_TEST");
  EXPECT_STREQ(first, "a=b");
  ASSERT_EQ(ifx_putenv("ZERK2_VALUE_TEST=c"), 0);
  EXPECT_STREQ(ifx_getenv("ZERK2_VALUE_TEST"), "c");
  EXPECT_STREQ(first, "a=b");  // an earlier answer stays readable
  ASSERT_EQ(ifx_putenv("ZERK2_VALUE_TEST="), 0);
  // Set empty: absent, and the process's value stays hidden.
  EXPECT_EQ(ifx_getenv("ZERK2_VALUE_TEST"), nullptr);
  EXPECT_STREQ(first, "a=b");
  ::unsetenv("ZERK2_VALUE_TEST");
  EXPECT_EQ(ifx_getenv("ZERK2_VALUE_TEST"), nullptr);
  // A line without an equals sign, or with nothing before it, is refused with a nonzero result.
  EXPECT_NE(ifx_putenv("no equals sign"), 0);
  EXPECT_NE(ifx_putenv("=value"), 0);
  EXPECT_NE(ifx_putenv(""), 0);
}

TEST_F(ClientSettingsTest, EmptySettingHidesTheProcessValue) {
  ::setenv("ZERK2_VALUE_HIDDEN", "from-process", 1);
  EXPECT_STREQ(ifx_getenv("ZERK2_VALUE_HIDDEN"), "from-process");
  ASSERT_EQ(ifx_putenv("ZERK2_VALUE_HIDDEN="), 0);
  EXPECT_EQ(ifx_getenv("ZERK2_VALUE_HIDDEN"), nullptr);
  ::unsetenv("ZERK2_VALUE_HIDDEN");
  // An empty DBDATE is the default format, whatever the process has.
  ::setenv("DBDATE", "DMY4.", 1);
  // The process's DMY4. would give "08.01.2011", so the slashed, month-first text below shows that
  // the empty put hid it.
  ASSERT_EQ(ifx_putenv("DBDATE="), 0);
  int32_t day = 0;
  // The order is month, day, year: this is 8 January 2011, whose day and month differ enough to
  // show which comes first in a text.
  const int16_t mdy[3] = {1, 8, 2011};
  ASSERT_EQ(rmdyjul(mdy, &day), 0);
  char buf[32];
  ASSERT_EQ(rdatestr(day, buf), 0);
  EXPECT_STREQ(buf, "01/08/2011");
  ::unsetenv("DBDATE");
}

// Four threads put and read the same name. A thread may read back another's value, so the loop
// checks just for a leading 'v'. Null is impossible here because no thread puts an empty value.
TEST_F(ClientSettingsTest, ConcurrentPutAndGet) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      const std::string line = "ZERK2_VALUE_TEST=v" + std::to_string(t);
      for (int i = 0; i < 2000; ++i) {
        ifx_putenv(line.c_str());
        const char *v = ifx_getenv("ZERK2_VALUE_TEST");
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v[0], 'v');
      }
    });
  }
  // Joining comes before the final read, so no put is still running, and before the vector goes
  // away, since destroying a joinable std::thread ends the program.
  for (std::thread &th : threads) th.join();
  const std::string last = ifx_getenv("ZERK2_VALUE_TEST");
  EXPECT_TRUE(last == "v0" || last == "v1" || last == "v2" || last == "v3") << last;
}

// Readers of the settings while another thread changes them see one
// whole setting or the other, never a mixture or a freed text.
TEST_F(ClientSettingsTest, ReadersDuringChangesSeeWholeSettings) {
  int32_t day = 0;
  const int16_t mdy[3] = {1, 8, 2011};
  ASSERT_EQ(rmdyjul(mdy, &day), 0);
  // Set before the readers start; otherwise their first rounds could see the default "01/08/2011"
  // and count it as bad.
  ASSERT_EQ(ifx_putenv("DBDATE=DMY4."), 0);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    // The readers share day, stop and bad by reference, so these must outlive the threads.
    // Failures are counted in an atomic and judged by the main thread after the joins.
    readers.emplace_back([&] {
      char buf[32];
      while (!stop.load()) {
        if (rdatestr(day, buf) != 0) ++bad;
        const std::string text = buf;
        if (text != "08.01.2011" && text != "2011-01-08") ++bad;
        // The formatted date and this read may fall on either side of a put, so each is checked
        // against both settings on its own and they are not compared with each other.
        const char *v = ifx_getenv("DBDATE");
        const std::string setting = v ? v : "";
        if (setting != "DMY4." && setting != "Y4MD-") ++bad;
      }
    });
  }
  // Even rounds put Y4MD- and odd ones DMY4., so each put changes the setting, beginning with the
  // first.
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(ifx_putenv(i % 2 ? "DBDATE=DMY4." : "DBDATE=Y4MD-"), 0);
  // Must precede the joins, because the readers loop until they see it.
  stop = true;
  for (std::thread &th : readers) th.join();
  EXPECT_EQ(bad.load(), 0);
}

// DBDATE outranks GL_DATE; GL_DATE outranks the default.
TEST_F(ClientSettingsTest, GlDateWhileDbdateIsAbsent) {
  int32_t day = 0;
  const int16_t mdy[3] = {1, 8, 2011};
  ASSERT_EQ(rmdyjul(mdy, &day), 0);
  char buf[64];
  ASSERT_EQ(ifx_putenv("GL_DATE=%d %b %Y"), 0);
  ASSERT_EQ(rdatestr(day, buf), 0);
  EXPECT_STREQ(buf, "08 Jan 2011");
  int32_t back = 0;
  // GL_DATE governs reading a date as well as writing one.
  ASSERT_EQ(rstrdate("08 Jan 2011", &back), 0);
  EXPECT_EQ(back, day);
  // GL_DATE is still set here, so the new result shows DBDATE taking precedence.
  ASSERT_EQ(ifx_putenv("DBDATE=Y4MD-"), 0);
  ASSERT_EQ(rdatestr(day, buf), 0);
  EXPECT_STREQ(buf, "2011-01-08");
  // The same text was accepted a moment ago; under Y4MD- it no longer parses.
  EXPECT_EQ(rstrdate("08 Jan 2011", &back), esql::kBadDateText);
}

// A DATETIME with no mask takes DBTIME, then GL_DATETIME, then the ANSI form.
TEST_F(ClientSettingsTest, DatetimeFormatSettingsInOrder) {
  dtime_t dt{};
  // The qualifier goes in before the conversion, which takes from it the fields the text must
  // supply.
  dt.dt_qual = TU_DTENCODE(TU_YEAR, TU_SECOND);
  ASSERT_EQ(dtcvasc("2000-12-17 14:05:09", &dt), 0);
  char buf[256];
  ASSERT_EQ(dttofmtasc(&dt, buf, 256, nullptr), 0);
  EXPECT_STREQ(buf, "2000-12-17 14:05:09");
  ASSERT_EQ(ifx_putenv("GL_DATETIME=%d/%m/%Y %H.%M"), 0);
  ASSERT_EQ(dttofmtasc(&dt, buf, 256, nullptr), 0);
  EXPECT_STREQ(buf, "17/12/2000 14.05");
  dtime_t back{};
  // The GL_DATETIME mask has no seconds, so the receiving value stops at the minute.
  back.dt_qual = TU_DTENCODE(TU_YEAR, TU_MINUTE);
  ASSERT_EQ(dtcvfmtasc("18/12/2000 15.06", nullptr, &back), 0);
  ASSERT_EQ(dttoasc(&back, buf), 0);
  EXPECT_STREQ(buf, "2000-12-18 15:06");
  // GL_DATETIME stays set, so the result below shows that DBTIME comes first.
  ASSERT_EQ(ifx_putenv("DBTIME=%Y%m%d%H%M%S"), 0);
  ASSERT_EQ(dttofmtasc(&dt, buf, 256, nullptr), 0);
  EXPECT_STREQ(buf, "20001217140509");
  ASSERT_EQ(dttofmtasc(&dt, buf, 256, "%H:%M"), 0);  // a mask wins over both
  EXPECT_STREQ(buf, "14:05");
}

// Two-digit DATETIME years take DBCENTURY too (the answers hold for any
// today in this century).
TEST_F(ClientSettingsTest, DatetimeYearsThroughDbcentury) {
  struct Case {
    const char *dbcentury, *text, *fmt;
    int16_t qual;
    const char *ansi;
  };
  // F takes the coming year, so 1 becomes 2101 because January 2001 has passed. P takes the past
  // one, so 99 becomes 1999. R keeps the current century and gives 2099.
  const Case cases[] = {
      {"DBCENTURY=F", "1-1", nullptr, TU_DTENCODE(TU_YEAR, TU_MONTH), "2101-01"},
      {"DBCENTURY=P", "99-01", nullptr, TU_DTENCODE(TU_YEAR, TU_MONTH), "1999-01"},
      {"DBCENTURY=R", "99-01", nullptr, TU_DTENCODE(TU_YEAR, TU_MONTH), "2099-01"},
      {"DBCENTURY=P", "31.12.99", "%d.%m.%y", TU_DTENCODE(TU_YEAR, TU_DAY), "1999-12-31"},
      {"DBCENTURY=F", "01.01.01", "%d.%m.%y", TU_DTENCODE(TU_YEAR, TU_DAY), "2101-01-01"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(ifx_putenv(c.dbcentury), 0);
    dtime_t dt{};
    dt.dt_qual = c.qual;
    // A row without a mask goes through the ANSI reader, the others through the masked one; both
    // must expand the year alike.
    const int rc = c.fmt ? dtcvfmtasc(c.text, c.fmt, &dt) : dtcvasc(c.text, &dt);
    ASSERT_EQ(rc, 0) << c.dbcentury << " " << c.text;
    char buf[32];
    ASSERT_EQ(dttoasc(&dt, buf), 0);
    EXPECT_STREQ(buf, c.ansi) << c.dbcentury << " " << c.text;
  }
}

TEST_F(ClientSettingsTest, DatesFollowDbdate) {
  int32_t day = 0;
  const int16_t mdy[3] = {1, 8, 2011};
  ASSERT_EQ(rmdyjul(mdy, &day), 0);
  char buf[32];
  ASSERT_EQ(rdatestr(day, buf), 0);
  EXPECT_STREQ(buf, "01/08/2011");
  ifx_putenv("DBDATE=Y4MD-");
  ASSERT_EQ(rdatestr(day, buf), 0);
  EXPECT_STREQ(buf, "2011-01-08");
  int32_t back = 0;
  ASSERT_EQ(rstrdate("2011-01-08", &back), 0);
  EXPECT_EQ(back, day);
  EXPECT_EQ(rstrdate("2011-13-08", &back), esql::kBadMonth);
  int16_t out[3];
  ASSERT_EQ(rjulmdy(day, out), 0);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 8);
  EXPECT_EQ(out[2], 2011);
  EXPECT_EQ(rdayofweek(day), 6);  // a Saturday
  // 30 February: the month is valid, so the error must name the day.
  const int16_t bad[3] = {2, 30, 2011};
  EXPECT_EQ(rmdyjul(bad, &back), esql::kBadDay);
  EXPECT_EQ(rjulmdy(INT32_MIN, out), esql::kBadDayNumber);
}

TEST_F(ClientSettingsTest, MaskFunctions) {
  int32_t day = 0;
  ASSERT_EQ(rdefmtdate(&day, "dd.mm.yyyy", "25.12.2007"), 0);
  char buf[64];
  ASSERT_EQ(rfmtdate(day, "ddd, mmm. dd, yyyy", buf), 0);
  EXPECT_STREQ(buf, "Tue, Dec. 25, 2007");
  // A null mask is an error here, unlike in dttofmtasc, where it selects the format from the
  // settings.
  EXPECT_EQ(rfmtdate(day, nullptr, buf), esql::kBadDateFormat);
  // The text matches the mask, but a mask without a year cannot determine a date.
  EXPECT_EQ(rdefmtdate(&day, "dd.mm", "25.12"), esql::kBadDateFormat);
  int32_t today = 0;
  rtoday(&today);
  EXPECT_GT(today, day);
}

// dectoasc writes `len` characters, left-justified and blank-padded, with
// no terminator: the fixed form when it fits (with fewer places when the
// caller asked for as many as the value has and a significant digit
// stays), else the exponent form, else stars and -1.
TEST(DectoascTest, FitsOrFallsBack) {
  // A right of -1 asks for as many places as the value has; rc is the expected return code.
  struct Case {
    const char *value;
    int len, right, rc;
    const char *text;
  };
  // With -12345.6789 in 8 characters, the sign, five digits and point take 7, leaving one place:
  // "-12345.7". At 99.995 with two places, rounding gives 100.00, six characters for a length of
  // 5, so the exponent form "1e+02" is used. Halves round away from zero, as 0.125 to 0.13 and
  // 12.5 to 13 show.
  const Case cases[] = {
      {"-12345.6789", 15, -1, 0, "-12345.6789    "},
      {"-12345.6789", 15, 2, 0, "-12345.68      "},
      {"-12345.6789", 8, -1, 0, "-12345.7"},
      {"-12345.6789", 6, 4, 0, "-1e+04"},
      {"-12345.6789", 9, 4, 0, "-1.23e+04"},
      {"-12345.6789", 5, 4, -1, "*****"},
      {"12345", 5, 2, 0, "1e+04"},  // the places asked for do not fit
      {"12345", 4, -1, -1, "****"},
      {"0.000000001234", 5, -1, 0, "1e-09"},  // "0.000" would lose every digit
      {"0.000000001234", 8, -1, 0, "1.23e-09"},
      {"0.000000001234", 4, -1, -1, "****"},
      {"-0.0000001", 3, -1, -1, "***"},
      {"0.125", 4, -1, 0, "0.13"},
      {"99.995", 5, 2, 0, "1e+02"},
      {"12.5", 4, 0, 0, "13  "},
      {"-0.004", 6, 2, 0, "0.00  "},  // no negative zero
      {"0", 1, -1, 0, "0"},
      {"123456789012345678901234567890.12", 33, -1, 0, "123456789012345678901234567890.12"},
      {"1e124", 8, -1, 0, "1e+124  "},
  };
  for (const Case &c : cases) {
    dec_t d;
    ASSERT_EQ(deccvasc(c.value, -1, &d), 0) << c.value;
    // One character longer than len and filled with '#', so a terminator or overrun would change
    // the last character.
    std::string buf(static_cast<size_t>(c.len) + 1, '#');
    EXPECT_EQ(dectoasc(&d, buf.data(), c.len, c.right), c.rc) << c.value << " len " << c.len;
    EXPECT_EQ(buf.substr(0, static_cast<size_t>(c.len)), c.text) << c.value << " len " << c.len;
    EXPECT_EQ(buf.back(), '#') << "wrote past len for " << c.value;
  }
  dec_t null;
  ASSERT_EQ(rsetnull(CDECIMALTYPE, reinterpret_cast<char *>(&null)), 0);
  char blanks[4] = {'#', '#', '#', '#'};
  // A null value is written as blanks and counts as success, but a length of 0 fails even for
  // null.
  EXPECT_EQ(dectoasc(&null, blanks, 3, -1), 0);
  EXPECT_EQ(std::string(blanks, 4), "   #");
  EXPECT_EQ(dectoasc(&null, blanks, 0, -1), -1);
}

TEST_F(ClientSettingsTest, DecimalEntryPoints) {
  dec_t a, b, r;
  // Two blanks and the eleven characters of the number make 13, so "xyz" is never read; the
  // leading blanks are skipped.
  ASSERT_EQ(deccvasc("  -12345.6789xyz", 13, &a), 0);  // only len characters count
  ASSERT_EQ(deccvasc("0.0011", -1, &b), 0);
  char buf[16];
  ASSERT_EQ(dectoasc(&a, buf, 15, -1), 0);
  EXPECT_EQ(std::string(buf, 15), "-12345.6789    ");  // blank-padded, no terminator
  ASSERT_EQ(dectoasc(&a, buf, 15, 2), 0);
  EXPECT_EQ(std::string(buf, 15), "-12345.68      ");
  ASSERT_EQ(dectoasc(&a, buf, 8, -1), 0);
  EXPECT_EQ(std::string(buf, 8), "-12345.7");  // places cut to fit
  ASSERT_EQ(dectoasc(&a, buf, 6, 4), 0);       // fixed form does not fit: exponent
  EXPECT_EQ(std::string(buf, 6), "-1e+04");
  ASSERT_EQ(dectoasc(&a, buf, 9, 4), 0);
  EXPECT_EQ(std::string(buf, 9), "-1.23e+04");
  EXPECT_EQ(dectoasc(&a, buf, 5, 4), -1);
  EXPECT_EQ(std::string(buf, 5), "*****");
  ASSERT_EQ(decmul(&a, &b, &r), 0);
  double d = 0;
  ASSERT_EQ(dectodbl(&r, &d), 0);
  EXPECT_DOUBLE_EQ(d, -12345.6789 * 0.0011);
  EXPECT_EQ(deccmp(&a, &b), -1);
  // The source comes first. The copy in r is rounded below while a keeps its full value for the
  // truncation.
  deccopy(&a, &r);
  EXPECT_EQ(deccmp(&a, &r), 0);
  decround(&r, 1);
  ASSERT_EQ(dectoasc(&r, buf, 15, -1), 0);
  EXPECT_EQ(std::string(buf, 8), "-12345.7");
  // Truncation drops the fraction and gives -12345, where rounding would give -12346.
  dectrunc(&a, 0);
  int i = 0;
  ASSERT_EQ(dectoint(&a, &i), 0);
  EXPECT_EQ(i, -12345);
  // Above the int32_t maximum of 2147483647, so dectolong must report a range error.
  ASSERT_EQ(deccvasc("3000000000", -1, &a), 0);
  int32_t l = 0;
  EXPECT_EQ(dectolong(&a, &l), esql::kIntegerRange);
  ASSERT_EQ(deccvint(-7, &a), 0);
  ASSERT_EQ(deccvlong(7, &b), 0);
  ASSERT_EQ(decadd(&a, &b, &r), 0);
  ASSERT_EQ(dectolong(&r, &l), 0);
  EXPECT_EQ(l, 0);
  ASSERT_EQ(decsub(&a, &b, &r), 0);
  ASSERT_EQ(deccvdbl(2.0, &b), 0);
  // The result overwrites an operand: -7 minus 7 left -14 in r, and dividing by 2 gives -7.
  ASSERT_EQ(decdiv(&r, &b, &r), 0);
  ASSERT_EQ(dectoint(&r, &i), 0);
  EXPECT_EQ(i, -7);
  dec_t zero;
  ASSERT_EQ(deccvint(0, &zero), 0);
  EXPECT_EQ(decdiv(&a, &zero, &r), esql::kDivideByZero);
  rsetnull(CDECIMALTYPE, reinterpret_cast<char *>(&a));
  EXPECT_EQ(dectodbl(&a, &d), -1);
}

TEST_F(ClientSettingsTest, DatetimeEntryPoints) {
  dtime_t dt{};
  dt.dt_qual = TU_DTENCODE(TU_YEAR, TU_SECOND);
  ASSERT_EQ(dtcvfmtasc("17.12.2000 14:05:09", "%d.%m.%Y %H:%M:%S", &dt), 0);
  char buf[256];
  ASSERT_EQ(dttoasc(&dt, buf), 0);
  EXPECT_STREQ(buf, "2000-12-17 14:05:09");
  ASSERT_EQ(dttofmtasc(&dt, buf, 256, "%d.%m.%Y %H:%M:%S"), 0);
  EXPECT_STREQ(buf, "17.12.2000 14:05:09");
  ASSERT_EQ(dttofmtasc(&dt, buf, 256, nullptr), 0);
  EXPECT_STREQ(buf, "2000-12-17 14:05:09");
  // The date needs ten characters and a terminator, more than the 5 allowed.
  EXPECT_EQ(dttofmtasc(&dt, buf, 5, "%Y-%m-%d"), esql::kNoSpace);
  ifx_putenv("DBTIME=%H:%M");
  ASSERT_EQ(dttofmtasc(&dt, buf, 256, nullptr), 0);
  EXPECT_STREQ(buf, "14:05");
  ASSERT_EQ(dttofmtasc(&dt, buf, 256, ""), 0);  // an empty mask asks for nothing
  EXPECT_STREQ(buf, "");
  dtime_t day{};
  // The target's qualifier, set beforehand, tells dtextend which fields to keep; here the time of
  // day is dropped.
  day.dt_qual = TU_DTENCODE(TU_YEAR, TU_DAY);
  ASSERT_EQ(dtextend(&dt, &day), 0);
  ASSERT_EQ(dttoasc(&day, buf), 0);
  EXPECT_STREQ(buf, "2000-12-17");
  ASSERT_EQ(dtcvasc("2000-12-17 14:05:09", &dt), 0);
  // The qualifier runs to the second, so a text that stops at the minute is refused instead of
  // being filled with zeros.
  EXPECT_EQ(dtcvasc("2000-12-17 14:05", &dt), esql::kDtFieldRange);
  dtime_t now{};
  dtcurrent(&now);
  EXPECT_EQ(now.dt_qual, TU_CURRQUAL());
  intrvl_t iv{};
  // Three digits for the leading day field, which is why "-5" comes back padded to three
  // characters.
  iv.in_qual = TU_IENCODE(3, TU_DAY, TU_SECOND);
  ASSERT_EQ(incvasc("-5 02:10:02", &iv), 0);
  ASSERT_EQ(intoasc(&iv, buf), 0);
  EXPECT_STREQ(buf, " -5 02:10:02");
  // An empty text is accepted and makes the interval null, and a null interval is written back as
  // an empty text.
  ASSERT_EQ(incvasc("", &iv), 0);
  EXPECT_EQ(risnull(CINVTYPE, reinterpret_cast<char *>(&iv)), 1);
  ASSERT_EQ(intoasc(&iv, buf), 0);
  EXPECT_STREQ(buf, "");
}

}  // namespace
