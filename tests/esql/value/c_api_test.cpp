// The value entry points as a client program calls them.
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
  void TearDown() override {
    for (const char *n : {"DBDATE=", "DBCENTURY=", "DBTIME=", "ZERK2_VALUE_TEST="}) ifx_putenv(n);
  }
};

TEST_F(ClientSettingsTest, PutenvOverridesAndEmptyValueUnsets) {
  ::setenv("ZERK2_VALUE_TEST", "from-process", 1);
  EXPECT_STREQ(ifx_getenv("ZERK2_VALUE_TEST"), "from-process");
  ASSERT_EQ(ifx_putenv("ZERK2_VALUE_TEST=a=b"), 0);
  const char *first = ifx_getenv("ZERK2_VALUE_TEST");
  EXPECT_STREQ(first, "a=b");
  ASSERT_EQ(ifx_putenv("ZERK2_VALUE_TEST=c"), 0);
  EXPECT_STREQ(ifx_getenv("ZERK2_VALUE_TEST"), "c");
  EXPECT_STREQ(first, "a=b");  // an earlier answer stays readable
  ASSERT_EQ(ifx_putenv("ZERK2_VALUE_TEST="), 0);
  EXPECT_STREQ(ifx_getenv("ZERK2_VALUE_TEST"), "from-process");
  ::unsetenv("ZERK2_VALUE_TEST");
  EXPECT_EQ(ifx_getenv("ZERK2_VALUE_TEST"), nullptr);
  EXPECT_NE(ifx_putenv("no equals sign"), 0);
  EXPECT_NE(ifx_putenv("=value"), 0);
  EXPECT_NE(ifx_putenv(""), 0);
}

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
  for (std::thread &th : threads) th.join();
  const std::string last = ifx_getenv("ZERK2_VALUE_TEST");
  EXPECT_TRUE(last == "v0" || last == "v1" || last == "v2" || last == "v3") << last;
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
  EXPECT_EQ(rfmtdate(day, nullptr, buf), esql::kBadDateFormat);
  EXPECT_EQ(rdefmtdate(&day, "dd.mm", "25.12"), esql::kBadDateFormat);
  int32_t today = 0;
  rtoday(&today);
  EXPECT_GT(today, day);
}

TEST_F(ClientSettingsTest, DecimalEntryPoints) {
  dec_t a, b, r;
  ASSERT_EQ(deccvasc("  -12345.6789xyz", 13, &a), 0);  // only len characters count
  ASSERT_EQ(deccvasc("0.0011", -1, &b), 0);
  char buf[16];
  ASSERT_EQ(dectoasc(&a, buf, 15, -1), 0);
  EXPECT_EQ(std::string(buf, 15), "-12345.6789    ");  // blank-padded, no terminator
  ASSERT_EQ(dectoasc(&a, buf, 15, 2), 0);
  EXPECT_EQ(std::string(buf, 15), "-12345.68      ");
  ASSERT_EQ(dectoasc(&a, buf, 8, -1), 0);
  EXPECT_EQ(std::string(buf, 8), "-12345.7");  // places cut to fit
  ASSERT_EQ(dectoasc(&a, buf, 6, 4), 0);  // fixed form does not fit: exponent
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
  deccopy(&a, &r);
  EXPECT_EQ(deccmp(&a, &r), 0);
  decround(&r, 1);
  ASSERT_EQ(dectoasc(&r, buf, 15, -1), 0);
  EXPECT_EQ(std::string(buf, 8), "-12345.7");
  dectrunc(&a, 0);
  int i = 0;
  ASSERT_EQ(dectoint(&a, &i), 0);
  EXPECT_EQ(i, -12345);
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
  EXPECT_EQ(dttofmtasc(&dt, buf, 5, "%Y-%m-%d"), esql::kNoSpace);
  ifx_putenv("DBTIME=%H:%M");
  ASSERT_EQ(dttofmtasc(&dt, buf, 256, ""), 0);
  EXPECT_STREQ(buf, "14:05");
  dtime_t day{};
  day.dt_qual = TU_DTENCODE(TU_YEAR, TU_DAY);
  ASSERT_EQ(dtextend(&dt, &day), 0);
  ASSERT_EQ(dttoasc(&day, buf), 0);
  EXPECT_STREQ(buf, "2000-12-17");
  ASSERT_EQ(dtcvasc("2000-12-17 14:05:09", &dt), 0);
  EXPECT_EQ(dtcvasc("2000-12-17 14:05", &dt), esql::kDtFieldRange);
  dtime_t now{};
  dtcurrent(&now);
  EXPECT_EQ(now.dt_qual, TU_CURRQUAL());
  intrvl_t iv{};
  iv.in_qual = TU_IENCODE(3, TU_DAY, TU_SECOND);
  ASSERT_EQ(incvasc("-5 02:10:02", &iv), 0);
  ASSERT_EQ(intoasc(&iv, buf), 0);
  EXPECT_STREQ(buf, " -5 02:10:02");
  ASSERT_EQ(incvasc("", &iv), 0);
  EXPECT_EQ(risnull(CINVTYPE, reinterpret_cast<char *>(&iv)), 1);
  ASSERT_EQ(intoasc(&iv, buf), 0);
  EXPECT_STREQ(buf, "");
}

}  // namespace
