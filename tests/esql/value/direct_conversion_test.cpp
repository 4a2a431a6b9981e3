// The conversions that go straight from a value's digits (dec_t to double,
// DATETIME to its ANSI text) give what the way through decimal text and
// fields gives, for every value they take, and leave the others to it.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "client/ifxApi.h"
#include "esql/value/datetime.h"
#include "esql/value/decimal.h"

namespace {

// The double a decimal's text parses to: what dec_to_double gave before it
// read digits directly.
double through_text(const dec_t &d) {
  // dec_to_text writes no exponent, so 1e100 becomes 101 characters. std::from_chars reads them
  // independently of the locale and returns the nearest double, which makes it a sound reference.
  const std::string text = esql::dec_to_text(d);
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// A failed ASSERT here returns from this helper only, and the calling loop goes on with its next
// value.
void expect_same_double(const dec_t &d, const std::string &what) {
  double direct = 0;
  ASSERT_EQ(esql::dec_to_double(d, direct), 0) << what;
  const double expected = through_text(d);
  // Compares the bytes because == would accept 0.0 for -0.0, and the sign of a zero must match as
  // well.
  EXPECT_EQ(std::memcmp(&direct, &expected, sizeof direct), 0)
      << what << ": " << direct << " against " << expected;
}

TEST(DirectConversionTest, DecimalToDoubleMatchesItsTextForListedValues) {
  // Chosen for places where a shortcut with double arithmetic can go wrong. 1e22 is the last power
  // of ten that a double holds exactly, 1e23 the first it does not. 9007199254740993 is 2^53 + 1,
  // halfway between two doubles. The 32-digit value has far more digits than a double can hold.
  for (const char *text : {"0",
                           "-0",
                           "1",
                           "-1",
                           "0.01",
                           "-0.01",
                           "12345.67",
                           "99999999999999",
                           "999999999999999",
                           "1234567890123456",
                           "0.1",
                           "0.3",
                           "1e22",
                           "1e23",
                           "1e-22",
                           "1e-23",
                           "123.456e-20",
                           "4.35",
                           "2.675",
                           "1.005",
                           "9007199254740993",
                           "0.000000000000000000001",
                           "1e100",
                           "-98765.4321",
                           "12345678901234567890123456789012"}) {
    dec_t d;
    ASSERT_EQ(esql::dec_from_text(text, d), 0) << text;
    expect_same_double(d, text);
  }
}

TEST(DirectConversionTest, DecimalToDoubleMatchesItsTextForRandomValues) {
  // The fixed seed makes each run try the same values, so a failure can be repeated.
  std::mt19937_64 rng(20261218);
  for (int n = 0; n < 20000; ++n) {
    const int digits = 1 + static_cast<int>(rng() % 18);
    std::string text = (rng() & 1) ? "-" : "";
    for (int k = 0; k < digits; ++k) text += static_cast<char>('0' + rng() % 10);
    // Gives scales from -6 to 18, written as exponents from 6 down to -18. With at most 18 digits
    // every text stays within the range and the 32 digits of a dec_t, so the parse must succeed
    // and nothing is rounded before the comparison.
    const int scale = static_cast<int>(rng() % 25) - 6;
    text += "e" + std::to_string(-scale);
    dec_t d;
    ASSERT_EQ(esql::dec_from_text(text, d), 0) << text;
    expect_same_double(d, text);
  }
}

// A DATETIME's text from its fields, written here without the runtime's
// text code.
std::string text_of_fields(const dtime_t &dt) {
  esql::DtFields f;
  EXPECT_EQ(esql::dt_to_fields(dt, f), 0);
  const int first = esql::qual_first_field(dt.dt_qual), last = esql::qual_last_field(dt.dt_qual);
  const int frac = esql::qual_fraction_digits(dt.dt_qual);
  const int values[] = {f.year, f.month, f.day, f.hour, f.minute, f.second};
  // Each entry is the separator in front of the field with that index. It is left out before the
  // first field shown, whichever that is.
  const char seps[] = {0, '-', '-', ' ', ':', ':'};
  std::string s;
  char buf[16];
  // Field codes go up in steps of two from TU_YEAR, so half a code is an index into values. The
  // end is capped at seconds because the fraction is written below; for a qualifier that starts at
  // TU_FRAC the loop does not run.
  for (int k = first / 2; k <= std::min(last / 2, 5); ++k) {
    if (k > first / 2) s += seps[k];
    std::snprintf(buf, sizeof buf, k == 0 ? "%04d" : "%02d", values[k]);
    s += buf;
  }
  if (frac > 0) {
    // A fraction on its own has no field before it and so takes no point.
    if (first < TU_FRAC) s += '.';
    // f.fraction counts 1/100000 seconds, so it needs its leading zeros before it is cut: 1234 is
    // .01234, and three digits of it are "012".
    std::snprintf(buf, sizeof buf, "%05d", f.fraction);
    s.append(buf, static_cast<std::size_t>(frac));
  }
  return s;
}

TEST(DirectConversionTest, DatetimeTextMatchesItsFieldsForEveryQualifier) {
  std::mt19937 rng(1218);
  const int starts[] = {TU_YEAR, TU_MONTH, TU_DAY, TU_HOUR, TU_MINUTE, TU_SECOND, TU_FRAC};
  const int ends[] = {TU_YEAR, TU_MONTH, TU_DAY, TU_HOUR, TU_MINUTE, TU_SECOND,
                      TU_F1,   TU_F2,    TU_F3,  TU_F4,   TU_F5};
  int checked = 0;
  for (int start : starts) {
    for (int end : ends) {
      const auto qual = static_cast<int16_t>(TU_DTENCODE(start, end));
      // The two lists also pair starts with earlier ends, such as SECOND TO YEAR; the qualifier
      // check drops those.
      if (esql::qual_check_datetime(qual) != 0) continue;
      for (int n = 0; n < 300; ++n) {
        esql::DtFields f;
        f.year = static_cast<int>(rng() % 10000);
        f.month = 1 + static_cast<int>(rng() % 12);
        // Stops at 28 so that the day exists in every month of every year.
        f.day = 1 + static_cast<int>(rng() % 28);
        f.hour = static_cast<int>(rng() % 24);
        f.minute = static_cast<int>(rng() % 60);
        f.second = static_cast<int>(rng() % 60);
        f.fraction = static_cast<int>(rng() % 100000);
        // Small values leave zeros at the front and inside. A dec_t does not store leading zero
        // pairs, so the text code has to put them back for a year such as 0001.
        if (n == 0) f = esql::DtFields{1, 1, 1, 0, 0, 0, 0};  // digits mostly zero
        dtime_t dt;
        ASSERT_EQ(esql::dt_from_fields(f, qual, dt), 0);
        char text[32];
        ASSERT_EQ(dttoasc(&dt, text), 0);
        // The expected text is built from dt, not from f, because the qualifier may keep only some
        // of the fields and fraction digits that f holds.
        EXPECT_EQ(text, text_of_fields(dt)) << "qualifier " << qual;
        ++checked;
      }
    }
  }
  // Fails if the qualifier check refused every pair, which would otherwise let the test pass
  // without comparing anything.
  EXPECT_GT(checked, 0);
}

// Digits outside the fields the text shows: the direct way declines, and
// dttoasc writes what the general way makes of them.
TEST(DirectConversionTest, DatetimeDigitsOutsideTheFieldsTakeTheGeneralWay) {
  dtime_t dt;
  dt.dt_qual = TU_DTENCODE(TU_YEAR, TU_SECOND);
  // dt_dec holds the fields run together as one number, with the seconds ending at the point.
  // Writing it directly allows digits that do not belong to the qualifier, here .6 after a last
  // field of seconds.
  ASSERT_EQ(esql::dec_from_text("20240102030405.6", dt.dt_dec), 0);  // a fraction it lacks
  char text[32];
  std::size_t size = 0;
  EXPECT_FALSE(esql::dt_to_ansi_chars(dt, text, size));
  std::string general;
  ASSERT_EQ(esql::dt_to_ansi(dt, general), 0);
  // dttoasc must give the same text as dt_to_ansi here, which shows that it falls back once the
  // direct way has returned false.
  ASSERT_EQ(dttoasc(&dt, text), 0);
  EXPECT_EQ(text, general);
  EXPECT_EQ(general, "2024-01-02 03:04:06");  // rounded to the second
  dt.dt_qual = TU_DTENCODE(TU_YEAR, TU_F1);
  ASSERT_EQ(esql::dec_from_text("20240102030405.67", dt.dt_dec), 0);  // a digit too many
  EXPECT_FALSE(esql::dt_to_ansi_chars(dt, text, size));
  // A NULL has no digits to write and is declined in the same way.
  esql::dt_set_null(dt);
  EXPECT_FALSE(esql::dt_to_ansi_chars(dt, text, size));
}

}  // namespace
