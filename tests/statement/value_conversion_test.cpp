// Value conversion in both directions for every type: row-buffer entries
// built with the runtime's own value functions are read into field buffers,
// values written from variants and field buffers are checked with the
// runtime's functions, and dates pass unchanged under two locales and several
// DBDATE settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "connection/ifx_exception.h"
#include "host/db/params.h"
#include "host/rtl/datetime.h"
#include "host/rtl/format_settings.h"
#include "host/rtl/variant.h"
#include "statement/ifx_memory.h"
#include "statement/sqlvar_buffer.h"
#include "statement/statement.h"
#include "tests/statement/fixture.h"

namespace zerk2 {
namespace {

using namespace host;

// A row buffer of Count entries owned by the test.
class Entries {
 public:
  explicit Entries(int count) : count_(count), vars_(ifx_alloc_buffer(count)) {}
  // Releases the value blocks together with the array. A row declared inside a test is therefore
  // gone before TearDown counts the live blocks.
  ~Entries() { ifx_dealloc_buffer(vars_, count_, false); }
  // Copying is forbidden because two objects would release the same buffer.
  Entries(const Entries &) = delete;
  Entries &operator=(const Entries &) = delete;
  ifx_sqlvar_t *get() { return vars_; }
  ifx_sqlvar_t &operator[](int i) { return vars_[i]; }

  // Entry i gets a value block of `size` bytes holding `bytes`.
  void set(int i, int16_t type, int32_t len, const void *bytes, std::size_t size) {
    // The old value goes first, so that setting an entry twice does not leak its earlier block.
    ifx_free_value(vars_[i]);
    vars_[i].sqltype = type;
    vars_[i].sqllen = len;
    // The block must come from the package's allocator, since ifx_free_value and the buffer
    // release hand it back there and the leak check counts it.
    vars_[i].sqldata = static_cast<char *>(ifx_alloc_block(size));
    std::memcpy(vars_[i].sqldata, bytes, size);
  }
  void set_text(int i, int16_t type, const std::string &text, int declared) {
    std::string padded = text;
    // The block is one byte longer than the declared length, and the gap is filled with zeros.
    // "abc" declared as 10 occupies 11 bytes, while sqllen says 10.
    padded.resize(static_cast<std::size_t>(declared) + 1, '\0');
    set(i, type, declared, padded.data(), padded.size());
  }

 private:
  int count_;
  ifx_sqlvar_t *vars_;
};

struct Locale {
  const char *name;
  char date_separator;
  char time_separator;
  const char *short_date;
};
// In the second locale the dot separates both dates and times, which would expose a conversion
// that goes through text and splits it at separators.
const Locale kLocales[] = {{"US", '/', ':', "M/d/yyyy"}, {"German", '.', '.', "dd.MM.yyyy"}};

TFormatSettings settings_of(const Locale &l) {
  TFormatSettings s;
  s.DateSeparator = l.date_separator;
  s.TimeSeparator = l.time_separator;
  s.ShortDateFormat = l.short_date;
  return s;
}

// Surrounds each test with a count of live blocks, so a conversion that loses a value block fails
// its test even when the converted value was right.
class ValueConversionTest : public statement_test::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // Counted after the base setup, so blocks the fixture itself allocates there are not taken for
    // leaks.
    live_before_ = ifx_memory_stats().LiveBlocks;
  }
  void TearDown() override {
    fields_.reset();
    // st_ is still alive at this point. A test that allocates an input descriptor on it has to
    // free that descriptor itself, or the count will not match.
    EXPECT_EQ(ifx_memory_stats().LiveBlocks, live_before_) << "blocks leaked";
    ServerTest::TearDown();
  }
  // One bound field of the given type; its field number is 1.
  TField *field(TFieldType type, int size = 0) {
    // This replaces the previous field host, so a field pointer from an earlier call must not be
    // used after calling again.
    fields_ = std::make_unique<statement_test::FieldHost>();
    fields_->Define({{type, size}});
    return fields_->Field(1);
  }

  // Has no database: the conversions work on memory alone and need no connection.
  TIfxStatement st_{nullptr};
  std::unique_ptr<statement_test::FieldHost> fields_;

 private:
  std::int64_t live_before_ = 0;
};

// ---- reading -------------------------------------------------------------

TEST_F(ValueConversionTest, CharacterTypesLoseTrailingBlanksAndControls) {
  struct Case {
    int16_t type;
    const char *stored;
    int declared;
    const char *read;
  };
  // Trimming happens at the end only: "x\t\n \r" becomes "x", but the leading blanks of "  lead"
  // stay. A value of blanks alone becomes an empty string and is still a value, not NULL.
  const Case cases[] = {
      {SQLCHAR, "abc       ", 10, "abc"},
      {SQLVCHAR, "abc  ", 10, "abc"},
      {SQLNCHAR, "x\t\n \r", 10, "x"},
      {SQLNVCHAR, "  lead", 10, "  lead"},
      {SQLCHAR, "", 4, ""},
      {SQLCHAR, "     ", 5, ""},
      {SQLVCHAR, "a b", 3, "a b"},
  };
  TField *f = field(ftString, 10);
  for (const Case &c : cases) {
    Entries row(1);
    row.set_text(0, c.type, c.stored, c.declared);
    char data[16];
    // Filling with 'Z' makes a missing terminator visible, because the comparison would then run
    // on into the filler.
    std::memset(data, 'Z', sizeof data);
    ASSERT_TRUE(st_.GetData(f, row.get(), data)) << c.stored;
    EXPECT_STREQ(data, c.read) << "stored '" << c.stored << "'";
  }
}

TEST_F(ValueConversionTest, TextLongerThanTheFieldIsCutToItsBuffer) {
  TField *f = field(ftString, 3);
  Entries row(1);
  row.set_text(0, SQLCHAR, "abcdef", 6);
  char data[8];
  std::memset(data, 'Z', sizeof data);
  ASSERT_TRUE(st_.GetData(f, row.get(), data));
  EXPECT_STREQ(data, "abc");
  // Three characters and the terminator take bytes 0 to 3. Byte 4 must be untouched, since a field
  // of size 3 has no room for it.
  EXPECT_EQ(data[4], 'Z');
}

TEST_F(ValueConversionTest, IntegersCopyTheirBytes) {
  struct Case {
    int16_t type;
    TFieldType field;
    int32_t value;
  };
  // The lowest integer tested is -2147483647 because the runtime uses the value one below it as
  // the NULL of an INTEGER.
  const Case cases[] = {{SQLSMINT, ftSmallint, -123},
                        {SQLSMINT, ftSmallint, 32767},
                        {SQLINT, ftInteger, 2147483647},
                        {SQLINT, ftInteger, -2147483647},
                        {SQLSERIAL, ftAutoInc, 42}};
  for (const Case &c : cases) {
    TField *f = field(c.field);
    Entries row(1);
    if (c.type == SQLSMINT) {
      // Narrowed first so that exactly two bytes are stored and read back; copying from the 32-bit
      // value would depend on byte order.
      const auto v = static_cast<int16_t>(c.value);
      row.set(0, c.type, 2, &v, 2);
      int16_t out = 0;
      ASSERT_TRUE(st_.GetData(f, row.get(), &out));
      EXPECT_EQ(out, v);
    } else {
      row.set(0, c.type, 4, &c.value, 4);
      int32_t out = 0;
      ASSERT_TRUE(st_.GetData(f, row.get(), &out));
      EXPECT_EQ(out, c.value);
    }
  }
}

TEST_F(ValueConversionTest, FloatsAndDecimalsReadAsDoubles) {
  TField *f = field(ftFloat);
  {
    Entries row(1);
    const double d = 3.25;
    row.set(0, SQLFLOAT, 8, &d, 8);
    double out = 0;
    ASSERT_TRUE(st_.GetData(f, row.get(), &out));
    EXPECT_EQ(out, 3.25);
  }
  // 0.1f is the telling case: widened it is about 0.1000000015, whereas a way through decimal text
  // would give 0.1.
  for (float small : {1.5f, 0.1f, -1e30f}) {
    Entries row(1);
    row.set(0, SQLSMFLOAT, 4, &small, 4);
    double out = 0;
    ASSERT_TRUE(st_.GetData(f, row.get(), &out));
    EXPECT_EQ(out, static_cast<double>(small));  // widened, not rounded to decimal
  }
  struct Case {
    int16_t type;
    const char *text;
    double value;
  };
  const Case cases[] = {{SQLDECIMAL, "12.25", 12.25},
                        {SQLMONEY, "-0.01", -0.01},
                        {SQLDECIMAL, "0", 0.0},
                        {SQLDECIMAL, "123456789012.34", 123456789012.34},
                        {SQLDECIMAL, "1234567890.123456", 1234567890.123456}};
  for (const Case &c : cases) {
    dec_t dec{};
    ASSERT_EQ(deccvasc(c.text, static_cast<int>(std::strlen(c.text)), &dec), 0) << c.text;
    Entries row(1);
    // For decimals sqllen holds precision and scale packed together, here 16 digits with 6 after
    // the point, and not a byte count.
    row.set(0, c.type, PRECMAKE(16, 6), &dec, sizeof dec);
    // Starts at 1 so that the "0" case cannot pass on an untouched result.
    double out = 1;
    ASSERT_TRUE(st_.GetData(f, row.get(), &out));
    // Values such as -0.01 have no exact binary form, so the comparison allows for the last few
    // bits.
    EXPECT_DOUBLE_EQ(out, c.value) << c.text;
  }
}

TEST_F(ValueConversionTest, DatesReadAsTheSameDayInEveryLocale) {
  struct Day {
    int y, m, d;
  };
  // 1899-12-31 is day number 0 in the server's DATE count and must not be mistaken for a missing
  // value. 2011-01-08 would turn into the first of August if day and month were swapped.
  const Day days[] = {{2000, 12, 17}, {1899, 12, 31}, {1, 1, 1},
                      {2024, 2, 29},  {9999, 12, 31}, {2011, 1, 8}};
  TField *f = field(ftDate);
  for (const Locale &l : kLocales) {
    ScopedFormatSettings locale(settings_of(l));
    for (const Day &day : days) {
      // The runtime expects month, day, year in this order.
      const int16_t mdy[3] = {static_cast<int16_t>(day.m), static_cast<int16_t>(day.d),
                              static_cast<int16_t>(day.y)};
      int32_t jdate = 0;
      ASSERT_EQ(rmdyjul(mdy, &jdate), 0);
      Entries row(1);
      row.set(0, SQLDATE, 4, &jdate, 4);
      int32_t out = 0;
      ASSERT_TRUE(st_.GetData(f, row.get(), &out));
      // A date field's buffer holds the whole day number of a time stamp as a 32-bit integer, not
      // a floating-point date.
      EXPECT_EQ(out, DateTimeToTimeStamp(EncodeDate(day.y, day.m, day.d)).Date)
          << l.name << " " << day.y << "-" << day.m << "-" << day.d;
    }
  }
}

TEST_F(ValueConversionTest, DateTimesReadToTheSecondInEveryLocale) {
  struct Case {
    const char *text;
    int16_t qual;
    int y, mo, d, h, mi, s;
  };
  // The rows cover a fraction that is dropped, a value without a time part that reads as midnight,
  // and dates on and before 1899-12-30. That is day zero of TDateTime; before it the time of day
  // is counted away from zero.
  const Case cases[] = {
      {"2000-12-17 14:05:09", TU_DTENCODE(TU_YEAR, TU_SECOND), 2000, 12, 17, 14, 5, 9},
      {"2000-12-17 14:05:09.750", TU_DTENCODE(TU_YEAR, TU_F3), 2000, 12, 17, 14, 5, 9},
      {"1899-12-30 23:59:59", TU_DTENCODE(TU_YEAR, TU_SECOND), 1899, 12, 30, 23, 59, 59},
      {"1850-06-01 06:00:00", TU_DTENCODE(TU_YEAR, TU_SECOND), 1850, 6, 1, 6, 0, 0},
      {"2011-01-08", TU_DTENCODE(TU_YEAR, TU_DAY), 2011, 1, 8, 0, 0, 0},
      {"0001-01-01 00:00:01", TU_DTENCODE(TU_YEAR, TU_SECOND), 1, 1, 1, 0, 0, 1},
      {"9999-12-31 23:59:59", TU_DTENCODE(TU_YEAR, TU_SECOND), 9999, 12, 31, 23, 59, 59},
  };
  TField *f = field(ftDateTime);
  for (const Locale &l : kLocales) {
    ScopedFormatSettings locale(settings_of(l));
    for (const Case &c : cases) {
      dtime_t dt{};
      // The qualifier is set before parsing because dtcvasc reads the text according to it.
      dt.dt_qual = c.qual;
      ASSERT_EQ(dtcvasc(c.text, &dt), 0) << c.text;
      Entries row(1);
      // For a DATETIME the length field carries the qualifier, not the size of the structure.
      row.set(0, SQLDTIME, c.qual, &dt, sizeof dt);
      double out = 0;
      ASSERT_TRUE(st_.GetData(f, row.get(), &out));
      int y, mo, d, h, mi, s, ms;
      DecodeDate(out, y, mo, d);
      DecodeTime(out, h, mi, s, ms);
      // Folding the parts into one number, such as 20001217, compares year, month and day in a
      // single check.
      EXPECT_EQ(y * 10000 + mo * 100 + d, c.y * 10000 + c.mo * 100 + c.d)
          << l.name << " " << c.text;
      EXPECT_EQ(h * 10000 + mi * 100 + s, c.h * 10000 + c.mi * 100 + c.s)
          << l.name << " " << c.text;
      EXPECT_EQ(ms, 0);
    }
  }
}

TEST_F(ValueConversionTest, IntervalsReadAsTrimmedText) {
  TField *f = field(ftString, 30);
  intrvl_t iv{};
  // As with DATETIME, the qualifier has to be in place before the text is parsed.
  iv.in_qual = TU_IENCODE(3, TU_DAY, TU_SECOND);
  ASSERT_EQ(incvasc("5 02:10:02", &iv), 0);
  Entries row(1);
  row.set(0, SQLINTERVAL, iv.in_qual, &iv, sizeof iv);
  char out[32];
  ASSERT_TRUE(st_.GetData(f, row.get(), out));
  // The expected text comes from the runtime and is trimmed at both ends, so the test does not fix
  // how the day field is padded.
  char expected[64] = {};
  ASSERT_EQ(intoasc(&iv, expected), 0);
  std::string trimmed = expected;
  trimmed.erase(0, trimmed.find_first_not_of(' '));
  trimmed.erase(trimmed.find_last_not_of(' ') + 1);
  EXPECT_EQ(std::string(out), trimmed);
  EXPECT_NE(out[0], ' ');
  EXPECT_NE(std::string(out).find("02:10:02"), std::string::npos) << out;
}

TEST_F(ValueConversionTest, NullAndMissingValuesAreNotRead) {
  TField *f = field(ftInteger);
  Entries row(1);
  int32_t zero = 0;
  row.set(0, SQLINT, 4, &zero, 4);
  EXPECT_TRUE(st_.GetData(f, row.get(), nullptr));  // only asks: not NULL
  // NULL is written in place as a special INTEGER value: the entry keeps its data block, and the
  // value inside marks it.
  rsetnull(SQLINT, row[0].sqldata);
  // 77 must survive, because a NULL leaves the caller's buffer as it was; the caller has to look
  // at the result.
  int32_t out = 77;
  EXPECT_FALSE(st_.GetData(f, row.get(), &out));
  EXPECT_EQ(out, 77);
  EXPECT_FALSE(st_.GetData(f, row.get(), nullptr));
  // From here the entry has no data block at all, which counts as NULL too, as does a missing row.
  ifx_free_value(row[0]);
  EXPECT_FALSE(st_.GetData(f, row.get(), &out));
  EXPECT_FALSE(st_.GetData(f, nullptr, &out));
}

TEST_F(ValueConversionTest, BlobsAndUnknownTypesAreRefused) {
  TField *f = field(ftString, 10);
  char data[16];
  for (int16_t type : {int16_t{SQLBYTES}, int16_t{SQLTEXT}}) {
    Entries row(1);
    st_.SetData(type == SQLBYTES ? ftBlob : ftMemo, Variant("payload"), 1, row.get());
    EXPECT_TRUE(st_.GetData(f, row.get(), nullptr));  // the NULL question is answered
    try {
      // Asking for the value itself throws, because a locator does not fit into a plain field
      // buffer.
      st_.GetData(f, row.get(), data);
      ADD_FAILURE() << "no error for " << type;
    } catch (const EIfxException &e) {
      EXPECT_EQ(e.Message, "SQL-Type SQLBYTES or SQLTEXT not allowed here");
    }
  }
  // SQLNULL has no NULL form of its own, so an entry of that type reaches the
  // type check like any other code the conversions do not know.
  for (int16_t type : {int16_t{SQLNULL}, int16_t{17}, int16_t{-3}, int16_t{255}}) {
    Entries row(1);
    const int32_t v = 1;
    // The entry has data, so the refusal comes from its type and not from a missing value.
    row.set(0, type, 4, &v, 4);
    try {
      st_.GetData(f, row.get(), data);
      ADD_FAILURE() << "no error for " << type;
    } catch (const EIfxException &e) {
      EXPECT_EQ(e.Message, "Illegal SQL-Type: " + std::to_string(type));
    }
  }
}

// ---- writing -------------------------------------------------------------

TEST_F(ValueConversionTest, WritesTakeTheFieldTypesSqlType) {
  struct Case {
    TFieldType type;
    Variant value;
    int16_t sqltype;
    int32_t sqllen;
  };
  // The length of a string includes its terminator: "" gives 1, the number 12 becomes "12" and
  // gives 3, "hello" gives 6.
  const Case cases[] = {
      {ftString, Variant(""), SQLCHAR, 1},    {ftString, Variant("hello"), SQLCHAR, 6},
      {ftString, Variant(12), SQLCHAR, 3},    {ftSmallint, Variant(70000), SQLSMINT, 2},
      {ftInteger, Variant("-17"), SQLINT, 4}, {ftAutoInc, Variant(5), SQLSERIAL, 4},
      {ftFloat, Variant(2.5), SQLFLOAT, 8},
  };
  for (const Case &c : cases) {
    Entries row(1);
    st_.SetData(c.type, c.value, 1, row.get());
    EXPECT_EQ(row[0].sqltype, c.sqltype) << int(c.type);
    EXPECT_EQ(row[0].sqllen, c.sqllen) << int(c.type);
    ASSERT_NE(row[0].sqldata, nullptr);
    // None of these values may be taken for NULL, the empty string included.
    EXPECT_NE(risnull(row[0].sqltype, row[0].sqldata), 1);
  }
  Entries row(1);
  // The same entry is written again and again from here on. Each write must release the value
  // before it, or the count in TearDown would be off.
  st_.SetData(ftString, Variant(""), 1, row.get());
  EXPECT_EQ(row[0].sqldata[0], '\0');
  st_.SetData(ftString, Variant("hello"), 1, row.get());
  EXPECT_STREQ(row[0].sqldata, "hello");
  st_.SetData(ftSmallint, Variant(70000), 1, row.get());
  int16_t small;
  std::memcpy(&small, row[0].sqldata, 2);
  // A value too large for the type keeps its low 16 bits and raises no error: 70000 - 65536 =
  // 4464.
  EXPECT_EQ(small, static_cast<int16_t>(70000 & 0xFFFF));
  st_.SetData(ftInteger, Variant("-17"), 1, row.get());
  int32_t whole;
  std::memcpy(&whole, row[0].sqldata, 4);
  EXPECT_EQ(whole, -17);
  st_.SetData(ftFloat, Variant(2.5), 1, row.get());
  double d;
  std::memcpy(&d, row[0].sqldata, 8);
  EXPECT_EQ(d, 2.5);
}

TEST_F(ValueConversionTest, NullIsWrittenInTheRuntimesNullForm) {
  struct Case {
    TFieldType type;
    int16_t sqltype;
  };
  // ftUnknown is accepted here and written as a CHAR NULL, although the same type with a real
  // value is refused.
  const Case cases[] = {{ftUnknown, SQLCHAR},   {ftString, SQLCHAR},    {ftSmallint, SQLSMINT},
                        {ftInteger, SQLINT},    {ftFloat, SQLFLOAT},    {ftDate, SQLDATE},
                        {ftDateTime, SQLDTIME}, {ftAutoInc, SQLSERIAL}, {ftBlob, SQLBYTES},
                        {ftMemo, SQLTEXT}};
  // One integer field serves for all types, as the NULL question is answered from the type of the
  // entry and not from that of the field.
  TField *f = field(ftInteger);
  for (const Case &c : cases) {
    // Null and unassigned variants must be written alike.
    for (const Variant &value : {Null(), Unassigned()}) {
      Entries row(1);
      st_.SetData(c.type, value, 1, row.get());
      EXPECT_EQ(row[0].sqltype, c.sqltype) << int(c.type);
      EXPECT_EQ(row[0].sqllen, rtypmsize(c.sqltype, 1));
      ASSERT_NE(row[0].sqldata, nullptr);
      EXPECT_EQ(risnull(row[0].sqltype, row[0].sqldata), 1) << int(c.type);
      EXPECT_FALSE(st_.GetData(f, row.get(), nullptr));
    }
  }
  Entries row(1);
  // NULL is no way around the type check: a field type without a mapping is refused for it as
  // well.
  EXPECT_THROW(st_.SetData(ftBoolean, Null(), 1, row.get()), EIfxException);
}

TEST_F(ValueConversionTest, UnsupportedFieldTypesAreRefused) {
  for (TFieldType type : {ftUnknown, ftBoolean, ftWord, ftCurrency, ftBCD, ftTime, ftBytes,
                          ftVarBytes, ftGraphic, ftLargeint}) {
    Entries row(1);
    // Fills the entry first, so the test can show that a refused write has already released the
    // old value.
    st_.SetData(ftInteger, Variant(1), 1, row.get());
    try {
      st_.SetData(type, Variant(1), 1, row.get());
      ADD_FAILURE() << "no error for " << int(type);
    } catch (const EIfxException &e) {
      EXPECT_EQ(e.Message, "Illegal FieldType");
    }
    EXPECT_EQ(row[0].sqldata, nullptr);  // the old value is gone, no new one
  }
}

TEST_F(ValueConversionTest, DatesAgreeWithDbdateInEveryLocale) {
  // The settings include two-digit years, no separator at all, and a text that is no valid
  // setting. With two-digit years 1850 and 2099 could not survive a conversion through DBDATE
  // text.
  const char *const dbdates[] = {"MDY4/", "DMY4.", "Y4MD-", "DMY2-", "MDY40", "MY4D-", "bogus"};
  struct Day {
    int y, m, d;
  };
  const Day days[] = {{2000, 12, 17}, {1899, 12, 31}, {2011, 1, 8}, {1850, 2, 28}, {2099, 7, 4}};
  for (const Locale &l : kLocales) {
    ScopedFormatSettings locale(settings_of(l));
    for (const char *dbdate : dbdates) {
      put(std::string("DBDATE=") + dbdate);
      for (const Day &day : days) {
        SCOPED_TRACE(std::string(l.name) + " " + dbdate + " " + std::to_string(day.y));
        const int16_t mdy[3] = {static_cast<int16_t>(day.m), static_cast<int16_t>(day.d),
                                static_cast<int16_t>(day.y)};
        int32_t expected = 0;
        // The expected day number is computed from numbers alone, so neither DBDATE nor the locale
        // can influence it.
        ASSERT_EQ(rmdyjul(mdy, &expected), 0);
        const TDateTime date = EncodeDate(day.y, day.m, day.d);
        // A date-time with a time of day still names its calendar day, on
        // either side of the framework's day zero.
        const TDateTime evening = date >= 0 ? date + 0.75 : date - 0.75;
        // The same day arrives as a date variant, as an integer day number, as text in the current
        // locale and as a date at 18:00. The four must give one day number.
        const Variant forms[] = {VarFromDateTime(date), Variant(DateTimeToTimeStamp(date).Date),
                                 Variant(DateToStr(date)), VarFromDateTime(evening)};
        for (const Variant &form : forms) {
          Entries row(1);
          st_.SetData(ftDate, form, 1, row.get());
          ASSERT_EQ(row[0].sqltype, SQLDATE);
          EXPECT_EQ(row[0].sqllen, 4);
          int32_t jdate;
          std::memcpy(&jdate, row[0].sqldata, 4);
          EXPECT_EQ(jdate, expected) << "variant type " << form.VarType();
        }
      }
    }
  }
}

TEST_F(ValueConversionTest, TextThatIsNoDateIsRefused) {
  Entries row(1);
  EXPECT_THROW(st_.SetData(ftDate, Variant("not a date"), 1, row.get()), Exception);
  // The failed conversion leaves the entry empty, with neither an old value nor a partial one.
  EXPECT_EQ(row[0].sqldata, nullptr);
}

TEST_F(ValueConversionTest, DateTimesAreWrittenYearToSecond) {
  struct Case {
    TDateTime value;
    const char *text;
  };
  // Values are brought to whole milliseconds first and the milliseconds are then dropped. So
  // 23:59:59.999 stays on its day, while a quarter of a millisecond before midnight becomes
  // 00:00:00 of the next one.
  const Case cases[] = {
      {EncodeDate(2000, 12, 17) + EncodeTime(14, 5, 9, 750), "2000-12-17 14:05:09"},
      {EncodeDate(2000, 12, 17), "2000-12-17 00:00:00"},
      {EncodeDate(1899, 12, 30) + EncodeTime(23, 59, 59, 999), "1899-12-30 23:59:59"},
      {EncodeDate(1850, 6, 1) - EncodeTime(6, 0, 0, 0), "1850-06-01 06:00:00"},
      // Less than half a millisecond before midnight rounds into the next
      // day as a whole, never to an hour 24 of the day before.
      {EncodeDate(2000, 12, 31) + (86400000.0 - 0.25) / 86400000.0, "2001-01-01 00:00:00"},
      {EncodeDate(1, 1, 1) - EncodeTime(0, 0, 1, 0), "0001-01-01 00:00:01"},
      {EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0), "9999-12-31 23:59:59"},
      {EncodeDate(1850, 6, 1) - (86400000.0 - 0.25) / 86400000.0, "1850-06-02 00:00:00"},
  };
  for (const Locale &l : kLocales) {
    ScopedFormatSettings locale(settings_of(l));
    for (const Case &c : cases) {
      // A plain floating-point variant is taken as a date-time just like a real date variant.
      for (const Variant &form : {VarFromDateTime(c.value), Variant(c.value)}) {
        Entries row(1);
        st_.SetData(ftDateTime, form, 1, row.get());
        EXPECT_EQ(row[0].sqltype, SQLDTIME);
        // This is the year to second qualifier: 14 digits times 256, plus 10 for the end at
        // seconds. It appears both as the entry's length and inside the value.
        EXPECT_EQ(row[0].sqllen, 3594);
        const auto *dt = reinterpret_cast<const dtime_t *>(row[0].sqldata);
        EXPECT_EQ(dt->dt_qual, 3594);
        char text[64] = {};
        ASSERT_EQ(dttoasc(dt, text), 0);
        EXPECT_STREQ(text, c.text) << l.name;
      }
    }
  }
}

TEST_F(ValueConversionTest, BlobsAndMemosBecomeMemoryLocators) {
  std::string bytes(1000, '\0');
  // The pattern puts zero bytes at positions 0, 251, 502 and 753, so code that treated the content
  // as zero-terminated text would lose all of it.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  for (TFieldType type : {ftBlob, ftMemo}) {
    Entries row(1);
    st_.SetData(type, Variant(bytes), 1, row.get());
    const int16_t sqltype = type == ftBlob ? SQLBYTES : SQLTEXT;
    EXPECT_EQ(row[0].sqltype, sqltype);
    EXPECT_EQ(row[0].sqllen, rtypmsize(sqltype, 0));
    const auto *loc = reinterpret_cast<const ifx_loc_t *>(row[0].sqldata);
    EXPECT_EQ(loc->loc_loctype, LOCMEMORY);
    EXPECT_EQ(loc->loc_size, 1000);
    EXPECT_EQ(loc->loc_bufsize, 1000);
    // Zero says that the locator holds a value and is not NULL.
    EXPECT_EQ(loc->loc_indicator, 0);
    ASSERT_NE(loc->loc_buffer, nullptr);
    EXPECT_EQ(std::string(loc->loc_buffer, 1000), bytes);

    // An empty blob or memo is written as NULL, unlike an empty string. Writing over the first
    // value also has to release the locator's own buffer, or the leak check fails.
    st_.SetData(type, Variant(""), 1, row.get());
    EXPECT_EQ(row[0].sqltype, sqltype);
    EXPECT_EQ(risnull(sqltype, row[0].sqldata), 1);
  }
}

// ---- field buffers both ways -----------------------------------------------

TEST_F(ValueConversionTest, FieldBuffersRoundTrip) {
  const TDateTime when = EncodeDate(2000, 12, 17) + EncodeTime(14, 5, 9, 0);
  const int32_t day = DateTimeToTimeStamp(EncodeDate(2000, 12, 17)).Date;
  for (const Locale &l : kLocales) {
    ScopedFormatSettings locale(settings_of(l));
    {
      TField *f = field(ftString, 10);
      // The trailing blanks are put in on purpose: they are lost on the way back, so text does not
      // return byte for byte.
      char in[] = "text  ", out[16];
      Entries row(1);
      st_.SetFieldData(f, row.get(), in);
      ASSERT_TRUE(st_.GetData(f, row.get(), out));
      EXPECT_STREQ(out, "text");
    }
    {
      TField *f = field(ftSmallint);
      const int16_t in = -5;
      int16_t out = 0;
      Entries row(1);
      st_.SetFieldData(f, row.get(), &in);
      ASSERT_TRUE(st_.GetData(f, row.get(), &out));
      EXPECT_EQ(out, -5);
    }
    for (TFieldType type : {ftInteger, ftAutoInc}) {
      TField *f = field(type);
      const int32_t in = 123456;
      int32_t out = 0;
      Entries row(1);
      st_.SetFieldData(f, row.get(), &in);
      ASSERT_TRUE(st_.GetData(f, row.get(), &out));
      EXPECT_EQ(out, in);
    }
    {
      TField *f = field(ftFloat);
      // -0.125 has an exact binary form, so strict equality is fair here.
      const double in = -0.125;
      double out = 0;
      Entries row(1);
      st_.SetFieldData(f, row.get(), &in);
      ASSERT_TRUE(st_.GetData(f, row.get(), &out));
      EXPECT_EQ(out, in);
    }
    {
      TField *f = field(ftDate);
      int32_t out = 0;
      Entries row(1);
      st_.SetFieldData(f, row.get(), &day);
      ASSERT_TRUE(st_.GetData(f, row.get(), &out));
      EXPECT_EQ(out, day) << l.name;
    }
    {
      TField *f = field(ftDateTime);
      double out = 0;
      Entries row(1);
      st_.SetFieldData(f, row.get(), &when);
      ASSERT_TRUE(st_.GetData(f, row.get(), &out));
      // The date-time is rebuilt from its parts, so a tiny rounding difference is allowed; 1e-9 of
      // a day is less than a tenth of a millisecond.
      EXPECT_NEAR(out, when, 1e-9) << l.name;
    }
    {
      TField *f = field(ftInteger);
      Entries row(1);
      // A null buffer means NULL, and the entry still takes its SQL type from the field.
      st_.SetFieldData(f, row.get(), nullptr);
      EXPECT_EQ(row[0].sqltype, SQLINT);
      EXPECT_FALSE(st_.GetData(f, row.get(), nullptr));
    }
  }
}

TEST_F(ValueConversionTest, FieldNumberKUsesEntryKMinusOne) {
  fields_ = std::make_unique<statement_test::FieldHost>();
  fields_->Define({{ftInteger, 0}, {ftString, 10}, {ftFloat, 0}});
  Entries row(3);
  char text[] = "second";
  // Field 2 is written first and must land in entry 1, leaving its neighbours empty.
  st_.SetFieldData(fields_->Field(2), row.get(), text);
  EXPECT_EQ(row[0].sqldata, nullptr);
  EXPECT_EQ(row[2].sqldata, nullptr);
  ASSERT_EQ(row[1].sqltype, SQLCHAR);
  EXPECT_STREQ(row[1].sqldata, "second");
  const int32_t first = 41;
  st_.SetFieldData(fields_->Field(1), row.get(), &first);
  EXPECT_EQ(row[0].sqltype, SQLINT);
  EXPECT_EQ(row[2].sqldata, nullptr);
  // Entry 2 was never filled, and that reads as NULL.
  EXPECT_FALSE(st_.GetData(fields_->Field(3), row.get(), nullptr));
  int32_t n = 0;
  ASSERT_TRUE(st_.GetData(fields_->Field(1), row.get(), &n));
  EXPECT_EQ(n, 41);
  char out[16] = {};
  ASSERT_TRUE(st_.GetData(fields_->Field(2), row.get(), out));
  EXPECT_STREQ(out, "second");
}

// A field of a type the package has no mapping for.
class BooleanField : public TField {
 public:
  // Built without an owner and used directly, since it needs just a data type and a size to reach
  // the type check.
  BooleanField() : TField(nullptr) { SetDataType(ftBoolean); }
  int GetDataSize() const override { return 2; }
};

TEST_F(ValueConversionTest, FieldsOfUnsupportedTypesAreRefused) {
  BooleanField f;
  Entries row(1);
  // Two bytes wide to match the size the field reports.
  const int16_t in = 1;
  try {
    st_.SetFieldData(&f, row.get(), &in);
    FAIL() << "no error";
  } catch (const EIfxException &e) {
    EXPECT_EQ(e.Message, "Illegal FieldType");
  }
}

TEST_F(ValueConversionTest, SetParamDataWritesIntoTheInputDescriptor) {
  TParams params;
  params.CreateParam(ftInteger, "a", ptInput)->SetAsInteger(9);
  params.CreateParam(ftString, "b", ptInput)->SetAsString("nine");
  st_.AllocateInDescriptorArea(2);
  // Written in reverse order to show that the number selects both the parameter and its entry:
  // parameter 2 goes to sqlvar[1], whatever was written before.
  st_.SetParamData(&params, 2);
  st_.SetParamData(&params, 1);
  ifx_sqlda_t *in = st_.GetInSqlda();
  ASSERT_EQ(in->sqld, 2);
  EXPECT_EQ(in->sqlvar[0].sqltype, SQLINT);
  EXPECT_STREQ(in->sqlvar[1].sqldata, "nine");
  // Needed before the test ends, because st_ outlives the leak check in TearDown.
  st_.FreeInDescriptorArea();
  EXPECT_EQ(st_.GetInSqlda(), nullptr);
}

}  // namespace
}  // namespace zerk2
