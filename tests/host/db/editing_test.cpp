// Editing through the framework: edit, insert before a record, append,
// post, cancel, delete, and the refusals that leave the dataset usable.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "host/db/db_error.h"
#include "host/rtl/exception.h"

namespace dbtest {
namespace {

// Checks how changes travel from a field through the record buffer into the stored rows, and what
// remains when a step is refused. The fixture opens five rows behind a three-row grid, so its
// tests start in browse state on id 1 with rows 1 2 3 visible. A test typically enters edit or
// insert state, assigns fields, then posts or cancels, comparing the fields, which read the
// buffer, with Stored, which reads the table. Tests further down use small dataset subclasses that
// set defaults in InternalInsert, make it fail, or note the state in which field data is accessed.
class EditingTest : public DataSetTest {
 protected:
  void SetUp() override {
    FillStandardRows(*ds, 5);
    source.DataSet = ds.get();
    grid.DataSource = &source;
    // Opened last, so that the rows are there and the grid's three buffers are known when the
    // window is filled.
    ds->Open();
  }
  // Members are destroyed in reverse order and before the base class, so the grid goes first, then
  // the source, and the dataset they point to goes last.
  host::TDataSource source{nullptr};
  RecordingLink grid{3};
};

TEST_F(EditingTest, EditAndPostStoresTheValues) {
  // One step from id 1 leads to id 2, which is row 1 in storage because stored rows count from 0.
  ds->MoveBy(1);
  ds->Edit();
  EXPECT_EQ(ds->GetState(), host::dsEdit);
  ds->FieldByName("name")->AsString = std::string("changed");
  EXPECT_TRUE(ds->Modified);
  EXPECT_EQ(ds->Stored(1, "name").AsString(), "n2");  // not before the post
  ds->Post();
  EXPECT_EQ(ds->GetState(), host::dsBrowse);
  EXPECT_EQ(ds->Stored(1, "name").AsString(), "changed");
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_EQ(ds->FieldByName("name")->GetAsString(), "changed");
}

TEST_F(EditingTest, CancelDiscardsTheEdit) {
  ds->Edit();
  ds->FieldByName("price")->AsFloat = 99.0;
  // The field reads the edited buffer, so it shows 99 at once. Cancel brings back 1.5, the stored
  // price of id 1.
  EXPECT_EQ(ds->FieldByName("price")->GetAsFloat(), 99.0);
  ds->Cancel();
  EXPECT_EQ(ds->GetState(), host::dsBrowse);
  EXPECT_EQ(ds->FieldByName("price")->GetAsFloat(), 1.5);
  EXPECT_EQ(ds->Stored(0, "price").AsDouble(), 1.5);
}

TEST_F(EditingTest, MovingAwayPostsAModifiedRecordAndCancelsAnUntouchedOne) {
  ds->Edit();
  ds->FieldByName("qty")->AsInteger = 7;
  // Leaving the record posts it implicitly, because a field was assigned; no call to Post is
  // needed.
  ds->Next();
  EXPECT_EQ(ds->Stored(0, "qty").AsInteger(), 7);
  EXPECT_EQ(ds->GetState(), host::dsBrowse);
  ds->Edit();
  ds->Next();  // nothing changed: cancelled, not posted
  EXPECT_EQ(ds->GetState(), host::dsBrowse);
  // Both moves advanced by exactly one record, from 1 to 2 to 3, whether the pending edit was
  // posted or cancelled.
  EXPECT_EQ(CurrentId(), 3);
}

TEST_F(EditingTest, InsertPutsTheNewRecordBeforeTheCurrentOne) {
  ds->MoveBy(2);  // on id 3
  ds->Insert();
  EXPECT_EQ(ds->GetState(), host::dsInsert);
  // The new record starts blank and does not copy the record it is inserted in front of.
  EXPECT_TRUE(ds->FieldByName("id")->GetIsNull());
  ds->FieldByName("id")->AsInteger = 30;
  ds->Post();
  // Id 3 was current, so 30 takes its place at index 2 and 3 moves to index 3.
  EXPECT_EQ(StoredIds(), (std::vector<int>{1, 2, 30, 3, 4, 5}));
  EXPECT_EQ(CurrentId(), 30);
  ds->Next();
  EXPECT_EQ(CurrentId(), 3);
  // The cursor is on 3 here, so the first Prior reaches the new 30 and the second reaches 2.
  ds->Prior();
  ds->Prior();
  EXPECT_EQ(CurrentId(), 2);
}

TEST_F(EditingTest, TheGridShowsTheNewRecordInPlaceWhileInserting) {
  ds->MoveBy(1);  // on id 2, window 1 2 3
  ds->Insert();
  ds->FieldByName("id")->AsInteger = 20;
  // The window keeps its three rows: 20 takes the second place, 2 moves down, and 3 drops out at
  // the bottom. Posting must not shift this picture.
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{1, 20, 2}));
  ds->Post();
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{1, 20, 2}));
}

TEST_F(EditingTest, AppendAddsAtTheEnd) {
  ds->Append();
  // Append goes to the end straight away, before anything is posted.
  EXPECT_TRUE(ds->Eof);
  ds->FieldByName("id")->AsInteger = 6;
  ds->FieldByName("name")->AsString = std::string("six");
  ds->Post();
  EXPECT_EQ(StoredIds(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(CurrentId(), 6);
  // The window has moved down so that the new last record is on its bottom row.
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{4, 5, 6}));
  ds->Prior();
  EXPECT_EQ(CurrentId(), 5);
}

TEST_F(EditingTest, CancelledInsertLeavesNothingBehind) {
  ds->MoveBy(2);
  ds->Insert();
  ds->FieldByName("id")->AsInteger = 99;
  ds->Cancel();
  EXPECT_EQ(StoredIds(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(CurrentId(), 3);
  // StoredIds reads only the table, while this walk goes through the cursor and buffers, so it
  // would also reveal a blank record left in the window.
  EXPECT_EQ(AllIds(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(EditingTest, DeleteMovesToTheNextRecordOrTheNewLast) {
  ds->MoveBy(1);
  ds->Delete();
  EXPECT_EQ(StoredIds(), (std::vector<int>{1, 3, 4, 5}));
  // Deleting id 2 makes the following record current.
  EXPECT_EQ(CurrentId(), 3);
  ds->Last();
  ds->Delete();
  // Id 5 was the last record and has no successor, so the cursor falls back to 4, the new last
  // one.
  EXPECT_EQ(CurrentId(), 4);
  EXPECT_EQ(AllIds(), (std::vector<int>{1, 3, 4}));
}

TEST_F(EditingTest, DeletingEveryRecordEmptiesTheDataset) {
  while (!ds->IsEmpty()) ds->Delete();
  EXPECT_TRUE(ds->Bof);
  EXPECT_TRUE(ds->Eof);
  EXPECT_TRUE(ds->Rows().empty());
  try {
    ds->Delete();
    FAIL() << "deleting from an empty dataset";
  } catch (const host::EDatabaseError &e) {
    EXPECT_EQ(e.Message, "Table1: Cannot perform this operation on an empty dataset");
  }
  ds->Edit();  // an empty dataset inserts instead
  EXPECT_EQ(ds->GetState(), host::dsInsert);
  ds->FieldByName("id")->AsInteger = 1;
  ds->Post();
  EXPECT_EQ(AllIds(), (std::vector<int>{1}));
}

TEST_F(EditingTest, InsertRecordAndAppendRecordTakeValuesInFieldOrder) {
  // Inserted before the current id 1, so it lands at index 0. Values are matched to fields from
  // the left, and a shorter list is accepted.
  ds->InsertRecord({host::Variant(10), host::Variant("ten")});
  // The null holds the place of "name", so that 2.0 reaches "price", the third field.
  ds->AppendRecord({host::Variant(11), host::Null(), host::Variant(2.0)});
  EXPECT_EQ(StoredIds(), (std::vector<int>{10, 1, 2, 3, 4, 5, 11}));
  EXPECT_EQ(ds->Stored(0, "name").AsString(), "ten");
  EXPECT_TRUE(ds->Stored(6, "name").IsNull());
  EXPECT_EQ(ds->Stored(6, "price").AsDouble(), 2.0);
  // Five values for four fields are refused. The checks below make sure that the failed call
  // leaves neither insert state nor a half-filled row behind.
  EXPECT_THROW(ds->AppendRecord({1, "a", 1.0, 1, 99}), host::EDatabaseError);
  EXPECT_EQ(ds->GetState(), host::dsBrowse);
  EXPECT_EQ(ds->Rows().size(), 7u);
}

TEST_F(EditingTest, RequiredFieldsMustHaveAValue) {
  ds->Append();
  ds->FieldByName("name")->AsString = std::string("no id");
  try {
    ds->Post();
    FAIL() << "posted without the required id";
  } catch (const host::EDatabaseError &e) {
    EXPECT_EQ(e.Message, "Table1: Field 'id' must have a value");
  }
  EXPECT_EQ(ds->GetState(), host::dsInsert);  // still inserting: the user can fix it
  ds->FieldByName("id")->AsInteger = 6;
  ds->Post();
  // The five original rows and this one: the refused first post stored nothing.
  EXPECT_EQ(ds->Rows().size(), 6u);
}

TEST_F(EditingTest, WritingOutsideEditModeIsRefused) {
  try {
    ds->FieldByName("name")->AsString = std::string("x");
    FAIL() << "wrote in browse mode";
  } catch (const host::EDatabaseError &e) {
    EXPECT_EQ(e.Message, "Table1: Dataset not in edit or insert mode");
  }
  EXPECT_EQ(ds->FieldByName("name")->GetAsString(), "n1");
  // Clearing counts as a write too, so it is refused in browse state just as an assignment is.
  EXPECT_THROW(ds->FieldByName("id")->Clear(), host::EDatabaseError);
}

TEST_F(EditingTest, ReadOnlyFieldsCannotBeChanged) {
  // This locks one field, not the dataset: Edit still works, and after the refused write the other
  // fields can be changed and posted.
  ds->FieldByName("id")->ReadOnly = true;
  ds->Edit();
  try {
    ds->FieldByName("id")->AsInteger = 5;
    FAIL() << "wrote a read-only field";
  } catch (const host::EDatabaseError &e) {
    EXPECT_EQ(e.Message, "Table1: Field 'id' cannot be modified");
  }
  ds->FieldByName("name")->AsString = std::string("ok");
  ds->Post();
  EXPECT_EQ(ds->Stored(0, "id").AsInteger(), 1);
  EXPECT_EQ(ds->Stored(0, "name").AsString(), "ok");
}

// One operation that must be refused, run through a plain function pointer on a dataset the test
// has prepared.
struct ReadOnlyCase {
  const char *label;
  void (*run)(MemoryDataSet &);
};

// Named in the test's title by its label; gtest would print the raw bytes.
void PrintTo(const ReadOnlyCase &c, std::ostream *os) { *os << c.label; }

class ReadOnlyDataSet : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyDataSet, RefusesChangesAndStaysUsable) {
  MemoryDataSet ds(nullptr, StandardColumns());
  ds.Name = "Query1";
  FillStandardRows(ds, 3);
  ds.ReadOnlyData = true;
  ds.Open();
  // Moves off the first record, so that a refused operation that disturbed the cursor would show
  // up in the id check below.
  ds.Next();
  try {
    GetParam().run(ds);
    FAIL() << "changed a read-only dataset";
  } catch (const host::EDatabaseError &e) {
    // The text is the same for the direct calls and for AppendRecord, which takes a value list.
    EXPECT_EQ(e.Message, "Query1: Cannot modify a read-only dataset");
  }
  EXPECT_EQ(ds.GetState(), host::dsBrowse);
  EXPECT_EQ(ds.FieldByName("id")->GetAsInteger(), 2);
  EXPECT_EQ(ds.Rows().size(), 3u);
  // Moving on afterwards shows that the refusal left the cursor working and not merely the state
  // unchanged.
  ds.Next();
  EXPECT_EQ(ds.FieldByName("id")->GetAsInteger(), 3);
  EXPECT_FALSE(ds.CanModify);
}

const ReadOnlyCase kReadOnlyCases[] = {
    {"edit", [](MemoryDataSet &d) { d.Edit(); }},
    {"insert", [](MemoryDataSet &d) { d.Insert(); }},
    {"append", [](MemoryDataSet &d) { d.Append(); }},
    {"delete", [](MemoryDataSet &d) { d.Delete(); }},
    {"append_record", [](MemoryDataSet &d) { d.AppendRecord({4}); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyDataSet, ::testing::ValuesIn(kReadOnlyCases),
                         [](const auto &p) { return std::string(p.param.label); });

TEST_F(EditingTest, EventsOfAnEditInOrder) {
  std::vector<std::string> order;
  // Builds a handler that adds one fixed text. The vector is captured by reference and must
  // outlive the handler calls; the pointer is copied, which is enough because it refers to a
  // string literal.
  const auto log = [&](const char *what) {
    return [&order, what](host::TDataSet *) { order.push_back(what); };
  };
  ds->BeforeEdit = log("before edit");
  ds->AfterEdit = log("after edit");
  ds->BeforePost = log("before post");
  ds->AfterPost = log("after post");
  ds->BeforeInsert = log("before insert");
  ds->AfterInsert = log("after insert");
  ds->OnNewRecord = [&](host::TDataSet *d) {
    order.push_back("new record");
    d->FieldByName("id")->AsInteger = 77;  // defaults set here do not count as a change
  };
  ds->BeforeCancel = log("before cancel");
  ds->AfterCancel = log("after cancel");
  ds->BeforeDelete = log("before delete");
  ds->AfterDelete = log("after delete");
  ds->Edit();
  ds->FieldByName("qty")->AsInteger = 1;
  ds->Post();
  ds->Insert();
  // The id was set in OnNewRecord, yet the record counts as unmodified, so moving away from it
  // would cancel rather than post it.
  EXPECT_FALSE(ds->Modified);
  EXPECT_EQ(CurrentId(), 77);
  ds->Cancel();
  ds->Delete();
  // OnNewRecord comes between BeforeInsert and AfterInsert. Setting the id in it adds no entry of
  // its own, and Cancel fires only the cancel pair.
  EXPECT_EQ(order, (std::vector<std::string>{"before edit", "after edit", "before post",
                                             "after post", "before insert", "new record",
                                             "after insert", "before cancel", "after cancel",
                                             "before delete", "after delete"}));
}

TEST_F(EditingTest, AFailingPostCanBeRetriedFromOnPostError) {
  // The next two posts fail and the third goes through, so the handler is called twice.
  ds->FailPosts = 2;
  int calls = 0;
  ds->OnPostError = [&](host::TDataSet *, host::EDatabaseError &e, host::TDataAction &action) {
    ++calls;
    EXPECT_EQ(e.Message, "Table1: post failed");
    // The action is passed by reference, and the value left in it decides what Post does next.
    // With a retry, Post returns normally and the caller sees no exception.
    action = host::daRetry;
  };
  ds->Edit();
  ds->FieldByName("name")->AsString = std::string("retried");
  ds->Post();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ds->Stored(0, "name").AsString(), "retried");
}

TEST_F(EditingTest, AFailingPostLeavesTheEditPending) {
  ds->FailPosts = 1;
  ds->Edit();
  ds->FieldByName("name")->AsString = std::string("later");
  // Without a handler the original error reaches the caller, and the edit state and typed value
  // survive for another attempt.
  EXPECT_THROW(ds->Post(), host::EDatabaseError);
  EXPECT_EQ(ds->GetState(), host::dsEdit);
  EXPECT_EQ(ds->FieldByName("name")->GetAsString(), "later");
  ds->Post();
  EXPECT_EQ(ds->Stored(0, "name").AsString(), "later");
  ds->FailPosts = 1;
  ds->Edit();
  ds->FieldByName("name")->AsString = std::string("aborted");
  // With an abort the caller gets EAbort instead of the database error. The edit is still pending,
  // so the test has to cancel it.
  ds->OnPostError = [](host::TDataSet *, host::EDatabaseError &, host::TDataAction &action) {
    action = host::daAbort;
  };
  EXPECT_THROW(ds->Post(), host::EAbort);
  ds->Cancel();
  // Cancel goes back to the last value posted, not to the "n1" the test began with.
  EXPECT_EQ(ds->FieldByName("name")->GetAsString(), "later");
}

TEST_F(EditingTest, OldAndNewValuesDuringAnEdit) {
  ds->Edit();
  ds->FieldByName("name")->AsString = std::string("new");
  // The old value comes from the record as it was before the edit, while the new value and the
  // plain read both come from the edited buffer.
  EXPECT_EQ(ds->FieldByName("name")->GetOldValue().AsString(), "n1");
  EXPECT_EQ(ds->FieldByName("name")->GetNewValue().AsString(), "new");
  EXPECT_EQ(ds->FieldByName("name")->GetAsString(), "new");
  EXPECT_EQ(ds->GetState(), host::dsEdit);  // the temporary states are undone
  ds->Post();
  // Once posted, the stored value is the old value, so the two agree again.
  EXPECT_EQ(ds->FieldByName("name")->GetOldValue().AsString(), "new");
  ds->Insert();
  // A record being inserted has no earlier version, so its old value is null.
  EXPECT_TRUE(ds->FieldByName("name")->GetOldValue().IsNull());
  ds->Cancel();
}

TEST_F(EditingTest, OnValidateCanRejectAValue) {
  ds->FieldByName("qty")->OnValidate = [](host::TField *f) {
    // Inside the handler the field reads as the value being assigned, not the current one, so -1
    // is seen here and can be rejected by throwing.
    if (f->GetAsInteger() < 0) throw host::EDatabaseError("qty must not be negative");
  };
  ds->Edit();
  ds->FieldByName("qty")->AsInteger = 5;
  EXPECT_THROW(ds->FieldByName("qty")->AsInteger = -1, host::EDatabaseError);
  // The rejected -1 did not overwrite the 5 assigned before it, and the edit can still be posted.
  EXPECT_EQ(ds->FieldByName("qty")->GetAsInteger(), 5);
  ds->Post();
  EXPECT_EQ(ds->Stored(0, "qty").AsInteger(), 5);
}

TEST_F(EditingTest, RefreshShowsRowsAddedBehindTheDatasetsBack) {
  ds->Last();
  // Goes straight to the stored rows, past the open dataset, which was already on its last record.
  ds->AddRow({6, "six", 9.0, 60});
  ds->Refresh();
  // Refresh keeps the current record while rereading, and the next step then reaches the added
  // row.
  EXPECT_EQ(CurrentId(), 5);
  ds->Next();
  EXPECT_EQ(CurrentId(), 6);
}

}  // namespace
}  // namespace dbtest

namespace dbtest {
namespace {

// A dataset that gives every new record its initial values itself, through
// the fields, from InternalInsert (as a dataset over a row cache does).
class DefaultingDataSet : public MemoryDataSet {
 public:
  using MemoryDataSet::MemoryDataSet;
  // Counts the calls, to show that one Insert asks for initial values exactly once.
  int inserts = 0;

 protected:
  // Writes through the fields although the dataset is not yet in insert state. These writes have
  // to be let through here, while the same assignment in browse state is refused.
  void InternalInsert() override {
    ++inserts;
    FieldByName("qty")->AsInteger = 1;
    // Writes a null through the variant property, so the id is still empty afterwards and the test
    // must fill it before posting.
    FieldByName("id")->AsVariant = host::Null();
  }
};

TEST(InternalInsertDefaults, AreWrittenThroughTheFieldsBeforeInsertState) {
  // Covers an empty table, where there is no current record to insert before, and a filled one.
  for (int rows : {0, 3}) {
    SCOPED_TRACE(rows);
    DefaultingDataSet ds(nullptr, StandardColumns());
    FillStandardRows(ds, rows);
    ds.Open();
    ds.Insert();
    EXPECT_EQ(ds.inserts, 1);
    EXPECT_EQ(ds.FieldByName("qty")->GetAsInteger(), 1);
    EXPECT_FALSE(ds.Modified);  // initial values are not a change of the user's
    // The id is required, so without this the post would be refused.
    ds.FieldByName("id")->AsInteger = 50;
    ds.Post();
    EXPECT_EQ(ds.FieldByName("qty")->GetAsInteger(), 1);
    // Row 0 is the new one in both runs: it is the only row of the empty table, or it went in
    // before id 1.
    EXPECT_EQ(ds.Stored(0, "qty").AsInteger(), 1);
    // Outside InternalInsert the browse state refuses writes again.
    EXPECT_THROW(ds.FieldByName("qty")->AsInteger = 2, host::EDatabaseError);
  }
}

}  // namespace
}  // namespace dbtest

namespace dbtest {
namespace {

TEST_F(DataSetTest, AFailingOnNewRecordLeavesNoNewRecord) {
  FillStandardRows(*ds, 3);
  host::TDataSource source(nullptr);
  source.DataSet = ds.get();
  RecordingLink grid(3);
  grid.DataSource = &source;
  ds->Open();
  // Stands on id 2, so that a return to the wrong record after the failure would be noticed.
  ds->Next();
  ds->OnNewRecord = [](host::TDataSet *) { throw host::EDatabaseError("no new records today"); };
  // The handler throws after the insert has begun, so the dataset must take the new record out of
  // the window and restore the old position.
  EXPECT_THROW(ds->Insert(), host::EDatabaseError);
  EXPECT_EQ(ds->GetState(), host::dsBrowse);
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{1, 2, 3}));
  EXPECT_THROW(ds->Append(), host::EDatabaseError);
  EXPECT_EQ(ds->GetState(), host::dsBrowse);
  EXPECT_EQ(ds->Rows().size(), 3u);
  // Removes the handler. The append that follows shows that the two failures left nothing that
  // blocks a later insert.
  ds->OnNewRecord = nullptr;
  ds->Append();
  ds->FieldByName("id")->AsInteger = 4;
  ds->Post();
  EXPECT_EQ(AllIds(), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace dbtest

namespace dbtest {
namespace {

TEST_F(DataSetTest, ClosingDiscardsAPendingEdit) {
  FillStandardRows(*ds, 2);
  ds->Open();
  ds->Edit();
  ds->FieldByName("name")->AsString = std::string("lost");
  // Unlike moving to another record, closing does not post a modified record. The change is
  // dropped and the stored "n1" stays.
  ds->Close();
  EXPECT_EQ(ds->Stored(0, "name").AsString(), "n1");
  // Closing in the middle of an edit must return the buffers used for editing as well.
  EXPECT_EQ(ds->LiveBuffers, 0);
  ds->Open();
  EXPECT_EQ(ds->GetState(), host::dsBrowse);
  EXPECT_EQ(ds->FieldByName("name")->GetAsString(), "n1");
}

}  // namespace
}  // namespace dbtest

namespace dbtest {
namespace {

// InternalInsert fails for the first Fails calls.
class RefusingInsertDataSet : public MemoryDataSet {
 public:
  using MemoryDataSet::MemoryDataSet;
  // Failures still to come; each refused call takes one off, and at 0 inserts succeed.
  int Fails = 0;

 protected:
  void InternalInsert() override {
    if (Fails > 0) {
      --Fails;
      // Raises the database error, so the insert is broken off inside the dataset's own step,
      // before any field is written.
      host::DatabaseError("no room", this);
    }
  }
};

TEST(FailingInternalInsert, LeavesTheCurrentRecordAndTheGridAsTheyWere) {
  RefusingInsertDataSet ds(nullptr, StandardColumns());
  FillStandardRows(ds, 5);
  host::TDataSource source(nullptr);
  source.DataSet = &ds;
  RecordingLink grid(3);
  grid.DataSource = &source;
  ds.Open();
  ds.Next();  // the cursor stays on the grid's last record
  // One failure is for the Insert and one for the Append below; the last Insert then succeeds.
  ds.Fails = 2;
  EXPECT_THROW(ds.Insert(), host::EDatabaseError);
  EXPECT_EQ(ds.GetState(), host::dsBrowse);
  EXPECT_EQ(ds.FieldByName("id")->GetAsInteger(), 2);
  // The window must be whole again, without a gap or a doubled row where the new record would have
  // gone.
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{1, 2, 3}));
  ds.Last();
  ds.Prior();
  // Append goes to the end before it tries to insert, so although it started on id 4, the failure
  // leaves the cursor on 5.
  EXPECT_THROW(ds.Append(), host::EDatabaseError);
  EXPECT_EQ(ds.GetState(), host::dsBrowse);
  EXPECT_EQ(ds.FieldByName("id")->GetAsInteger(), 5);
  EXPECT_EQ(ds.Rows().size(), 5u);
  ds.Insert();
  ds.FieldByName("id")->AsInteger = 9;
  ds.Post();
  // Inserted before id 5, which was at index 4, so the new row takes that index.
  EXPECT_EQ(ds.Stored(4, "id").AsInteger(), 9);
}

}  // namespace
}  // namespace dbtest

namespace dbtest {
namespace {

// Writes down the state each field read or write reaches the dataset in.
class StateSeenDataSet : public MemoryDataSet {
 public:
  using MemoryDataSet::GetFieldData;
  using MemoryDataSet::MemoryDataSet;
  using MemoryDataSet::SetFieldData;
  // One entry for each access, in call order, so the tests can compare the number of accesses as
  // well as their states.
  std::vector<host::TDataSetState> reads, writes;
  // Notes the state before passing the call on, because a temporary state lasts only as long as
  // the access.
  bool GetFieldData(host::TField *Field, void *Buffer) override {
    reads.push_back(GetState());
    return MemoryDataSet::GetFieldData(Field, Buffer);
  }
  void SetFieldData(host::TField *Field, void *Buffer) override {
    writes.push_back(GetState());
    MemoryDataSet::SetFieldData(Field, Buffer);
  }
};

// One way of using a field value, with the states in which the dataset should see the resulting
// reads and writes.
struct StateValueCase {
  const char *name;
  std::function<void(host::TField *)> access;
  std::vector<host::TDataSetState> reads, writes;
};

void PrintTo(const StateValueCase &c, std::ostream *os) { *os << c.name; }

// Old, new and current values are each fetched in a state of their own, whereas a plain AsString
// read sees the ordinary edit state. Setting NewValue causes one write and no read.
const StateValueCase kStateValueCases[] = {
    {"OldValue", [](host::TField *f) { f->GetOldValue(); }, {host::dsOldValue}, {}},
    {"NewValue", [](host::TField *f) { f->GetNewValue(); }, {host::dsNewValue}, {}},
    {"CurValue", [](host::TField *f) { f->GetCurValue(); }, {host::dsCurValue}, {}},
    {"SetNewValue",
     [](host::TField *f) { f->NewValue = host::Variant("nv"); },
     {},
     {host::dsNewValue}},
    {"AsString", [](host::TField *f) { f->GetAsString(); }, {host::dsEdit}, {}},
};

class StateValues : public ::testing::TestWithParam<StateValueCase> {};

TEST_P(StateValues, ReachTheDatasetInTheirStateAndLeaveItAsItWas) {
  const StateValueCase &param = GetParam();
  StateSeenDataSet ds(nullptr, StandardColumns());
  FillStandardRows(ds, 2);
  host::TDataSource source(nullptr);
  source.DataSet = &ds;
  RecordingLink grid(2);
  grid.DataSource = &source;
  ds.Open();
  ds.Edit();
  host::TField *name = ds.FieldByName("name");
  // Opening and editing may already have touched fields and sent events, so the records are
  // emptied just before the access under test.
  ds.reads.clear();
  ds.writes.clear();
  grid.Clear();
  param.access(name);
  EXPECT_EQ(ds.reads, param.reads);
  EXPECT_EQ(ds.writes, param.writes);
  EXPECT_EQ(ds.GetState(), host::dsEdit);
  // Checks that any disabling of controls during the access has been undone; otherwise linked
  // controls would stop following the dataset.
  EXPECT_FALSE(ds.ControlsDisabled());
  // The temporary state is no state change for the grid, and a new value
  // written in it is no field change.
  EXPECT_TRUE(grid.events.empty());
  EXPECT_TRUE(grid.GetEditing());
}

INSTANTIATE_TEST_SUITE_P(Cases, StateValues, ::testing::ValuesIn(kStateValueCases),
                         [](const auto &c) { return std::string(c.param.name); });

}  // namespace
}  // namespace dbtest
