// Opening a query, field definitions, moving, bookmarks, record counts and
// record numbers, against the embedded database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/ifx_exception.h"
#include "host/db/data_link.h"
#include "host/db/data_source.h"
#include "host/db/field_defs.h"
#include "host/rtl/exception.h"
#include "tests/dataset/fixture.h"

namespace zerk2::dataset_test {
namespace {

// Moves through query results and checks the active row together with the number of rows fetched
// so far. In the default mode rows enter a client cache as they are needed, and cached() counts
// them; a scroll cursor has no such list, for which cached() returns 0. A GridLink attached
// through a data source makes the dataset fill a window of several rows on opening. The tests
// create their own tables, and several of them switch CountMode or CursorType before Open.
class NavigationTest : public DatasetTest {
 protected:
  static int id(TIQuery &q) { return q.FieldByName("id")->GetAsInteger(); }
  static int cached(const TIQuery &q) {
    const TIfxBufferList *list = q.GetCursor()->GetBufferList();
    return list != nullptr ? list->GetCount() : 0;
  }
};

// Stands in for a visual grid: the buffer count is the number of rows the dataset has to keep
// ready for it.
class GridLink : public host::TDataLink {
 public:
  explicit GridLink(int Rows) { SetBufferCount(Rows); }
};

TEST_F(NavigationTest, ALargeResultShowsItsFirstRowsWithoutFetchingTheRest) {
  make_nums(100000);
  auto q = query("select id, qty from nums order by id");
  // An exact count would read the whole result and spoil the cache figures below.
  q->CountMode = cmDirty;
  host::TDataSource source(nullptr);
  source.DataSet = q.get();
  GridLink grid(10);
  grid.SetDataSource(&source);
  q->Open();
  EXPECT_EQ(id(*q), 1);
  // The grid shows ten rows; the cache holds those and nothing beyond.
  EXPECT_EQ(cached(*q), 10);
  // From row 1, 14 steps lead to row 15, so just five rows are added to the ten in the cache.
  q->MoveBy(14);
  EXPECT_EQ(id(*q), 15);
  EXPECT_EQ(cached(*q), 15);
  // Backwards and forwards again costs nothing more.
  q->First();
  EXPECT_EQ(id(*q), 1);
  // Row 6 is already cached, so the count stays at 15.
  q->MoveBy(5);
  EXPECT_EQ(cached(*q), 15);
  // The last row can be reached only by fetching the ones before it.
  q->Last();
  EXPECT_EQ(id(*q), 100000);
  EXPECT_EQ(cached(*q), 100000);
  q->Prior();
  EXPECT_EQ(id(*q), 99999);
  grid.SetDataSource(nullptr);
}

TEST_F(NavigationTest, MovesBothWaysAndStopsAtBothEnds) {
  make_people({"ann", "bob", "cy"});
  auto q = query("select id, name from people order by id");
  q->Open();
  EXPECT_TRUE(q->Bof);
  EXPECT_EQ(q->FieldByName("name")->GetAsString(), "ann");
  q->Next();
  q->Next();
  EXPECT_EQ(id(*q), 3);
  // Stepping past the end sets Eof but leaves the last row active, so the two Prior calls lead
  // from row 3 to row 1.
  q->Next();
  EXPECT_TRUE(q->Eof);
  EXPECT_EQ(id(*q), 3);
  q->Prior();
  q->Prior();
  EXPECT_EQ(id(*q), 1);
  q->Prior();
  EXPECT_TRUE(q->Bof);
  // MoveBy returns how far it really moved.
  EXPECT_EQ(q->MoveBy(2), 2);
  EXPECT_EQ(id(*q), 3);
}

TEST_F(NavigationTest, AnEmptyResultOpensEmpty) {
  make_people({});
  auto q = query<UpdatableQuery>("select id, name from people");
  q->Open();
  EXPECT_TRUE(q->IsEmpty());
  EXPECT_TRUE(q->Eof);
  EXPECT_EQ(q->KnownRecords(), 0);
  EXPECT_EQ(q->RecNo, 0);
}

TEST_F(NavigationTest, BookmarksFindTheirRowAndCompareByDistance) {
  make_people({"a", "b", "c", "d", "e", "f", "g", "h"});
  auto q = query("select id, name from people order by id");
  q->Open();
  q->MoveBy(1);
  host::TBookmark second = q->GetBookmark();
  q->MoveBy(5);
  host::TBookmark seventh = q->GetBookmark();
  // The result is the first position minus the second: 2 - 7 = -5. A null bookmark sorts before a
  // row, and two nulls are equal.
  EXPECT_EQ(q->CompareBookmarks(second, seventh), -5);
  EXPECT_EQ(q->CompareBookmarks(seventh, second), 5);
  EXPECT_EQ(q->CompareBookmarks(nullptr, second), -1);
  EXPECT_EQ(q->CompareBookmarks(second, nullptr), 1);
  EXPECT_EQ(q->CompareBookmarks(nullptr, nullptr), 0);
  q->First();
  q->GotoBookmark(seventh);
  EXPECT_EQ(id(*q), 7);
  q->GotoBookmark(second);
  EXPECT_EQ(id(*q), 2);
  EXPECT_TRUE(q->BookmarkValid(second));
  EXPECT_FALSE(q->BookmarkValid(nullptr));
  // Bookmarks obtained from GetBookmark are released by the caller.
  q->FreeBookmark(second);
  q->FreeBookmark(seventh);
}

TEST_F(NavigationTest, RecordCountsInBothModes) {
  make_nums(50);
  auto q = query("select id from nums");
  q->Open();
  // Exactly: the first count reads the whole result.
  EXPECT_EQ(q->RecordCount, 50);
  EXPECT_EQ(cached(*q), 50);
  q->Close();
  q->CountMode = cmDirty;
  q->Open();
  // Dirty: the server's estimate, raised to what is cached as it grows.
  EXPECT_GE(q->RecordCount, 1);
  EXPECT_EQ(cached(*q), 1);
  q->Last();
  EXPECT_GE(q->RecordCount, 50);
}

TEST_F(NavigationTest, RecNoNamesTheActiveRecordAndSetsIt) {
  make_people({"a", "b", "c", "d", "e", "f"});
  auto q = query("select id from people order by id");
  host::TDataSource source(nullptr);
  source.DataSet = q.get();
  GridLink grid(4);
  grid.SetDataSource(&source);
  q->Open();
  // The window holds four rows: the cursor side stands on the last of them.
  EXPECT_EQ(q->RecNo, 1);
  q->Next();
  EXPECT_EQ(q->RecNo, 2);
  struct Case {
    int set;
    int id;
  };
  // The targets are chosen against a window of four rows: 5 lies beyond it, 1 leads back, 6 is the
  // last record and 3 lies inside the result.
  for (const Case c : {Case{5, 5}, Case{1, 1}, Case{6, 6}, Case{3, 3}}) {
    q->RecNo = c.set;
    EXPECT_EQ(id(*q), c.id) << c.set;
    EXPECT_EQ(q->RecNo, c.set);
  }
  // A number without a record leaves the dataset where it is.
  q->RecNo = 40;
  EXPECT_EQ(id(*q), 3);
  q->RecNo = 0;
  EXPECT_EQ(id(*q), 3);
  grid.SetDataSource(nullptr);
}

TEST_F(NavigationTest, FieldDefinitionsNameDuplicatesAndHideTheRowid) {
  run("create table t (a integer, b char(4))");
  run("insert into t values (1, 'x')");
  auto q = query("select a, a, a, b from t");
  q->Open();
  std::vector<std::string> names;
  q->GetFieldNames(names);
  // A taken name gets a suffix until it is free. The third a finds a in use, then a_1, and so
  // becomes a_1_2.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a_1", "a_1_2", "b"}));
  q->Close();
  q->SQL->Clear();
  q->SQL->Add("select rowid, a from t");
  q->Open();
  names.clear();
  q->GetFieldNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"a"}));
  // The rowid keeps its definition at index 0 and is merely marked hidden, so code that goes by
  // definition index must count it.
  EXPECT_TRUE(q->FieldDefs->GetItem(0)->Attributes.contains(host::faHiddenCol));
  EXPECT_EQ(q->FieldByName("a")->GetAsInteger(), 1);
}

TEST_F(NavigationTest, NoCurrentRecordRaisesTheFrameworksError) {
  make_people({});
  auto q = query<UpdatableQuery>("select id from people");
  q->Open();
  try {
    // The second argument decides how failure is told: true raises the error, false returns a
    // result code as in the calls below.
    q->Fetch(host::gmCurrent, true);
    FAIL() << "no error";
  } catch (const host::EDatabaseError &e) {
    EXPECT_STREQ(e.what(), "No Record available !");
  }
  EXPECT_EQ(q->Fetch(host::gmCurrent, false), host::grError);
  EXPECT_EQ(q->Fetch(host::gmNext, false), host::grEOF);
  EXPECT_EQ(q->Fetch(host::gmPrior, false), host::grBOF);
  EXPECT_FALSE(q->Found);
}

TEST_F(NavigationTest, OpeningWithoutADatabaseSaysSo) {
  TIQuery q(nullptr);
  q.SQL->Add("select 1 from systables");
  try {
    q.Open();
    FAIL() << "opened without a database";
  } catch (const EIfxException &e) {
    EXPECT_NE(std::string(e.what()).find("DatabaseName is not set"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(q.Active);
  EXPECT_THROW(q.ExecSQL(), EIfxException);
}

TEST_F(NavigationTest, RefreshRereadsTheTable) {
  make_people({"a", "b"});
  auto q = query("select id, name from people order by id");
  q->Open();
  q->Next();
  run("update people set name = 'zed' where id = 2");
  // The update went straight to the server, so the cached row keeps the old name until Refresh.
  EXPECT_EQ(q->FieldByName("name")->GetAsString(), "b");
  q->Refresh();
  // Refresh returns to the row that was active, not to the first one.
  EXPECT_EQ(id(*q), 2);
  EXPECT_EQ(q->FieldByName("name")->GetAsString(), "zed");
}

// A scroll cursor browses without a row cache: every move asks the server,
// bookmarks are row numbers, and editing is refused.
TEST_F(NavigationTest, AScrollCursorBrowsesWithoutCaching) {
  make_nums(200);
  auto q = query("select id, qty from nums order by id");
  // Must be set before Open; the end of this test shows that changing the type on an open dataset
  // raises.
  q->CursorType = ctScroll;
  q->Open();
  EXPECT_EQ(q->GetCursor()->GetBufferList(), nullptr);
  EXPECT_EQ(id(*q), 1);
  q->MoveBy(9);
  EXPECT_EQ(id(*q), 10);
  host::TBookmark tenth = q->GetBookmark();
  q->Prior();
  EXPECT_EQ(id(*q), 9);
  q->Last();
  EXPECT_EQ(id(*q), 200);
  q->Prior();
  EXPECT_EQ(id(*q), 199);
  q->GotoBookmark(tenth);
  EXPECT_EQ(id(*q), 10);
  q->FreeBookmark(tenth);
  q->First();
  EXPECT_EQ(id(*q), 1);
  q->RecNo = 150;
  EXPECT_EQ(id(*q), 150);
  EXPECT_EQ(q->RecNo, 150);
  EXPECT_EQ(q->RecordCount, 200);
  // Counting must not move the user: row 150 is still active after the count.
  EXPECT_EQ(id(*q), 150);
  EXPECT_FALSE(q->CanModify);
  EXPECT_THROW(q->Edit(), host::EDatabaseError);
  EXPECT_THROW(q->CachedUpdates = true, EIfxException);
  EXPECT_THROW(q->CursorType = ctNormal, EIfxException);
  // Moving through a scroll cursor keeps no rows: the whole result again.
  int seen = 0;
  for (q->First(); !q->Eof; q->Next()) ++seen;
  EXPECT_EQ(seen, 200);
}

}  // namespace
}  // namespace zerk2::dataset_test
