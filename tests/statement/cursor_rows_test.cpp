// Row changes of a cursor's cache and the update record set: which list a
// row ends up in, with which status and values, for cached updates on and
// off, over the rows of a real result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/rtl/exception.h"
#include "statement/cursor.h"
#include "statement/sqlvar_buffer.h"
#include "tests/statement/cursor_fixture.h"

namespace zerk2 {
namespace {

using statement_test::CursorTest;

class CursorRowsTest : public CursorTest {
 protected:
  // A cursor holding rows 1..count in its cache.
  std::unique_ptr<TIfxCursor> cached(int count, bool cached_updates) {
    // The table is created once per test, although a test may call this repeatedly for fresh
    // cursors. Later calls must pass the same count, since FetchAll is compared with it.
    if (!made_) make_rows(count);
    made_ = true;
    auto c = open_nums();
    c->SetCachedUpdates(cached_updates);
    // All rows are brought into the cache before a test changes anything, so that lists and record
    // numbers are not shifted by later fetches.
    EXPECT_EQ(c->FetchAll(), count);
    return c;
  }
  // A copy of record RecNo with qty set to Qty, owned by the test.
  struct Row {
    // The buffer goes back through the cursor it came from, so the cursor has to outlive the Row.
    // The tests declare the cursor first for that reason.
    const TIfxCursor *cursor;
    ifx_sqlvar_t *buffer;
    ~Row() { cursor->FreeBuffer(buffer); }
  };
  // Used as a temporary, as in UpdateBuffer(edited(...).buffer, ...), the copy lives until the end
  // of that statement and is then freed. That works because the cursor copies the values it is
  // given.
  Row edited(const TIfxCursor &c, int RecNo, int Qty) {
    Row r{&c, c.AllocBuffer()};
    c.GetRecordData(r.buffer, RecNo);
    // Entry 2 is qty, the third column of open_nums' select.
    set_int(r.buffer, 2, Qty);
    return r;
  }
  static std::vector<int> ids(const TIfxBufferList &list) {
    std::vector<int> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(int_at(list.Get(i)->Buffer, 0));
    return out;
  }
  static std::vector<int> statuses(const TIfxBufferList &list) {
    std::vector<int> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.Get(i)->Status);
    return out;
  }
  using Ids = std::vector<int>;

 private:
  bool made_ = false;
};

TEST_F(CursorRowsTest, FreshCursorHasNothingPending) {
  auto c = cached(3, true);
  EXPECT_FALSE(c->GetUpdatesPending());
  EXPECT_EQ(c->GetUpdateRecordSet(), (TUpdateRecordTypes{rtModified, rtInserted, rtUnmodified}));
  // 11 is 1 + 2 + 8, one bit for each of the three members. The check pins the numeric form of the
  // set as well as its content.
  EXPECT_EQ(c->GetUpdateRecordSet().bits(), 11u);
}

TEST_F(CursorRowsTest, DeletedRowIsHiddenAndComesBackAtTheEndWhenReverted) {
  auto c = cached(5, true);
  // Taken before the delete, to show afterwards that the hidden list holds this very item.
  TIfxBufferListItem *second = c->GetBufferPointer(2);
  c->DeleteBuffer(nullptr, 2, false);
  EXPECT_EQ(ids(*c->GetBufferList()), (Ids{1, 3, 4, 5}));
  EXPECT_EQ(ids(*c->GetHiddenList()), (Ids{2}));
  EXPECT_EQ(c->GetHiddenList()->Get(0), second) << "moved, not copied";
  EXPECT_EQ(second->Status, host::usDeleted);
  EXPECT_TRUE(c->GetUpdatesPending());

  // With false the number refers to the hidden list, with true to the shown one. Record numbers
  // start at 1, while the lists' Get starts at 0. The row's old place is not remembered, so it
  // returns as record 5 and not as record 2.
  c->RevertBuffer(1, false);
  EXPECT_EQ(ids(*c->GetBufferList()), (Ids{1, 3, 4, 5, 2}));
  EXPECT_EQ(c->GetHiddenList()->GetCount(), 0);
  EXPECT_EQ(c->GetRecordStatus(5), host::usUnmodified);
  EXPECT_EQ(int_at(c->GetRecordPointer(5), 2), 20);
  EXPECT_FALSE(c->GetUpdatesPending());
}

TEST_F(CursorRowsTest, DeletedRowStaysInPlaceWhenDeletedRowsAreShown) {
  auto c = cached(3, true);
  // Hiding depends on the update record set: with deleted rows included, a delete changes only the
  // status and the row keeps its record number.
  c->SetUpdateRecordSet(c->GetUpdateRecordSet() | rtDeleted);
  c->DeleteBuffer(nullptr, 2, false);
  EXPECT_EQ(ids(*c->GetBufferList()), (Ids{1, 2, 3}));
  EXPECT_EQ(c->GetRecordStatus(2), host::usDeleted);
}

TEST_F(CursorRowsTest, DeleteFreesTheRowWhenForcedOrInsertedOrNotCaching) {
  struct Case {
    const char *what;
    bool cached_updates;
    bool force;
    bool inserted;
  };
  for (const Case &k :
       {Case{"cached updates off", false, false, false}, Case{"forced", true, true, false},
        Case{"inserted row", true, false, true}}) {
    SCOPED_TRACE(k.what);
    // Each case loads the rows anew. The deletes touch only the cache, so the server still
    // delivers three rows every time.
    auto c = cached(3, k.cached_updates);
    if (k.inserted) {
      Row r = edited(*c, 1, 99);
      // The new id tells the inserted row from record 1, which it was copied from. It becomes
      // record 2, and deleting it must leave exactly 1, 2, 3.
      set_int(r.buffer, 0, 9);
      c->InsertBuffer(r.buffer, 2);
    } else {
      // The row is changed first, so that in the forced case it carries a pending change with
      // saved values that must go with it.
      c->UpdateBuffer(edited(*c, 2, 99).buffer, 2, host::usModified);
    }
    c->DeleteBuffer(nullptr, 2, k.force);
    EXPECT_EQ(ids(*c->GetBufferList()), k.inserted ? (Ids{1, 2, 3}) : (Ids{1, 3}));
    EXPECT_EQ(c->GetHiddenList()->GetCount(), 0);
  }
}

TEST_F(CursorRowsTest, UpdateWithoutCachedUpdatesOnlyMirrorsTheServer) {
  auto c = cached(3, false);
  c->UpdateBuffer(edited(*c, 2, 77).buffer, 2, host::usModified);
  EXPECT_EQ(int_at(c->GetRecordPointer(2), 2), 77);
  // With cached updates off the new values are taken over without a status or saved values, so
  // there is nothing a later revert or cancel could act on.
  EXPECT_EQ(c->GetRecordStatus(2), host::usUnmodified);
  EXPECT_EQ(c->GetBufferPointer(2)->OldBuffer, nullptr);
  EXPECT_FALSE(c->GetUpdatesPending());
  // Reverting does nothing without cached updates.
  c->RevertBuffer(2, true);
  EXPECT_EQ(int_at(c->GetRecordPointer(2), 2), 77);
  c->CancelUpdates();
  EXPECT_EQ(int_at(c->GetRecordPointer(2), 2), 77);
}

TEST_F(CursorRowsTest, EditKeepsTheFetchedValuesAndHidesWhenModifiedRowsAreNotShown) {
  auto c = cached(3, true);
  c->UpdateBuffer(edited(*c, 2, 55).buffer, 2, host::usModified);
  // The second edit goes from 55 to 66, but the saved qty must remain the fetched 20, not 55.
  c->UpdateBuffer(edited(*c, 2, 66).buffer, 2, host::usModified);
  const TIfxBufferListItem *item = c->GetBufferPointer(2);
  EXPECT_EQ(item->Status, host::usModified);
  EXPECT_EQ(int_at(item->Buffer, 2), 66);
  ASSERT_NE(item->OldBuffer, nullptr);
  EXPECT_EQ(int_at(item->OldBuffer, 2), 20) << "the values from before the first change";

  // Leaving out rtModified moves the edited row away at once, so record 1 is still id 1 and record
  // 2 is now id 3.
  c->SetUpdateRecordSet(TUpdateRecordTypes{rtInserted, rtUnmodified});
  EXPECT_EQ(ids(*c->GetBufferList()), (Ids{1, 3}));
  c->UpdateBuffer(edited(*c, 1, 11).buffer, 1, host::usModified);
  EXPECT_EQ(ids(*c->GetBufferList()), (Ids{3})) << "hidden at once";
  // Rows are added to the hidden list in the order they were hidden, not by id.
  EXPECT_EQ(ids(*c->GetHiddenList()), (Ids{2, 1}));
}

TEST_F(CursorRowsTest, InsertAndAppendPlaceNewRows) {
  auto c = cached(3, true);
  Row r = edited(*c, 1, 5);
  set_int(r.buffer, 0, 40);
  c->InsertBuffer(r.buffer, 2);
  // The same buffer serves for both new rows. Changing its id to 50 must not reach the row
  // inserted as 40.
  set_int(r.buffer, 0, 50);
  // The result is the zero-based index 4 although the row is record 5. An appended row starts out
  // unmodified and becomes inserted only when it is posted with that status.
  EXPECT_EQ(c->AppendBuffer(r.buffer), 4);
  EXPECT_EQ(ids(*c->GetBufferList()), (Ids{1, 40, 2, 3, 50}));
  EXPECT_EQ(statuses(*c->GetBufferList()),
            (std::vector<int>{host::usUnmodified, host::usInserted, host::usUnmodified,
                              host::usUnmodified, host::usUnmodified}));
  // Posting the appended row with inserted rows hidden moves it away.
  c->SetUpdateRecordSet(TUpdateRecordTypes{rtModified, rtUnmodified});
  EXPECT_EQ(ids(*c->GetHiddenList()), (Ids{40}));
  // Hiding row 40 left 1, 2, 3, 50, so the appended row is now record 4. It changes from
  // unmodified to inserted and then no longer fits the set.
  c->UpdateBuffer(r.buffer, 4, host::usInserted);
  EXPECT_EQ(ids(*c->GetBufferList()), (Ids{1, 2, 3}));
  EXPECT_EQ(ids(*c->GetHiddenList()), (Ids{40, 50}));
  // Reverting an inserted row frees it, in either list.
  c->RevertBuffer(1, false);
  EXPECT_EQ(ids(*c->GetHiddenList()), (Ids{50}));
  // Showing inserted rows brings 50 back behind the fetched ones as record 4, where the next call
  // reverts it through the shown list.
  c->SetUpdateRecordSet(TUpdateRecordTypes{rtInserted, rtUnmodified});
  c->RevertBuffer(4, true);
  EXPECT_EQ(ids(*c->GetBufferList()), (Ids{1, 2, 3}));
  EXPECT_EQ(c->GetHiddenList()->GetCount(), 0);
}

TEST_F(CursorRowsTest, OnlyDeletedShownMovesTheRestAwayAndBackInHiddenOrder) {
  auto c = cached(5, true);
  c->DeleteBuffer(nullptr, 4, false);  // row 4 hidden
  // Both directions happen in one call: the deleted row comes out of the hidden list while the
  // four unmodified ones go in. Neither group may be mixed up with the rows that have just been
  // moved.
  c->SetUpdateRecordSet(TUpdateRecordTypes{rtDeleted});
  EXPECT_EQ(ids(*c->GetBufferList()), (Ids{4}));
  EXPECT_EQ(ids(*c->GetHiddenList()), (Ids{1, 2, 3, 5}));
  c->SetUpdateRecordSet(TUpdateRecordTypes{rtModified, rtInserted, rtUnmodified});
  EXPECT_EQ(ids(*c->GetBufferList()), (Ids{1, 2, 3, 5}));
  EXPECT_EQ(ids(*c->GetHiddenList()), (Ids{4}));
}

TEST_F(CursorRowsTest, CancelUpdatesLeavesOnlyFetchedRowsUnchanged) {
  auto c = cached(4, true);
  c->UpdateBuffer(edited(*c, 1, 111).buffer, 1, host::usModified);
  c->DeleteBuffer(nullptr, 3, false);  // row 3 hidden
  Row r = edited(*c, 2, 0);
  set_int(r.buffer, 0, 70);
  c->InsertBuffer(r.buffer, 1);
  // The shown list was 70, 1, 2, 4 and the hidden one held 3. Now 2 and 4 remain shown, and the
  // hidden list is 3, 70, 1.
  c->SetUpdateRecordSet(TUpdateRecordTypes{rtUnmodified});  // 70 and 1 hidden too
  ASSERT_TRUE(c->GetUpdatesPending());
  c->CancelUpdates();
  EXPECT_FALSE(c->GetUpdatesPending());
  EXPECT_EQ(ids(*c->GetHiddenList()), (Ids{}));
  // Cancelling goes through the hidden rows in order: 3 and 1 are restored and appended, the
  // inserted 70 is freed. Record 4 is therefore row 1, with its fetched qty of 10 instead of 111.
  EXPECT_EQ(ids(*c->GetBufferList()), (Ids{2, 4, 3, 1}));
  EXPECT_EQ(int_at(c->GetRecordPointer(4), 2), 10);
}

TEST_F(CursorRowsTest, RecordNumberOutsideTheListChangesNothing) {
  // Cached updates must be on, since without them RevertBuffer does nothing and would not report
  // the bad number.
  auto c = cached(2, true);
  Row r = edited(*c, 1, 1);
  struct Case {
    const char *what;
    void (*call)(TIfxCursor &, const ifx_sqlvar_t *);
  };
  // Each number is just out of range for two shown rows and an empty hidden list. Insert gets 4
  // because 3, the place behind the last row, is not yet too far; delete gets 0 because records
  // count from 1.
  const Case cases[] = {
      {"update",
       [](TIfxCursor &k, const ifx_sqlvar_t *b) { k.UpdateBuffer(b, 3, host::usModified); }},
      {"delete", [](TIfxCursor &k, const ifx_sqlvar_t *) { k.DeleteBuffer(nullptr, 0, false); }},
      {"insert", [](TIfxCursor &k, const ifx_sqlvar_t *b) { k.InsertBuffer(b, 4); }},
      {"revert", [](TIfxCursor &k, const ifx_sqlvar_t *) { k.RevertBuffer(1, false); }},
      {"status", [](TIfxCursor &k, const ifx_sqlvar_t *) { k.GetRecordStatus(3); }},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_THROW(k.call(*c, r.buffer), host::EListError);
    EXPECT_EQ(ids(*c->GetBufferList()), (Ids{1, 2}));
    EXPECT_EQ(c->GetHiddenList()->GetCount(), 0);
  }
}

}  // namespace
}  // namespace zerk2
