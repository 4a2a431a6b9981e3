// NULL forms and buffer sizes through the C entry points.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "client/ifxApi.h"

namespace {

TEST(NullForms, EverySqlAndCTypeRoundTrips) {
  const int types[] = {
      SQLCHAR,      SQLSMINT,     SQLINT,       SQLFLOAT,    SQLSMFLOAT, SQLDECIMAL, SQLSERIAL,
      SQLDATE,      SQLMONEY,     SQLDTIME,     SQLBYTES,    SQLTEXT,    SQLVCHAR,   SQLINTERVAL,
      SQLNCHAR,     SQLNVCHAR,    CCHARTYPE,    CSHORTTYPE,  CINTTYPE,   CLONGTYPE,  CFLOATTYPE,
      CDOUBLETYPE,  CDECIMALTYPE, CFIXCHARTYPE, CSTRINGTYPE, CDATETYPE,  CMONEYTYPE, CDTIMETYPE,
      CLOCATORTYPE, CVCHARTYPE,   CINVTYPE};
  for (int type : types) {
    // The length matters for the character types; fixed-size types have their own size whatever is
    // passed.
    const int size = rtypmsize(type, 10);
    ASSERT_GE(size, 0) << type;
    // Zeroed on purpose, because the first check needs bytes that are a value and not a NULL. The
    // eight spare bytes also keep the buffer from being empty.
    std::vector<char> buf(static_cast<size_t>(size) + 8, 0);
    EXPECT_EQ(risnull(type, buf.data()), 0) << "zero bytes are a value, type " << type;
    EXPECT_EQ(rsetnull(type, buf.data()), 0) << type;
    EXPECT_EQ(risnull(type, buf.data()), 1) << type;
  }
}

// An SQLNULL entry has no value and so no NULL form: a reader that asks
// risnull first must get past it to its own type check.
TEST(NullForms, NullTypeHasNoNullForm) {
  std::vector<char> buf(16, 0);
  // A size of 0 is a valid answer here; an unknown type gives -1 instead, as TypeSizes shows.
  EXPECT_EQ(rtypmsize(SQLNULL, 4), 0);
  EXPECT_EQ(risnull(SQLNULL, buf.data()), 0);
  EXPECT_EQ(rsetnull(SQLNULL, buf.data()), -1);
  EXPECT_EQ(risnull(SQLNULL, buf.data()), 0);
  // The not-null flag is added to the type code in column descriptions, so it has to be masked off
  // before the type is recognised.
  EXPECT_EQ(risnull(SQLNULL | SQLNONULL, buf.data()), 0);
  // The refused rsetnull must leave the buffer alone: with a size of 0 the caller may have no
  // bytes there.
  for (char c : buf) EXPECT_EQ(c, 0) << "rsetnull wrote into an SQLNULL buffer";
  std::vector<char> ones(16, '\xFF');  // whatever the bytes, never NULL
  EXPECT_EQ(risnull(SQLNULL, ones.data()), 0);
}

TEST(NullForms, CharacterNullIsNotAnyText) {
  // A character NULL is a 0 byte followed by a 1. The first byte alone reads as an empty string
  // and only the second tells them apart, which is why rtypmsize gives at least 2 bytes even for
  // SQLCHAR of length 0.
  char buf[4] = {0, 0, 0, 0};
  const char empty[2] = {0, 0};           // character buffers are at least two bytes
  EXPECT_EQ(risnull(SQLCHAR, empty), 0);  // the empty string is a value
  EXPECT_EQ(risnull(CSTRINGTYPE, "a"), 0);
  ASSERT_EQ(rsetnull(SQLVCHAR, buf), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 1);
  EXPECT_EQ(risnull(SQLVCHAR, buf), 1);
  EXPECT_EQ(risnull(SQLCHAR | SQLNONULL, buf), 1);  // column types with the not-null flag
}

TEST(NullForms, KnownPatterns) {
  // Integer types use their smallest value as NULL, so -32768 cannot be stored as an ordinary
  // SMALLINT.
  int16_t s = 0;
  rsetnull(SQLSMINT, reinterpret_cast<char *>(&s));
  EXPECT_EQ(s, -32768);
  int32_t i = 0;
  rsetnull(SQLDATE, reinterpret_cast<char *>(&i));
  EXPECT_EQ(i, INT32_MIN);
  double d = 0;
  rsetnull(SQLFLOAT, reinterpret_cast<char *>(&d));
  unsigned char bytes[8];
  // All bits set is a NaN, which is unequal even to itself, so the pattern is checked byte by
  // byte.
  std::memcpy(bytes, &d, 8);
  for (unsigned char b : bytes) EXPECT_EQ(b, 0xFF);
  dec_t dec{};
  rsetnull(SQLMONEY, reinterpret_cast<char *>(&dec));
  // A dec_pos of -1 marks NULL, next to 1 and 0 for the two signs. DATETIME and INTERVAL have no
  // mark of their own and use that of the decimal inside them.
  EXPECT_EQ(dec.dec_pos, -1);
  dtime_t dt{};
  rsetnull(SQLDTIME, reinterpret_cast<char *>(&dt));
  EXPECT_EQ(dt.dt_dec.dec_pos, -1);
  intrvl_t iv{};
  rsetnull(SQLINTERVAL, reinterpret_cast<char *>(&iv));
  EXPECT_EQ(iv.in_dec.dec_pos, -1);
  ifx_loc_t loc{};
  rsetnull(SQLTEXT, reinterpret_cast<char *>(&loc));
  EXPECT_EQ(loc.loc_indicator, -1);
  // Without a buffer the value counts as NULL, but setting it is an error, as it is for the
  // unknown type 99.
  EXPECT_EQ(risnull(SQLINT, nullptr), 1);
  EXPECT_EQ(rsetnull(SQLINT, nullptr), -1);
  EXPECT_EQ(rsetnull(99, reinterpret_cast<char *>(&i)), -1);
}

TEST(TypeSizes, BySqlType) {
  struct Case {
    int type, len, size;
  };
  // Character sizes add one byte for the terminator and are never below 2. For decimals, DATETIME
  // and INTERVAL the length is a packed precision or qualifier, such as 3594 for YEAR TO SECOND,
  // and must not be taken for a size in bytes.
  const Case cases[] = {
      {SQLCHAR, 10, 11},
      {SQLCHAR, 1, 2},
      {SQLCHAR, 0, 2},
      {SQLVCHAR, 255, 256},
      {SQLNCHAR, 5, 6},
      {SQLSMINT, 0, 2},
      {SQLINT, 0, 4},
      {SQLSERIAL, 0, 4},
      {SQLDATE, 0, 4},
      {SQLSMFLOAT, 0, 4},
      {SQLFLOAT, 0, 8},
      {SQLDECIMAL, 0, static_cast<int>(sizeof(dec_t))},
      {SQLMONEY, 4098, static_cast<int>(sizeof(dec_t))},
      {SQLDTIME, 3594, static_cast<int>(sizeof(dtime_t))},
      {SQLINTERVAL, 2378, static_cast<int>(sizeof(intrvl_t))},
      {SQLBYTES, 1, static_cast<int>(sizeof(ifx_loc_t))},
      {SQLTEXT, 0, static_cast<int>(sizeof(ifx_loc_t))},
      {CSTRINGTYPE, 20, 21},
      {CDOUBLETYPE, 0, 8},
      {99, 0, -1},
  };
  for (const Case &c : cases) EXPECT_EQ(rtypmsize(c.type, c.len), c.size) << c.type << "," << c.len;
}

}  // namespace
