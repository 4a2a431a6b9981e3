// Row buffers: what ifx_move_buffer copies and skips in each mode, that the
// copies are deep, and that ifx_dealloc_buffer releases exactly what the
// entries own.  Every test checks that the allocator holds no block of its
// own afterwards.
#include "statement/sqlvar_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "statement/ifx_memory.h"

namespace zerk2 {
namespace {

// Builds entries the way a row buffer holds them, each owning its blocks.
class RowBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { live_before_ = ifx_memory_stats().LiveBlocks; }
  void TearDown() override {
    // A row the test has released itself is null here after forget, so the call must accept a null
    // array.
    for (auto &row : rows_) ifx_dealloc_buffer(row.first, row.second, false);
    EXPECT_EQ(ifx_memory_stats().LiveBlocks, live_before_) << "blocks leaked";
  }

  // The new array is registered for release in TearDown, so a test need not free it.
  ifx_sqlvar_t *row(int count) {
    ifx_sqlvar_t *r = ifx_alloc_buffer(count);
    rows_.emplace_back(r, count);
    return r;
  }
  // Call this for a row the test releases itself, or TearDown would free the same array a second
  // time.
  void forget(ifx_sqlvar_t *r) {
    for (auto &entry : rows_)
      if (entry.first == r) entry.first = nullptr;
  }

  // The length includes one byte for the terminator. Blocks arrive zero-filled, so "abc" declared
  // as 10 gives 11 bytes, three of text and eight zeros. The text must fit in that length.
  static void set_char(ifx_sqlvar_t &v, const char *name, const std::string &text, int declared) {
    v.sqltype = SQLCHAR;
    v.sqllen = declared + 1;
    v.sqldata = static_cast<char *>(ifx_alloc_block(static_cast<std::size_t>(v.sqllen)));
    std::memcpy(v.sqldata, text.data(), text.size());
    if (name != nullptr) set_buffer_field_name(v, name);
  }
  static void set_int(ifx_sqlvar_t &v, int16_t type, const char *name, int32_t value) {
    v.sqltype = type;
    v.sqllen = 4;
    v.sqldata = static_cast<char *>(ifx_alloc_block(4));
    std::memcpy(v.sqldata, &value, 4);
    if (name != nullptr) set_buffer_field_name(v, name);
  }
  // Two blocks belong to such an entry, the locator and its content. Empty content leaves
  // loc_buffer null, because the locator block starts out as zeros.
  static void set_blob(ifx_sqlvar_t &v, int16_t type, const std::string &bytes) {
    v.sqltype = type;
    v.sqllen = sizeof(ifx_loc_t);
    auto *loc = static_cast<ifx_loc_t *>(ifx_alloc_block(sizeof(ifx_loc_t)));
    loc->loc_loctype = LOCMEMORY;
    loc->loc_size = static_cast<int32_t>(bytes.size());
    loc->loc_bufsize = -1;
    if (!bytes.empty()) {
      loc->loc_buffer = static_cast<char *>(ifx_alloc_block(bytes.size()));
      std::memcpy(loc->loc_buffer, bytes.data(), bytes.size());
    }
    v.sqldata = reinterpret_cast<char *>(loc);
  }
  static void set_buffer_field_name(ifx_sqlvar_t &v, const char *name) {
    // A single entry is treated as a row of one, so its index is 0.
    ifx_sqlvar_t *p = &v;
    SetBufferFieldName(p, name, 0);
  }
  // sqldata is a plain char pointer, so the value is copied out instead of being read through a
  // cast.
  static int32_t int_of(const ifx_sqlvar_t &v) {
    int32_t out;
    std::memcpy(&out, v.sqldata, 4);
    return out;
  }

  // A row of the kind an UPDATE or INSERT is bound from: rowid, a SERIAL, a
  // CHAR and a DATE column.
  ifx_sqlvar_t *edited_row() {
    ifx_sqlvar_t *r = row(4);
    set_int(r[0], SQLINT, "rowid", 257);
    set_int(r[1], SQLSERIAL, "id", 12);
    set_char(r[2], "name", "abc", 10);
    set_int(r[3], SQLDATE, "born", 36525);
    return r;
  }

 private:
  std::int64_t live_before_ = 0;
  std::vector<std::pair<ifx_sqlvar_t *, int>> rows_;
};

TEST_F(RowBufferTest, InitSqlVarClearsEverythingButTheType) {
  ifx_sqlvar_t v;
  // Filling the entry with a nonzero pattern first means a member that InitSqlVar skips cannot
  // pass by chance.
  std::memset(&v, 0x5A, sizeof v);
  InitSqlVar(v);
  EXPECT_EQ(v.sqltype, -1);
  EXPECT_EQ(v.sqllen, 0);
  EXPECT_EQ(v.sqlflags, 0);
  EXPECT_EQ(v.sqldata, nullptr);
  EXPECT_EQ(v.sqlind, nullptr);
  EXPECT_EQ(v.sqlname, nullptr);
}

TEST_F(RowBufferTest, ModesSelectTheirEntriesInSourceOrder) {
  struct Case {
    TIfxBufferMoveMode mode;
    std::vector<std::string> names;
  };
  // An update leaves out the rowid and the SERIAL column, an insert only the rowid.
  const Case cases[] = {
      {bmmAll, {"rowid", "id", "name", "born"}},
      {bmmUpdate, {"name", "born"}},
      {bmmInsert, {"id", "name", "born"}},
  };
  ifx_sqlvar_t *source = edited_row();
  for (const Case &c : cases) {
    ifx_sqlvar_t *dest = row(4);
    // Copies are packed from the front: in update mode "name" moves from source entry 2 to
    // destination entry 0, and "born" from 3 to 1.
    ifx_move_buffer(source, dest, 4, c.mode, false);
    SCOPED_TRACE(static_cast<int>(c.mode));
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      ASSERT_NE(dest[i].sqlname, nullptr);
      EXPECT_STREQ(dest[i].sqlname, c.names[i].c_str());
      EXPECT_NE(dest[i].sqlname, source[i].sqlname);
    }
    // The entries after the packed copies stay untouched.
    for (std::size_t i = c.names.size(); i < 4; ++i) {
      EXPECT_EQ(dest[i].sqltype, 0);
      EXPECT_EQ(dest[i].sqldata, nullptr);
    }
  }
}

TEST_F(RowBufferTest, RowidInOtherCaseOrWithoutNameIsCopiedInEveryMode) {
  ifx_sqlvar_t *source = row(2);
  // Only the exact lower-case name marks the rowid to skip. An entry without a name cannot match
  // and must not be compared as a string.
  set_int(source[0], SQLINT, "ROWID", 1);
  set_int(source[1], SQLINT, nullptr, 2);
  for (TIfxBufferMoveMode mode : {bmmAll, bmmUpdate, bmmInsert}) {
    ifx_sqlvar_t *dest = row(2);
    ifx_move_buffer(source, dest, 2, mode, false);
    EXPECT_STREQ(dest[0].sqlname, "ROWID");
    EXPECT_EQ(int_of(dest[0]), 1);
    EXPECT_EQ(dest[1].sqlname, nullptr);
    EXPECT_EQ(int_of(dest[1]), 2);
  }
}

TEST_F(RowBufferTest, CharCopyHoldsTheSourceBytesAndATerminator) {
  ifx_sqlvar_t *source = row(1);
  set_char(source[0], "c", "0123456789", 10);  // sqllen 11, no blank left
  ifx_sqlvar_t *dest = row(1);
  ifx_move_buffer(source, dest, 1, bmmAll, false);
  EXPECT_EQ(dest[0].sqllen, 11);
  EXPECT_NE(dest[0].sqldata, source[0].sqldata);
  EXPECT_EQ(std::memcmp(dest[0].sqldata, source[0].sqldata, 11), 0);
  // Index 11 is one past the copied length of 11, so the copy's block has to be at least 12 bytes
  // to hold this extra terminator.
  EXPECT_EQ(dest[0].sqldata[11], '\0');
}

TEST_F(RowBufferTest, RecordTypesCopyTheirRecordNotTheirQualifier) {
  // DATETIME carries its qualifier in sqllen (3594 here) and DECIMAL its
  // precision word: the copy is the record, however large those numbers are.
  ifx_sqlvar_t *source = row(2);
  source[0].sqltype = SQLDTIME;
  source[0].sqllen = TU_DTENCODE(TU_YEAR, TU_SECOND);
  source[0].sqldata = static_cast<char *>(ifx_alloc_block(sizeof(dtime_t)));
  reinterpret_cast<dtime_t *>(source[0].sqldata)->dt_qual = TU_DTENCODE(TU_YEAR, TU_SECOND);
  // A nonzero digit inside the record makes the comparison below notice a copy that stops too
  // early.
  reinterpret_cast<dtime_t *>(source[0].sqldata)->dt_dec.dec_dgts[3] = 42;
  source[1].sqltype = SQLDECIMAL;
  source[1].sqllen = PRECMAKE(12, 2);
  source[1].sqldata = static_cast<char *>(ifx_alloc_block(sizeof(dec_t)));
  reinterpret_cast<dec_t *>(source[1].sqldata)->dec_ndgts = 3;
  ifx_sqlvar_t *dest = row(2);
  ifx_move_buffer(source, dest, 2, bmmAll, false);
  // The qualifier travels on unchanged in sqllen, while the number of bytes copied comes from the
  // record type.
  EXPECT_EQ(dest[0].sqllen, 3594);
  EXPECT_EQ(std::memcmp(dest[0].sqldata, source[0].sqldata, sizeof(dtime_t)), 0);
  EXPECT_EQ(std::memcmp(dest[1].sqldata, source[1].sqldata, sizeof(dec_t)), 0);
}

TEST_F(RowBufferTest, IndicatorIsCopiedIntoItsOwnBlock) {
  ifx_sqlvar_t *source = row(1);
  set_int(source[0], SQLINT, "n", 5);
  source[0].sqlind = static_cast<int16_t *>(ifx_alloc_block(2));
  *source[0].sqlind = -1;
  ifx_sqlvar_t *dest = row(1);
  ifx_move_buffer(source, dest, 1, bmmAll, false);
  ASSERT_NE(dest[0].sqlind, nullptr);
  EXPECT_NE(dest[0].sqlind, source[0].sqlind);
  EXPECT_EQ(*dest[0].sqlind, -1);
}

TEST_F(RowBufferTest, ByteLocatorCopyIsIndependentOfItsSource) {
  std::string bytes(1000, '\0');
  // Since 7 is odd, the pattern repeats only every 256 bytes, so shifted or cut content shows up.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  ifx_sqlvar_t *source = row(1);
  set_blob(source[0], SQLBYTES, bytes);
  ifx_sqlvar_t *dest = row(1);
  ifx_move_buffer(source, dest, 1, bmmAll, false);
  // This has to come before the release, which sets source to null; afterwards forget could no
  // longer find the entry.
  forget(source);
  ifx_dealloc_buffer(source, 1, false);
  const auto *loc = reinterpret_cast<const ifx_loc_t *>(dest[0].sqldata);
  EXPECT_EQ(loc->loc_loctype, LOCMEMORY);
  ASSERT_EQ(loc->loc_size, 1000);
  // The source says -1, but the copy owns a buffer of known size and records its 1000 bytes.
  EXPECT_EQ(loc->loc_bufsize, 1000);
  ASSERT_NE(loc->loc_buffer, nullptr);
  EXPECT_EQ(std::string(loc->loc_buffer, 1000), bytes);
}

TEST_F(RowBufferTest, EmptyLocatorCopyHasNoContentBuffer) {
  ifx_sqlvar_t *source = row(1);
  set_blob(source[0], SQLTEXT, "");
  ifx_sqlvar_t *dest = row(1);
  ifx_move_buffer(source, dest, 1, bmmAll, false);
  const auto *loc = reinterpret_cast<const ifx_loc_t *>(dest[0].sqldata);
  EXPECT_EQ(loc->loc_size, 0);
  // With a size of 0 no content block is allocated, so there is none to release later.
  EXPECT_EQ(loc->loc_buffer, nullptr);
}

TEST_F(RowBufferTest, FreeDestReleasesWhatTheDestinationHeld) {
  ifx_sqlvar_t *source = edited_row();
  ifx_sqlvar_t *dest = row(4);
  ifx_move_buffer(source, dest, 4, bmmAll, false);
  const auto live = ifx_memory_stats().LiveBlocks;
  // Copying again over a full destination must not leak its old blocks.
  ifx_move_buffer(source, dest, 4, bmmAll, true);
  // The second copy allocates as many blocks as it releases. If the old values were kept, the
  // count would rise.
  EXPECT_EQ(ifx_memory_stats().LiveBlocks, live);
  EXPECT_STREQ(dest[2].sqldata, "abc");
}

TEST_F(RowBufferTest, ZeroOrNegativeCountCopiesNothingButStillFrees) {
  ifx_sqlvar_t *source = edited_row();
  ifx_sqlvar_t *dest = row(4);
  ifx_move_buffer(source, dest, 0, bmmAll, false);
  EXPECT_EQ(dest[0].sqldata, nullptr);
  // A negative count is treated like 0 for copying, even with the release of the destination
  // requested.
  ifx_move_buffer(source, dest, -1, bmmAll, true);
  EXPECT_EQ(dest[0].sqldata, nullptr);
}

TEST_F(RowBufferTest, DeallocKeepingTheArrayLeavesTypesAndLengths) {
  ifx_sqlvar_t *r = edited_row();
  // The old value must go first, because set_blob simply overwrites sqldata and the DATE block
  // would leak.
  ifx_free_value(r[3]);
  set_blob(r[3], SQLTEXT, "hello");  // the DATE column becomes a TEXT one
  ifx_sqlvar_t *keep = r;
  ifx_dealloc_buffer(keep, 4, true);
  EXPECT_EQ(keep, r);
  // Types and lengths survive so that the array still describes its columns, while the data,
  // indicator and name blocks are gone. The array itself stays registered and is released in
  // TearDown.
  const int16_t types[] = {SQLINT, SQLSERIAL, SQLCHAR, SQLTEXT};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i].sqltype, types[i]);
    EXPECT_NE(r[i].sqllen, 0);
    EXPECT_EQ(r[i].sqldata, nullptr);
    EXPECT_EQ(r[i].sqlind, nullptr);
    EXPECT_EQ(r[i].sqlname, nullptr);
  }
}

TEST_F(RowBufferTest, DeallocOfTheArrayNullsThePointer) {
  ifx_sqlvar_t *r = edited_row();
  ifx_sqlvar_t *handle = r;
  // The fixture must drop its own copy of the pointer, because only the handle passed to the
  // release is set to null.
  forget(r);
  ifx_dealloc_buffer(handle, 4, false);
  EXPECT_EQ(handle, nullptr);
}

TEST_F(RowBufferTest, SetBufferFieldNameReplacesTheName) {
  ifx_sqlvar_t *r = edited_row();
  // The entry already has a name. Its old block has to be freed on replacement, or the check in
  // TearDown finds it.
  SetBufferFieldName(r, "first", 0);
  SetBufferFieldName(r, "third", 2);
  EXPECT_STREQ(r[0].sqlname, "first");
  EXPECT_STREQ(r[1].sqlname, "id");
  EXPECT_STREQ(r[2].sqlname, "third");
}

TEST(IfxMemory, BlocksAreZeroFilledAndReusable) {
  const auto before = ifx_memory_stats().LiveBlocks;
  // Size 0 is included: it must give a real block that can be freed, not null.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{24}, std::size_t{513},
                           std::size_t{4096}, std::size_t{4097}, std::size_t{100000}}) {
    for (int round = 0; round < 2; ++round) {
      auto *p = static_cast<unsigned char *>(ifx_alloc_block(size));
      ASSERT_NE(p, nullptr);
      for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size << " at " << i;
      std::memset(p, 0xFF, size);  // the next round must get zeros again
      ifx_free_block(p);
    }
  }
  // Freeing null is allowed and must not change the live count.
  ifx_free_block(nullptr);
  EXPECT_EQ(ifx_memory_stats().LiveBlocks, before);
}

TEST(IfxMemory, ManyBlocksStayDistinctAndPagesGoBack) {
  const auto before = ifx_memory_stats();
  std::vector<char *> blocks;
  for (int i = 0; i < 20000; ++i) {
    char *p = static_cast<char *>(ifx_alloc_block(24));
    // Each block carries its own index. If two blocks overlapped, a later write would destroy an
    // earlier number, which the loop below would find.
    std::memcpy(p, &i, sizeof i);
    blocks.push_back(p);
  }
  for (int i = 0; i < 20000; ++i) {
    int got;
    std::memcpy(&got, blocks[static_cast<std::size_t>(i)], sizeof got);
    ASSERT_EQ(got, i);
  }
  // Release every other block first, then the rest: both orders must work.
  for (std::size_t i = 0; i < blocks.size(); i += 2) ifx_free_block(blocks[i]);
  for (std::size_t i = 1; i < blocks.size(); i += 2) ifx_free_block(blocks[i]);
  const auto after = ifx_memory_stats();
  // Blocks of 24 bytes taken 20000 times need at least 480000 bytes, far above the 65536 allowed
  // to remain below, so the pool must really have given pages back.
  EXPECT_EQ(after.LiveBlocks, before.LiveBlocks);
  // At most one page per class is kept for reuse.
  EXPECT_LE(after.PoolBytes, before.PoolBytes + 64 * 1024);
}

}  // namespace
}  // namespace zerk2
