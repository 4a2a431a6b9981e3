// Qualifier and precision encodings: the values the client library's macros
// give, including negative arguments taken as their 16-bit unsigned form.
#include "client/ifxApi.h"

#include <gtest/gtest.h>

namespace {

TEST(Qualifier, YearToSecondIsTheParameterQualifier) {
  // The packed value is length * 256 + start * 16 + end: 14 digits from year (0) to second (10)
  // give 14 * 256 + 0 + 10 = 3594.
  const int16_t q = TU_DTENCODE(TU_YEAR, TU_SECOND);
  EXPECT_EQ(q, 3594);
  EXPECT_EQ(TU_LEN(q), 14);
  EXPECT_EQ(TU_START(q), TU_YEAR);
  EXPECT_EQ(TU_END(q), TU_SECOND);
  EXPECT_EQ(TU_FLEN(q), 4);
}

// The intervals are checked through their first field: 2378 is 0x094A, 9 digits from day (4) to
// second (10), so 9 - (10 - 4) leaves the 3 day digits.
TEST(Qualifier, EncodingsOfCommonQualifiers) {
  struct Case {
    int16_t got;
    int16_t want;
  };
  const Case cases[] = {
      {TU_DTENCODE(TU_HOUR, TU_MINUTE), 1128},
      {TU_IENCODE(3, TU_DAY, TU_SECOND), 2378},
      {TU_FLEN(TU_IENCODE(3, TU_DAY, TU_SECOND)), 3},
      {TU_CURRQUAL(), 4365},
      {TU_DTENCODE(TU_YEAR, TU_F3), 4365},
      {TU_ENCODE(5, TU_DAY, TU_DAY), 0x0544},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Qualifier, NegativeArgumentsUseTheirUnsignedBits) {
  // As int16_t this is negative, so a plain right shift would carry the sign into the upper bits.
  const int16_t q = static_cast<int16_t>(0xFEDC);
  EXPECT_EQ(TU_END(q), 0xC);
  EXPECT_EQ(TU_START(q), 0xD);
  EXPECT_EQ(TU_LEN(q), 0xFE);
  EXPECT_EQ(PRECTOT(q), 0xFE);
  EXPECT_EQ(PRECDEC(q), 0xDC);
}

TEST(Precision, DecimalLengthsAndPrecisionWords) {
  EXPECT_EQ(DECLEN(16, 2), 9);
  EXPECT_EQ(DECLEN(5, 1), 4);
  // A precision word is total * 256 + decimals: 16 * 256 + 2 = 4098.
  EXPECT_EQ(PRECMAKE(16, 2), 4098);
  EXPECT_EQ(DECPREC(9), 4098);
  EXPECT_EQ(PRECTOT(4098), 16);
  EXPECT_EQ(PRECDEC(4098), 2);
  EXPECT_EQ(DECLENGTH(4098), 9);
}

}  // namespace
