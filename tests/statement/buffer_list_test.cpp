// The row cache: status transitions, saved old values, moving items between
// lists without copying, index errors that change nothing, and no block left
// behind when a list dies.
#include "statement/buffer_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "host/rtl/exception.h"
#include "statement/ifx_memory.h"
#include "statement/sqlvar_buffer.h"

namespace zerk2 {
namespace {

using host::TUpdateStatus;
using host::usDeleted;
using host::usInserted;
using host::usModified;
using host::usUnmodified;

// Row buffers carry no entry count of their own, so the same number must go to each call that
// allocates, moves or releases one, and to the list.
constexpr int kFields = 2;

// A two-column row (INTEGER id, CHAR(10) name) owned by the test.
class Row {
 public:
  // Each value gets a block of its own, as a row buffer filled by hand would have. The list must
  // not depend on that layout and must not keep any of these pointers.
  Row(int32_t id, const std::string &name) : vars_(ifx_alloc_buffer(kFields)) {
    vars_[0].sqltype = SQLINT;
    vars_[0].sqllen = 4;
    vars_[0].sqldata = static_cast<char *>(ifx_alloc_block(4));
    std::memcpy(vars_[0].sqldata, &id, 4);
    SetBufferFieldName(vars_, "id", 0);
    vars_[1].sqltype = SQLCHAR;
    // Ten characters plus the terminator.
    vars_[1].sqllen = 11;
    vars_[1].sqldata = static_cast<char *>(ifx_alloc_block(11));
    // At most 10 bytes are copied, so byte 10 stays free for the terminator. name_of reads up to
    // the first zero byte and so relies on the rest of the block being zero.
    std::memcpy(vars_[1].sqldata, name.data(), std::min<std::size_t>(name.size(), 10));
    SetBufferFieldName(vars_, "name", 1);
  }
  // With false the entry array is released along with the values and names; with true, as used in
  // a later test, the array stays usable.
  ~Row() { ifx_dealloc_buffer(vars_, kFields, false); }
  // A copy would hold the same buffer, and both destructors would release it.
  Row(const Row &) = delete;
  Row &operator=(const Row &) = delete;
  const ifx_sqlvar_t *get() const { return vars_; }

 private:
  ifx_sqlvar_t *vars_;
};

int32_t id_of(const ifx_sqlvar_t *row) {
  int32_t id;
  // Copied out with memcpy because sqldata is a plain char pointer that promises no alignment for
  // an integer.
  std::memcpy(&id, row[0].sqldata, 4);
  return id;
}
std::string name_of(const ifx_sqlvar_t *row) { return row[1].sqldata; }

class BufferListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the list is created, so the blocks of the list itself have to be gone as well
    // when TearDown compares.
    live_before_ = ifx_memory_stats().LiveBlocks;
    list_ = std::make_unique<TIfxBufferList>(kFields);
  }
  void TearDown() override {
    // The list must die before the comparison, since it still owns its rows until then. Locals of
    // the test body, such as a Row or a second list, are already destroyed at this point.
    list_.reset();
    EXPECT_EQ(ifx_memory_stats().LiveBlocks, live_before_) << "blocks leaked";
  }
  // The source row is destroyed on return, so later reads through the list work only if Add copied
  // the values. The result is the zero-based index of the new row.
  int add(int32_t id, const std::string &name) {
    Row r(id, name);
    return list_->Add(r.get());
  }
  void update(int index, int32_t id, const std::string &name, bool save_old, TUpdateStatus status) {
    Row r(id, name);
    list_->Update(index, r.get(), save_old, status);
  }

  std::unique_ptr<TIfxBufferList> list_;

 private:
  std::int64_t live_before_ = 0;
};

TEST_F(BufferListTest, AddKeepsAnIndependentUnmodifiedCopy) {
  const ifx_sqlvar_t *source_data;
  {
    // The inner scope frees the source before the values are checked, so the checks further down
    // can only be reading the list's copy. The address comparisons must come first, while both
    // rows exist and their addresses cannot coincide through reuse.
    Row r(7, "seven");
    source_data = r.get();
    EXPECT_EQ(list_->Add(r.get()), 0);
    EXPECT_NE(list_->Get(0)->Buffer, source_data);
    EXPECT_NE(list_->Get(0)->Buffer[1].sqldata, source_data[1].sqldata);
  }
  TIfxBufferListItem *item = list_->Get(0);
  EXPECT_EQ(item->Status, usUnmodified);
  EXPECT_FALSE(item->Applied);
  EXPECT_EQ(item->OldBuffer, nullptr);
  EXPECT_EQ(id_of(item->Buffer), 7);
  EXPECT_EQ(name_of(item->Buffer), "seven");
  EXPECT_STREQ(item->Buffer[1].sqlname, "name");
  EXPECT_EQ(list_->FieldCount(), kFields);
}

TEST_F(BufferListTest, InsertPlacesAnInsertedRowAndShiftsTheRest) {
  add(1, "a");
  add(3, "c");
  {
    Row r(2, "b");
    // Index 1 lies between the two rows, so the row with id 3 moves from index 1 to 2. Unlike Add,
    // which leaves a row unmodified, Insert marks it as inserted.
    list_->Insert(1, r.get());
  }
  {
    Row r(4, "d");
    list_->Insert(3, r.get());  // at Count: appends
  }
  ASSERT_EQ(list_->GetCount(), 4);
  const int32_t ids[] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(id_of(list_->Get(i)->Buffer), ids[i]);
  EXPECT_EQ(list_->Get(1)->Status, usInserted);
  EXPECT_EQ(list_->Get(3)->Status, usInserted);
  EXPECT_EQ(list_->Get(0)->Status, usUnmodified);
}

TEST_F(BufferListTest, UpdateStatusTransitions) {
  struct Case {
    TUpdateStatus from;
    TUpdateStatus given;
    TUpdateStatus to;
  };
  // The given status counts only for an unmodified row. A row that already has a pending change
  // keeps its status: modified updated with deleted stays modified, and inserted updated with
  // modified stays inserted. The values are replaced in all cases.
  const Case cases[] = {
      {usUnmodified, usModified, usModified}, {usUnmodified, usDeleted, usDeleted},
      {usModified, usDeleted, usModified},    {usInserted, usModified, usInserted},
      {usDeleted, usModified, usDeleted},     {usUnmodified, usUnmodified, usUnmodified},
  };
  for (const Case &c : cases) {
    // Rows of earlier cases stay in the list, so the index grows from 0 to 5 and has to be taken
    // from add.
    const int index = add(1, "x");
    list_->Get(index)->Status = c.from;
    update(index, 2, "y", false, c.given);
    EXPECT_EQ(list_->Get(index)->Status, c.to) << int(c.from) << " with " << int(c.given);
    EXPECT_EQ(id_of(list_->Get(index)->Buffer), 2);
  }
}

TEST_F(BufferListTest, RevertAfterTwoUpdatesRestoresTheFirstValues) {
  add(1, "before");
  update(0, 2, "middle", true, usModified);
  // The second update also asks for the old values to be saved, but the row is already modified
  // and its saved values must stay "before". Saving "middle" would make a revert stop halfway.
  update(0, 3, "after", true, usModified);
  TIfxBufferListItem *item = list_->Get(0);
  ASSERT_NE(item->OldBuffer, nullptr);
  EXPECT_EQ(name_of(item->OldBuffer), "before");
  item->Applied = true;  // sent, waiting for CommitUpdates: Revert leaves that
  list_->Revert(0);
  EXPECT_EQ(item->Status, usUnmodified);
  EXPECT_TRUE(item->Applied);
  EXPECT_EQ(id_of(item->Buffer), 1);
  EXPECT_EQ(name_of(item->Buffer), "before");
  // The saved values stay, independent of the restored ones.
  ASSERT_NE(item->OldBuffer, nullptr);
  // Revert copies the saved values back instead of handing the buffer over. If both shared a
  // block, releasing one would destroy the other.
  EXPECT_NE(item->OldBuffer[1].sqldata, item->Buffer[1].sqldata);
}

TEST_F(BufferListTest, SaveOldOnAnInsertedRowKeepsTheValuesJustBefore) {
  {
    Row r(1, "new");
    list_->Insert(0, r.get());
  }
  update(0, 2, "edited", true, usModified);
  // An inserted row has no fetched values worth keeping, so each save replaces the last: the first
  // update stores "new", the second overwrites that with "edited". A fetched row would have kept
  // the first.
  update(0, 3, "again", true, usModified);
  TIfxBufferListItem *item = list_->Get(0);
  EXPECT_EQ(item->Status, usInserted);
  ASSERT_NE(item->OldBuffer, nullptr);
  EXPECT_EQ(name_of(item->OldBuffer), "edited");
}

TEST_F(BufferListTest, UpdateWithoutSaveOldLeavesNothingToRevertTo) {
  add(1, "old");
  update(0, 2, "new", false, usModified);
  TIfxBufferListItem *item = list_->Get(0);
  EXPECT_EQ(item->Status, usModified);
  EXPECT_EQ(item->OldBuffer, nullptr);
  // Without saved values a revert resets only the status. The row counts as unmodified again while
  // still showing "new".
  list_->Revert(0);
  EXPECT_EQ(item->Status, usUnmodified);
  EXPECT_EQ(name_of(item->Buffer), "new");
}

TEST_F(BufferListTest, SetDeletedMarksOnlyUnmodifiedAndModifiedRows) {
  struct Case {
    TUpdateStatus from;
    TUpdateStatus to;
  };
  // An inserted row does not become deleted by this mode, and a deleted one stays so.
  const Case cases[] = {{usUnmodified, usDeleted},
                        {usModified, usDeleted},
                        {usInserted, usInserted},
                        {usDeleted, usDeleted}};
  for (const Case &c : cases) {
    const int index = add(1, "x");
    TIfxBufferListItem *item = list_->Get(index);
    item->Status = c.from;
    // This mode leaves the slot and the item in place, so all four rows are still counted at the
    // end and the item pointer stays valid.
    list_->Delete(index, dmSetDeleted);
    EXPECT_EQ(list_->Get(index), item);
    EXPECT_EQ(item->Status, c.to) << int(c.from);
  }
  EXPECT_EQ(list_->GetCount(), 4);
}

TEST_F(BufferListTest, MovedItemKeepsItsAddressAndSurvivesTheSourceList) {
  add(1, "a");
  add(2, "b");
  // Destroyed at the end of the test body and thus before TearDown counts, so the moved item has
  // to be released by this list.
  TIfxBufferList other(kFields);
  TIfxBufferListItem *item = list_->Get(0);
  // Given an item instead of a row buffer, Add takes the pointer itself. For a moment both lists
  // hold it, until dmDeleteItem drops the slot in the first without freeing. If the first list
  // died before that, the item would be released twice.
  EXPECT_EQ(other.Add(item), 0);
  list_->Delete(0, dmDeleteItem);
  EXPECT_EQ(list_->GetCount(), 1);
  list_.reset();  // must not touch the moved item
  EXPECT_EQ(other.Get(0), item);
  EXPECT_EQ(name_of(item->Buffer), "a");
  list_ = std::make_unique<TIfxBufferList>(kFields);
}

TEST_F(BufferListTest, DeleteAndFreeRemovesTheSlot) {
  add(1, "a");
  add(2, "b");
  const auto live = ifx_memory_stats().LiveBlocks;
  list_->Delete(0, dmDeleteAndFreeItem);
  EXPECT_EQ(list_->GetCount(), 1);
  EXPECT_EQ(id_of(list_->Get(0)->Buffer), 2);
  // Only a decrease is checked, not a number, so the test does not depend on how many blocks the
  // list uses for a row.
  EXPECT_LT(ifx_memory_stats().LiveBlocks, live);
}

TEST_F(BufferListTest, DeleteOldCacheReleasesTheSavedValues) {
  add(1, "a");
  update(0, 2, "b", true, usModified);
  list_->DeleteOldCache(0);
  EXPECT_EQ(list_->Get(0)->OldBuffer, nullptr);
  list_->DeleteOldCache(0);  // nothing left to release
  EXPECT_EQ(name_of(list_->Get(0)->Buffer), "b");
}

TEST_F(BufferListTest, AllocAndFreeBufferMakeDetachedItems) {
  // The item never enters the list and the list's end would not release it. The caller has to give
  // it back with FreeBuffer, or TearDown reports a leak.
  TIfxBufferListItem *item = list_->AllocBuffer();
  EXPECT_EQ(item->Status, usUnmodified);
  EXPECT_FALSE(item->Applied);
  EXPECT_EQ(item->OldBuffer, nullptr);
  ASSERT_NE(item->Buffer, nullptr);
  for (int i = 0; i < kFields; ++i) EXPECT_EQ(item->Buffer[i].sqldata, nullptr);
  EXPECT_EQ(list_->GetCount(), 0);
  list_->FreeBuffer(item);
}

// A cached row is one block with its values inside, yet each value, name
// and the whole row buffer may still be released on their own, and new
// blocks given to its entries are the row's to release.
TEST_F(BufferListTest, ValuesOfACachedRowAreReleasedOnTheirOwn) {
  add(1, "a");
  add(2, "b");
  add(3, "c");
  TIfxBufferListItem *first = list_->Get(0);
  // Releasing a value inside the row's single block must only clear its pointer. Freeing that
  // address like a separate block would damage the heap, and the id next to it must stay readable.
  ifx_free_value(first->Buffer[1]);
  EXPECT_EQ(first->Buffer[1].sqldata, nullptr);
  EXPECT_EQ(id_of(first->Buffer), 1);
  TIfxBufferListItem *second = list_->Get(1);
  // With true the values and names are released but the entries remain, which is why they can
  // still be read below.
  ifx_dealloc_buffer(second->Buffer, kFields, true);
  for (int i = 0; i < kFields; ++i) {
    EXPECT_EQ(second->Buffer[i].sqldata, nullptr);
    EXPECT_EQ(second->Buffer[i].sqlname, nullptr);
  }
  // New blocks in a cached row's entry belong to the row from now on.
  Row r(9, "z");
  // The destination gets copies, so r can die on its own at the end of the test. The row then
  // mixes its original block with separately allocated values, and the leak check in TearDown
  // shows that both kinds are released.
  ifx_move_buffer(r.get(), list_->Get(2)->Buffer, kFields, bmmAll, true);
  EXPECT_EQ(id_of(list_->Get(2)->Buffer), 9);
  EXPECT_EQ(name_of(list_->Get(2)->Buffer), "z");
  // The other rows' names are untouched by the releases above.
  add(4, "d");
  EXPECT_STREQ(list_->Get(3)->Buffer[0].sqlname, "id");
  EXPECT_STREQ(list_->Get(3)->Buffer[1].sqlname, "name");
  EXPECT_STREQ(list_->Get(0)->Buffer[0].sqlname, "id");
  // This row was emptied above, so freeing it must cope with null values and names. The row with
  // id 9 then moves from index 2 to 1.
  list_->Delete(1, dmDeleteAndFreeItem);
  EXPECT_EQ(id_of(list_->Get(1)->Buffer), 9);
}

// Rows are copies: a row's values do not change with the source's, and a
// row whose entries have other types or lengths than the first one's is
// copied as faithfully.
TEST_F(BufferListTest, RowsOfOtherShapesAreCopiedFaithfully) {
  // The first row gives the list an INTEGER and CHAR shape to start with. The odd row differs in
  // type, length and name, has an indicator, and leaves its second entry empty.
  add(1, "first");
  ifx_sqlvar_t *odd = ifx_alloc_buffer(kFields);
  odd[0].sqltype = SQLSMINT;
  odd[0].sqllen = 2;
  odd[0].sqldata = static_cast<char *>(ifx_alloc_block(2));
  const int16_t small = 7;
  std::memcpy(odd[0].sqldata, &small, 2);
  odd[0].sqlind = static_cast<int16_t *>(ifx_alloc_block(2));
  *odd[0].sqlind = -1;
  SetBufferFieldName(odd, "other", 0);
  list_->Add(odd);
  // The source is released before the copy is read, so a shared pointer would not pass unnoticed
  // for long.
  ifx_dealloc_buffer(odd, kFields, false);
  const ifx_sqlvar_t *copy = list_->Get(1)->Buffer;
  EXPECT_EQ(copy[0].sqltype, SQLSMINT);
  int16_t back = 0;
  // The data is copied even though the indicator is -1: both are carried over as they are, without
  // one deciding about the other.
  std::memcpy(&back, copy[0].sqldata, 2);
  EXPECT_EQ(back, 7);
  ASSERT_NE(copy[0].sqlind, nullptr);
  EXPECT_EQ(*copy[0].sqlind, -1);
  EXPECT_STREQ(copy[0].sqlname, "other");
  // An entry without data must stay null and not receive room for a CHAR value just because the
  // first row had one there.
  EXPECT_EQ(copy[1].sqldata, nullptr);
  EXPECT_EQ(name_of(list_->Get(0)->Buffer), "first");
}

TEST_F(BufferListTest, BadIndexRaisesAndChangesNothing) {
  add(1, "a");
  Row r(9, "z");
  TIfxBufferListItem *item = list_->Get(0);
  // Taken after the source row exists, so a refused Insert or Update that left a half-made copy
  // behind would raise the count.
  const auto live = ifx_memory_stats().LiveBlocks;
  EXPECT_THROW(list_->Get(1), host::EListError);
  EXPECT_THROW(list_->Get(-1), host::EListError);
  EXPECT_THROW(list_->Put(1, item), host::EListError);
  // Insert accepts one index more than the other calls: with one row, 0 and 1 are valid, so 2 is
  // the first one too large.
  EXPECT_THROW(list_->Insert(2, r.get()), host::EListError);
  EXPECT_THROW(list_->Insert(-1, r.get()), host::EListError);
  EXPECT_THROW(list_->Update(1, r.get(), true, usModified), host::EListError);
  EXPECT_THROW(list_->Revert(1), host::EListError);
  EXPECT_THROW(list_->DeleteOldCache(1), host::EListError);
  for (TIfxBufferDeleteMode mode : {dmSetDeleted, dmDeleteItem, dmDeleteAndFreeItem})
    EXPECT_THROW(list_->Delete(1, mode), host::EListError);
  EXPECT_EQ(list_->GetCount(), 1);
  EXPECT_EQ(list_->Get(0), item);
  EXPECT_EQ(item->Status, usUnmodified);
  EXPECT_EQ(ifx_memory_stats().LiveBlocks, live);
}

}  // namespace
}  // namespace zerk2
