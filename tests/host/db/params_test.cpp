// TParams and TParam: parameters made from SQL markers, typed values, copying.
#include "host/db/params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/rtl/component.h"
#include "host/rtl/exception.h"

namespace {

using host::TParam;
using host::TParams;

// Gathers the names in list order and keeps repeats, so comparing the result checks order,
// spelling and count in one go.
std::vector<std::string> Names(const TParams &params) {
  std::vector<std::string> names;
  for (const TParam *p : params) names.push_back(p->GetName());
  return names;
}

// Passing true replaces the list: "old" and its value 5 are gone afterwards, not kept ahead of the
// new entries. The marker :a occurs twice and yields two parameters, because the rewritten text
// has only positional question marks and the nth of them has to match the nth item.
TEST(ParamsParseSQL, CreatesOneParameterPerMarkerAfresh) {
  TParams params;
  params.CreateParam(host::ftInteger, "old", host::ptInput)->AsInteger = 5;
  const std::string text = params.ParseSQL("update t set a = :a, b = :b where a = :a", true);
  EXPECT_EQ(text, "update t set a = ?, b = ? where a = ?");
  EXPECT_EQ(Names(params), (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_EQ(params.FindParam("old"), nullptr);
  for (TParam *p : params) {
    EXPECT_TRUE(p->GetIsNull());
    EXPECT_EQ(p->GetDataType(), host::ftUnknown);
    EXPECT_EQ(p->ParamType, host::ptInput);
  }
}

// With false the text is still rewritten, but the parameters stay as they were. The colon in :y is
// behind a line comment, so it is copied through and not turned into a question mark.
TEST(ParamsParseSQL, WithoutCreationLeavesTheListAlone) {
  TParams params;
  params.CreateParam(host::ftString, "keep", host::ptInput);
  EXPECT_EQ(params.ParseSQL("select :x from t -- :y", false), "select ? from t -- :y");
  EXPECT_EQ(Names(params), (std::vector<std::string>{"keep"}));
}

// FindParam answers an unknown name with nullptr, while ParamByName raises, so a caller picks the
// one that fits whether absence is an error.
TEST(ParamsLookup, ByNameIsCaseInsensitiveAndUnknownNamesRaise) {
  host::TComponent owner(nullptr);
  // The list's owner is named because that name becomes the prefix of the error message checked
  // below.
  owner.Name = "Query1";
  TParams params(&owner);
  params.ParseSQL("select * from t where id = :Id", true);
  EXPECT_EQ(params.FindParam("ID"), params.GetItem(0));
  EXPECT_EQ(params.ParamByName("id"), params.GetItem(0));
  EXPECT_EQ(params.FindParam("nope"), nullptr);
  try {
    // A try block is used in place of EXPECT_THROW because the message text matters too; FAIL
    // covers the case where nothing is raised.
    params.ParamByName("nope");
    FAIL() << "no error for an unknown parameter";
  } catch (const host::EDatabaseError &e) {
    EXPECT_EQ(e.Message, "Query1: Parameter 'nope' not found");
  }
  // One marker was parsed, so 0 is the sole valid index; 1 and -1 test the two sides of the range.
  EXPECT_THROW(params.GetItem(1), host::EDatabaseError);
  EXPECT_THROW(params.GetItem(-1), host::EDatabaseError);
  // The list is still usable after the errors.
  params.ParamByName("id")->AsInteger = 7;
  EXPECT_EQ(params.GetItem(0)->GetAsInteger(), 7);
}

// The setter is a plain function pointer, so the lambdas in the table must not capture anything.
struct TypedCase {
  const char *label;
  void (*set)(TParam &);
  host::TFieldType type;
  host::TVarType var_type;
};

// Named in the test's title by its label; gtest would print the raw bytes.
void PrintTo(const TypedCase &c, std::ostream *os) { *os << c.label; }

class ParamTypedSetters : public ::testing::TestWithParam<TypedCase> {};

// The parameter starts as ftUnknown and unbound to any type, so the data type read back can only
// come from the setter under test.
TEST_P(ParamTypedSetters, SetTheDataTypeAndTheValue) {
  const TypedCase &c = GetParam();
  TParams params;
  TParam *p = params.CreateParam(host::ftUnknown, "p", host::ptUnknown);
  c.set(*p);
  EXPECT_EQ(p->GetDataType(), c.type);
  EXPECT_EQ(p->GetValue().VarType(), c.var_type);
  EXPECT_FALSE(p->GetIsNull());
  EXPECT_TRUE(p->Bound);
}

// AsString and AsMemo both store varString, and AsDate and AsDateTime both store varDate, so the
// data type is what tells these pairs apart. The variant_ rows assign through Value, where the
// type is derived from the variant: Variant(5) gives ftInteger and Variant(1.25) gives ftFloat.
const TypedCase kTypedCases[] = {
    {"string", [](TParam &p) { p.AsString = std::string("abc"); }, host::ftString, host::varString},
    {"integer", [](TParam &p) { p.AsInteger = 42; }, host::ftInteger, host::varInteger},
    {"smallint", [](TParam &p) { p.AsSmallInt = 7; }, host::ftSmallint, host::varSmallint},
    {"float", [](TParam &p) { p.AsFloat = 2.5; }, host::ftFloat, host::varDouble},
    {"datetime", [](TParam &p) { p.AsDateTime = 36000.5; }, host::ftDateTime, host::varDate},
    {"date", [](TParam &p) { p.AsDate = 36000.0; }, host::ftDate, host::varDate},
    {"boolean", [](TParam &p) { p.AsBoolean = true; }, host::ftBoolean, host::varBoolean},
    {"memo", [](TParam &p) { p.AsMemo = std::string("long text"); }, host::ftMemo, host::varString},
    {"variant_int", [](TParam &p) { p.Value = host::Variant(5); }, host::ftInteger,
     host::varInteger},
    {"variant_double", [](TParam &p) { p.Value = host::Variant(1.25); }, host::ftFloat,
     host::varDouble},
    {"variant_date", [](TParam &p) { p.Value = host::VarFromDateTime(1.0); }, host::ftDateTime,
     host::varDate},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParamTypedSetters, ::testing::ValuesIn(kTypedCases),
                         [](const auto &p) { return std::string(p.param.label); });

// The typed getters return a default for Null and do not raise, so GetIsNull is the way to tell a
// Null from a stored 0 or empty string.
TEST(ParamValues, NullReadsAsZeroEmptyAndFalse) {
  TParam p;
  p.AsInteger = 3;
  p.Clear();
  EXPECT_TRUE(p.GetIsNull());
  EXPECT_TRUE(p.GetValue().IsNull());
  EXPECT_EQ(p.GetDataType(), host::ftInteger);  // Clear keeps the type
  EXPECT_EQ(p.GetAsInteger(), 0);
  EXPECT_EQ(p.GetAsString(), "");
  EXPECT_EQ(p.GetAsFloat(), 0.0);
  EXPECT_FALSE(p.GetAsBoolean());
}

// A data type set beforehand wins over the one a variant would imply: Variant(3) alone would give
// ftInteger, yet here the parameter stays ftFloat and reads as 3.0.
TEST(ParamValues, AVariantKeepsAnExplicitDataType) {
  TParam p;
  p.DataType = host::ftFloat;
  p.Value = host::Variant(3);
  EXPECT_EQ(p.GetDataType(), host::ftFloat);
  EXPECT_EQ(p.GetAsFloat(), 3.0);
}

// Setting DataType on a parameter that has a value converts the value: "12" becomes the integer
// 12. Text with no integer reading leaves the parameter Null, and the assignment does not raise.
TEST(ParamValues, ChangingTheTypeConvertsOrClears) {
  TParam p;
  p.AsString = std::string("12");
  p.DataType = host::ftInteger;
  EXPECT_EQ(p.GetValue().VarType(), host::varInteger);
  EXPECT_EQ(p.GetAsInteger(), 12);
  p.AsString = std::string("not a number");
  p.DataType = host::ftInteger;
  EXPECT_TRUE(p.GetIsNull());
}

// The target list is a, a, b. The source's "A" matches without regard to case and fills both a
// entries with 9; b has no counterpart and stays Null; "c" has no target and adds nothing, so the
// count remains 3.
TEST(ParamsCopying, AssignValuesCopiesByNameIntoEveryParameterOfThatName) {
  TParams target;
  target.ParseSQL("update t set a = :a where a = :a and b = :b", true);
  TParams source;
  source.CreateParam(host::ftUnknown, "A", host::ptInput)->AsInteger = 9;
  source.CreateParam(host::ftUnknown, "c", host::ptInput)->AsString = std::string("ignored");
  target.AssignValues(&source);
  EXPECT_EQ(target.GetItem(0)->GetAsInteger(), 9);
  EXPECT_EQ(target.GetItem(1)->GetAsInteger(), 9);
  // The type travels with the value: after ParseSQL this parameter was still ftUnknown.
  EXPECT_EQ(target.GetItem(0)->GetDataType(), host::ftInteger);
  EXPECT_TRUE(target.GetItem(2)->GetIsNull());
  EXPECT_EQ(target.GetCount(), 3);
}

// Changing the copy must not show in the source, and the copied item has to name the copy as its
// collection, since a link to the source list would tie it to the wrong owner.
TEST(ParamsCopying, AssignMakesAnIndependentCopy) {
  TParams source;
  source.CreateParam(host::ftString, "x", host::ptInput)->AsString = std::string("one");
  TParams copy;
  copy.Assign(&source);
  ASSERT_EQ(copy.GetCount(), 1);
  EXPECT_TRUE(copy.IsEqual(&source));
  copy.GetItem(0)->AsString = std::string("two");
  EXPECT_EQ(source.GetItem(0)->GetAsString(), "one");
  EXPECT_FALSE(copy.IsEqual(&source));
  EXPECT_EQ(copy.GetItem(0)->GetCollection(), &copy);
  copy.Assign(&copy);  // to itself: nothing is dropped
  ASSERT_EQ(copy.GetCount(), 1);
  EXPECT_EQ(copy.GetItem(0)->GetAsString(), "two");
}

// Names separated by semicolons pair with the array elements by position, so "a" takes element 0
// and "b" element 1. Reading gives an array in the same order, and one unknown name makes the
// whole read raise even though "a" exists.
TEST(ParamsValues, SeveralNamesReadAndWriteAVariantArray) {
  TParams params;
  params.ParseSQL("select :a, :b", true);
  params.SetParamValues("a;b", host::VarArrayOf({host::Variant(1), host::Variant("x")}));
  EXPECT_EQ(params.ParamByName("a")->GetAsInteger(), 1);
  EXPECT_EQ(params.ParamByName("b")->GetAsString(), "x");
  const host::Variant both = params.GetParamValues("a;b");
  ASSERT_TRUE(both.IsArray());
  EXPECT_EQ(both[1].AsString(), "x");
  EXPECT_THROW(params.GetParamValues("a;zz"), host::EDatabaseError);
}

// RemoveParam passes ownership to the caller and clears the parameter's collection; AddParam takes
// it back. The object itself is the same throughout, so the raw pointer p still refers to it at
// the end.
TEST(ParamsOwnership, RemoveParamHandsTheParameterBack) {
  TParams params;
  TParam *p = params.CreateParam(host::ftInteger, "p", host::ptInput);
  std::unique_ptr<TParam> removed = params.RemoveParam(p);
  ASSERT_EQ(removed.get(), p);
  EXPECT_EQ(params.GetCount(), 0);
  EXPECT_EQ(removed->GetCollection(), nullptr);
  params.AddParam(std::move(removed));
  EXPECT_EQ(params.GetItem(0), p);
  EXPECT_EQ(p->GetIndex(), 0);
}

}  // namespace
