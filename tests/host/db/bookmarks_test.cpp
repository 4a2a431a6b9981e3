// Bookmarks: taking, going back, surviving edits, comparing, and the
// bookmark of another dataset.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "host/rtl/exception.h"

namespace dbtest {
namespace {

// Eight rows with ids 1 to 8 under a grid of three, opened on id 1, so MoveBy(n) from the start
// lands on id n + 1.
class BookmarkTest : public DataSetTest {
 protected:
  void SetUp() override {
    FillStandardRows(*ds, 8);
    source.DataSet = ds.get();
    grid.DataSource = &source;
    ds->Open();
  }
  host::TDataSource source{nullptr};
  RecordingLink grid{3};
};

TEST_F(BookmarkTest, GotoBookmarkReturnsToTheRecord) {
  ds->MoveBy(4);
  host::TBookmark mark = ds->GetBookmark();
  // Has to stop the test here, because GotoBookmark with a null bookmark does nothing and the
  // later checks would fail misleadingly.
  ASSERT_NE(mark, nullptr);
  ds->First();
  ds->GotoBookmark(mark);
  EXPECT_EQ(CurrentId(), 5);
  EXPECT_TRUE(ds->BookmarkValid(mark));
  // A bookmark from GetBookmark belongs to the caller until it is given back here; the string form
  // used in other tests needs no such call.
  ds->FreeBookmark(mark);
}

TEST_F(BookmarkTest, BookmarksSurviveEditsInsertsAndDeletesOfOtherRecords) {
  ds->MoveBy(5);  // id 6
  // The string keeps its own bytes, so it stays the same while the cursor moves and the rows
  // change.
  const host::TBookmarkStr mark = ds->Bookmark;
  ds->First();
  ds->Edit();
  ds->FieldByName("name")->AsString = std::string("edited");
  ds->Post();
  ds->Next();
  // Inserts 100 in front of id 2. The two moves after the post then reach id 3, which is deleted,
  // leaving 1, 100, 2, 4, 5, 6, 7, 8.
  ds->Insert();
  ds->FieldByName("id")->AsInteger = 100;
  ds->Post();
  ds->Next();
  ds->Next();
  ds->Delete();
  // Moves off the marked record first, so that assigning the bookmark has to bring the cursor
  // back.
  ds->Last();
  ds->Bookmark = mark;
  EXPECT_EQ(CurrentId(), 6);
  ds->Edit();
  ds->FieldByName("qty")->AsInteger = 1;
  ds->Post();
  ds->First();
  ds->Bookmark = mark;  // and edits of the record itself
  EXPECT_EQ(CurrentId(), 6);
  EXPECT_EQ(ds->FieldByName("qty")->GetAsInteger(), 1);
}

TEST_F(BookmarkTest, ABookmarkOfADeletedRecordIsNoLongerValid) {
  ds->MoveBy(2);
  host::TBookmark mark = ds->GetBookmark();
  // Deletes id 3, and id 4 takes its place as the current record.
  ds->Delete();
  EXPECT_FALSE(ds->BookmarkValid(mark));
  EXPECT_THROW(ds->GotoBookmark(mark), host::EDatabaseError);
  EXPECT_EQ(CurrentId(), 4);
  // Moving on to 5 shows that the refused jump left the cursor in step with the current record.
  ds->Next();
  EXPECT_EQ(CurrentId(), 5);
  // Still has to be freed, although its record is gone.
  ds->FreeBookmark(mark);
  EXPECT_FALSE(ds->BookmarkValid(nullptr));
}

TEST_F(BookmarkTest, CompareBookmarksOrdersByPosition) {
  ds->MoveBy(1);
  host::TBookmark second = ds->GetBookmark();
  // Goes from id 2 to id 7. Only the sign of a comparison counts below, and a null bookmark sorts
  // before a real one.
  ds->MoveBy(5);
  host::TBookmark seventh = ds->GetBookmark();
  EXPECT_LT(ds->CompareBookmarks(second, seventh), 0);
  EXPECT_GT(ds->CompareBookmarks(seventh, second), 0);
  EXPECT_EQ(ds->CompareBookmarks(second, second), 0);
  EXPECT_LT(ds->CompareBookmarks(nullptr, second), 0);
  ds->FreeBookmark(second);
  ds->FreeBookmark(seventh);
}

TEST_F(BookmarkTest, ABookmarkOfAnotherDatasetIsRefusedAndChangesNothing) {
  MemoryDataSet other(nullptr, StandardColumns());
  FillStandardRows(other, 3);
  other.Open();
  // Stands on id 2, an id that ds has as well, so the bookmark must not be accepted just because a
  // similar record exists here.
  other.Next();
  const host::TBookmarkStr foreign = other.Bookmark;
  ds->MoveBy(3);
  // BookmarkValid takes a pointer to non-const char, while data() of a const string gives a const
  // one.
  EXPECT_FALSE(ds->BookmarkValid(const_cast<char *>(foreign.data())));
  EXPECT_THROW(ds->Bookmark = foreign, host::EDatabaseError);
  EXPECT_EQ(CurrentId(), 4);
  EXPECT_EQ(grid.VisibleIds(), (std::vector<int>{2, 3, 4}));
  ds->Next();
  EXPECT_EQ(CurrentId(), 5);
  // A string that was never taken from a dataset is refused in the same way, and record 5 stays
  // current.
  EXPECT_THROW(ds->Bookmark = host::TBookmarkStr("short"), host::EDatabaseError);
  EXPECT_EQ(CurrentId(), 5);
}

TEST_F(BookmarkTest, NoBookmarkWithoutACurrentRecord) {
  // The record being inserted is not stored yet, so there is nothing to mark: the pointer form
  // gives null and the string form an empty string.
  ds->Insert();
  EXPECT_EQ(ds->GetBookmark(), nullptr);
  EXPECT_EQ(ds->GetBookmarkStr(), "");
  ds->Cancel();
  EXPECT_NE(ds->GetBookmarkStr(), "");
  ds->GotoBookmark(nullptr);  // nothing happens
  EXPECT_EQ(CurrentId(), 1);
}

}  // namespace
}  // namespace dbtest
