// Data sources and data links: what a grid or an edit box is told, and how
// many records the dataset keeps for them.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "host/rtl/exception.h"

namespace dbtest {
namespace {

using Events = std::vector<std::string>;

// Ten rows with source and grid connected but the dataset still closed, so that a test can watch
// the link being activated.
class DataLinkTest : public DataSetTest {
 protected:
  void SetUp() override {
    FillStandardRows(*ds, 10);
    source.DataSet = ds.get();
    grid.DataSource = &source;
  }
  host::TDataSource source{nullptr};
  RecordingLink grid{3};
};

TEST_F(DataLinkTest, OpeningAndClosingMakeTheLinkActiveAndInactive) {
  EXPECT_FALSE(grid.Active);
  ds->Open();
  EXPECT_EQ(grid.events, (Events{"active"}));
  EXPECT_TRUE(grid.Active);
  EXPECT_EQ(grid.GetRecordCount(), 3);
  // Empties the recorded events, so that the next comparison covers closing alone.
  grid.Clear();
  ds->Close();
  EXPECT_EQ(grid.events, (Events{"inactive"}));
  EXPECT_EQ(grid.GetRecordCount(), 0);
}

TEST_F(DataLinkTest, ScrollingTellsHowFarTheWindowMoved) {
  ds->Open();
  grid.Clear();
  // The window shows 1, 2, 3 and both moves stay inside it, so only the active row changes and the
  // distance is 0.
  ds->Next();
  ds->Next();
  // Every move first asks the controls to hand in pending edits.
  EXPECT_EQ(grid.events, (Events{"check browse", "scrolled 0", "check browse", "scrolled 0"}));
  grid.Clear();
  ds->Next();  // beyond the window: it moves by one record
  // Goes from 4 to 6 and moves the window from 2, 3, 4 to 4, 5, 6. The link hears one event with
  // the total distance, not one for each record.
  ds->MoveBy(2);
  EXPECT_EQ(grid.events, (Events{"check browse", "scrolled 1", "check browse", "scrolled 2"}));
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(grid.GetActiveRecord(), 2);
  grid.Clear();
  // Returns to id 4, now the top row of the window, so the Prior after it has to scroll by -1.
  ds->MoveBy(-2);  // inside the window again
  ds->Prior();     // above it
  EXPECT_EQ(grid.events, (Events{"check browse", "scrolled 0", "check browse", "scrolled -1"}));
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(grid.GetActiveRecord(), 0);
  grid.Clear();
  // The window is filled anew from the end, so links are told "changed" instead of a distance.
  ds->Last();
  EXPECT_EQ(grid.events, (Events{"check browse", "changed"}));
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{8, 9, 10}));
}

TEST_F(DataLinkTest, EditingSequenceSeenByALink) {
  ds->Open();
  grid.Clear();
  ds->Edit();
  EXPECT_EQ(grid.events, (Events{"check browse", "editing", "record"}));
  EXPECT_TRUE(grid.Editing);
  grid.Clear();
  ds->FieldByName("name")->AsString = std::string("x");
  EXPECT_EQ(grid.events, (Events{"record name"}));
  grid.Clear();
  // "update data" comes first so that controls can hand in what they hold before the record is
  // stored.
  ds->Post();
  EXPECT_EQ(grid.events, (Events{"update data", "check browse", "not editing", "changed"}));
  grid.Clear();
  ds->Insert();
  EXPECT_EQ(grid.events, (Events{"check browse", "editing", "changed"}));
  grid.Clear();
  ds->Cancel();
  EXPECT_EQ(grid.events, (Events{"check browse", "not editing", "changed"}));
}

TEST_F(DataLinkTest, AReadOnlyLinkIsNeverEditing) {
  grid.ReadOnly = true;
  ds->Open();
  ds->Edit();
  // The dataset itself is in edit state here; only the link's view of it stays false.
  EXPECT_FALSE(grid.Editing);
  EXPECT_FALSE(grid.Edit());
  ds->Cancel();
}

TEST_F(DataLinkTest, TheBufferCountFollowsTheLargestLink) {
  ds->Open();
  EXPECT_EQ(ds->GetBufferCount(), 3);
  RecordingLink edit_box(1);
  edit_box.DataSource = &source;
  EXPECT_EQ(ds->GetBufferCount(), 3);
  {
    RecordingLink big(6);
    big.DataSource = &source;
    EXPECT_EQ(ds->GetBufferCount(), 6);
    EXPECT_EQ(big.VisibleIds(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Goes from id 1 to id 8. The links share one set of six buffers, and each smaller link shows
    // its own slice of them, chosen so that the current record is included.
    ds->MoveBy(7);
    EXPECT_EQ(big.VisibleIds(), (std::vector<int>{3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(edit_box.VisibleIds(), (std::vector<int>{8}));
  }
  // Leaving the block destroyed the largest link, so the window shrinks to the next largest need
  // and has to keep record 8 in it.
  EXPECT_EQ(ds->GetBufferCount(), 3);
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{6, 7, 8}));
  EXPECT_EQ(CurrentId(), 8);
  grid.BufferCount = 5;
  EXPECT_EQ(ds->GetBufferCount(), 5);
  const std::vector<int> visible = grid.VisibleIds();
  EXPECT_EQ(visible.size(), 5u);
  // Which row holds record 8 after growing is left open; the test only requires that the link's
  // active row points to it.
  EXPECT_EQ(visible[static_cast<std::size_t>(grid.GetActiveRecord())], 8);
  grid.DataSource = nullptr;
  edit_box.DataSource = nullptr;
  // One buffer remains without any link, because the dataset needs it for its current record.
  EXPECT_EQ(ds->GetBufferCount(), 1);
  EXPECT_EQ(CurrentId(), 8);
  ds->Next();
  EXPECT_EQ(CurrentId(), 9);
}

TEST_F(DataLinkTest, DisabledControlsHearOneChangeAtTheEnd) {
  ds->Open();
  grid.Clear();
  ds->DisableControls();
  ds->Next();
  ds->Next();
  ds->Edit();
  ds->FieldByName("qty")->AsInteger = 1;
  ds->Post();
  EXPECT_TRUE(grid.events.empty());
  // The two moves, the edit and the post are folded into one "changed". The moves stayed inside
  // the window, so it still shows 1, 2, 3 with row 2 active.
  ds->EnableControls();
  EXPECT_EQ(grid.events, (Events{"changed"}));
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(grid.GetActiveRecord(), 2);
}

TEST_F(DataLinkTest, ADisabledSourceSilencesItsLinks) {
  ds->Open();
  int state_changes = 0;
  int data_changes = 0;
  source.OnStateChange = [&](host::TObject *) { ++state_changes; };
  source.OnDataChange = [&](host::TObject *, host::TField *) { ++data_changes; };
  // To its links a disabled source looks like a closed dataset, although ds stays open and can
  // still move. Disabling and enabling each count as a state change, which gives the 2 below.
  source.Enabled = false;
  EXPECT_FALSE(grid.Active);
  EXPECT_EQ(source.GetState(), host::dsInactive);
  ds->Next();
  EXPECT_EQ(data_changes, 0);
  source.Enabled = true;
  EXPECT_TRUE(grid.Active);
  ds->Next();
  // Only the move after enabling is counted: the one made while disabled is not delivered later,
  // and enabling raises no data change itself.
  EXPECT_EQ(data_changes, 1);
  EXPECT_EQ(state_changes, 2);
}

TEST_F(DataLinkTest, AutoEditPutsTheDatasetIntoEditMode) {
  ds->Open();
  // Edit returns whether the link may edit. With AutoEdit on it puts the dataset into edit state
  // itself; with it off, a browsing dataset stays as it is.
  EXPECT_TRUE(grid.Edit());
  EXPECT_EQ(ds->GetState(), host::dsEdit);
  ds->Cancel();
  source.AutoEdit = false;
  EXPECT_FALSE(grid.Edit());
  EXPECT_EQ(ds->GetState(), host::dsBrowse);
}

TEST_F(DataLinkTest, ASourceDestroyedFirstDetachesItsLinks) {
  ds->Open();
  // Held by pointer so that it can be destroyed while the link declared after it still exists.
  auto doomed = std::make_unique<host::TDataSource>(nullptr);
  RecordingLink link(4);
  doomed->DataSet = ds.get();
  link.DataSource = doomed.get();
  EXPECT_EQ(ds->GetBufferCount(), 4);
  doomed.reset();
  EXPECT_EQ(link.GetDataSource(), nullptr);
  EXPECT_FALSE(link.Active);
  // The link of four no longer counts, so the fixture's grid of three sets the size again.
  EXPECT_EQ(ds->GetBufferCount(), 3);
  ds->Next();
  EXPECT_EQ(CurrentId(), 2);
}

TEST_F(DataLinkTest, ADatasetDestroyedFirstLeavesItsSourceEmpty) {
  ds->Open();
  // Destroys the fixture's dataset while source and grid live on. Both must have dropped their
  // pointers to it, and the test cannot use ds from here on.
  ds.reset();
  EXPECT_EQ(source.GetDataSet(), nullptr);
  EXPECT_EQ(source.GetState(), host::dsInactive);
  EXPECT_FALSE(grid.Active);
  EXPECT_EQ(grid.GetDataSet(), nullptr);
}

TEST_F(DataLinkTest, MovingTheSourceToAnotherDataset) {
  ds->Open();
  // Destroyed at the end of the test, before the fixture's source that points to it, so it relies
  // on a dataset detaching its sources.
  MemoryDataSet other(nullptr, StandardColumns());
  for (int id = 100; id < 105; ++id) other.AddRow({id});
  other.Open();
  grid.Clear();
  source.DataSet = &other;
  // The old dataset falls back to its single buffer, while the new one takes over the grid's
  // three.
  EXPECT_EQ(ds->GetBufferCount(), 1);
  EXPECT_EQ(other.GetBufferCount(), 3);
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{100, 101, 102}));
  EXPECT_TRUE(source.IsLinkedTo(&other));
  EXPECT_FALSE(ds->IsLinkedTo(&source));
}

}  // namespace
}  // namespace dbtest

namespace dbtest {
namespace {

TEST(DataSourcePublished, AutoEditAndEnabledAreKnownByName) {
  host::TDataSource source(nullptr);
  const host::TClassInfo *info = source.ClassInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Name, "TDataSource");
  const host::TPropInfo *auto_edit = info->FindProperty("AutoEdit");
  ASSERT_NE(auto_edit, nullptr);
  // Setting by name has to reach the same value that GetAutoEdit returns, and Get has to read it
  // back as a Variant.
  auto_edit->Set(source, host::Variant(false));
  EXPECT_FALSE(source.GetAutoEdit());
  EXPECT_FALSE(auto_edit->Get(source).AsBool());
  ASSERT_NE(info->FindProperty("Enabled"), nullptr);
  EXPECT_NE(info->FindProperty("Tag"), nullptr);  // inherited
  MemoryDataSet ds(nullptr, StandardColumns());
  EXPECT_TRUE(ds.ClassInfo()->InheritsFrom(&host::TDataSet::StaticClassInfo()));
  // An abstract class has nothing to construct, so its Create converts to false.
  EXPECT_FALSE(static_cast<bool>(host::TDataSet::StaticClassInfo().Create));  // abstract
}

}  // namespace
}  // namespace dbtest
