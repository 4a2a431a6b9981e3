// Calculated fields kept by the framework beside each record buffer, and
// persistent fields made by the application.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "host/db/numeric_fields.h"
#include "host/db/string_field.h"
#include "host/rtl/exception.h"

namespace dbtest {
namespace {

// Six rows under a grid of four, with a persistent field for each of the four columns and two
// calculated ones. Row n has price 1.5n and quantity 10n, so its total is 15n².
class CalcFieldTest : public ::testing::Test {
 protected:
  CalcFieldTest() : form(nullptr), ds(&form, StandardColumns()), source(nullptr), grid(4) {
    ds.Name = "Orders";
    FillStandardRows(ds, 6);
    // The fields have to be attached before Open. A dataset without any makes default fields of
    // its own, which would not include the calculated ones.
    Add<host::TIntegerField>("id");
    Add<host::TStringField>("name")->Size = 10;
    Add<host::TFloatField>("price");
    Add<host::TSmallintField>("qty");
    total = Add<host::TFloatField>("total");
    // A calculated field has no column behind it. Left as a data field, it would stop the open, as
    // the "ghost" field below does.
    total->FieldKind = host::fkCalculated;
    label = Add<host::TStringField>("label");
    label->FieldKind = host::fkCalculated;
    label->Size = 20;
    ds.OnCalcFields = [this](host::TDataSet *d) {
      ++calc_runs;
      // Counted rather than asserted in the handler, so that a single check at the end covers
      // every run.
      if (d->GetState() != host::dsCalcFields) ++wrong_state;
      d->FieldByName("total")->AsFloat =
          d->FieldByName("price")->GetAsFloat() * d->FieldByName("qty")->GetAsInteger();
      d->FieldByName("label")->AsString = "#" + d->FieldByName("id")->GetAsString();
    };
    source.DataSet = &ds;
    grid.DataSource = &source;
    ds.Open();
  }

  template <class F>
  F *Add(const char *name) {
    auto *field = new F(&form);  // owned by the form, as persistent fields are
    field->FieldName = std::string(name);
    // Set after FieldName, because attaching compares the name with those already in the dataset
    // and refuses a duplicate.
    field->DataSet = &ds;
    return field;
  }

  // Declared first, since the dataset and the fields take its address, and so destroyed last.
  host::TComponent form;
  MemoryDataSet ds;
  host::TDataSource source;
  RecordingLink grid;
  host::TField *total = nullptr;
  host::TField *label = nullptr;
  int calc_runs = 0;
  int wrong_state = 0;
};

TEST_F(CalcFieldTest, EveryBufferedRecordHasItsOwnValues) {
  EXPECT_FALSE(ds.GetDefaultFields());
  EXPECT_EQ(ds.FieldCount, 6);
  // No column number exists for a calculated field, so it reports -1.
  EXPECT_EQ(total->GetFieldNo(), -1);
  std::vector<double> totals;
  std::vector<std::string> labels;
  const int saved = grid.GetActiveRecord();
  for (int i = 0; i < grid.GetRecordCount(); ++i) {
    // Points the link at another buffered row without moving the dataset, so each read shows the
    // values kept with that row's buffer. The saved row is put back before the dataset moves.
    grid.SetActiveRecord(i);
    totals.push_back(total->GetAsFloat());
    labels.push_back(label->GetAsString());
  }
  grid.SetActiveRecord(saved);
  EXPECT_EQ(totals, (std::vector<double>{15.0, 60.0, 135.0, 240.0}));
  EXPECT_EQ(labels, (std::vector<std::string>{"#1", "#2", "#3", "#4"}));
  for (ds.First(); !ds.Eof; ds.Next()) {
    const int id = ds.FieldByName("id")->GetAsInteger();
    // Exact comparison works because these products have exact double values, for example 9.0 * 60
    // = 540 for id 6.
    EXPECT_EQ(total->GetAsFloat(), id * 1.5 * id * 10);
  }
  EXPECT_GT(calc_runs, 0);
  EXPECT_EQ(wrong_state, 0);
  EXPECT_EQ(ds.GetState(), host::dsBrowse);
}

TEST_F(CalcFieldTest, ChangingADataFieldRecalculates) {
  ds.Edit();
  const int before = calc_runs;
  // The recalculation happens on the assignment, without waiting for Post: 1.5 * 2 gives 3.0.
  // Cancel brings back quantity 10 and with it 15.0.
  ds.FieldByName("qty")->AsInteger = 2;
  EXPECT_GT(calc_runs, before);
  EXPECT_EQ(total->GetAsFloat(), 3.0);
  ds.Cancel();
  EXPECT_EQ(total->GetAsFloat(), 15.0);
}

TEST_F(CalcFieldTest, CalculatedFieldsAreWrittenOnlyByOnCalcFields) {
  ds.Edit();
  // EXPECT_THROW would not give access to the message, which has to name both the dataset and the
  // field.
  try {
    total->AsFloat = 1.0;
    FAIL() << "wrote a calculated field";
  } catch (const host::EDatabaseError &e) {
    EXPECT_EQ(e.Message, "Orders: Field 'total' cannot be modified");
  }
  ds.Cancel();
  EXPECT_FALSE(total->GetCanModify());
  EXPECT_TRUE(ds.FieldByName("qty")->GetCanModify());
}

TEST_F(CalcFieldTest, LocateAndLookupSeeCalculatedValues) {
  EXPECT_TRUE(ds.Locate("total", 240.0, {}));
  EXPECT_EQ(ds.FieldByName("id")->GetAsInteger(), 4);
  // Two result fields give an array in the order asked for, so [1] is the total of id 5: 7.5 * 50
  // = 375.
  EXPECT_EQ(ds.Lookup("id", 5, "label;total")[1].AsDouble(), 375.0);
  EXPECT_EQ(ds.Lookup("label", "#6", "id").AsInteger(), 6);
  // The lookups ran through other records, yet the current one and its calculated total are those
  // that Locate left.
  EXPECT_EQ(ds.FieldByName("id")->GetAsInteger(), 4);
  EXPECT_EQ(total->GetAsFloat(), 240.0);
}

TEST_F(CalcFieldTest, AFieldDestroyedFirstLeavesTheDataset) {
  ds.Close();
  // The field takes itself out of the dataset's list when destroyed, so the count drops from six
  // to five.
  delete label;
  label = nullptr;
  EXPECT_EQ(ds.FieldCount, 5);
  // The fixture's handler also writes "label", which no longer exists, so it has to be replaced
  // before records are read again.
  ds.OnCalcFields = [](host::TDataSet *d) { d->FieldByName("total")->AsFloat = 1; };
  ds.Open();
  EXPECT_EQ(total->GetAsFloat(), 1.0);
}

TEST_F(CalcFieldTest, FieldsOfAnOpenDatasetCannotBeMoved) {
  MemoryDataSet other(nullptr, StandardColumns());
  EXPECT_THROW(total->DataSet = &other, host::EDatabaseError);
  EXPECT_EQ(total->GetDataSet(), &ds);
  auto *extra = new host::TIntegerField(&form);
  extra->FieldName = std::string("qty");
  // With the dataset closed, the duplicate name is the only reason left for the refusal.
  ds.Close();
  EXPECT_THROW(extra->DataSet = &ds, host::EDatabaseError);  // the name is taken
  EXPECT_EQ(extra->GetDataSet(), nullptr);
}

TEST(PersistentFields, AFieldWithoutADefinitionStopsTheOpen) {
  MemoryDataSet ds(nullptr, StandardColumns());
  ds.Name = "T";
  host::TIntegerField ghost(nullptr);
  ghost.FieldName = std::string("ghost");
  ghost.DataSet = &ds;
  try {
    ds.Open();
    FAIL() << "opened with a field that matches no column";
  } catch (const host::EDatabaseError &e) {
    EXPECT_EQ(e.Message, "T: Field 'ghost' not found");
  }
  EXPECT_FALSE(ds.Active);
  // With its only persistent field detached, the dataset goes back to default fields and opens.
  ghost.DataSet = nullptr;
  ds.Open();
  EXPECT_TRUE(ds.GetDefaultFields());
}

}  // namespace
}  // namespace dbtest
