/*
 * Fixes the rules by which a Variant stores, converts, compares and copies values. Conversions and
 * comparisons are driven by tables: a row holds its operands and the expected outcome, and one
 * parameterized test body runs them all. Separate tests cover what a table can't show well, namely
 * the exceptions, the format settings, array bounds and the mapping to and from std::optional.
 * Throughout, Null and Unassigned are kept apart: Unassigned converts like zero or an empty
 * string, whereas Null either raises or becomes nullopt.
 */
#include "host/rtl/variant.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/rtl/exception.h"
#include "host/rtl/format_settings.h"

namespace {

using namespace host;

// The two states differ in type and in equality: Unassigned equals 0, Null doesn't, though Null
// equals another Null.
TEST(Variant, NullAndUnassignedAreDistinct) {
  Variant empty, null = Null();
  EXPECT_TRUE(VarIsEmpty(empty));
  EXPECT_FALSE(VarIsNull(empty));
  EXPECT_TRUE(VarIsNull(null));
  EXPECT_FALSE(VarIsEmpty(null));
  EXPECT_EQ(VarType(empty), varEmpty);
  EXPECT_EQ(VarType(null), varNull);
  EXPECT_FALSE(empty == null);
  EXPECT_TRUE(null == Null());
  EXPECT_TRUE(empty == Unassigned());
  // Unassigned reads as zero / empty; Null refuses.
  EXPECT_EQ(empty.AsInteger(), 0);
  EXPECT_EQ(empty.AsString(), "");
  EXPECT_THROW(null.AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(null.AsString(), EVariantTypeCastError);
  // VarToStr is the lenient way to text: it gives an empty string for the Null that AsString
  // refuses.
  EXPECT_EQ(VarToStr(null), "");
  EXPECT_TRUE(empty == Variant(0));
  EXPECT_FALSE(null == Variant(0));
}

// The C++ type of the argument picks the stored type. The literal "x" matters because a pointer
// converts to bool more readily than to a class type, so without a matching overload it would end
// up as a boolean. A date is a plain double in C++, hence the separate VarFromDateTime. An array's
// type is the array flag combined with its element type.
TEST(Variant, TypesOfConstructedValues) {
  EXPECT_EQ(VarType(Variant(1)), varInteger);
  EXPECT_EQ(VarType(Variant(short{1})), varSmallint);
  EXPECT_EQ(VarType(Variant(std::int64_t{1})), varInt64);
  EXPECT_EQ(VarType(Variant(1.0)), varDouble);
  EXPECT_EQ(VarType(Variant(true)), varBoolean);
  EXPECT_EQ(VarType(Variant("x")), varString);
  EXPECT_EQ(VarType(VarFromDateTime(1.5)), varDate);
  EXPECT_EQ(VarType(VarArrayOf({1, 2})), varArray | varVariant);
}

// Expected results are kept as text, and the conversion is a function object, so rows that convert
// to different types fit into one table.
struct Conversion {
  const char *name;
  Variant value;
  std::function<std::string(const Variant &)> convert;
  std::string expected;
};

// Printed by its name: gtest would otherwise dump the raw bytes, padding included.
void PrintTo(const Conversion &c, std::ostream *os) { *os << c.name; }

class Conversions : public ::testing::TestWithParam<Conversion> {};

TEST_P(Conversions, FollowThePlatformRules) {
  EXPECT_EQ(GetParam().convert(GetParam().value), GetParam().expected);
}

std::string as_int(const Variant &v) { return std::to_string(v.AsInteger()); }
std::string as_str(const Variant &v) { return v.AsString(); }
std::string as_bool(const Variant &v) { return v.AsBool() ? "T" : "F"; }
// std::to_string prints six decimals, which is why the table expects "2.250000" for 2.25.
std::string as_dbl(const Variant &v) { return std::to_string(v.AsDouble()); }

INSTANTIATE_TEST_SUITE_P(
    Table, Conversions,
    ::testing::Values(
        Conversion{"true_is_minus_one", Variant(true), as_int, "-1"},
        Conversion{"round_half_even_down", Variant(2.5), as_int, "2"},
        Conversion{"round_half_even_up", Variant(3.5), as_int, "4"},
        Conversion{"round_negative", Variant(-1.6), as_int, "-2"},
        Conversion{"string_to_int", Variant(" 42"), as_int, "42"},
        Conversion{"float_string_to_int", Variant("1.5"), as_int, "2"},
        Conversion{"bool_to_string", Variant(false), as_str, "False"},
        Conversion{"double_to_string", Variant(0.1), as_str, "0.1"},
        Conversion{"int64_to_string", Variant(std::int64_t{-9000000000}), as_str, "-9000000000"},
        Conversion{"date_to_string", VarFromDateTime(36526.5), as_str, "1/1/2000 12:00:00"},
        Conversion{"string_true", Variant("true"), as_bool, "T"},
        Conversion{"string_zero", Variant("0"), as_bool, "F"},
        Conversion{"int_nonzero", Variant(7), as_bool, "T"},
        Conversion{"string_to_double", Variant("2.25"), as_dbl, "2.250000"},
        Conversion{"date_to_double", VarFromDateTime(3.75), as_dbl, "3.750000"}),
    [](const auto &p) { return std::string(p.param.name); });

// Two kinds of failure are told apart: a cast error when the value has no reading in the target
// type, and an overflow error when it is a number but too large, such as 300 for a byte or 2 to
// the power 40 for a 32-bit integer.
TEST(Variant, ImpossibleConversionsRaise) {
  EXPECT_THROW(Variant("abc").AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant("abc").AsDouble(), EVariantTypeCastError);
  EXPECT_THROW(Variant("maybe").AsBool(), EVariantTypeCastError);
  EXPECT_THROW(Variant("99/99/2024").AsDateTime(), EVariantTypeCastError);
  EXPECT_THROW(Variant(std::int64_t{1} << 40).AsInteger(), EVariantOverflowError);
  EXPECT_THROW(Variant(1e300).AsInt64(), EVariantOverflowError);
  EXPECT_THROW(VarArrayOf({1}).AsString(), EVariantTypeCastError);
  EXPECT_THROW(VarAsType(Variant(300), varByte), EVariantOverflowError);
  try {
    Null().AsInteger();
    FAIL();
  } catch (const EVariantError &e) {
    EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (Integer)");
  }
}

TEST(Variant, StringConversionsFollowTheLocale) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.DateSeparator = '.';
  fs.ShortDateFormat = "dd.mm.yyyy";
  // Needs a name: an unnamed temporary would be destroyed before the first conversion below.
  ScopedFormatSettings scope(fs);
  EXPECT_DOUBLE_EQ(Variant("2,5").AsDouble(), 2.5);
  // With a comma as the decimal separator the point is no longer accepted, so this text isn't a
  // number at all.
  EXPECT_THROW(Variant("2.5").AsDouble(), EVariantTypeCastError);
  EXPECT_EQ(Variant(2.5).AsString(), "2,5");
  // The day comes first in this format, so the text means 1 February and not 2 January.
  EXPECT_DOUBLE_EQ(Variant("01.02.2000").AsDateTime(), EncodeDate(2000, 2, 1));
}

// Rows can be written with bare literals because Variant converts implicitly from them.
struct Comparison {
  const char *name;
  Variant a, b;
  TVariantRelationship expected;
};

// Printed by its name: gtest would otherwise dump the raw bytes, padding included.
void PrintTo(const Comparison &c, std::ostream *os) { *os << c.name; }

class Comparisons : public ::testing::TestWithParam<Comparison> {};

TEST_P(Comparisons, Relate) {
  EXPECT_EQ(VarCompareValue(GetParam().a, GetParam().b), GetParam().expected);
}

// The int64 pair is 2 to the power 53 plus 1 against 2 to the power 53, which become equal once
// turned into doubles, so they must be compared as integers. "10" against 9 is compared as
// numbers; as text "10" would come first. 'a' follows 'B' by character code. Null sorts before any
// other value tried here, even -100 and Unassigned. Arrays can be equal or unequal but have no
// order.
INSTANTIATE_TEST_SUITE_P(
    Table, Comparisons,
    ::testing::Values(
        Comparison{"ints", 1, 2, vrLessThan}, Comparison{"int_double", 2, 1.5, vrGreaterThan},
        Comparison{"int_double_equal", 2, 2.0, vrEqual},
        Comparison{"int64_precision", std::int64_t{9007199254740993},
                   std::int64_t{9007199254740992}, vrGreaterThan},
        Comparison{"strings_case_sensitive", "a", "B", vrGreaterThan},
        Comparison{"string_number", "10", 9, vrGreaterThan},
        Comparison{"null_null", Null(), Null(), vrEqual},
        Comparison{"null_first", Null(), -100, vrLessThan},
        Comparison{"null_vs_empty", Variant(), Null(), vrGreaterThan},
        Comparison{"empty_zero", Variant(), 0, vrEqual},
        Comparison{"empty_string", Variant(), "", vrEqual},
        Comparison{"bool_int", true, -1, vrEqual},
        Comparison{"date_double", VarFromDateTime(2.0), 2.0, vrEqual},
        Comparison{"arrays_equal", VarArrayOf({1, "a"}), VarArrayOf({1, "a"}), vrEqual},
        Comparison{"arrays_differ", VarArrayOf({1, "a"}), VarArrayOf({1, "b"}), vrNotEqual}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(Variant, ArraysHaveBoundsAndDeepCopies) {
  // Both bounds are inclusive, so 1 to 3 makes three elements, and 0 and 4 are the nearest bad
  // indexes.
  Variant a = VarArrayCreate(1, 3);
  EXPECT_EQ(VarArrayLowBound(a), 1);
  EXPECT_EQ(VarArrayHighBound(a), 3);
  EXPECT_TRUE(VarIsEmpty(a[2]));
  a[1] = "x";
  // The copy gets its own elements: writing to copy[1] must leave a[1] as it was.
  Variant copy = a;
  copy[1] = "y";
  EXPECT_EQ(a[1].AsString(), "x");
  EXPECT_THROW(a[0], EVariantError);
  EXPECT_THROW(a[4], EVariantError);
  EXPECT_THROW(Variant(1)[0], EVariantError);
  EXPECT_THROW((void)(VarArrayOf({1}) < VarArrayOf({2})), EVariantError);
  // Given an element type, new elements already have that type instead of being Unassigned.
  Variant ints = VarArrayCreate(0, 1, varInteger);
  EXPECT_EQ(VarType(ints[0]), varInteger);
}

}  // namespace

namespace {

// Nullopt is kept for Null alone. A value that can't be converted still raises, and the range
// checked is that of the requested type: 100 fits into a signed byte, 300 doesn't, and -1 doesn't
// fit an unsigned.
TEST(VariantOptional, NullIsNulloptAndValuesConvert) {
  using host::Variant;
  EXPECT_EQ(Variant::MakeNull().As<int>(), std::nullopt);
  EXPECT_EQ(Variant::MakeNull().As<std::string>(), std::nullopt);
  EXPECT_EQ(Variant(42).As<int>(), 42);
  EXPECT_EQ(Variant(std::string("17")).As<std::int64_t>(), 17);
  EXPECT_EQ(Variant(2.5).As<double>(), 2.5);
  EXPECT_EQ(Variant(7).As<std::string>(), "7");
  EXPECT_EQ(Variant(true).As<bool>(), true);
  EXPECT_EQ(Variant().As<int>(), 0) << "Unassigned is not Null";
  EXPECT_EQ(Variant(100).As<std::int8_t>(), 100);
  EXPECT_THROW(Variant(300).As<std::int8_t>(), host::EVariantOverflowError);
  EXPECT_THROW(Variant(-1).As<unsigned>(), host::EVariantOverflowError);
  EXPECT_THROW(Variant(std::string("x")).As<int>(), host::EVariantTypeCastError);
}

// An empty optional becomes Null, and a filled one takes the type of its content, so optional<int>
// yields varInteger. The value 1.25 has an exact binary form, which lets the round trip be
// compared for plain equality.
TEST(VariantOptional, BuiltFromAnOptional) {
  using host::Variant;
  EXPECT_TRUE(Variant(std::optional<int>()).IsNull());
  EXPECT_TRUE(Variant(std::nullopt).IsNull());
  const Variant some(std::optional<int>(5));
  EXPECT_EQ(some.VarType(), host::varInteger);
  EXPECT_EQ(some.AsInteger(), 5);
  EXPECT_EQ(Variant(std::optional<std::string>("ab")).AsString(), "ab");
  // A round trip keeps both the value and the NULL.
  for (const std::optional<double> &v : {std::optional<double>(), std::optional<double>(1.25)})
    EXPECT_EQ(Variant(v).As<double>(), v);
}

}  // namespace
