// InsertRecord and AppendRecord: the record is made in insert state with
// its values already in the active buffer and handed to InternalAddRecord
// in one piece; a failure anywhere leaves no part of it behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "host/rtl/exception.h"

namespace dbtest {
namespace {

// Reads the values through the fields while InternalAddRecord runs, as a
// dataset that binds field values to an INSERT statement does.
class FieldReadingDataSet : public MemoryDataSet {
 public:
  using MemoryDataSet::MemoryDataSet;
  // Holds one "id/name/price" entry for each InternalAddRecord call, with the price reduced to
  // "null" or "set".
  std::vector<std::string> seen;

 protected:
  void InternalAddRecord(host::TRecordBuffer Buffer, bool Append) override {
    // The fields are read before the base class stores the row, so an entry shows what the active
    // buffer held on arrival, not what was read back after the insert.
    seen.push_back(FieldByName("id")->GetAsString() + "/" + FieldByName("name")->GetAsString() +
                   "/" + (FieldByName("price")->GetIsNull() ? "null" : "set"));
    MemoryDataSet::InternalAddRecord(Buffer, Append);
  }
};

// Leaves InternalAddRecord to the framework's default.
class PostingDataSet : public MemoryDataSet {
 public:
  using MemoryDataSet::MemoryDataSet;

 protected:
  void InternalAddRecord(host::TRecordBuffer Buffer, bool Append) override {
    // The qualified call skips MemoryDataSet's own override, so a row reaches the store only by
    // what the framework's default does with it.
    host::TDataSet::InternalAddRecord(Buffer, Append);
  }
};

// Opens three rows, ids 1 to 3, under a grid of the same height. The calls made by opening are
// therefore already in ds->Calls when a test body starts.
class AddRecordTest : public DataSetTest {
 protected:
  void SetUp() override {
    FillStandardRows(*ds, 3);
    source.DataSet = ds.get();
    grid.DataSource = &source;
    ds->Open();
  }
  int CallsOf(const std::string &name) {
    int n = 0;
    // rfind with position 0 can match only at the start of the entry, so this counts by prefix:
    // "InternalAddRecord" also counts "InternalAddRecord insert".
    for (const std::string &call : ds->Calls) n += call.rfind(name, 0) == 0 ? 1 : 0;
    return n;
  }
  // Declared before the grid that points to it, so it is destroyed after the grid.
  host::TDataSource source{nullptr};
  RecordingLink grid{3};
};

TEST_F(AddRecordTest, TheNewRecordIsStoredInPlaceAndBecomesCurrent) {
  // Makes id 2 current, so that the insert has to land between 1 and 2 and cannot pass by landing
  // at either end.
  ds->Next();
  ds->InsertRecord({7, "seven"});
  EXPECT_EQ(StoredIds(), (std::vector<int>{1, 7, 2, 3}));
  EXPECT_EQ(CurrentId(), 7);
  EXPECT_EQ(ds->GetState(), host::dsBrowse);
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{1, 7, 2}));
  // Values go to the fields in order: id 8, a Null name, price 2.5. The grid then has to scroll to
  // 2, 3, 8 to show the new last row.
  ds->AppendRecord({8, host::Null(), 2.5});
  EXPECT_EQ(StoredIds(), (std::vector<int>{1, 7, 2, 3, 8}));
  EXPECT_EQ(CurrentId(), 8);
  EXPECT_TRUE(ds->Stored(4, "name").IsNull());
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{2, 3, 8}));
  // Handed over once each, as the active buffer in insert state, and never
  // through the one-step operations of Insert and Post.
  EXPECT_EQ(CallsOf("InternalAddRecord insert"), 1);
  EXPECT_EQ(CallsOf("InternalAddRecord append"), 1);
  EXPECT_EQ(CallsOf("InternalAddRecord") - 2, CallsOf("InternalAddRecord (not"));
  EXPECT_EQ(CallsOf("InternalInsert"), 0);
  EXPECT_EQ(CallsOf("InternalPost"), 0);
}

TEST(AddRecordValues, AreInTheFieldsWhenInternalAddRecordRuns) {
  FieldReadingDataSet ds(nullptr, StandardColumns());
  FillStandardRows(ds, 2);
  ds.Open();
  // The handler has to run before the given values are applied. In the other order its 1.0 would
  // overwrite the explicit Null of the second record and the last entry would read "6/six/set".
  ds.OnNewRecord = [](host::TDataSet *d) { d->FieldByName("price")->AsFloat = 1.0; };
  ds.InsertRecord({5, "five"});
  ds.AppendRecord({6, "six", host::Null()});
  // OnNewRecord's default stays where no value is given; a Null value clears it.
  EXPECT_EQ(ds.seen, (std::vector<std::string>{"5/five/set", "6/six/null"}));
}

TEST(AddRecordDefault, PostsThroughInternalPost) {
  PostingDataSet ds(nullptr, StandardColumns());
  FillStandardRows(ds, 2);
  ds.Open();
  ds.Calls.clear();
  ds.AppendRecord({3, "three"});
  EXPECT_EQ(ds.Rows().size(), 3u);
  // Rows are counted from zero, so the appended third row is row 2.
  EXPECT_EQ(ds.Stored(2, "name").AsString(), "three");
  EXPECT_EQ(ds.FieldByName("id")->GetAsInteger(), 3);
}

TEST_F(AddRecordTest, EventsInOrder) {
  std::vector<std::string> events;
  // Builds a handler for each event. The inner lambda outlives this call, so it copies the name,
  // while all the handlers share the one events vector by reference.
  const auto note = [&events](const char *name) {
    return [&events, name](host::TDataSet *d) {
      // The suffix records the state at the moment of the event: insert state begins between
      // BeforeScroll and OnNewRecord and has ended by the time AfterPost runs.
      events.push_back(std::string(name) + (d->GetState() == host::dsInsert ? " inserting" : ""));
    };
  };
  ds->BeforeInsert = note("BeforeInsert");
  ds->BeforeScroll = note("BeforeScroll");
  ds->OnNewRecord = note("OnNewRecord");
  ds->AfterInsert = note("AfterInsert");
  ds->BeforePost = note("BeforePost");
  ds->AfterPost = note("AfterPost");
  ds->AfterScroll = note("AfterScroll");
  ds->InsertRecord({9});
  EXPECT_EQ(events, (std::vector<std::string>{"BeforeInsert", "BeforeScroll",
                                              "OnNewRecord inserting", "AfterInsert inserting",
                                              "BeforePost inserting", "AfterPost", "AfterScroll"}));
}

// One way for InsertRecord to fail, with the values to pass and how far the call is expected to
// get.
struct AddFailure {
  const char *name;
  // Runs on the open dataset just before the insert, to install whatever makes it fail.
  std::function<void(MemoryDataSet &)> arrange;
  std::vector<host::Variant> values;
  bool reaches_dataset;  // InternalAddRecord was called, so InternalCancel must undo it
};

// googletest finds this overload by argument-dependent lookup and prints the case name instead of
// the bytes of the struct.
void PrintTo(const AddFailure &c, std::ostream *os) { *os << c.name; }

class AddRecordFailures : public ::testing::TestWithParam<AddFailure> {};

TEST_P(AddRecordFailures, LeaveNoRecordAndAUsableDataset) {
  const AddFailure &param = GetParam();
  MemoryDataSet ds(nullptr, StandardColumns());
  FillStandardRows(ds, 3);
  host::TDataSource source(nullptr);
  source.DataSet = &ds;
  RecordingLink grid(3);
  grid.DataSource = &source;
  ds.Open();
  // Starts from id 2, so that the check after the failure can tell a restored position from a jump
  // to the first record.
  ds.Next();
  param.arrange(ds);
  // Drops the calls of opening, moving and arranging, leaving only those of the failed insert to
  // be searched.
  ds.Calls.clear();
  EXPECT_THROW(ds.InsertRecord(param.values), host::EDatabaseError);
  // Compares whole entries, so the name has to include the mode, as in "InternalAddRecord insert".
  const auto called = [&ds](const std::string &name) {
    return std::find(ds.Calls.begin(), ds.Calls.end(), name) != ds.Calls.end();
  };
  EXPECT_EQ(called("InternalAddRecord insert"), param.reaches_dataset);
  // A failure before the hand-over gives the dataset nothing to undo, so InternalCancel is
  // expected in exactly the cases where InternalAddRecord was called.
  EXPECT_EQ(called("InternalCancel"), param.reaches_dataset);
  EXPECT_EQ(ds.GetState(), host::dsBrowse);
  EXPECT_EQ(ds.Rows().size(), 3u);
  EXPECT_EQ(ds.FieldByName("id")->GetAsInteger(), 2);
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{1, 2, 3}));
  // Still usable.
  ds.BeforePost = nullptr;
  // Field 1 is "name". Both handlers are cleared for every case, which changes nothing where none
  // was set; otherwise they would make the append below fail as well.
  ds.GetFields()->GetField(1)->OnValidate = nullptr;
  ds.AppendRecord({4, "four"});
  EXPECT_EQ(ds.Rows().size(), 4u);
}

// The cases fail at different stages: while values are assigned (too many, or one rejected by
// OnValidate), before the hand-over (a required id that is Null, BeforePost), and in the dataset
// itself (FailPosts), the one case marked true.
const AddFailure kAddFailures[] = {
    {"TheDatasetRefuses", [](MemoryDataSet &ds) { ds.FailPosts = 1; }, {9, "nine"}, true},
    {"ARequiredValueIsMissing", [](MemoryDataSet &) {}, {host::Null(), "nine"}, false},
    {"TooManyValues", [](MemoryDataSet &) {}, {9, "nine", 1.0, 1, 5}, false},
    {"BeforePostRaises",
     [](MemoryDataSet &ds) {
       ds.BeforePost = [](host::TDataSet *) { throw host::EDatabaseError("not now"); };
     },
     {9, "nine"},
     false},
    {"AValueFailsValidation",
     [](MemoryDataSet &ds) {
       ds.GetFields()->GetField(1)->OnValidate = [](host::TField *) {
         throw host::EDatabaseError("bad name");
       };
     },
     {9, "nine"},
     false},
};

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, AddRecordFailures, ::testing::ValuesIn(kAddFailures),
                         [](const auto &c) { return std::string(c.param.name); });

TEST_F(AddRecordTest, OnPostErrorHearsOfAMissingRequiredValueAndMayRetry) {
  int heard = 0;
  // Supplies the missing id and asks for a retry. The second attempt finds 42 in place and
  // succeeds, which is why one Post raises the count by just one.
  ds->OnPostError = [&heard](host::TDataSet *d, host::EDatabaseError &, host::TDataAction &action) {
    ++heard;
    d->FieldByName("id")->AsInteger = 42;
    action = host::daRetry;
  };
  ds->Append();
  ds->FieldByName("name")->AsString = std::string("no id yet");
  ds->Post();
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(StoredIds(), (std::vector<int>{1, 2, 3, 42}));
  // Record 42 is current, so the new one goes in before it, at row 3, and gets the same id from
  // the handler. CurrentId cannot tell the two apart; the name stored in row 3 can.
  ds->InsertRecord({host::Null(), "again"});
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(CurrentId(), 42);
  EXPECT_EQ(ds->Stored(3, "name").AsString(), "again");
}

}  // namespace
}  // namespace dbtest
