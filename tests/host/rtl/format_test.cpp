/*
 * Runs host::Format over a table of directives with their expected text, and over a second table
 * of calls that must raise EConvertError. Each row holds a lambda, which the parameterized test
 * calls and checks. Two plain tests cover what the tables cannot: output under other separators,
 * and the exact wording of the error.
 */
#include "host/rtl/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "host/rtl/exception.h"
#include "host/rtl/format_settings.h"
#include "host/rtl/variant.h"

namespace {

// The row stores a call and not its result, so that Format runs inside the test. A throw then
// fails that one case instead of escaping while the table is being built.
struct FormatCase {
  const char *name;
  std::function<std::string()> run;
  const char *expected;
};

// Printed by its name: gtest would otherwise dump the raw bytes, padding included.
void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }

class FormatDirectives : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatDirectives, Writes) { EXPECT_EQ(GetParam().run(), GetParam().expected); }

// A 32-bit int, so unsigned output wraps at that size: %u gives 4294967295, which is 2^32 - 1, and
// %x gives eight digits. Both constants stand at namespace scope so that lambdas without a capture
// can use them.
const int kNeg = -1;
const host::Variant kVar(42);

INSTANTIATE_TEST_SUITE_P(
    Table, FormatDirectives,
    ::testing::Values(
        FormatCase{"d", [] { return host::Format("%d", {-42}); }, "-42"},
        FormatCase{"d_precision", [] { return host::Format("%.5d", {-42}); }, "-00042"},
        FormatCase{"d_width", [] { return host::Format("[%5d]", {42}); }, "[   42]"},
        FormatCase{"d_left", [] { return host::Format("[%-5d]", {42}); }, "[42   ]"},
        FormatCase{"d_int64", [] { return host::Format("%d", {std::int64_t{1} << 40}); },
                   "1099511627776"},
        FormatCase{"u_negative32", [] { return host::Format("%u", {kNeg}); }, "4294967295"},
        FormatCase{"x", [] { return host::Format("%x", {255}); }, "FF"},
        FormatCase{"x_precision", [] { return host::Format("%.4x", {255}); }, "00FF"},
        FormatCase{"x_negative32", [] { return host::Format("%x", {kNeg}); }, "FFFFFFFF"},
        FormatCase{"f_default", [] { return host::Format("%f", {3.14159}); }, "3.14"},
        FormatCase{"f_precision", [] { return host::Format("%.3f", {2.0}); }, "2.000"},
        FormatCase{"f_width", [] { return host::Format("%8.1f|", {-2.25}); }, "    -2.2|"},
        FormatCase{"e", [] { return host::Format("%e", {1.5}); }, "1.50000000000000E+000"},
        FormatCase{"e_precision", [] { return host::Format("%.3e", {-12345.0}); }, "-1.23E+004"},
        FormatCase{"g", [] { return host::Format("%g", {1.5}); }, "1.5"},
        FormatCase{"g_big", [] { return host::Format("%g", {1e20}); }, "1E20"},
        FormatCase{"g_small", [] { return host::Format("%g", {0.00001}); }, "1E-5"},
        FormatCase{"g_precision", [] { return host::Format("%.3g", {3.14159}); }, "3.14"},
        FormatCase{"n", [] { return host::Format("%n", {1234567.891}); }, "1,234,567.89"},
        FormatCase{"s", [] { return host::Format("<%s>", {"abc"}); }, "<abc>"},
        FormatCase{"s_precision", [] { return host::Format("%.2s", {std::string("abcdef")}); },
                   "ab"},
        FormatCase{"s_width_left", [] { return host::Format("[%-4s]", {"ab"}); }, "[ab  ]"},
        FormatCase{"s_char",
                   [] {
                     // A single char and a C string both serve %s, and both fit in one argument
                     // list.
                     return host::Format("%s%s", {'x', "y"});
                   },
                   "xy"},
        FormatCase{"p",
                   [] { return host::Format("%p", {reinterpret_cast<const void *>(0xABCDEF)}); },
                   "0000000000ABCDEF"},
        FormatCase{"percent", [] { return host::Format("100%%", {}); }, "100%"},
        FormatCase{"index",
                   [] {
                     // %1:s picks argument 1, "b", and %0:s goes back to "a". The plain %s then
                     // continues after the last index used, so it takes argument 1 again.
                     return host::Format("%1:s-%0:s-%s", {"a", "b"});
                   },
                   "b-a-b"},
        FormatCase{"star",
                   [] {
                     // The star takes the width from the argument list, ahead of the value: 4 is
                     // the width and 7 the number, giving three blanks and a 7.
                     return host::Format("[%*d]", {4, 7});
                   },
                   "[   7]"},
        FormatCase{"variant_d", [] { return host::Format("%d", {kVar}); }, "42"},
        FormatCase{"variant_s", [] { return host::Format("%s", {kVar}); }, "42"},
        FormatCase{"sql_label",
                   [] {
                     return host::Format("SQL %d, ISAM: %d %s", {-201, 0, "syntax"});
                   },
                   "SQL -201, ISAM: 0 syntax"},
        FormatCase{"lock_mode", [] { return host::Format("set lock mode to wait %d;", {30}); },
                   "set lock mode to wait 30;"}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(Format, DecimalSeparatorFollowsTheSettings) {
  host::TFormatSettings de;
  de.DecimalSeparator = ',';
  de.ThousandSeparator = '.';
  // The settings last as long as this object, so it needs a name; an unnamed temporary would be
  // gone before the first check. Under them 1.5 becomes 1,50 and 1234.5 becomes 1.234,50.
  host::ScopedFormatSettings scope(de);
  EXPECT_EQ(host::Format("%.2f", {1.5}), "1,50");
  EXPECT_EQ(host::Format("%n", {1234.5}), "1.234,50");
}

struct BadCase {
  const char *name;
  std::function<std::string()> run;
};

// Printed by its name: gtest would otherwise dump the raw bytes, padding included.
void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }

// A separate suite, since these rows have no expected text and only the kind of exception counts.
class FormatErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(FormatErrors, RaiseConvertError) { EXPECT_THROW(GetParam().run(), host::EConvertError); }

// Arguments are not converted to suit a directive: an integer is refused by %f as well as by %s.
// In missing_arg the first %d is satisfied and the second finds nothing left. A variant is fine
// for %d when it holds a number, as variant_d shows, but not when it is null.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatErrors,
    ::testing::Values(BadCase{"string_for_d", [] { return host::Format("%d", {"x"}); }},
                      BadCase{"int_for_s", [] { return host::Format("%s", {1}); }},
                      BadCase{"int_for_f", [] { return host::Format("%f", {1}); }},
                      BadCase{"missing_arg", [] { return host::Format("%d %d", {1}); }},
                      BadCase{"unknown_type", [] { return host::Format("%q", {1}); }},
                      BadCase{"trailing_percent", [] { return host::Format("50%", {}); }},
                      BadCase{"null_variant_for_d",
                              [] { return host::Format("%d", {host::Null()}); }}),
    [](const auto &p) { return std::string(p.param.name); });

// EXPECT_THROW cannot look at the message, so the exception is caught by hand. The text has to
// quote the format string, which tells a caller with many formats which one failed.
TEST(Format, ErrorMessageNamesTheFormat) {
  try {
    host::Format("%d", {"x"});
    FAIL();
  } catch (const host::EConvertError &e) {
    EXPECT_STREQ(e.what(), "Format '%d' invalid or incompatible with argument");
  }
}

}  // namespace
