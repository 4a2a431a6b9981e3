// Number text follows FormatSettings only, never the process's C locale: the
// same cases run in the "C" locale and under a comma-decimal one.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/rtl/format.h"
#include "host/rtl/format_settings.h"
#include "host/rtl/sysutils.h"
#include "host/rtl/variant.h"
#include "tests/support/comma_locale.h"

namespace {

enum class Locale { C, Comma };

void PrintTo(Locale l, std::ostream *os) { *os << (l == Locale::C ? "C" : "comma decimal"); }

// Runs each test once per locale. The locale belongs to the whole process, so it is set before the
// test and put back afterwards.
class NumberText : public ::testing::TestWithParam<Locale> {
 protected:
  void SetUp() override {
    if (GetParam() != Locale::Comma) return;
    std::string why;
    // A machine may lack a comma-decimal locale. The test is then skipped with the reason, not
    // failed, and gtest does not run its body.
    if (!zerk2_test::use_comma_locale(why)) GTEST_SKIP() << why;
  }
  // gtest calls this even after a skip or a failure, so the next test starts in the "C" locale
  // again.
  void TearDown() override { zerk2_test::use_c_locale(); }
};

struct TextCase {
  const char *what;
  std::function<std::string()> run;
  const char *expected;
};

// The rows cover different routes from number to text, since any one of them could go through a C
// function that obeys the locale.
TEST_P(NumberText, WritesAPointWhateverTheLocale) {
  const TextCase cases[] = {
      {"FloatToStr", [] { return host::FloatToStr(1.5); }, "1.5"},
      {"FloatToStr exponent", [] { return host::FloatToStr(2.5e-7); }, "2.5E-7"},
      {"Format %f", [] { return host::Format("%f", {1.5}); }, "1.50"},
      {"Format %.3e", [] { return host::Format("%.3e", {1234.5}); }, "1.23E+003"},
      {"Format %g", [] { return host::Format("%g", {0.25}); }, "0.25"},
      {"Format %n", [] { return host::Format("%n", {1234.5}); }, "1,234.50"},
      {"FloatToStrF ffFixed", [] { return host::FloatToStrF(-0.125, host::ffFixed, 15, 3); },
       "-0.125"},
      {"Variant AsString", [] { return host::Variant(0.75).AsString(); }, "0.75"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

TEST_P(NumberText, ReadsAPointWhateverTheLocale) {
  EXPECT_EQ(host::StrToFloat("2.5"), 2.5);
  // Blanks around the number and a lower or upper case exponent are accepted, but only one sign,
  // as the +-1 check shows.
  EXPECT_EQ(host::StrToFloat(" -1.25E3 "), -1250.0);
  EXPECT_EQ(host::StrToFloat("+0.5"), 0.5);
  double v = 0;
  EXPECT_FALSE(host::TryStrToFloat("2,5", v)) << "the C locale's comma was taken as the point";
  // The largest double is about 1.8E308, so this must be reported as a failure and not returned as
  // infinity.
  EXPECT_FALSE(host::TryStrToFloat("1e999", v)) << "an overflow was accepted";
  EXPECT_FALSE(host::TryStrToFloat("inf", v));
  EXPECT_FALSE(host::TryStrToFloat("+-1", v));
  EXPECT_EQ(host::Variant(std::string("0.5")).AsDouble(), 0.5);
}

TEST_P(NumberText, FormatSettingsStillChooseTheSeparators) {
  host::TFormatSettings de;
  de.DecimalSeparator = ',';
  de.ThousandSeparator = '.';
  host::ScopedFormatSettings scope(de);
  EXPECT_EQ(host::FloatToStr(1.5), "1,5");
  EXPECT_EQ(host::Format("%n", {1234.5}), "1.234,50");
  EXPECT_EQ(host::StrToFloat("2,5"), 2.5);
  double v = 0;
  // The separator is replaced, not added: with a comma set, the point no longer reads as a decimal
  // sign.
  EXPECT_FALSE(host::TryStrToFloat("2.5", v));
}

// gtest allows only letters, digits and underscores in these names, so the text from PrintTo,
// which has a blank, cannot be reused.
INSTANTIATE_TEST_SUITE_P(Locales, NumberText, ::testing::Values(Locale::C, Locale::Comma),
                         [](const ::testing::TestParamInfo<Locale> &locale) {
                           return std::string(locale.param == Locale::C ? "C" : "CommaDecimal");
                         });

}  // namespace
