// Opening and closing a dataset: buffers asked for, field definitions and
// default fields, events, and a failing open.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "host/db/field.h"
#include "host/db/numeric_fields.h"
#include "host/db/string_field.h"
#include "host/rtl/exception.h"

namespace dbtest {
namespace {

// Checks what Open asks of the in-memory dataset, what it builds, and what Close gives back. The
// fixture supplies a closed dataset with four columns and no rows, so a test adds its rows and
// connects any grid link before calling Open. The link's buffer count sets how many records Open
// fetches; without a link it fetches one. A parameterised group then runs record operations on a
// closed dataset and compares the error text, and the last tests cover opening that is put off
// until loading ends.
TEST_F(DataSetTest, OpenWithoutLinksAsksForOneRecord) {
  FillStandardRows(*ds, 20);
  ds->Open();
  EXPECT_TRUE(ds->Active);
  EXPECT_EQ(ds->GetState(), host::dsBrowse);
  EXPECT_EQ(ds->GetBufferCount(), 1);
  EXPECT_EQ(ds->GetBufferedRecordCount(), 1);
  EXPECT_EQ(ds->GetRecordCalls, 1);
  EXPECT_EQ(CurrentId(), 1);
  EXPECT_TRUE(ds->Bof);
  EXPECT_FALSE(ds->Eof);
}

TEST_F(DataSetTest, OpenWithAGridLinkFillsItsRows) {
  FillStandardRows(*ds, 20);
  host::TDataSource source(nullptr);
  // The chain is dataset, source, link. It must be complete before Open, because the window of ten
  // is filled during the open.
  source.DataSet = ds.get();
  RecordingLink grid(10);
  grid.DataSource = &source;
  ds->Open();
  EXPECT_EQ(ds->GetBufferCount(), 10);
  EXPECT_EQ(ds->GetBufferedRecordCount(), 10);
  // One fetch for each visible row: ten calls for a table of 20, so the rest of the table is not
  // read ahead.
  EXPECT_EQ(ds->GetRecordCalls, 10);
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Reading the visible ids moves the active record through the window and puts it back, so 0 here
  // also shows that the dataset is still on its first row.
  EXPECT_EQ(grid.GetActiveRecord(), 0);
}

TEST_F(DataSetTest, OpenOnAnEmptyTableShowsAnEmptyDataset) {
  ds->Open();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Bof);
  EXPECT_TRUE(ds->Eof);
  // The fields exist even without a row to read from. They report null or an empty string instead
  // of raising an error.
  EXPECT_TRUE(ds->FieldByName("id")->GetIsNull());
  EXPECT_EQ(ds->FieldByName("name")->GetAsString(), "");
  EXPECT_EQ(ds->GetBookmark(), nullptr);
  EXPECT_EQ(ds->GetBookmarkStr(), "");
}

TEST_F(DataSetTest, DefaultFieldsFollowTheFieldDefinitions) {
  ds->Open();
  ASSERT_EQ(ds->FieldCount, 4);
  EXPECT_EQ(ds->GetFieldDefs()->GetCount(), 4);
  // The column is defined as "id"; finding it as "ID" shows that lookup by name ignores case.
  auto *id = ds->FieldByName("ID");
  EXPECT_NE(dynamic_cast<host::TIntegerField *>(id), nullptr);
  EXPECT_EQ(id->GetFieldNo(), 1);
  EXPECT_TRUE(id->Required);
  EXPECT_EQ(id->GetOwner(), ds.get());
  auto *name = dynamic_cast<host::TStringField *>(ds->FieldByName("name"));
  // An assertion rather than an expectation, because the next lines dereference the pointer.
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetSize(), 10);
  // A char(10) field needs 11 bytes: ten characters and the terminating zero.
  EXPECT_EQ(name->GetDataSize(), 11);
  EXPECT_EQ(ds->FieldByName("price")->GetDataSize(), 8);
  EXPECT_EQ(ds->FieldByName("qty")->GetDataSize(), 2);
  EXPECT_EQ(ds->FieldByName("qty")->GetDataType(), host::ftSmallint);
  EXPECT_TRUE(ds->GetDefaultFields());
  EXPECT_EQ(ds->GetBookmarkSize(), static_cast<int>(sizeof(void *)));
}

TEST_F(DataSetTest, CloseDestroysDefaultFieldsAndFreesEveryBuffer) {
  FillStandardRows(*ds, 5);
  host::TDataSource source(nullptr);
  source.DataSet = ds.get();
  RecordingLink grid(4);
  grid.DataSource = &source;
  ds->Open();
  EXPECT_EQ(ds->LiveBuffers, 5);  // four in the window and the spare
  ds->Close();
  EXPECT_FALSE(ds->Active);
  EXPECT_EQ(ds->FieldCount, 0);
  // Zero means that each buffer handed out was returned, the spare one included.
  EXPECT_EQ(ds->LiveBuffers, 0);
  EXPECT_EQ(ds->GetBufferCount(), 0);
  ds->Open();
  // Reading the id by name after a second Open shows that the destroyed default fields were built
  // again.
  EXPECT_EQ(CurrentId(), 1);
}

TEST_F(DataSetTest, HiddenDefinitionsGetNoDefaultField) {
  class Hiding : public MemoryDataSet {
   public:
    using MemoryDataSet::MemoryDataSet;
    // The inherited method must run first, since it creates the definitions. Item 0 is then the
    // "id" column, and marking it hidden leaves three of the four columns to become fields.
    void InternalInitFieldDefs() override {
      MemoryDataSet::InternalInitFieldDefs();
      GetFieldDefs()->GetItem(0)->Attributes.include(host::faHiddenCol);
    }
  } hiding(nullptr, StandardColumns());
  hiding.Open();
  // FindField returns null for a missing name, where FieldByName would raise an error.
  EXPECT_EQ(hiding.FindField("id"), nullptr);
  EXPECT_NE(hiding.FindField("name"), nullptr);
  EXPECT_EQ(hiding.FieldCount, 3);
}

TEST_F(DataSetTest, OpenAndCloseEventsRunInOrder) {
  FillStandardRows(*ds, 2);
  std::vector<std::string> order;
  ds->BeforeOpen = [&](host::TDataSet *) { order.push_back("before open"); };
  // The handlers note Active as well as their turn: the dataset already counts as open in
  // AfterOpen and still does in BeforeClose.
  ds->AfterOpen = [&](host::TDataSet *d) {
    order.push_back(std::string("after open ") + (d->Active ? "active" : "inactive"));
  };
  ds->AfterScroll = [&](host::TDataSet *) { order.push_back("after scroll"); };
  ds->BeforeClose = [&](host::TDataSet *d) {
    order.push_back(std::string("before close ") + (d->Active ? "active" : "inactive"));
  };
  ds->AfterClose = [&](host::TDataSet *) { order.push_back("after close"); };
  ds->Open();
  ds->Close();
  // Opening positions the dataset on a record, which accounts for the single scroll event after
  // AfterOpen. Closing adds no scroll.
  EXPECT_EQ(order, (std::vector<std::string>{"before open", "after open active", "after scroll",
                                             "before close active", "after close"}));
}

TEST_F(DataSetTest, AFailingOpenLeavesTheDatasetClosedAndReusable) {
  FillStandardRows(*ds, 3);
  // Makes a single open fail; the second Open below then succeeds without any resetting.
  ds->FailOpen = 1;
  EXPECT_THROW(ds->Open(), host::EDatabaseError);
  EXPECT_FALSE(ds->Active);
  EXPECT_EQ(ds->GetState(), host::dsInactive);
  EXPECT_EQ(ds->LiveBuffers, 0);
  ds->Open();
  EXPECT_EQ(AllIds(), (std::vector<int>{1, 2, 3}));
}

struct ClosedCase {
  const char *label;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*run)(MemoryDataSet &);
  const char *message;
};

// Named in the test's title by its label; gtest would print the raw bytes.
void PrintTo(const ClosedCase &c, std::ostream *os) { *os << c.label; }

class ClosedDataSet : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedDataSet, RefusesRecordOperations) {
  MemoryDataSet ds(nullptr, StandardColumns());
  // The name becomes the prefix of the error messages, so the expected texts depend on it.
  ds.Name = "Table1";
  FillStandardRows(ds, 3);
  try {
    GetParam().run(ds);
    // FAIL returns from the test instead of throwing, so the catch below cannot swallow it.
    FAIL() << "no error";
  } catch (const host::EDatabaseError &e) {
    EXPECT_EQ(e.Message, GetParam().message);
  }
  ds.Open();  // still usable
  EXPECT_EQ(ds.FieldByName("id")->GetAsInteger(), 1);
}

// Most operations check that the dataset is open. Post checks for edit or insert mode instead, and
// FieldByName finds nothing because the default fields exist only while the dataset is open, so
// these two give other messages.
const ClosedCase kClosedCases[] = {
    {"next", [](MemoryDataSet &d) { d.Next(); },
     "Table1: Cannot perform this operation on a closed dataset"},
    {"first", [](MemoryDataSet &d) { d.First(); },
     "Table1: Cannot perform this operation on a closed dataset"},
    {"last", [](MemoryDataSet &d) { d.Last(); },
     "Table1: Cannot perform this operation on a closed dataset"},
    {"edit", [](MemoryDataSet &d) { d.Edit(); },
     "Table1: Cannot perform this operation on a closed dataset"},
    {"insert", [](MemoryDataSet &d) { d.Insert(); },
     "Table1: Cannot perform this operation on a closed dataset"},
    {"append", [](MemoryDataSet &d) { d.Append(); },
     "Table1: Cannot perform this operation on a closed dataset"},
    {"delete", [](MemoryDataSet &d) { d.Delete(); },
     "Table1: Cannot perform this operation on a closed dataset"},
    {"locate", [](MemoryDataSet &d) { d.Locate("id", 1, {}); },
     "Table1: Cannot perform this operation on a closed dataset"},
    {"post", [](MemoryDataSet &d) { d.Post(); }, "Table1: Dataset not in edit or insert mode"},
    {"field_by_name", [](MemoryDataSet &d) { d.FieldByName("id"); },
     "Table1: Field 'id' not found"},
};

// The label becomes part of the test name, so labels must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ClosedDataSet, ::testing::ValuesIn(kClosedCases),
                         [](const auto &p) { return std::string(p.param.label); });

}  // namespace
}  // namespace dbtest

namespace dbtest {
namespace {

TEST_F(DataSetTest, ActiveSetWhileLoadingOpensWhenLoadingEnds) {
  FillStandardRows(*ds, 2);
  ds->BeginLoading();
  ds->Active = true;
  // While loading, setting Active only records the wish; the open itself happens in EndLoading.
  EXPECT_FALSE(ds->Active);
  ds->EndLoading();
  EXPECT_TRUE(ds->Active);
  EXPECT_EQ(CurrentId(), 1);
}

TEST_F(DataSetTest, AnOpenThatFailsWhileLoadingIsRaisedWhenLoadingEnds) {
  ds->FailOpen = 1;
  ds->BeginLoading();
  // This assignment does not throw although an open is set to fail, because nothing is opened yet.
  // The error comes out of EndLoading.
  ds->Active = true;
  EXPECT_THROW(ds->EndLoading(), host::EDatabaseError);
  EXPECT_FALSE(ds->Active);
}

}  // namespace
}  // namespace dbtest
