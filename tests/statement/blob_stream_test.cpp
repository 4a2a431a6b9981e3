// TIfxBlobStream over a row buffer's locator slot, CreateBlobStream's checks,
// and BYTE and TEXT values of more than a megabyte written through streams,
// stored, fetched through a cursor and read back byte for byte.
#include "statement/blob_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "connection/ifx_exception.h"
#include "host/db/blob_fields.h"
#include "statement/cursor.h"
#include "statement/ifx_memory.h"
#include "statement/sqlvar_buffer.h"
#include "tests/statement/cursor_fixture.h"

namespace zerk2 {
namespace {

using statement_test::CursorTest;
using statement_test::FieldHost;

// A LOCMEMORY locator in the package's memory holding Content.
char *make_locator(const std::string &content) {
  // The locator and its content are two separate blocks. Neither is freed here: the caller puts
  // the result into an entry's sqldata, and ifx_free_value on that entry has to release both.
  auto *loc = static_cast<ifx_loc_t *>(ifx_alloc_block(sizeof(ifx_loc_t)));
  loc->loc_loctype = LOCMEMORY;
  // The size counts content bytes only and no terminator is stored, so "hello" gives loc_size 5
  // and loc_bufsize 5. Readers must go by loc_size.
  loc->loc_size = static_cast<std::int32_t>(content.size());
  loc->loc_bufsize = loc->loc_size;
  loc->loc_buffer = static_cast<char *>(ifx_alloc_block(content.size()));
  std::memcpy(loc->loc_buffer, content.data(), content.size());
  return reinterpret_cast<char *>(loc);
}

std::string content_of(const char *slot) {
  const auto *loc = reinterpret_cast<const ifx_loc_t *>(slot);
  // The length comes from loc_size, so zero bytes inside a BYTE value are kept instead of ending
  // the string early.
  return std::string(loc->loc_buffer, static_cast<std::size_t>(loc->loc_size));
}

std::string read_all(host::TStream &stream) {
  // The result is sized from the stream first, then the position goes back to zero, so earlier
  // reads or writes on the stream do not change what is returned. An empty stream skips the read.
  std::string out(static_cast<std::size_t>(stream.GetSize()), '\0');
  stream.SetPosition(0);
  if (!out.empty()) stream.ReadBuffer(out.data(), static_cast<std::int64_t>(out.size()));
  return out;
}

// A row buffer entry owning a locator, released at the end of the test.
struct Entry {
  // The entry starts with a null sqldata, which is the empty slot one of the tests needs. The type
  // is set at once because ifx_free_value gets nothing but the entry to tell a locator, with a
  // second block behind it, from plain data.
  ifx_sqlvar_t var{};
  Entry() { var.sqltype = SQLBYTES; }
  ~Entry() { ifx_free_value(var); }
};

TEST(BlobStreamTest, StartsWithTheLocatorsContentAtPositionZero) {
  Entry e;
  e.var.sqldata = make_locator("hello");
  // The stream gets the address of the slot, not the locator itself, so a write can put a locator
  // where there was none or exchange the one that is there.
  TIfxBlobStream s(&e.var.sqldata);
  EXPECT_EQ(s.GetSize(), 5);
  EXPECT_EQ(s.GetPosition(), 0);
  // Asking for 8 bytes of a 5-byte value must give a short read, not an error. The zeroed buffer
  // supplies the terminator that the string comparison needs.
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 5);
  EXPECT_STREQ(buf, "hello");
}

TEST(BlobStreamTest, WritesRebuildTheLocator) {
  struct Case {
    const char *what;
    std::int64_t position;
    std::string data;
    std::string expected;
  };
  // Position zero is special: writing "abc" over "hello" gives "abc", not "abclo". At any other
  // position the bytes behind the written ones stay, so "EL" at 1 gives "hELlo", and "!?" at 5
  // grows the value to 7 bytes.
  const Case cases[] = {
      {"from the start replaces the value", 0, "abc", "abc"},
      {"at the end extends it", 5, "!?", "hello!?"},
      {"in the middle overwrites", 1, "EL", "hELlo"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Entry e;
    e.var.sqldata = make_locator("hello");
    TIfxBlobStream s(&e.var.sqldata);
    s.SetPosition(k.position);
    EXPECT_EQ(s.Write(k.data.data(), static_cast<std::int64_t>(k.data.size())),
              static_cast<std::int64_t>(k.data.size()));
    EXPECT_EQ(s.GetSize(), static_cast<std::int64_t>(k.expected.size()));
    // The slot is read again after the write, since a locator pointer taken earlier could be stale
    // once the write has rebuilt the value.
    const auto *loc = reinterpret_cast<const ifx_loc_t *>(e.var.sqldata);
    EXPECT_EQ(loc->loc_loctype, LOCMEMORY);
    EXPECT_EQ(loc->loc_indicator, 0);
    EXPECT_EQ(loc->loc_bufsize, loc->loc_size);
    EXPECT_EQ(content_of(e.var.sqldata), k.expected);
  }
}

TEST(BlobStreamTest, EmptySlotGivesAnEmptyStreamAndTheFirstWriteMakesTheLocator) {
  Entry e;
  {
    TIfxBlobStream s(&e.var.sqldata);
    EXPECT_EQ(s.GetSize(), 0);
    // Creating a stream over an empty slot allocates nothing, so merely looking at a NULL value
    // does not turn it into an empty one.
    EXPECT_EQ(e.var.sqldata, nullptr);
    s.Write("", 0);
    ASSERT_NE(e.var.sqldata, nullptr) << "an empty write still makes a value, not NULL";
    EXPECT_EQ(reinterpret_cast<const ifx_loc_t *>(e.var.sqldata)->loc_size, 0);
    s.Write("xyz", 3);
  }
  // The locator outlives the stream; the next stream starts with it.
  ASSERT_NE(e.var.sqldata, nullptr);
  TIfxBlobStream again(&e.var.sqldata);
  EXPECT_EQ(read_all(again), "xyz");
}

TEST(BlobStreamTest, StreamsLeaveNoBlockBehind) {
  // The count is taken before the entry exists and compared after its scope has closed, so it
  // covers the locator, its content and whatever the three streams allocated in between.
  const std::int64_t before = ifx_memory_stats().LiveBlocks;
  {
    Entry e;
    e.var.sqldata = make_locator("12345");
    for (int i = 0; i < 3; ++i) {
      TIfxBlobStream s(&e.var.sqldata);
      // A new stream stands at position zero, where a write replaces the value. Without this seek
      // the result would be "more" instead of 5 + 3 * 4 = 17 bytes.
      s.Seek(0, host::soEnd);
      s.Write("more", 4);
    }
    EXPECT_EQ(content_of(e.var.sqldata), "12345moremoremore");
  }
  EXPECT_EQ(ifx_memory_stats().LiveBlocks, before);
}

// One record whose buffer is a row buffer of one BYTE entry holding "stored",
// as a dataset over a cursor lays its record buffers out.
class OneBlobRow : public FieldHost {
 public:
  // Closing has to happen here and not in a base destructor: by then this part of the object is
  // gone, and the virtual calls that free the record buffers would no longer reach the overrides
  // below.
  ~OneBlobRow() override {
    Close();
    Destroying();
  }

 protected:
  host::TRecordBuffer AllocRecordBuffer() override {
    return reinterpret_cast<host::TRecordBuffer>(ifx_alloc_buffer(1));
  }
  void FreeRecordBuffer(host::TRecordBuffer &Buffer) override {
    auto *row = reinterpret_cast<ifx_sqlvar_t *>(Buffer);
    ifx_dealloc_buffer(row, 1, false);
    Buffer = nullptr;
  }
  host::TGetResult GetRecord(host::TRecordBuffer Buffer, host::TGetMode Mode, bool) override {
    // There is a single record. The first gmNext delivers it; after that gmNext reports the end,
    // gmPrior reports the beginning whether or not the record was served, and other modes report
    // the end.
    if (Mode != host::gmNext || served_) return Mode == host::gmPrior ? host::grBOF : host::grEOF;
    served_ = true;
    auto *row = reinterpret_cast<ifx_sqlvar_t *>(Buffer);
    // The dataset may hand in a buffer that already holds a locator. It is released before type
    // and pointer are overwritten, or its blocks would be lost.
    ifx_free_value(row[0]);
    row[0].sqltype = SQLBYTES;
    row[0].sqldata = make_locator("stored");
    return host::grOK;
  }
  // Makes the record available to the next gmNext again; without it First would find an empty
  // dataset once the record had been served.
  void InternalFirst() override { served_ = false; }
  bool IsCursorOpen() const override { return open_; }
  void InternalOpen() override { open_ = true; }
  void InternalClose() override { open_ = false; }

 private:
  bool served_ = false;
  bool open_ = false;
};

TEST(BlobStreamTest, FieldConstructorUsesTheActiveRecordOfTheFieldsDataset) {
  OneBlobRow rows;
  rows.Define({{host::ftBlob, 0}});
  auto *closed = static_cast<host::TBlobField *>(rows.Field(1));
  try {
    // The dataset has not been opened yet, so there is no active record to take a slot from and
    // the constructor must throw. The next line runs only if it does not.
    TIfxBlobStream s(closed, host::bmRead);
    ADD_FAILURE() << "a stream over a dataset without records";
  } catch (const EIfxException &e) {
    EXPECT_EQ(e.Message, "Blob stream could not be created");
  }
  rows.Open();
  rows.First();
  auto *field = static_cast<host::TBlobField *>(rows.Field(1));
  {
    TIfxBlobStream s(field, host::bmRead);
    EXPECT_EQ(read_all(s), "stored");
    // read_all left the position at the end. Going back to zero makes the write replace "stored"
    // instead of extending it to "storednew".
    s.SetPosition(0);
    s.Write("new", 3);
  }
  // Looking into the active record itself shows that the stream worked on the dataset's own buffer
  // and not on a copy of the value.
  const auto *row = reinterpret_cast<const ifx_sqlvar_t *>(rows.ActiveBuffer());
  EXPECT_EQ(content_of(row[0].sqldata), "new");
}

class CreateBlobStreamTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    // Field k reads entry k - 1: the blob and memo fields are the first two
    // columns of the statements below.
    fields_.Define(
        {{host::ftBlob, 0}, {host::ftMemo, 0}, {host::ftInteger, 0}, {host::ftString, 8}});
  }
  // Only the field definitions are used and the dataset is never opened: CreateBlobStream takes
  // the row as a separate argument and uses the field to pick the entry.
  FieldHost fields_;
};

TEST_F(CreateBlobStreamTest, TypesTheEntryAndRefusesOtherFieldsAndModes) {
  // No database is needed, because creating a stream touches only the row and the field.
  TIfxStatement st(nullptr);
  ifx_sqlvar_t *row = ifx_alloc_buffer(4);
  struct Case {
    int field;
    int mode;
    std::string error;
    int sqltype;
  };
  // The third case fixes the order of the checks: the field type is accepted and the entry typed
  // as SQLBYTES before mode 3 is refused. A refused field type leaves the entry as it was, with
  // type 0.
  const Case cases[] = {
      {1, host::bmRead, "", SQLBYTES},
      {2, host::bmReadWrite, "", SQLTEXT},
      {1, 3, "Illegal BlobStream Mode", SQLBYTES},
      {4, host::bmRead, "Illegal Blob-Fieldtype", 0},
      {3, host::bmWrite, "Illegal Blob-Fieldtype", 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.field * 10 + k.mode);
    // Cases one and three share an entry. Without the reset, the SQLBYTES expected in case three
    // could be left over from case one. Nothing leaks, as no case writes a value.
    row[k.field - 1] = ifx_sqlvar_t{};
    std::string error;
    std::unique_ptr<TIfxBlobStream> s;
    try {
      s = st.CreateBlobStream(row, fields_.Field(k.field),
                              static_cast<host::TBlobStreamMode>(k.mode));
    } catch (const EIfxException &e) {
      error = e.Message;
    }
    EXPECT_EQ(error, k.error);
    EXPECT_EQ(s != nullptr, k.error.empty());
    EXPECT_EQ(row[k.field - 1].sqltype, k.sqltype);
    if (k.sqltype != 0) {
      EXPECT_EQ(row[k.field - 1].sqllen, rtypmsize(k.sqltype, 1));
    }
  }
  ifx_dealloc_buffer(row, 4, false);
}

// Values bigger than a megabyte: every byte value for BYTE, lines of text with
// bytes above 127 for TEXT.
std::string big_bytes(std::size_t n) {
  std::string v(n, '\0');
  // Steps of 7 run through all 256 byte values. The i / 251 term keeps the pattern from repeating
  // every 256 bytes, so a chunk stored at the wrong offset shows up: byte 251 is 222, where i * 7
  // alone would give 221.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return v;
}
std::string big_text(std::size_t n) {
  std::string v(n, ' ');
  // Position 79 of each 80 is a line break, and every third of the others is a byte from 0xC0 to
  // 0xDF. The text starts 0xC0, 'b', 'c', 0xC3.
  for (std::size_t i = 0; i < n; ++i)
    v[i] = i % 80 == 79 ? '\n' : static_cast<char>(i % 3 == 0 ? 0xC0 + i % 32 : 'a' + i % 26);
  return v;
}

TEST_F(CreateBlobStreamTest, MegabyteValuesRoundTripByteForByte) {
  open_database();
  run("create table blobs (id integer, b byte, t text)");
  // The odd 3 and 77 bytes keep both lengths off round sizes, so a last, partly filled chunk is
  // covered too.
  const std::string bytes = big_bytes(1536 * 1024 + 3);
  const std::string text = big_text(1024 * 1024 + 77);

  // Insert: the values written through streams into the row buffer that is
  // bound as the input descriptor.
  TIfxStatement insert(database_.get());
  insert.SetSQL("insert into blobs (b, t, id) values (?, ?, 1)");
  insert.Prepare();
  insert.AllocateInDescriptorArea(2);
  ifx_sqlvar_t *in = insert.GetInSqlda()->sqlvar;
  // Placeholder order decides the entries: b is the first "?" and so entry 0, which field 1
  // addresses, and t is entry 1 through field 2. The pairs hold pointers to avoid copying the big
  // strings.
  for (const auto &[field, value] : {std::pair{1, &bytes}, std::pair{2, &text}}) {
    // Each stream is gone before Execute runs. The values survive because the locators belong to
    // the descriptor's entries, not to the streams.
    auto s = insert.CreateBlobStream(in, fields_.Field(field), host::bmWrite);
    ASSERT_NE(s, nullptr);
    s->WriteBuffer(value->data(), static_cast<std::int64_t>(value->size()));
  }
  insert.Execute(false);
  EXPECT_EQ(insert.GetRowsAffected(), 1);

  auto c = cursor("select b, t, id from blobs");
  c->Open();
  ASSERT_TRUE(c->CursorSeek(0, 1));
  // This pointer leads into the cursor's cache and must not be freed here, while the buffer from
  // AllocBuffer belongs to the test and goes back through FreeBuffer.
  ifx_sqlvar_t *cached = c->GetRecordPointer(1);
  ifx_sqlvar_t *copy = c->AllocBuffer();
  c->GetRecordData(copy, 1);
  TIfxStatement reader(nullptr);
  for (ifx_sqlvar_t *row : {cached, copy}) {
    auto b = reader.CreateBlobStream(row, fields_.Field(1), host::bmRead);
    auto t = reader.CreateBlobStream(row, fields_.Field(2), host::bmRead);
    ASSERT_TRUE(b && t);
    // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both megabyte values on a
    // failure.
    EXPECT_TRUE(read_all(*b) == bytes) << "BYTE value differs";
    EXPECT_TRUE(read_all(*t) == text) << "TEXT value differs";
  }
  // Writing through the cached row changes the cache, not the copy.
  {
    // Three bytes written at position zero replace the whole value of 1572867 bytes. The copy must
    // keep its full length, which it can only do if GetRecordData duplicated the content and not
    // just the locator pointer.
    auto b = reader.CreateBlobStream(cached, fields_.Field(1), host::bmWrite);
    b->Write("new", 3);
  }
  EXPECT_EQ(content_of(c->GetRecordPointer(1)[0].sqldata), "new");
  EXPECT_EQ(content_of(copy[0].sqldata).size(), bytes.size());
  c->FreeBuffer(copy);
}

}  // namespace
}  // namespace zerk2
