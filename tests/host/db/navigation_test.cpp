// Moving through records with buffer windows of different sizes: the
// framework must show the same records in the same order whatever the
// window, in both directions.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "host/rtl/exception.h"

namespace dbtest {
namespace {

class WindowedNavigation : public ::testing::TestWithParam<int> {
 protected:
  WindowedNavigation() : ds(nullptr, StandardColumns()), source(nullptr), link(GetParam()) {
    FillStandardRows(ds, 7);
    source.DataSet = &ds;
    link.DataSource = &source;
    ds.Open();
  }
  int Id() { return ds.FieldByName("id")->GetAsInteger(); }

  MemoryDataSet ds;
  host::TDataSource source;
  RecordingLink link;
};

TEST_P(WindowedNavigation, ForwardThenBackwardVisitsEveryRecord) {
  std::vector<int> forward;
  for (ds.First(); !ds.Eof; ds.Next()) forward.push_back(Id());
  EXPECT_EQ(forward, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Id(), 7);  // Next at the end stays on the last record
  std::vector<int> backward;
  for (ds.Last(); !ds.Bof; ds.Prior()) backward.push_back(Id());
  EXPECT_EQ(backward, (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(Id(), 1);
}

TEST_P(WindowedNavigation, MoveByReportsHowFarItGot) {
  EXPECT_EQ(ds.MoveBy(3), 3);
  EXPECT_EQ(Id(), 4);
  EXPECT_EQ(ds.MoveBy(-2), -2);
  EXPECT_EQ(Id(), 2);
  EXPECT_EQ(ds.MoveBy(10), 5);
  EXPECT_EQ(Id(), 7);
  EXPECT_TRUE(ds.Eof);
  EXPECT_EQ(ds.MoveBy(1), 0);
  EXPECT_EQ(ds.MoveBy(-10), -6);
  EXPECT_TRUE(ds.Bof);
  EXPECT_EQ(Id(), 1);
  EXPECT_EQ(ds.MoveBy(0), 0);
}

TEST_P(WindowedNavigation, ZigzagKeepsRecordsInOrder) {
  const int steps[] = {2, -1, 3, -4, 5, 1, -3, 2};
  int expected = 1;
  for (int step : steps) {
    ds.MoveBy(step);
    expected = std::clamp(expected + step, 1, 7);
    EXPECT_EQ(Id(), expected) << "after a step of " << step;
    EXPECT_EQ(ds.GetRecNo(), expected);
  }
}

TEST_P(WindowedNavigation, TheLinkSeesAWindowAroundTheActiveRecord) {
  for (int i = 0; i < 7; ++i) {
    const std::vector<int> visible = link.VisibleIds();
    ASSERT_FALSE(visible.empty());
    EXPECT_LE(static_cast<int>(visible.size()), GetParam());
    const int active = link.GetActiveRecord();
    ASSERT_GE(active, 0);
    ASSERT_LT(active, static_cast<int>(visible.size()));
    EXPECT_EQ(visible[static_cast<std::size_t>(active)], Id());
    for (std::size_t k = 1; k < visible.size(); ++k) EXPECT_EQ(visible[k], visible[k - 1] + 1);
    ds.Next();
  }
}

TEST_P(WindowedNavigation, RecNoAssignmentMovesToThatRecord) {
  ds.RecNo = 5;
  EXPECT_EQ(Id(), 5);
  EXPECT_EQ(ds.RecNo, 5);
  ds.Prior();
  EXPECT_EQ(Id(), 4);
  EXPECT_EQ(ds.RecordCount, 7);
}

INSTANTIATE_TEST_SUITE_P(BufferCounts, WindowedNavigation, ::testing::Values(1, 2, 3, 7, 10),
                         [](const auto &p) { return "window" + std::to_string(p.param); });

TEST_F(DataSetTest, FetchesAreOnDemand) {
  FillStandardRows(*ds, 100);
  host::TDataSource source(nullptr);
  source.DataSet = ds.get();
  RecordingLink grid(10);
  grid.DataSource = &source;
  ds->Open();
  EXPECT_EQ(ds->GetRecordCalls, 10);
  for (int i = 0; i < 9; ++i) ds->Next();  // inside the window: no fetch
  EXPECT_EQ(ds->GetRecordCalls, 10);
  ds->Next();  // one beyond: one fetch
  EXPECT_EQ(ds->GetRecordCalls, 11);
  EXPECT_EQ(CurrentId(), 11);
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(DataSetTest, ScrollEventsAroundEveryMove) {
  FillStandardRows(*ds, 3);
  ds->Open();
  int before = 0;
  int after = 0;
  ds->BeforeScroll = [&](host::TDataSet *) { ++before; };
  ds->AfterScroll = [&](host::TDataSet *) { ++after; };
  ds->Next();
  ds->Last();
  ds->First();
  EXPECT_EQ(before, 3);
  EXPECT_EQ(after, 3);
}

TEST_F(DataSetTest, ResyncCentresTheRecordInTheWindow) {
  FillStandardRows(*ds, 20);
  host::TDataSource source(nullptr);
  source.DataSet = ds.get();
  RecordingLink grid(5);
  grid.DataSource = &source;
  ds->Open();
  ds->RecNo = 10;  // rmExact and rmCenter
  EXPECT_EQ(CurrentId(), 10);
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{8, 9, 10, 11, 12}));
  EXPECT_EQ(grid.GetActiveRecord(), 2);
}

TEST_F(DataSetTest, ResyncWithoutExactTakesTheNearestRecord) {
  FillStandardRows(*ds, 3);
  ds->Open();
  // Put the cursor after the last row: without rmExact the nearest row is
  // taken; with it the missing record is an error.
  ds->MoveCursorTo(3);
  EXPECT_THROW(ds->Resync({host::rmExact}), host::EDatabaseError);
  ds->Resync({});
  EXPECT_EQ(CurrentId(), 3);
  EXPECT_FALSE(ds->IsEmpty());
}

}  // namespace
}  // namespace dbtest

namespace dbtest {
namespace {

// Resync refills a grid's window of five around the record the cursor
// stands on: the record keeps its place in the window without rmCenter,
// goes to the middle with it, and the window is filled from the other side
// where records run out.
struct ResyncCase {
  const char *name;
  host::TResyncModes modes;
  int active_before;  // the active record's place in the window before
  int cursor;         // the row the cursor is put on (20: after the last)
  std::vector<int> ids;
  int active_after;
};

void PrintTo(const ResyncCase &c, std::ostream *os) { *os << c.name; }

const ResyncCase kResyncCases[] = {
    {"KeepsThePlace", {}, 1, 9, {9, 10, 11, 12, 13}, 1},
    {"Centres", {host::rmCenter}, 1, 9, {8, 9, 10, 11, 12}, 2},
    {"ExactAndCentred", {host::rmExact, host::rmCenter}, 4, 9, {8, 9, 10, 11, 12}, 2},
    {"FewerRecordsAboveThanThePlace", {}, 3, 1, {1, 2, 3, 4, 5}, 1},
    {"FewerRecordsBelowFillFromAbove", {}, 1, 19, {16, 17, 18, 19, 20}, 4},
    {"AfterTheLastRowTakesTheLastRecord", {}, 0, 20, {16, 17, 18, 19, 20}, 4},
};

class ResyncModes : public ::testing::TestWithParam<ResyncCase> {};

TEST_P(ResyncModes, RefillTheWindowAroundTheCursorsRecord) {
  const ResyncCase &param = GetParam();
  MemoryDataSet ds(nullptr, StandardColumns());
  FillStandardRows(ds, 20);
  host::TDataSource source(nullptr);
  source.DataSet = &ds;
  RecordingLink grid(5);
  grid.DataSource = &source;
  ds.Open();
  ds.MoveBy(param.active_before);
  ASSERT_EQ(grid.GetActiveRecord(), param.active_before);
  ds.MoveCursorTo(param.cursor);
  grid.Clear();
  ds.Resync(param.modes);
  EXPECT_EQ(grid.VisibleIds(), param.ids);
  EXPECT_EQ(grid.GetActiveRecord(), param.active_after);
  EXPECT_EQ(grid.events, (std::vector<std::string>{"changed"}));
  EXPECT_FALSE(ds.Bof);
  EXPECT_FALSE(ds.Eof);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResyncModes, ::testing::ValuesIn(kResyncCases),
                         [](const auto &c) { return std::string(c.param.name); });

TEST_F(DataSetTest, ResyncWithNothingCurrentTakesTheNextRecord) {
  FillStandardRows(*ds, 2);
  host::TDataSource source(nullptr);
  source.DataSet = ds.get();
  RecordingLink grid(3);
  grid.DataSource = &source;
  ds->Open();
  ds->Delete();
  ds->Delete();
  ASSERT_TRUE(ds->IsEmpty());
  ds->AddRow({7, "seven", 1.0, 1});
  ds->AddRow({8, "eight", 1.0, 1});
  ds->MoveCursorTo(-1);
  grid.Clear();
  ds->Resync({});  // nothing current: the next record is taken
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{7, 8}));
  EXPECT_EQ(CurrentId(), 7);
  EXPECT_EQ(grid.events, (std::vector<std::string>{"changed"}));
}

}  // namespace
}  // namespace dbtest
