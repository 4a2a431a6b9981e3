// The record-buffer operations each framework operation calls, and in what
// order: a dataset built on the framework (the package's datasets above
// all) positions its cursor, fetches and stores only when these calls come
// as the classic framework makes them.  Each case sets up five records and
// a window of one buffer (no data link) or a grid's, runs a few steps
// first, and then compares the calls of its action alone.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "db_fixture.h"

namespace dbtest {
namespace {

struct Context {
  MemoryDataSet &ds;
  host::TBookmark mark = nullptr;
};

struct CallCase {
  const char *name;
  int rows;
  int buffers;  // 0: no data link
  std::function<void(Context &)> before;
  std::function<void(Context &)> action;
  std::vector<std::string> calls;
};

void PrintTo(const CallCase &c, std::ostream *os) { *os << c.name; }

void Nothing(Context &) {}

std::vector<std::string> Repeat(const std::string &call, int times) {
  return std::vector<std::string>(static_cast<std::size_t>(times), call);
}

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto &part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const CallCase kCallCases[] = {
    // ---- opening: one record without a link, as many as the grid shows with one
    {"OpenWithoutLinksReadsOneRecord",
     5,
     0,
     Nothing,
     [](Context &c) {
       c.ds.Close();
       c.ds.Calls.clear();
       c.ds.Open();
     },
     {"InternalOpen", "GetRecord next"}},
    {"OpenWithAGridReadsItsRows", 5, 3, Nothing,
     [](Context &c) {
       c.ds.Close();
       c.ds.Calls.clear();
       c.ds.Open();
     },
     Join({{"InternalOpen"}, Repeat("GetRecord next", 3)})},
    // Fewer records than rows: the window is filled backwards from the
    // cursor's last record after the end was reached.
    {"OpenWithATallGridTriesBothWays", 5, 10, Nothing,
     [](Context &c) {
       c.ds.Close();
       c.ds.Calls.clear();
       c.ds.Open();
     },
     Join({{"InternalOpen"},
           Repeat("GetRecord next", 6),
           {"InternalSetToRecord", "GetRecord prior"}})},
    {"CloseCallsInternalClose", 5, 0, Nothing, [](Context &c) { c.ds.Close(); }, {"InternalClose"}},

    // ---- moving
    {"NextFetchesOneRecord", 5, 0, Nothing, [](Context &c) { c.ds.Next(); }, {"GetRecord next"}},
    {"PriorFetchesOneRecord",
     5,
     0,
     [](Context &c) {
       c.ds.Next();
       c.ds.Next();
     },
     [](Context &c) { c.ds.Prior(); },
     {"GetRecord prior"}},
    {"NextInsideTheWindowFetchesNothing", 5, 3, Nothing, [](Context &c) { c.ds.Next(); }, {}},
    {"NextBelowTheWindowFetchesOne",
     5,
     3,
     [](Context &c) { c.ds.MoveBy(2); },
     [](Context &c) { c.ds.Next(); },
     {"GetRecord next"}},
    // The cursor stands on the window's last record after opening: before
    // reading the one above the first, it is put back on the first.
    {"PriorAboveTheWindowSetsTheCursorFirst",
     5,
     3,
     [](Context &c) { c.ds.Next(); },
     [](Context &c) {
       c.ds.Prior();
       c.ds.Prior();
     },
     {"InternalSetToRecord", "GetRecord prior"}},
    {"FirstStartsBeforeTheFirstRecord",
     5,
     0,
     [](Context &c) { c.ds.MoveBy(3); },
     [](Context &c) { c.ds.First(); },
     {"InternalFirst", "GetRecord next"}},
    {"LastStartsAfterTheLastRecord",
     5,
     0,
     Nothing,
     [](Context &c) { c.ds.Last(); },
     {"InternalLast", "GetRecord prior"}},
    {"LastFillsTheGridBackwards", 5, 3, Nothing, [](Context &c) { c.ds.Last(); },
     Join({{"InternalLast"}, Repeat("GetRecord prior", 3)})},

    // ---- editing
    {"EditOnTheCursorsRecord", 5, 0, Nothing, [](Context &c) { c.ds.Edit(); }, {"InternalEdit"}},
    {"EditPutsTheCursorOnTheActiveRecordFirst",
     5,
     3,
     [](Context &c) { c.ds.Next(); },
     [](Context &c) { c.ds.Edit(); },
     {"InternalSetToRecord", "InternalEdit"}},
    {"CursorPosChangedMakesTheNextEditSetTheCursor",
     5,
     0,
     Nothing,
     [](Context &c) {
       c.ds.CursorPosChanged();
       c.ds.Edit();
     },
     {"InternalSetToRecord", "InternalEdit"}},
    {"EditOfAnEmptyDatasetInserts",
     0,
     0,
     Nothing,
     [](Context &c) { c.ds.Edit(); },
     {"InternalInitRecord", "InternalInsert"}},
    {"PostOfAnEdit",
     5,
     0,
     [](Context &c) {
       c.ds.Edit();
       c.ds.FieldByName("name")->AsString = std::string("x");
     },
     [](Context &c) { c.ds.Post(); },
     {"InternalPost", "GetRecord current"}},
    // Resync keeps the record at its place in the grid: one record above
    // it, then the window filled downwards from its last record.
    {"PostOfAnEditRefillsTheGridAroundTheRecord",
     5,
     3,
     [](Context &c) {
       c.ds.Next();
       c.ds.Edit();
       c.ds.FieldByName("name")->AsString = std::string("x");
     },
     [](Context &c) { c.ds.Post(); },
     {"InternalPost", "GetRecord current", "GetRecord prior", "InternalSetToRecord",
      "GetRecord next"}},
    {"CancelOfAnEdit",
     5,
     0,
     [](Context &c) {
       c.ds.Edit();
       c.ds.FieldByName("name")->AsString = std::string("x");
     },
     [](Context &c) { c.ds.Cancel(); },
     {"InternalCancel", "GetRecord current"}},
    {"DeleteRereadsTheRecordInItsPlace",
     5,
     0,
     [](Context &c) { c.ds.Next(); },
     [](Context &c) { c.ds.Delete(); },
     {"InternalDelete", "GetRecord current"}},
    // No record in the deleted one's place: the next one, else the prior one.
    {"DeleteOfTheLastRecordFallsBackToThePriorOne",
     5,
     0,
     [](Context &c) { c.ds.Last(); },
     [](Context &c) { c.ds.Delete(); },
     {"InternalDelete", "GetRecord current", "GetRecord next", "GetRecord prior"}},
    {"InsertInitialisesTheNewRecord",
     5,
     0,
     [](Context &c) { c.ds.Next(); },
     [](Context &c) { c.ds.Insert(); },
     {"InternalInitRecord", "InternalInsert"}},
    {"PostOfAnInsertSetsTheCursorToTheNewRecord",
     5,
     0,
     [](Context &c) {
       c.ds.Next();
       c.ds.Insert();
       c.ds.FieldByName("id")->AsInteger = 9;
     },
     [](Context &c) { c.ds.Post(); },
     {"InternalSetToRecord", "InternalPost", "GetRecord current"}},
    {"CancelOfAnInsert",
     5,
     0,
     [](Context &c) {
       c.ds.Next();
       c.ds.Insert();
     },
     [](Context &c) { c.ds.Cancel(); },
     {"InternalSetToRecord", "InternalCancel", "GetRecord current"}},
    {"AppendWithoutLinks",
     5,
     0,
     Nothing,
     [](Context &c) { c.ds.Append(); },
     {"InternalInitRecord", "InternalInsert"}},
    // The new last record's buffer is flagged bfEOF: reading the records
    // above it starts after the last record.
    {"AppendFillsTheGridAboveTheNewRecord",
     5,
     3,
     Nothing,
     [](Context &c) { c.ds.Append(); },
     {"InternalInitRecord", "InternalLast", "GetRecord prior", "GetRecord prior",
      "InternalInsert"}},
    {"InsertRecordHandsTheRecordToInternalAddRecord",
     5,
     0,
     [](Context &c) { c.ds.Next(); },
     [](Context &c) {
       c.ds.InsertRecord({9, "nine"});
     },
     {"InternalInitRecord", "InternalSetToRecord", "InternalAddRecord insert",
      "GetRecord current"}},
    {"AppendRecordHandsTheRecordToInternalAddRecord",
     5,
     0,
     Nothing,
     [](Context &c) {
       c.ds.AppendRecord({9, "nine"});
     },
     {"InternalInitRecord", "InternalLast", "InternalAddRecord append", "GetRecord current"}},
    {"AppendRecordWithAGrid",
     5,
     3,
     Nothing,
     [](Context &c) {
       c.ds.AppendRecord({9, "nine"});
     },
     {"InternalInitRecord", "InternalLast", "GetRecord prior", "GetRecord prior", "InternalLast",
      "InternalAddRecord append", "GetRecord current", "GetRecord prior", "GetRecord prior"}},

    // ---- bookmarks, refresh, searching
    {"GotoBookmarkRereadsTheRecord",
     5,
     0,
     [](Context &c) {
       c.ds.Next();
       c.mark = c.ds.GetBookmark();
       c.ds.Last();
     },
     [](Context &c) { c.ds.GotoBookmark(c.mark); },
     {"InternalGotoBookmark", "GetRecord current"}},
    {"GotoBookmarkCentresTheRecordInTheGrid",
     5,
     3,
     [](Context &c) {
       c.ds.MoveBy(2);
       c.mark = c.ds.GetBookmark();
       c.ds.First();
     },
     [](Context &c) { c.ds.GotoBookmark(c.mark); },
     {"InternalGotoBookmark", "GetRecord current", "GetRecord prior", "InternalSetToRecord",
      "GetRecord next"}},
    {"RefreshRereadsTheCursorsRecord",
     5,
     0,
     Nothing,
     [](Context &c) { c.ds.Refresh(); },
     {"InternalRefresh", "GetRecord current"}},
    {"LocateWalksFromTheFirstRecord", 5, 0, Nothing, [](Context &c) { c.ds.Locate("id", 3, {}); },
     Join({{"InternalFirst"}, Repeat("GetRecord next", 3), {"GetRecord current"}})},
    // Lookup leaves the window alone but not the cursor: the next move puts
    // the cursor back first.
    {"LookupThenNextSetsTheCursorBack", 5, 0, Nothing,
     [](Context &c) {
       c.ds.Lookup("id", 4, "name");
       c.ds.Next();
     },
     Join({{"InternalFirst"},
           Repeat("GetRecord next", 4),
           {"InternalSetToRecord", "GetRecord next"}})},
    {"AGridGrowingWhileOpenReadsTheNewRows", 5, 1, Nothing,
     [](Context &c) {
       host::TDataSource source(nullptr);
       source.DataSet = &c.ds;
       RecordingLink tall(3);
       tall.DataSource = &source;
     },
     Repeat("GetRecord next", 2)},
};

class CallOrder : public ::testing::TestWithParam<CallCase> {};

TEST_P(CallOrder, MatchesTheClassicFramework) {
  const CallCase &param = GetParam();
  MemoryDataSet ds(nullptr, StandardColumns());
  FillStandardRows(ds, param.rows);
  host::TDataSource source(nullptr);
  RecordingLink grid(param.buffers);
  if (param.buffers > 0) {
    source.DataSet = &ds;
    grid.DataSource = &source;
  }
  ds.Open();
  Context context{ds};
  param.before(context);
  ds.Calls.clear();
  param.action(context);
  EXPECT_EQ(ds.Calls, param.calls);
  ds.FreeBookmark(context.mark);
}

INSTANTIATE_TEST_SUITE_P(Cases, CallOrder, ::testing::ValuesIn(kCallCases),
                         [](const auto &c) { return std::string(c.param.name); });

}  // namespace
}  // namespace dbtest
