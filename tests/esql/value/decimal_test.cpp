// dec_t: digit layouts, text and number conversions, arithmetic, rounding,
// precision checks.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "client/ifxApi.h"
#include "esql/value/decimal.h"
#include "esql/value/errors.h"

namespace {

// Parses text that must be valid. A nonzero return is reported with the text but does not stop the
// caller, so inputs expected to fail go to dec_from_text directly, as in CarriesAndRangeEdges and
// Errors.
dec_t dec(const char *text) {
  dec_t d;
  EXPECT_EQ(esql::dec_from_text(text, d), 0) << text;
  return d;
}

// Writes each base-100 digit as two decimal characters with a blank between pairs, so a digit of 5
// shows as "05" and a half-empty first pair stays visible. A zero stores no digits and gives "".
std::string digits_of(const dec_t &d) {
  std::string s;
  for (int i = 0; i < d.dec_ndgts; ++i) {
    if (i) s += ' ';
    const int v = d.dec_dgts[i];
    s += static_cast<char>('0' + v / 10);
    s += static_cast<char>('0' + v % 10);
  }
  return s;
}

TEST(DecimalLayout, DigitPairsCountFromThePoint) {
  struct Case {
    const char *text;
    int exp, pos, ndgts;
    const char *digits;
  };
  // The value is 0.d1d2d3... in base 100, times 100^dec_exp. 1234.567 is 12 34 before the point
  // and 56 70 after it, so dec_exp is 2. 480 needs a leading half pair, 04 80, because pairs align
  // on the point and not on the first digit. 0.0001 keeps only the pair 01: 0.01 * 100^-1. dec_pos
  // is 1 for zero and above, 0 for negative values.
  const Case cases[] = {
      {"-12345.6789", 3, 0, 5, "01 23 45 67 89"},
      {"1234.567", 2, 1, 4, "12 34 56 70"},
      {"-123.456", 2, 0, 4, "01 23 45 60"},
      {"480", 2, 1, 2, "04 80"},
      {".152", 0, 1, 2, "15 20"},
      {"-6", 1, 0, 1, "06"},
      {"0", 0, 1, 0, ""},
      {"0.0001", -1, 1, 1, "01"},
  };
  for (const Case &c : cases) {
    const dec_t d = dec(c.text);
    EXPECT_EQ(d.dec_exp, c.exp) << c.text;
    EXPECT_EQ(d.dec_pos, c.pos) << c.text;
    EXPECT_EQ(d.dec_ndgts, c.ndgts) << c.text;
    EXPECT_EQ(digits_of(d), c.digits) << c.text;
  }
}

TEST(DecimalText, ParsesAndPrintsCanonically) {
  struct Case {
    const char *in;
    const char *out;
  };
  // Blanks around the number are accepted, and leading or trailing zeros and the sign of a zero do
  // not survive printing. 30 digits before the point and 2 after it fill 15 + 1 pairs and stay
  // exact. 31 digits before the point already take all 16 pairs, the first one half empty, so the
  // .5 is rounded into the last unit.
  const Case cases[] = {
      {"  42", "42"},
      {"+3.50", "3.5"},
      {"-0.000", "0"},
      {"1e3", "1000"},
      {"1.5E-2", "0.015"},
      {"007.250 ", "7.25"},
      {"-.5", "-0.5"},
      {"5.", "5"},
      {"123456789012345678901234567890.12", "123456789012345678901234567890.12"},
      {"1234567890123456789012345678901.5", "1234567890123456789012345678902"},  // 31 + 1 digits
  };
  for (const Case &c : cases) EXPECT_EQ(esql::dec_to_text(dec(c.in)), c.out) << c.in;
}

TEST(DecimalText, MoreThanThirtyTwoDigitsAreRounded) {
  // 34 significant digits: the last pair that fits is rounded half up.
  EXPECT_EQ(esql::dec_to_text(dec("1234567890123456789012345678901234")),
            "1234567890123456789012345678901200");
  // The carry out of the last kept pair runs through every 9 before it, leaving a single digit 1
  // one place higher.
  EXPECT_EQ(esql::dec_to_text(dec("0.99999999999999999999999999999999999")), "1");
  // One digit before the point leaves room for 30 after it.
  const std::string zeros(29, '0');
  // The pair 02 leaves 15 pairs, so the 31st place after the point is the first one dropped. Its 5
  // raises the 1 before it to 2, away from zero although the value is negative; a 4 there leaves
  // the 1 alone.
  EXPECT_EQ(esql::dec_to_text(dec(("-2." + zeros + "15").c_str())), "-2." + zeros + "2");
  EXPECT_EQ(esql::dec_to_text(dec(("-2." + zeros + "14").c_str())), "-2." + zeros + "1");
}

// Rounding past the 32nd digit can carry into a new leading digit (which
// moves the base-100 alignment and so the digits kept) or out of range.
TEST(DecimalText, CarriesAndRangeEdges) {
  // 32 nines fill the 16 pairs exactly, 34 need one pair more and so force a rounding.
  const std::string nines32(32, '9'), nines34(34, '9');
  struct Case {
    std::string in;
    int rc;
    std::string out;
  };
  // The edges follow from the layout. 1e125 is the pair 10 with dec_exp 63, and 1e126 would need
  // dec_exp 64. 1e-130 is the pair 01 with dec_exp -64, and 1e-131 would need -65. The range has
  // to be checked after rounding as well: 9.99...e125 with 31 nines fits, with 35 it becomes
  // 10^126.
  const Case cases[] = {
      {nines34, 0, "1" + std::string(34, '0')},
      {nines32 + ".5", 0, "1" + std::string(32, '0')},
      {"0." + nines34, 0, "1"},
      {"-0." + nines34, 0, "-1"},
      {"1e125", 0, "1" + std::string(125, '0')},
      {"9." + std::string(30, '9') + "e125", 0, "9" + std::string(30, '9') + std::string(95, '0')},
      {"9." + nines34 + "e125", esql::kDecOverflow, ""},  // rounds up to 10^126
      {"1e126", esql::kDecOverflow, ""},
      {"-1e126", esql::kDecOverflow, ""},
      {"1e-130", 0, "0." + std::string(129, '0') + "1"},
      {"1e-131", esql::kDecUnderflow, ""},
      {"0e-500", 0, "0"},  // zero is never out of range
      {"0e500", 0, "0"},
  };
  for (const Case &c : cases) {
    dec_t d;
    // Gives d a defined value before the parse. The loop reads d back only when the expected code
    // is 0, so nothing here depends on what a failed parse leaves in it.
    esql::dec_set_zero(d);
    EXPECT_EQ(esql::dec_from_text(c.in, d), c.rc) << c.in;
    if (c.rc == 0) {
      EXPECT_EQ(esql::dec_to_text(d), c.out) << c.in;
    }
  }
  // The same limits for results of arithmetic.
  dec_t r;
  // The exact results are 10^130, 10^-140 and 10^-140, each past the limits shown above although
  // both operands are in range.
  EXPECT_EQ(esql::dec_mul(dec("1e120"), dec("1e10"), r), esql::kDecOverflow);
  EXPECT_EQ(esql::dec_mul(dec("1e-120"), dec("1e-20"), r), esql::kDecUnderflow);
  EXPECT_EQ(esql::dec_div(dec("1e-120"), dec("1e20"), r), esql::kDecUnderflow);
  // The exact sum has 32 nines before the point and a 5 after it, 17 pairs in all. Dropping the
  // last pair rounds up and carries through to 10^32.
  ASSERT_EQ(esql::dec_add(dec(nines32.c_str()), dec("0.5"), r), 0);
  EXPECT_EQ(esql::dec_to_text(r), "1" + std::string(32, '0'));
  ASSERT_EQ(esql::dec_sub(dec(("1" + std::string(30, '0')).c_str()), dec("0.4"), r), 0);
  EXPECT_EQ(esql::dec_to_text(r), std::string(30, '9') + ".6");  // 16 digit pairs: exact
  // 31 digits before the point take 16 pairs (the first half empty): no room left.
  ASSERT_EQ(esql::dec_sub(dec(("1" + std::string(31, '0')).c_str()), dec("0.4"), r), 0);
  // The exact difference is 31 nines and .6. With no pair left for the .6 it rounds up, and the
  // carry restores 10^31.
  EXPECT_EQ(esql::dec_to_text(r), "1" + std::string(31, '0'));
}

TEST(DecimalText, Errors) {
  struct Case {
    const char *in;
    int rc;
  };
  // A missing exponent number has its own code, apart from text that is no number at all. Empty
  // text is an error here, not a NULL, and a blank between digits is refused although blanks
  // around the number are not.
  const Case cases[] = {
      {"", esql::kNonNumeric},      {"abc", esql::kNonNumeric},    {"12x", esql::kNonNumeric},
      {"1.2.3", esql::kNonNumeric}, {"-", esql::kNonNumeric},      {"1e", esql::kBadExponent},
      {"1e+", esql::kBadExponent},  {"1e200", esql::kDecOverflow}, {"1e-200", esql::kDecUnderflow},
      {"1 2", esql::kNonNumeric},
  };
  for (const Case &c : cases) {
    dec_t d;
    esql::dec_set_zero(d);
    EXPECT_EQ(esql::dec_from_text(c.in, d), c.rc) << c.in;
  }
}

TEST(DecimalText, ScaleRoundsHalfAwayFromZero) {
  struct Case {
    const char *in;
    int scale;
    const char *out;
  };
  // With a scale, dec_to_text writes exactly that many places: 7 is padded to 7.00, and 0.004
  // keeps its zeros as 0.00. A carry may lengthen the integer part, as when 9.995 becomes 10.00.
  const Case cases[] = {
      {"2.345", 2, "2.35"}, {"-2.345", 2, "-2.35"}, {"2.344", 2, "2.34"}, {"7", 2, "7.00"},
      {"0.004", 2, "0.00"}, {"9.995", 2, "10.00"},  {"12.5", 0, "13"},    {"-0.5", 0, "-1"},
  };
  for (const Case &c : cases) EXPECT_EQ(esql::dec_to_text(dec(c.in), c.scale), c.out) << c.in;
}

TEST(DecimalNumbers, DoubleRoundTripsShortest) {
  const double values[] = {0.1, 12.25, -1e-7, 123456789.125, 1e100, 5e-300};
  for (double v : values) {
    dec_t d;
    int rc = esql::dec_from_double(v, d);
    // 5e-300 lies below the smallest decimal, 1e-130, and is the one listed value that must fail.
    if (std::fabs(v) < 1e-130) {
      EXPECT_EQ(rc, esql::kDecUnderflow);
      continue;
    }
    ASSERT_EQ(rc, 0) << v;
    double back = 0;
    ASSERT_EQ(esql::dec_to_double(d, back), 0);
    // Exact equality is intended: the decimal has to carry enough digits to identify the double,
    // 17 at most, and the way back has to round to the same one.
    EXPECT_EQ(back, v);
  }
  dec_t d;
  ASSERT_EQ(esql::dec_from_double(0.1, d), 0);
  // The shortest digits that identify the double are taken, not its full binary expansion, which
  // begins 0.1000000000000000055.
  EXPECT_EQ(esql::dec_to_text(d), "0.1");
  // A decimal has no form for infinity or NaN, so both are reported as overflow.
  EXPECT_EQ(esql::dec_from_double(INFINITY, d), esql::kDecOverflow);
  EXPECT_EQ(esql::dec_from_double(NAN, d), esql::kDecOverflow);
}

TEST(DecimalNumbers, IntegersTruncateTowardZero) {
  struct Case {
    const char *in;
    int64_t out;
    int rc;
  };
  // The fraction is cut, not rounded: -12.9 gives -12. The negative range reaches one further than
  // the positive, so 9223372036854775808 fits only with a minus sign. Where rc is not 0, the out
  // column is not compared.
  const Case cases[] = {
      {"12.9", 12, 0},
      {"-12.9", -12, 0},
      {"0.3", 0, 0},
      {"9223372036854775807", INT64_MAX, 0},
      {"-9223372036854775808", INT64_MIN, 0},
      {"9223372036854775808", 0, esql::kDecOverflow},
      {"1e30", 0, esql::kDecOverflow},
  };
  for (const Case &c : cases) {
    int64_t v = 0;
    EXPECT_EQ(esql::dec_to_int64(dec(c.in), v), c.rc) << c.in;
    if (c.rc == 0) {
      EXPECT_EQ(v, c.out) << c.in;
    }
  }
  dec_t d;
  // The magnitude of INT64_MIN does not fit in an int64_t, so a conversion that simply negates its
  // input would fail here.
  esql::dec_from_int64(INT64_MIN, d);
  EXPECT_EQ(esql::dec_to_text(d), "-9223372036854775808");
}

TEST(DecimalArithmetic, ExactResults) {
  struct Case {
    const char *a;
    char op;
    const char *b;
    const char *out;
  };
  // Quotients fill all 16 pairs and round the last one. 2 / 3 has every pair after the point,
  // hence 32 places ending in 7. 10 / 3 spends its first pair on 03, which leaves 15 pairs, or 30
  // places.
  const Case cases[] = {
      {"1.1", '+', "2.25", "3.35"},
      {"1", '-', "0.001", "0.999"},
      {"-5", '+', "5", "0"},
      {"1e60", '+', "1e-60", "1000000000000000000000000000000000000000000000000000000000000"},
      {"12.5", '*', "-4", "-50"},
      {"0.001", '*', "0.001", "0.000001"},
      {"1", '/', "4", "0.25"},
      {"-10", '/', "4", "-2.5"},
      {"2", '/', "3", "0.66666666666666666666666666666667"},  // 32 digits after the point
      {"1", '/', "3", "0.33333333333333333333333333333333"},
      {"10", '/', "3", "3.333333333333333333333333333333"},  // 1 + 30 digits
  };
  for (const Case &c : cases) {
    const dec_t a = dec(c.a), b = dec(c.b);
    dec_t r;
    int rc = 0;
    switch (c.op) {
      case '+':
        rc = esql::dec_add(a, b, r);
        break;
      case '-':
        rc = esql::dec_sub(a, b, r);
        break;
      case '*':
        rc = esql::dec_mul(a, b, r);
        break;
      default:
        rc = esql::dec_div(a, b, r);
        break;
    }
    // Stops the test at the first failed operation, so that r is read only after a call that
    // returned 0.
    ASSERT_EQ(rc, 0) << c.a << c.op << c.b;
    // 1e60 + 1e-60 cannot keep both ends: the small term is rounded away.
    EXPECT_EQ(esql::dec_to_text(r), c.out) << c.a << c.op << c.b;
  }
}

TEST(DecimalArithmetic, ErrorsAndNull) {
  dec_t r, null;
  esql::dec_set_null(null);
  EXPECT_EQ(esql::dec_div(dec("1"), dec("0"), r), esql::kDivideByZero);
  EXPECT_EQ(esql::dec_mul(dec("1e100"), dec("1e100"), r), esql::kDecOverflow);
  EXPECT_EQ(esql::dec_mul(dec("1e-100"), dec("1e-100"), r), esql::kDecUnderflow);
  // A NULL operand is no error: the call returns 0 and the result is NULL. Code that looks only at
  // the return value cannot tell this from a sum, and has to ask dec_is_null.
  EXPECT_EQ(esql::dec_add(dec("1"), null, r), 0);
  EXPECT_TRUE(esql::dec_is_null(r));
}

TEST(DecimalCompare, OrdersValues) {
  struct Case {
    const char *a, *b;
    int want;
  };
  // Equality is by value: trailing zeros and the sign of a zero make no difference.
  const Case cases[] = {
      {"1", "2", -1},     {"2", "1", 1},       {"-1", "-2", 1},      {"0", "-0", 0},
      {"1.50", "1.5", 0}, {"-0.001", "0", -1}, {"100", "99.999", 1}, {"1e-10", "1e-11", 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(esql::dec_compare(dec(c.a), dec(c.b)), c.want) << c.a << " " << c.b;
  dec_t null;
  esql::dec_set_null(null);
  // The return value carries either an order of -1, 0 or 1 or this code, so a caller with operands
  // that may be NULL must test for it before using the sign.
  EXPECT_EQ(esql::dec_compare(null, dec("1")), esql::kDecNullCompare);
}

TEST(DecimalRounding, RoundTruncSignificant) {
  struct Case {
    const char *in;
    int places;
    const char *rounded, *truncated;
  };
  // Rounding works on decimal digits, so 2.675 is a true half and gives 2.68, where the nearest
  // double lies just below it. Places set an upper limit and add no zeros: 999.96 to one place
  // carries to 1000 and prints without ".0".
  const Case cases[] = {
      {"3.14159", 2, "3.14", "3.14"}, {"2.675", 2, "2.68", "2.67"}, {"-2.675", 2, "-2.68", "-2.67"},
      {"999.96", 1, "1000", "999.9"}, {"0.0049", 2, "0", "0"},      {"5.5", 0, "6", "5"},
  };
  for (const Case &c : cases) {
    // Both calls change their argument in place, so each needs its own copy.
    dec_t r = dec(c.in), t = dec(c.in);
    esql::dec_round(r, c.places);
    esql::dec_trunc(t, c.places);
    EXPECT_EQ(esql::dec_to_text(r), c.rounded) << c.in;
    EXPECT_EQ(esql::dec_to_text(t), c.truncated) << c.in;
  }
  dec_t s = dec("123456.789");
  // Counts from the first digit, not from the point: 1234|56.789 rounds up to 1235, and zeros hold
  // the two places before the point.
  esql::dec_round_significant(s, 4);
  EXPECT_EQ(esql::dec_to_text(s), "123500");
}

TEST(DecimalPrecision, DigitCountsAndFit) {
  struct Digits {
    const char *in;
    int significant, integer, scale;
  };
  // Zeros that only place the point are not significant in 0.05, which has one significant digit
  // and no integer digit, but the final zero of 120 counts. Zero has none of any kind.
  const Digits digits[] = {
      {"120", 3, 3, 0}, {"1.05", 3, 1, 2},        {"0.05", 1, 0, 2},
      {"0", 0, 0, 0},   {"-98765.4321", 9, 5, 4},
  };
  for (const Digits &c : digits) {
    const dec_t d = dec(c.in);
    EXPECT_EQ(esql::dec_significant_digits(d), c.significant) << c.in;
    EXPECT_EQ(esql::dec_integer_digits(d), c.integer) << c.in;
    EXPECT_EQ(esql::dec_scale(d), c.scale) << c.in;
  }
  struct Fit {
    const char *in;
    int p, s;
    int rc;
    const char *out;
  };
  // p is the total number of digits and s the number after the point, so p - s are left for the
  // integer part. With 8 and 2, 999999.995 rounds to 1000000.00 and needs 7 where 6 are allowed:
  // the check must follow the rounding. With 2 and 2 even 1 has no room. kDecFloating in place of
  // s keeps p significant digits wherever the point is. A precision of 40 is refused even for a
  // value that would fit.
  const Fit fits[] = {
      {"123.456", 8, 2, 0, "123.46"},       {"999999.995", 8, 2, esql::kDecPrecision, ""},
      {"999999.994", 8, 2, 0, "999999.99"}, {"0.5", 2, 2, 0, "0.5"},
      {"1", 2, 2, esql::kDecPrecision, ""}, {"123456.789", 4, esql::kDecFloating, 0, "123500"},
      {"-12345", 5, 0, 0, "-12345"},        {"1", 40, 0, esql::kDecPrecision, ""},
  };
  for (const Fit &c : fits) {
    dec_t out;
    esql::dec_set_zero(out);
    EXPECT_EQ(esql::dec_fit(dec(c.in), c.p, c.s, out), c.rc) << c.in;
    if (c.rc == 0) {
      EXPECT_EQ(esql::dec_to_text(out), c.out) << c.in;
    }
  }
  dec_t out;
  // PRECMAKE packs precision 5 and scale 2 into one word; dec_fit_word has to unpack it and round
  // as dec_fit does.
  EXPECT_EQ(esql::dec_fit_word(dec("12.345"), PRECMAKE(5, 2), out), 0);
  EXPECT_EQ(esql::dec_to_text(out), "12.35");
}

}  // namespace
