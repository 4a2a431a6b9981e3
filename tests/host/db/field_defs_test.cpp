// Field definitions and the field type enumeration.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "host/db/field_type.h"
#include "host/rtl/exception.h"

namespace dbtest {
namespace {

// Pins down the numbers and names of the field types, then tests field definitions and the fields
// made from them. Definitions are first built by hand and copied, then turned into fields by Open,
// which fails for a type that has no field class. The closing tests use an open dataset to read,
// write and clear several fields of one record at once.
TEST(FieldTypes, OrdinalsAreTheClassicOnes) {
  struct Expect {
    host::TFieldType type;
    int ordinal;
    const char *name;
  };
  const Expect expected[] = {
      {host::ftUnknown, 0, "ftUnknown"},
      {host::ftString, 1, "ftString"},
      {host::ftSmallint, 2, "ftSmallint"},
      {host::ftInteger, 3, "ftInteger"},
      {host::ftWord, 4, "ftWord"},
      {host::ftBoolean, 5, "ftBoolean"},
      {host::ftFloat, 6, "ftFloat"},
      {host::ftCurrency, 7, "ftCurrency"},
      {host::ftBCD, 8, "ftBCD"},
      {host::ftDate, 9, "ftDate"},
      {host::ftTime, 10, "ftTime"},
      {host::ftDateTime, 11, "ftDateTime"},
      {host::ftBytes, 12, "ftBytes"},
      {host::ftVarBytes, 13, "ftVarBytes"},
      {host::ftAutoInc, 14, "ftAutoInc"},
      {host::ftBlob, 15, "ftBlob"},
      {host::ftMemo, 16, "ftMemo"},
      {host::ftGraphic, 17, "ftGraphic"},
      {host::ftFmtMemo, 18, "ftFmtMemo"},
      {host::ftParadoxOle, 19, "ftParadoxOle"},
      {host::ftDBaseOle, 20, "ftDBaseOle"},
      {host::ftTypedBinary, 21, "ftTypedBinary"},
      {host::ftCursor, 22, "ftCursor"},
  };
  for (const Expect &e : expected) {
    EXPECT_EQ(static_cast<int>(e.type), e.ordinal) << e.name;
    EXPECT_EQ(host::FieldTypeName(e.type), e.name);
  }
  // A value outside the enumeration gets the name of the unknown type instead of an error.
  EXPECT_EQ(host::FieldTypeName(static_cast<host::TFieldType>(200)), "ftUnknown");
  EXPECT_TRUE(host::IsBlobFieldType(host::ftMemo));
  EXPECT_FALSE(host::IsBlobFieldType(host::ftString));
}

TEST(FieldDefs, AddFindAndClear) {
  MemoryDataSet ds(nullptr);
  // The collection puts its dataset's name in front of its error messages, which gives the "T: "
  // expected below.
  ds.Name = "T";
  host::TFieldDefs &defs = *ds.GetFieldDefs();
  host::TFieldDef *a = defs.Add("a", host::ftInteger);
  // Creates an empty definition that is already in the collection and numbered; name, type and
  // size are filled in afterwards.
  host::TFieldDef *b = defs.AddFieldDef();
  b->Name = "B";
  b->DataType = host::ftString;
  b->Size = 8;
  EXPECT_EQ(a->FieldNo, 1);
  EXPECT_EQ(b->FieldNo, 2);
  // Index counts from 0 and FieldNo from 1, so the second definition has index 1 and number 2.
  EXPECT_EQ(b->GetIndex(), 1);
  EXPECT_EQ(defs.IndexOf("b"), 1);
  // IndexOf reports a missing name as -1, while Find raises an error. Both ignore case.
  EXPECT_EQ(defs.IndexOf("c"), -1);
  EXPECT_EQ(defs.Find("A"), a);
  try {
    defs.Find("c");
    FAIL() << "found a definition that is not there";
  } catch (const host::EDatabaseError &e) {
    EXPECT_EQ(e.Message, "T: Field 'c' not found");
  }
  // Names must be unique within the collection, even when the type differs.
  EXPECT_THROW(defs.Add("a", host::ftFloat), host::EDatabaseError);
  // With two definitions the valid indexes are 0 and 1, so 2 is just past the end.
  EXPECT_THROW(defs.GetItem(2), host::EDatabaseError);
  defs.Assign(&defs);  // to itself: nothing is dropped
  ASSERT_EQ(defs.GetCount(), 2);
  host::TFieldDefs copy(nullptr);
  copy.Assign(&defs);
  ASSERT_EQ(copy.GetCount(), 2);
  EXPECT_EQ(copy.GetItem(1)->Size, 8);
  defs.Clear();
  EXPECT_EQ(defs.Count, 0);
  // The copy has definitions of its own, so clearing the source does not affect it.
  EXPECT_EQ(copy.GetItem(0)->Name, "a");
}

TEST(FieldDefs, ATypeWithoutAFieldClassCannotMakeAField) {
  // The integer column comes first on purpose: its field is already made when the boolean one
  // fails, so there is something to clean up.
  MemoryDataSet ds(nullptr, {{"id", host::ftInteger}, {"flag", host::ftBoolean}});
  ds.Name = "T";
  try {
    ds.Open();
    FAIL() << "made a field of a type without a class";
  } catch (const host::EDatabaseError &e) {
    EXPECT_EQ(e.Message, "T: Field 'flag' is of an unknown type");
  }
  EXPECT_FALSE(ds.Active);
  EXPECT_EQ(ds.FieldCount, 0);  // the fields made before the failure are gone
}

TEST_F(DataSetTest, FieldValuesBySeveralNames) {
  FillStandardRows(*ds, 2);
  ds->Open();
  // Names separated by semicolons give an array with the values in the order of the names.
  const host::Variant values = ds->GetFieldValue("id;name");
  ASSERT_TRUE(values.IsArray());
  EXPECT_EQ(values[0].AsInteger(), 1);
  EXPECT_EQ(values[1].AsString(), "n1");
  ds->Edit();
  // The values are paired with the names by position: "z" goes to name and 3 to qty. A single name
  // takes a plain value, as in the next call.
  ds->SetFieldValue("name;qty", host::VarArrayOf({"z", 3}));
  ds->SetFieldValue("price", 9.5);
  ds->Post();
  EXPECT_EQ(ds->Stored(0, "name").AsString(), "z");
  EXPECT_EQ(ds->Stored(0, "qty").AsInteger(), 3);
  EXPECT_EQ(ds->Stored(0, "price").AsDouble(), 9.5);
}

TEST_F(DataSetTest, ClearFieldsEmptiesTheRecordBeingEdited) {
  FillStandardRows(*ds, 2);
  ds->Open();
  // Clearing is a write, so it is refused in browse state.
  EXPECT_THROW(ds->ClearFields(), host::EDatabaseError);
  ds->Edit();
  ds->ClearFields();
  EXPECT_TRUE(ds->FieldByName("name")->GetIsNull());
  EXPECT_TRUE(ds->FieldByName("id")->GetIsNull());
  // The required id was cleared along with the rest and must be set again before the post can
  // succeed.
  ds->FieldByName("id")->AsInteger = 1;
  ds->Post();
  EXPECT_TRUE(ds->Stored(0, "name").IsNull());
  // The cleared record was edited in place, so the number of rows stays at two.
  EXPECT_EQ(ds->Rows().size(), 2u);
}

}  // namespace
}  // namespace dbtest
