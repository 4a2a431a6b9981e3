/*
 * Checks two building blocks: property wrappers that look like fields but call a getter and
 * setter, and sets over an enum. Gadget counts the calls to SetLevel and clamps its argument,
 * which shows whether an assignment really went through the setter. Some rules are checked with
 * static_assert, so breaking them stops the build instead of failing a test.
 */
#include "host/rtl/property.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "host/rtl/set.h"

namespace {

class Gadget {
 public:
  int GetLevel() const { return level_; }
  void SetLevel(int v) {
    ++sets;
    level_ = v < 0 ? 0 : v;  // the setter's own rule must apply
  }
  const std::string &GetLabel() const { return label_; }
  void SetLabel(const std::string &v) { label_ = v; }
  int GetDoubled() const { return level_ * 2; }

  // Each wrapper is tied to its object through this, so it has to keep pointing there when another
  // property is assigned to it.
  host::Property<&Gadget::GetLevel, &Gadget::SetLevel> Level{this};
  host::Property<&Gadget::GetLabel, &Gadget::SetLabel> Label{this};
  host::ReadOnlyProperty<&Gadget::GetDoubled> Doubled{this};
  int sets = 0;

 private:
  int level_ = 1;
  std::string label_ = "start";
};

TEST(Property, ReadsAndWritesThroughAccessors) {
  Gadget g;
  EXPECT_EQ(g.Level, 1);
  g.Level = 7;
  EXPECT_EQ(g.sets, 1);
  EXPECT_EQ(g.GetLevel(), 7);
  EXPECT_EQ(g.Doubled.get(), 14);
  g.Level = -5;
  EXPECT_EQ(g.Level.get(), 0) << "the setter's clamping is bypassed";
  int plain = g.Level;
  EXPECT_EQ(plain, 0);
}

TEST(Property, StringPropertiesCompareAndPrint) {
  Gadget g;
  g.Label = "hello";
  EXPECT_TRUE(g.Label == "hello");
  EXPECT_FALSE(g.Label == "other");
  // The arrow reaches the members of the value itself, here the string's size.
  EXPECT_EQ(g.Label->size(), 5u);
  std::ostringstream os;
  os << g.Label << '/' << g.Level;
  EXPECT_EQ(os.str(), "hello/1");
}

// A plain member-wise copy would tie b.Level to a, and the later write of 9 would land in a. The
// count of 1 shows that b's setter ran exactly once for the copy.
TEST(Property, AssigningOnePropertyToAnotherCopiesTheValue) {
  Gadget a, b;
  a.Level = 3;
  b.Level = a.Level;
  EXPECT_EQ(b.GetLevel(), 3);
  EXPECT_EQ(b.sets, 1);
  // a's value stays a's; b's property still writes to b
  b.Level = 9;
  EXPECT_EQ(a.GetLevel(), 3);
  EXPECT_EQ(b.GetLevel(), 9);
}

TEST(Property, TakesWhatItsValueIsBuiltFrom) {
  Gadget g;
  const std::string text = "label from a view";
  // std::string is built from a string_view only explicitly, so the property has to do that
  // conversion itself.
  g.Label = std::string_view(text).substr(0, 5);
  EXPECT_EQ(g.GetLabel(), "label");
  g.Level = static_cast<short>(4);
  EXPECT_EQ(g.GetLevel(), 4);
  // Values the property's type cannot be built from must not compile: no text into an int, no int
  // into a string.
  static_assert(!std::is_assignable_v<decltype(g.Level) &, std::string_view>);
  static_assert(!std::is_assignable_v<decltype(g.Label) &, int>);
  auto read = g.Label.get();  // `auto` reads the value through get()
  static_assert(std::is_same_v<decltype(read), std::string>);
  EXPECT_EQ(read, "label");
}

enum TColour { clRed, clGreen, clBlue, clBlack };
// Without these operators, clRed | clBlue would be plain integer arithmetic and not a set.
ZERK2_SET_OPERATORS(TColour)
using TColours = host::Set<TColour>;

TEST(Set, MembershipAndAlgebra) {
  TColours s = clRed | clBlue;
  EXPECT_TRUE(s.contains(clRed));
  EXPECT_FALSE(s.contains(clGreen));
  EXPECT_TRUE(s.contains(clBlue));
  TColours t{clBlue, clBlack};
  // With s = {red, blue} and t = {blue, black}, the common part is blue, the union has three
  // members and s - t leaves red.
  EXPECT_EQ(s & t, TColours(clBlue));
  EXPECT_EQ(s | t, (TColours{clRed, clBlue, clBlack}));
  EXPECT_EQ(s - t, TColours(clRed));
  EXPECT_TRUE(TColours(clBlue).subset_of(s));
  EXPECT_FALSE(t.subset_of(s));
  // Both calls change s and can be chained: {red, blue} becomes {blue}, then {green, blue}.
  s.exclude(clRed).include(clGreen);
  EXPECT_EQ(s, (TColours{clGreen, clBlue}));
  EXPECT_TRUE(TColours().empty());
  EXPECT_FALSE(s.empty());
}

}  // namespace
