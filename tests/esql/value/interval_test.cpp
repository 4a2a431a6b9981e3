// INTERVAL: counts, ANSI text, arithmetic.
#include <string>

#include <gtest/gtest.h>

#include "esql/value/decimal.h"
#include "esql/value/errors.h"
#include "esql/value/interval.h"

namespace {

// The first argument is the number of digits of the leading field, so this one holds up to 999
// days.
constexpr int16_t kDay3ToSecond = TU_IENCODE(3, TU_DAY, TU_SECOND);
constexpr int16_t kDay5ToF5 = TU_IENCODE(5, TU_DAY, TU_F5);
constexpr int16_t kYearToMonth = TU_IENCODE(4, TU_YEAR, TU_MONTH);
constexpr int16_t kHour3ToMinute = TU_IENCODE(3, TU_HOUR, TU_MINUTE);

// in_qual has to be set before the call: iv_from_ansi takes from it which fields to expect and how
// wide the first may be.
intrvl_t iv(const char *text, int16_t qual) {
  intrvl_t v{};
  v.in_qual = qual;
  EXPECT_EQ(esql::iv_from_ansi(text, v), 0) << text;
  return v;
}

std::string text_of(const intrvl_t &v) {
  std::string s;
  EXPECT_EQ(esql::iv_to_ansi(v, s), 0);
  return s;
}

TEST(IntervalText, FixedWidthWithBlanksAndSign) {
  struct Case {
    const char *in;
    int16_t qual;
    const char *out;
    const char *decimal;
    int64_t count;
  };
  // Day-time counts are in 1/100000 seconds, so a day is 8640000000, and 02:10:02 is 7200 + 600 +
  // 2 = 7802 seconds. Year-month counts are in months. in_dec holds the fields run together, 5
  // 02:10:02 as 5021002, and is not the count. In text the first field is padded to its full
  // width; a minus sign takes the place of a blank, or adds a character when no blank is left.
  const Case cases[] = {
      {"5 02:10:02", kDay3ToSecond, "  5 02:10:02", "5021002", 5 * 8640000000LL + 7802 * 100000LL},
      {"-5 02:10:02", kDay3ToSecond, " -5 02:10:02", "-5021002",
       -(5 * 8640000000LL + 7802 * 100000LL)},
      {"  123 23:59:59 ", kDay3ToSecond, "123 23:59:59", "123235959",
       123 * 8640000000LL + 86399 * 100000LL},
      {"-123 00:00:01", kDay3ToSecond, "-123 00:00:01", "-123000001",
       -(123 * 8640000000LL + 100000)},
      {"7623-11", kYearToMonth, "7623-11", "762311", 7623 * 12 + 11},
      {"1-0", kYearToMonth, "   1-00", "100", 12},
      {"99999 23:59:59.99999", kDay5ToF5, "99999 23:59:59.99999", "99999235959.99999",
       99999 * 8640000000LL + 86399 * 100000LL + 99999},
      {"0 00:00:00.5", kDay5ToF5, "    0 00:00:00.50000", "0.5", 50000},
      {"100:05", kHour3ToMinute, "100:05", "10005", 100 * 360000000LL + 5 * 6000000LL},
      {"+5 02:10:02", kDay3ToSecond, "  5 02:10:02", "5021002", 5 * 8640000000LL + 7802 * 100000LL},
      {"-0 00:00:00", kDay3ToSecond, "  0 00:00:00", "0", 0},  // a zero has no sign
      {"05", TU_IENCODE(2, TU_FRAC, TU_F3), "050", "0.05",
       5000},  // fraction digits keep their places
      {"-005", TU_IENCODE(2, TU_FRAC, TU_F3), "-005", "-0.005", -500},
      {"-999 23:59:59", kDay3ToSecond, "-999 23:59:59", "-999235959",
       -(999 * 8640000000LL + 86399 * 100000LL)},
  };
  for (const Case &c : cases) {
    const intrvl_t v = iv(c.in, c.qual);
    EXPECT_EQ(text_of(v), c.out) << c.in;
    EXPECT_EQ(esql::dec_to_text(v.in_dec), c.decimal) << c.in;
    int64_t count = 0;
    ASSERT_EQ(esql::iv_to_count(v, count), 0);
    EXPECT_EQ(count, c.count) << c.in;
    // Goes back through the count, which must rebuild the same padding and sign from the number
    // alone.
    intrvl_t back{};
    ASSERT_EQ(esql::iv_from_count(count, c.qual, back), 0);
    EXPECT_EQ(text_of(back), c.out) << c.in;
  }
}

TEST(IntervalText, ErrorsLeaveNull) {
  struct Case {
    const char *in;
    int16_t qual;
    int rc;
  };
  // Only the first field has a width of its own; the later ones keep clock and calendar limits, so
  // 24 hours or 12 months are refused and not carried upward. A missing last field is a range
  // error too. A sign is taken only directly before the first digit.
  const Case cases[] = {
      {"1234 00:00:00", kDay3ToSecond, esql::kDtFirstFieldDigits},
      {"5 24:00:00", kDay3ToSecond, esql::kDtFieldRange},
      {"5 02:60:00", kDay3ToSecond, esql::kDtFieldRange},
      {"1-12", kYearToMonth, esql::kDtFieldRange},
      {"5 02:10", kDay3ToSecond, esql::kDtFieldRange},
      {"5-02:10:02", kDay3ToSecond, esql::kDtNonNumeric},
      {"x", kDay3ToSecond, esql::kDtNonNumeric},
      {"5 02:10:02 x", kDay3ToSecond, esql::kDtExtraChars},
      {"- 5 02:10:02", kDay3ToSecond, esql::kDtNonNumeric},
      {"--5 02:10:02", kDay3ToSecond, esql::kDtNonNumeric},
      {"5 -02:10:02", kDay3ToSecond, esql::kDtNonNumeric},
      {"-1000 00:00:00", kDay3ToSecond, esql::kDtFirstFieldDigits},
      {"100", TU_IENCODE(2, TU_DAY, TU_DAY), esql::kDtFirstFieldDigits},
  };
  for (const Case &c : cases) {
    intrvl_t v{};
    v.in_qual = c.qual;
    EXPECT_EQ(esql::iv_from_ansi(c.in, v), c.rc) << c.in;
    // v starts as zero, which is a value, so a NULL here was set by the failed parse.
    EXPECT_TRUE(esql::iv_is_null(v)) << c.in;
  }
  intrvl_t empty{};
  empty.in_qual = kDay3ToSecond;
  // Blank text is a NULL and not an error. The return value is 0, so only iv_is_null tells it from
  // a parsed interval.
  EXPECT_EQ(esql::iv_from_ansi("   ", empty), 0);
  EXPECT_TRUE(esql::iv_is_null(empty));
}

TEST(IntervalCount, LeadingFieldTakesWhatIsAbove) {
  struct Case {
    int64_t count;
    int16_t qual;
    int rc;
    const char *text;
  };
  // With no larger field to carry into, 30 hours stay 30:00, and 1000 hours do not fit three
  // digits. Units below the last field are cut toward zero: 59 * 100000 + 99999 is still 0:59. The
  // sign must be decided after that cut, since -99999 leaves nothing and prints as 0:00, while -5
  // minutes keeps its sign as -0:05.
  const Case cases[] = {
      {30 * 360000000LL, kHour3ToMinute, 0, " 30:00"},
      {1000 * 360000000LL, kHour3ToMinute, esql::kDtFirstFieldDigits, ""},
      {-1000 * 360000000LL, kHour3ToMinute, esql::kDtFirstFieldDigits, ""},
      {999 * 360000000LL + 59 * 6000000LL, kHour3ToMinute, 0, "999:59"},
      {-(999 * 360000000LL + 59 * 6000000LL), kHour3ToMinute, 0, "-999:59"},
      {-5 * 6000000LL, kHour3ToMinute, 0, " -0:05"},
      {-99999, TU_IENCODE(2, TU_MINUTE, TU_SECOND), 0, " 0:00"},  // nothing left, no sign
      {100 * 8640000000LL, TU_IENCODE(2, TU_DAY, TU_DAY), esql::kDtFirstFieldDigits, ""},
      {999999999LL * 12 + 11, TU_IENCODE(9, TU_YEAR, TU_MONTH), 0, "999999999-11"},
      {-(999999999LL * 12 + 11), TU_IENCODE(9, TU_YEAR, TU_MONTH), 0,
       "-999999999-11"},  // a sign is no digit
      {1000000000LL * 12, TU_IENCODE(9, TU_YEAR, TU_MONTH), esql::kDtFirstFieldDigits, ""},
      {59 * 100000LL + 99999, TU_IENCODE(2, TU_MINUTE, TU_SECOND), 0, " 0:59"},  // fraction dropped
      {-(26 * 12 + 3), kYearToMonth, 0, " -26-03"},
      {0, kDay3ToSecond, 0, "  0 00:00:00"},
  };
  for (const Case &c : cases) {
    intrvl_t v{};
    EXPECT_EQ(esql::iv_from_count(c.count, c.qual, v), c.rc) << c.count;
    if (c.rc == 0) {
      EXPECT_EQ(text_of(v), c.text) << c.count;
    }
  }
}

TEST(IntervalArithmetic, AddSubMulDivCompare) {
  // In hours a is 36 and b is 13. The sum of 49 is 2 days and 1 hour. The difference b - a is -23,
  // which keeps its sign in front of a day field of 0.
  const intrvl_t a = iv("1 12:00:00", kDay3ToSecond), b = iv("0 13:00:00", kDay3ToSecond);
  intrvl_t r{};
  ASSERT_EQ(esql::iv_add(a, b, r), 0);
  EXPECT_EQ(text_of(r), "  2 01:00:00");
  ASSERT_EQ(esql::iv_sub(b, a, r), 0);
  EXPECT_EQ(text_of(r), " -0 23:00:00");
  dec_t factor;
  ASSERT_EQ(esql::dec_from_text("2.5", factor), 0);
  // 36 hours times 2.5 is 90, or 3 days 18 hours. Divided by 2.5 it is 14.4 hours, which is 14:24.
  ASSERT_EQ(esql::iv_mul(a, factor, r), 0);
  EXPECT_EQ(text_of(r), "  3 18:00:00");
  ASSERT_EQ(esql::iv_div(a, factor, r), 0);
  EXPECT_EQ(text_of(r), "  0 14:24:00");
  dec_t zero;
  esql::dec_set_zero(zero);
  EXPECT_EQ(esql::iv_div(a, zero, r), esql::kDivideByZero);
  ASSERT_EQ(esql::dec_from_text("1000", factor), 0);
  EXPECT_EQ(esql::iv_mul(a, factor, r), esql::kDtFirstFieldDigits);  // 1500 days in DAY(3)
  ASSERT_EQ(esql::dec_from_text("1e30", factor), 0);
  EXPECT_EQ(esql::iv_mul(a, factor, r), esql::kDtOverflow);  // beyond any count
  EXPECT_EQ(esql::iv_compare(a, b), 1);
  EXPECT_EQ(esql::iv_compare(b, a), -1);
  const intrvl_t ym = iv("1-06", kYearToMonth);
  // Months have no fixed length in days, so the year-month and day-time classes cannot be added or
  // compared. iv_compare returns the code in place of an order, so it must be checked before the
  // sign is used.
  EXPECT_EQ(esql::iv_add(a, ym, r), esql::kDtIncompatible);
  EXPECT_EQ(esql::iv_compare(a, ym), esql::kDtIncompatible);
  intrvl_t months{};
  // iv_extend takes the target fields from the qualifier already in its second argument. 1-06 is
  // 12 + 6 = 18 months, padded to three digits.
  months.in_qual = TU_IENCODE(3, TU_MONTH, TU_MONTH);
  ASSERT_EQ(esql::iv_extend(ym, months), 0);
  EXPECT_EQ(text_of(months), " 18");
}

}  // namespace
