// The field classes: data sizes, conversions between the typed accessors,
// Null, blob streams, and the errors of bad values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "host/db/blob_fields.h"
#include "host/db/date_fields.h"
#include "host/db/numeric_fields.h"
#include "host/db/string_field.h"
#include "host/rtl/datetime.h"
#include "host/rtl/exception.h"
#include "host/rtl/stream.h"

namespace dbtest {
namespace {

// One column for each data type under test. The size 5 on 'name' matters: it is the limit behind
// the cut text in kConversions and the data size of 6 in ClassesAndDataSizes.
std::vector<Column> AllTypes() {
  return {{"id", host::ftInteger},  {"name", host::ftString, 5}, {"qty", host::ftSmallint},
          {"price", host::ftFloat}, {"born", host::ftDate},      {"stamp", host::ftDateTime},
          {"notes", host::ftMemo},  {"data", host::ftBlob},      {"serial", host::ftAutoInc}};
}

// Opens a dataset of one row and leaves it in edit state, so a test can write to a field at once.
// A test that posts is back in browse state and must call Edit again before it writes.
class FieldTest : public ::testing::Test {
 protected:
  FieldTest() : ds(nullptr, AllTypes()) {
    // This name is the "T: " at the start of the messages in kBadValues and NamesAndLabels.
    ds.Name = "T";
    // AddRow pairs values with columns by position, so this list must follow the order of
    // AllTypes. The blob is built with an explicit length because its middle byte is zero, which
    // would end a plain literal after one byte.
    ds.AddRow(
        {1, "abc", 3, 2.5, host::VarFromDateTime(host::EncodeDate(2000, 12, 17)),
         host::VarFromDateTime(host::EncodeDate(2000, 12, 17) + host::EncodeTime(14, 5, 9, 0)),
         "memo text", std::string("\x01\x00\x02", 3), 10});
    ds.Open();
    ds.Edit();
  }
  host::TField *F(const char *name) { return ds.FieldByName(name); }
  MemoryDataSet ds;
};

TEST_F(FieldTest, FieldsIterateInOrder) {
  std::vector<std::string> names;
  for (host::TField *f : *ds.Fields) names.push_back(f->FieldName);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "qty", "price", "born", "stamp", "notes",
                                             "data", "serial"}));
  // Both 'notes' and 'data' are blobs. The search has to stop at 'notes', which again depends on
  // the iteration order.
  auto blob = std::ranges::find_if(*ds.Fields, [](host::TField *f) { return f->IsBlob(); });
  ASSERT_NE(blob, ds.Fields->end());
  EXPECT_EQ((*blob)->FieldName.get(), "notes");
  EXPECT_EQ(std::ranges::distance(*ds.Fields), ds.Fields->Count.get());
}

TEST_F(FieldTest, ClassesAndDataSizes) {
  struct Expect {
    const char *name;
    host::TFieldType type;
    int data_size;
    bool blob;
  };
  // The string takes 6 bytes for 5 characters and a terminator, and the date takes 4 as a 32-bit
  // day number. Memo and blob report 0 because their content has no fixed size and travels through
  // blob streams.
  const Expect expected[] = {
      {"id", host::ftInteger, 4, false},    {"name", host::ftString, 6, false},
      {"qty", host::ftSmallint, 2, false},  {"price", host::ftFloat, 8, false},
      {"born", host::ftDate, 4, false},     {"stamp", host::ftDateTime, 8, false},
      {"notes", host::ftMemo, 0, true},     {"data", host::ftBlob, 0, true},
      {"serial", host::ftAutoInc, 4, false}};
  for (const Expect &e : expected) {
    SCOPED_TRACE(e.name);
    host::TField *f = F(e.name);
    EXPECT_EQ(f->GetDataType(), e.type);
    EXPECT_EQ(f->GetDataSize(), e.data_size);
    EXPECT_EQ(f->IsBlob(), e.blob);
    // Field numbers count from 1 and indexes from 0. GetFieldData and its relatives in the dataset
    // rely on this when they subtract 1 to find the cell.
    EXPECT_EQ(f->GetFieldNo(), f->GetIndex() + 1);
  }
  EXPECT_NE(dynamic_cast<host::TAutoIncField *>(F("serial")), nullptr);
  EXPECT_NE(dynamic_cast<host::TDateField *>(F("born")), nullptr);
  EXPECT_NE(dynamic_cast<host::TMemoField *>(F("notes")), nullptr);
}

// One write through a typed accessor and what must be read back afterwards. A null as_string means
// the text is taken from the expected variant, which spares the memo case a literal of 5000
// characters.
struct ConversionCase {
  const char *label;
  const char *field;
  void (*write)(host::TField &);
  const char *as_string;
  host::Variant (*as_variant)();
};

// Named in the test's title by its label; gtest would print the raw bytes.
void PrintTo(const ConversionCase &c, std::ostream *os) { *os << c.label; }

class FieldConversions : public FieldTest, public ::testing::WithParamInterface<ConversionCase> {};

// Writes through one accessor, then reads the value as variant and as text, and at last from the
// stored row. Stored decodes the cell bytes without the field classes, so an error made alike in
// writing and reading a field still shows up there.
TEST_P(FieldConversions, WriteOneWayReadEveryWay) {
  const ConversionCase &c = GetParam();
  host::TField *f = F(c.field);
  c.write(*f);
  const host::Variant expected = c.as_variant();
  const host::Variant actual = f->GetAsVariant();
  // The type is checked on its own, so a right number in the wrong variant type fails even where
  // the two would compare equal.
  EXPECT_EQ(actual.VarType(), expected.VarType());
  EXPECT_TRUE(actual == expected) << actual << " vs " << expected;
  EXPECT_EQ(f->GetAsString(),
            c.as_string != nullptr ? std::string(c.as_string) : expected.AsString());
  EXPECT_FALSE(f->GetIsNull());
  ds.Post();  // and the stored row agrees
  EXPECT_TRUE(ds.Stored(0, c.field) == expected) << ds.Stored(0, c.field);
}

// Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Text is cut to the column size,
// so "toolongtext" becomes "toolo". A date field drops the time: February 29 plus 0.75 is stored
// as February 29. Day 0 is 12/30/1899, and before it the fraction still counts forward as time of
// day, so -1.25 is 6:00 on day -1 and must give 12/29/1899, not the day before. Rounding down
// would wrongly yield -2.
const ConversionCase kConversions[] = {
    {"string_text", "name", [](host::TField &f) { f.AsString = std::string("xy"); }, "xy",
     [] { return host::Variant("xy"); }},
    {"string_cut_to_size", "name", [](host::TField &f) { f.AsString = std::string("toolongtext"); },
     "toolo", [] { return host::Variant("toolo"); }},
    {"string_from_integer", "name", [](host::TField &f) { f.AsInteger = -12; }, "-12",
     [] { return host::Variant("-12"); }},
    {"integer_from_text", "id", [](host::TField &f) { f.AsString = std::string(" 42 "); }, "42",
     [] { return host::Variant(42); }},
    {"integer_rounds_half_even", "id", [](host::TField &f) { f.AsFloat = 2.5; }, "2",
     [] { return host::Variant(2); }},
    {"integer_rounds_up", "id", [](host::TField &f) { f.AsFloat = 3.5; }, "4",
     [] { return host::Variant(4); }},
    {"integer_from_variant_text", "id", [](host::TField &f) { f.Value = host::Variant("7"); }, "7",
     [] { return host::Variant(7); }},
    {"smallint", "qty", [](host::TField &f) { f.AsInteger = -32768; }, "-32768",
     [] { return host::Variant(std::int16_t{-32768}); }},
    {"float_from_text", "price", [](host::TField &f) { f.AsString = std::string("2.25"); }, "2.25",
     [] { return host::Variant(2.25); }},
    {"float_from_integer", "price", [](host::TField &f) { f.AsInteger = 3; }, "3",
     [] { return host::Variant(3.0); }},
    {"date_drops_the_time", "born",
     [](host::TField &f) { f.AsDateTime = host::EncodeDate(2024, 2, 29) + 0.75; }, "2/29/2024",
     [] { return host::VarFromDateTime(host::EncodeDate(2024, 2, 29)); }},
    {"date_before_1899", "born", [](host::TField &f) { f.AsDateTime = -1.25; }, "12/29/1899",
     [] { return host::VarFromDateTime(-1.0); }},
    {"date_from_text", "born", [](host::TField &f) { f.AsString = std::string("1/2/1999"); },
     "1/2/1999", [] { return host::VarFromDateTime(host::EncodeDate(1999, 1, 2)); }},
    {"datetime", "stamp",
     [](host::TField &f) { f.AsDateTime = host::EncodeDate(2001, 3, 4) + 0.5; },
     "3/4/2001 12:00:00", [] { return host::VarFromDateTime(host::EncodeDate(2001, 3, 4) + 0.5); }},
    {"autoinc", "serial", [](host::TField &f) { f.AsInteger = 0; }, "0",
     [] { return host::Variant(0); }},
    {"memo", "notes", [](host::TField &f) { f.AsString = std::string(5000, 'm'); }, nullptr,
     [] { return host::Variant(std::string(5000, 'm')); }},
};

// The label becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores. The same goes for the other case tables.
INSTANTIATE_TEST_SUITE_P(Cases, FieldConversions, ::testing::ValuesIn(kConversions),
                         [](const auto &p) { return std::string(p.param.label); });

TEST_F(FieldTest, ClearAndNullValues) {
  for (const char *name : {"id", "name", "qty", "price", "born", "stamp", "notes", "data"}) {
    SCOPED_TRACE(name);
    host::TField *f = F(name);
    EXPECT_FALSE(f->GetIsNull());
    f->Clear();
    EXPECT_TRUE(f->GetIsNull());
    EXPECT_TRUE(f->GetAsVariant().IsNull());
    EXPECT_EQ(f->GetAsString(), "");
  }
  // A value goes in first, so that assigning Null has something to remove. This covers the route
  // through Value, as the loop above covers Clear.
  F("id")->Value = host::Variant(5);
  F("id")->Value = host::Null();
  EXPECT_TRUE(F("id")->IsNull);
  // A null integer reads as 0, so only IsNull tells it from a stored zero such as the one in the
  // "autoinc" case.
  EXPECT_EQ(F("id")->GetAsInteger(), 0);
  ds.Post();
  EXPECT_TRUE(ds.Stored(0, "name").IsNull());
}

// A write that must raise, with the exact message where one is fixed.
struct BadValueCase {
  const char *label;
  const char *field;
  void (*write)(host::TField &);
  const char *message;  // nullptr: any conversion error
};

// Named in the test's title by its label; gtest would print the raw bytes.
void PrintTo(const BadValueCase &c, std::ostream *os) { *os << c.label; }

class FieldBadValues : public FieldTest, public ::testing::WithParamInterface<BadValueCase> {};

// A refused write must leave both the field and the edit as they were: the old value reads back,
// and the Post at the end still goes through.
TEST_P(FieldBadValues, RaiseAndKeepTheOldValue) {
  const BadValueCase &c = GetParam();
  host::TField *f = F(c.field);
  const host::Variant before = f->GetAsVariant();
  try {
    c.write(*f);
    // Reached only if the write did not raise. FAIL records the failure and returns from the test,
    // so the checks below do not run on a changed value.
    FAIL() << "accepted a bad value";
  } catch (const host::Exception &e) {
    if (c.message != nullptr) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
  EXPECT_TRUE(f->GetAsVariant() == before);
  ds.Post();
}

// 99999999999 is all digits but exceeds the 32-bit limit of 2147483647, so it gets the same
// message as "12x". 40000 fits an integer but not a smallint, and the message names the range. The
// two wrong-type accesses carry no dataset name, unlike the conversion errors.
const BadValueCase kBadValues[] = {
    {"integer_text", "id", [](host::TField &f) { f.AsString = std::string("12x"); },
     "T: '12x' is not a valid integer value for field 'id'"},
    {"integer_too_big", "id", [](host::TField &f) { f.AsString = std::string("99999999999"); },
     "T: '99999999999' is not a valid integer value for field 'id'"},
    {"smallint_range", "qty", [](host::TField &f) { f.AsInteger = 40000; },
     "T: 40000 is not a valid value for field 'qty'. The allowed range is -32768 to 32767"},
    {"float_text", "price", [](host::TField &f) { f.AsString = std::string("1.2.3"); },
     "T: '1.2.3' is not a valid floating point value for field 'price'"},
    {"date_text", "born", [](host::TField &f) { f.AsString = std::string("31/31/2000"); }, nullptr},
    {"memo_as_integer", "notes", [](host::TField &f) { f.AsInteger = 1; },
     "Cannot access field 'notes' as type Integer"},
    {"integer_as_boolean", "id", [](host::TField &f) { f.AsBoolean = true; },
     "Cannot access field 'id' as type Boolean"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FieldBadValues, ::testing::ValuesIn(kBadValues),
                         [](const auto &p) { return std::string(p.param.label); });

// The native form of a date field is a 32-bit day number, while a date-time field holds the
// TDateTime double itself. Code that reads raw field data must pick a buffer of the matching type.
TEST_F(FieldTest, DateFieldsHoldTheTimeStampDayNumber) {
  const host::TDateTime day = host::EncodeDate(2000, 12, 17);
  std::int32_t native = 0;
  ASSERT_TRUE(F("born")->GetData(&native));
  EXPECT_EQ(native, host::DateTimeToTimeStamp(day).Date);
  double stamp = 0;
  ASSERT_TRUE(F("stamp")->GetData(&stamp));
  EXPECT_DOUBLE_EQ(stamp, day + host::EncodeTime(14, 5, 9, 0));
  host::TDateTime as_date_time = 0;
  // Passing false asks for a TDateTime instead of the native form, so the buffer here has to be a
  // double and not the 32-bit integer used above.
  ASSERT_TRUE(F("born")->GetData(&as_date_time, false));
  EXPECT_EQ(as_date_time, day);
}

// A time of day is native as milliseconds since midnight: noon is 0.5 of a day, hence half of
// MSecsPerDay, and converting back gives 0.5 again. The local class exists only to give a
// date-time field the type ftTime, which DataConvert goes by.
TEST_F(FieldTest, DataConvertOfATimeOfDay) {
  class TimeField : public host::TDateTimeField {
   public:
    explicit TimeField(host::TComponent *owner) : host::TDateTimeField(owner) {
      SetDataType(host::ftTime);
    }
  } time_field(nullptr);
  const host::TDateTime noon = 0.5;
  std::int32_t native = 0;
  ds.DataConvert(&time_field, &noon, &native, true);
  EXPECT_EQ(native, host::MSecsPerDay / 2);
  // Starts at -1 so that a conversion which writes nothing cannot pass.
  host::TDateTime back = -1;
  ds.DataConvert(&time_field, &native, &back, false);
  EXPECT_DOUBLE_EQ(back, 0.5);
  EXPECT_EQ(noon, 0.5);  // the source is left alone
}

TEST_F(FieldTest, BlobStreamsCarryBytesUnchanged) {
  auto *data = dynamic_cast<host::TBlobField *>(F("data"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetAsString(), std::string("\x01\x00\x02", 3));
  EXPECT_EQ(data->GetBlobSize(), 3);
  std::string bytes;
  // 300 bytes run through the values 0 to 255 and then 0 to 43, so zeros, line ends and high bytes
  // are all covered, and the length does not fit in one byte.
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i));
  host::TMemoryStream in;
  in.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // The source stream stands at its end after WriteBuffer. The load is expected to take its whole
  // content all the same, as the size of 300 below shows.
  data->LoadFromStream(in);
  EXPECT_EQ(data->GetBlobSize(), 300);
  host::TMemoryStream out;
  data->SaveToStream(out);
  ASSERT_EQ(out.GetSize(), 300);
  EXPECT_EQ(std::memcmp(out.Memory(), bytes.data(), 300), 0);
  ds.Post();
  EXPECT_EQ(ds.Stored(0, "data").AsString(), bytes);
  EXPECT_THROW(data->LoadFromStream(in), host::EDatabaseError);  // not editing any more
}

// Null is kept apart from the content: assigning empty text leaves a value of length 0, and Clear
// is what makes the memo null. Both read as "", so a caller has to ask GetIsNull.
TEST_F(FieldTest, AnEmptyMemoIsNotNull) {
  F("notes")->AsString = std::string();
  EXPECT_FALSE(F("notes")->GetIsNull());
  EXPECT_EQ(F("notes")->GetAsString(), "");
  F("notes")->Clear();
  EXPECT_TRUE(F("notes")->GetIsNull());
}

TEST_F(FieldTest, FieldChangesNotifyOnChange) {
  std::vector<std::string> changed;
  // The handler reads the field back, so the list proves two things: it runs once per assignment,
  // and it runs after the new value is in place.
  F("name")->OnChange = [&](host::TField *f) { changed.push_back(f->GetAsString()); };
  F("name")->AsString = std::string("a");
  F("name")->AsString = std::string("b");
  EXPECT_EQ(changed, (std::vector<std::string>{"a", "b"}));
}

TEST_F(FieldTest, TextGoesThroughOnGetText) {
  // The display flag tells the handler which text is wanted: GetText passes false and gets "2.5",
  // GetDisplayText passes true and gets "$2.5".
  F("price")->OnGetText = [](host::TField *f, std::string &text, bool display) {
    text = (display ? "$" : "") + f->GetAsString();
  };
  EXPECT_EQ(F("price")->GetText(), "2.5");
  EXPECT_EQ(F("price")->GetDisplayText(), "$2.5");
  // 'id' has no text handler, so the text "8" is converted as it would be through AsString.
  F("id")->Text = std::string("8");
  EXPECT_EQ(F("id")->GetAsInteger(), 8);
}

TEST_F(FieldTest, NamesAndLabels) {
  EXPECT_EQ(F("price")->GetDisplayLabel(), "price");
  F("price")->DisplayLabel = std::string("Unit price");
  EXPECT_EQ(F("price")->GetDisplayName(), "Unit price");
  // Lookup by name ignores case. FindField answers a missing name with null, whereas FieldByName
  // raises.
  EXPECT_EQ(ds.FindField("PRICE"), F("price"));
  EXPECT_EQ(ds.FindField("nothing"), nullptr);
  try {
    ds.FieldByName("nothing");
    FAIL() << "found a field that is not there";
  } catch (const host::EDatabaseError &e) {
    EXPECT_EQ(e.Message, "T: Field 'nothing' not found");
  }
  // Numbers start at 1, so 4 is the fourth column, 'price'.
  EXPECT_EQ(ds.FieldByNumber(4), F("price"));
  std::vector<host::TField *> list;
  // Names are separated by semicolons, blanks around them are dropped, and the result keeps the
  // order of the list rather than that of the columns.
  ds.GetFieldList(list, "qty; id");
  EXPECT_EQ(list, (std::vector<host::TField *>{F("qty"), F("id")}));
  EXPECT_THROW(F("id")->FieldName = std::string("name"), host::EDatabaseError);  // open, and taken
}

// Serves field values from a row outside the window while Serving is set,
// as a dataset applying cached changes serves the rows it applies.
class ServingDataSet : public MemoryDataSet {
 public:
  using MemoryDataSet::GetFieldData;
  using MemoryDataSet::MemoryDataSet;
  // Not owned: the row must outlive its use here. Null switches back to the normal record buffers.
  const Row *Serving = nullptr;
  bool GetFieldData(host::TField *Field, void *Buffer) override {
    if (Serving == nullptr) return MemoryDataSet::GetFieldData(Field, Buffer);
    const Cell &cell = Serving->cells.at(static_cast<std::size_t>(Field->GetFieldNo() - 1));
    if (cell.null) return false;
    // A null Buffer only asks whether there is a value. Otherwise the whole cell is copied, so the
    // buffer must have room for the field's data size.
    if (Buffer != nullptr) std::memcpy(Buffer, cell.bytes.data(), cell.bytes.size());
    return true;
  }
};

// A field must ask its dataset for data even when the dataset is empty. If the accessors answered
// null as soon as IsEmpty is true, the last two checks would fail.
TEST(FieldValuesOfAnEmptyDataset, AreTheDatasetsToServe) {
  ServingDataSet ds(nullptr, StandardColumns());
  FillStandardRows(ds, 1);
  ds.Open();
  // This has to be a copy, since Delete destroys the Row object along with its cells.
  const Row kept = *ds.Rows().front();
  ds.Delete();
  ASSERT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.FieldByName("id")->GetIsNull());  // nothing in the window
  ds.Serving = &kept;
  EXPECT_EQ(ds.FieldByName("id")->GetAsInteger(), 1);
  EXPECT_EQ(ds.FieldByName("name")->GetAsString(), "n1");
}

// Both reading and writing need a dataset to go to, and without one they must raise a database
// error rather than follow a null pointer.
TEST(FieldWithoutDataSet, RaisesInsteadOfCrashing) {
  host::TIntegerField field(nullptr);
  field.FieldName = std::string("loose");
  EXPECT_THROW(field.GetAsInteger(), host::EDatabaseError);
  EXPECT_THROW(field.AsInteger = 1, host::EDatabaseError);
}

}  // namespace
}  // namespace dbtest
