// Qualifiers: validity, widths, words.
#include <gtest/gtest.h>

#include "esql/value/errors.h"
#include "esql/value/qualifier.h"

namespace {

TEST(Qualifier, WordsRoundTrip) {
  struct Case {
    const char *text;
    bool interval;
    int16_t qual;
    const char *canonical;
  };
  // A qualifier packs total digits, first field and last field as digits * 256 + first * 16 +
  // last. YEAR TO SECOND has 4 + 5 * 2 = 14 digits and ends at code 10, so it is 14 * 256 + 10 =
  // 3594. FRACTION without a number means 3 digits, a single field stands for both ends, and the
  // usual YEAR width of 4 is not printed.
  const Case cases[] = {
      {"YEAR TO SECOND", false, 3594, "YEAR TO SECOND"},
      {"year to fraction(3)", false, 4365, "YEAR TO FRACTION(3)"},
      {"HOUR TO MINUTE", false, 1128, "HOUR TO MINUTE"},
      {"DAY(3) TO SECOND", true, 2378, "DAY(3) TO SECOND"},
      {"day ( 3 ) to fraction", true, TU_IENCODE(3, TU_DAY, TU_F3), "DAY(3) TO FRACTION(3)"},
      {"YEAR TO MONTH", true, TU_IENCODE(4, TU_YEAR, TU_MONTH), "YEAR TO MONTH"},
      {"YEAR(9) TO MONTH", true, TU_IENCODE(9, TU_YEAR, TU_MONTH), "YEAR(9) TO MONTH"},
      {"DAY", false, TU_DTENCODE(TU_DAY, TU_DAY), "DAY TO DAY"},
      {"MINUTE(5) TO FRACTION(5)", true, TU_IENCODE(5, TU_MINUTE, TU_F5),
       "MINUTE(5) TO FRACTION(5)"},
      {"FRACTION TO FRACTION(2)", false, TU_DTENCODE(TU_FRAC, TU_F2), "FRACTION TO FRACTION(2)"},
  };
  for (const Case &c : cases) {
    int16_t q = 0;
    ASSERT_EQ(esql::qual_from_text(c.text, c.interval, q), 0) << c.text;
    EXPECT_EQ(q, c.qual) << c.text;
    EXPECT_EQ(esql::qual_to_text(q, c.interval), c.canonical) << c.text;
  }
}

TEST(Qualifier, InvalidOnesAreRefused) {
  struct Case {
    const char *text;
    bool interval;
  };
  // An interval may not cross from months to days. A width on the first field is for intervals
  // only and goes up to 9, and a fraction has at most 5 digits.
  const Case cases[] = {
      {"SECOND TO YEAR", false},
      {"YEAR TO DAY", true},
      {"DAY(3) TO SECOND", false},
      {"YEAR TO FRACTION(6)", false},
      {"WEEK TO DAY", false},
      {"DAY(10) TO HOUR", true},
      {"DAY TO", false},
      {"YEAR TO SECOND junk", false},
      {"HOUR(2", true},
      {"", false},
  };
  for (const Case &c : cases) {
    // 77 is a marker: a refused text must leave the caller's qualifier as it was.
    int16_t q = 77;
    EXPECT_EQ(esql::qual_from_text(c.text, c.interval, q), esql::kDtBadQualifier) << c.text;
    EXPECT_EQ(q, 77) << c.text;
  }
  EXPECT_EQ(esql::qual_check_datetime(TU_ENCODE(4, TU_SECOND, TU_YEAR)), esql::kDtBadQualifier);
  // Whole fields have even codes, so 3 and 5 name none, although they are in order.
  EXPECT_EQ(esql::qual_check_datetime(TU_ENCODE(4, 3, 5)), esql::kDtBadQualifier);
  // A leading field of no digits could hold nothing, and MONTH TO DAY crosses the two interval
  // classes.
  EXPECT_EQ(esql::qual_check_interval(TU_IENCODE(0, TU_DAY, TU_SECOND)), esql::kDtBadQualifier);
  EXPECT_EQ(esql::qual_check_interval(TU_IENCODE(3, TU_MONTH, TU_DAY)), esql::kDtBadQualifier);
  EXPECT_EQ(esql::qual_check_interval(2378), 0);
}

TEST(Qualifier, FieldWidthsAndClass) {
  const int16_t dt = TU_DTENCODE(TU_YEAR, TU_F3);
  const int16_t iv = TU_IENCODE(3, TU_DAY, TU_F2);
  struct Case {
    int16_t q;
    bool interval;
    int field;
    int digits;
  };
  // The first field of an interval has the width given in its qualifier, 3 for the day here, while
  // later fields have 2. TU_FRAC stands for the fraction whatever its length, which comes from the
  // end code. A field outside the qualifier has 0 digits.
  const Case cases[] = {
      {dt, false, TU_YEAR, 4}, {dt, false, TU_MONTH, 2}, {dt, false, TU_FRAC, 3},
      {iv, true, TU_DAY, 3},   {iv, true, TU_HOUR, 2},   {iv, true, TU_FRAC, 2},
      {iv, true, TU_YEAR, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(esql::qual_field_digits(c.q, c.field, c.interval), c.digits);
  EXPECT_EQ(esql::qual_class(iv), esql::IntervalClass::DayFraction);
  // A single field is enough to decide the class: MONTH TO MONTH counts months.
  EXPECT_EQ(esql::qual_class(TU_IENCODE(2, TU_MONTH, TU_MONTH)), esql::IntervalClass::YearMonth);
  EXPECT_EQ(esql::qual_fraction_digits(dt), 3);
  // 3594 ends at the seconds, so there is no fraction to count.
  EXPECT_EQ(esql::qual_fraction_digits(3594), 0);
}

}  // namespace
