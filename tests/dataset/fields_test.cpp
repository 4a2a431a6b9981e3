// Field values of every type, read from the server and written back to it,
// blobs through their streams, old values, validation and DataConvert.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/db/blob_fields.h"
#include "host/db/field.h"
#include "host/rtl/datetime.h"
#include "host/rtl/exception.h"
#include "host/rtl/stream.h"
#include "statement/ifx_memory.h"
#include "tests/dataset/fixture.h"

namespace zerk2::dataset_test {
namespace {

// Reads and writes column values through a dataset's fields and compares them with what was sent
// to the server or what comes back from it. Read tests fill a table with run() and open a query;
// write tests open an updatable() query, enter Edit or Append, set fields and Post. The result is
// then read through a second connection, which sees stored data and not the dataset's buffers. The
// shared table every must be created by make_every before insert_every_row can fill it. Further
// tests cover streams, old values, cached rows, validation and raw conversion.
class FieldsTest : public DatasetTest {
 protected:
  // One column per type under test. Later tests address the columns by these short names, so a
  // renamed column breaks their lookups and select lists.
  void make_every() {
    run("create table every (id serial, c char(10), vc varchar(20), nc nchar(6), nv nvarchar(12),"
        " si smallint,"
        " i integer, f float, sf smallfloat, d decimal(12,2), m money(10,2), dt date,"
        " ts datetime year to second, iv interval day to second, b byte, t text)");
  }
  // Leaves out id, b and t: the serial column numbers the row itself, and the two blob columns
  // stay null. The trailing blanks in 'hello  ' are deliberate, since the read test expects them
  // gone.
  void insert_every_row() {
    run("insert into every (c, vc, nc, nv, si, i, f, sf, d, m, dt, ts, iv) values ('abc',"
        " 'hello  ', 'xy', 'wide', 7, 123456, 2.5, 1.5, 12.25, 99.50, '12/17/2000',"
        " datetime(2000-12-17 14:05:09) year to second, interval(1 02:03:04) day to second)");
  }
  // A TDateTime counts days, with the time of day as the fraction, so a date and a time simply add
  // up. 12:00:00 would add 0.5 to the date's whole number.
  static host::TDateTime stamp(int y, int mo, int d, int h, int mi, int s) {
    return host::EncodeDate(y, mo, d) + host::EncodeTime(h, mi, s, 0);
  }
};

TEST_F(FieldsTest, EveryTypeReadsThroughItsTypedAccessor) {
  make_every();
  insert_every_row();
  auto q = query("select * from every");
  q->Open();
  // Looks the field up by name at each call, so it needs q open and alive.
  auto f = [&](const char *name) { return q->FieldByName(name); };
  EXPECT_EQ(f("id")->GetDataType(), host::ftAutoInc);
  // The table is new, so its serial column starts at 1.
  EXPECT_EQ(f("id")->GetAsInteger(), 1);
  EXPECT_EQ(f("c")->GetAsString(), "abc");
  // The size is the declared width of the column, not the length of the three characters stored in
  // it.
  EXPECT_EQ(f("c")->GetSize(), 10);
  EXPECT_EQ(f("vc")->GetAsString(), "hello");
  EXPECT_EQ(f("nc")->GetAsString(), "xy");
  EXPECT_EQ(f("nv")->GetAsString(), "wide");
  EXPECT_EQ(f("si")->GetDataType(), host::ftSmallint);
  EXPECT_EQ(f("si")->GetAsInteger(), 7);
  EXPECT_EQ(f("i")->GetAsInteger(), 123456);
  EXPECT_DOUBLE_EQ(f("f")->GetAsFloat(), 2.5);
  EXPECT_DOUBLE_EQ(f("sf")->GetAsFloat(), 1.5);
  EXPECT_DOUBLE_EQ(f("d")->GetAsFloat(), 12.25);
  EXPECT_DOUBLE_EQ(f("m")->GetAsFloat(), 99.5);
  EXPECT_EQ(f("dt")->GetDataType(), host::ftDate);
  // A date is a whole number of days, which a double holds exactly, so no tolerance is needed
  // here.
  EXPECT_DOUBLE_EQ(f("dt")->GetAsDateTime(), host::EncodeDate(2000, 12, 17));
  EXPECT_EQ(f("ts")->GetDataType(), host::ftDateTime);
  // The time of day is a fraction that may be rounded. 1e-9 of a day is about 0.09 milliseconds,
  // so a difference of one second would still fail.
  EXPECT_NEAR(f("ts")->GetAsDateTime(), stamp(2000, 12, 17, 14, 5, 9), 1e-9);
  EXPECT_EQ(f("iv")->GetAsString(), "1 02:03:04");
  // The insert did not name b and t, so both are null. Their data types are still known, because
  // those come from the columns and not from a value.
  EXPECT_TRUE(f("b")->GetIsNull());
  EXPECT_TRUE(f("t")->GetIsNull());
  EXPECT_EQ(f("b")->GetDataType(), host::ftBlob);
  EXPECT_EQ(f("t")->GetDataType(), host::ftMemo);
}

// Text is read through a buffer of the field's size: short fields use one
// on the stack, wide ones one of their own, and neither may cut the value.
TEST_F(FieldsTest, TextOfEveryWidthReadsWhole) {
  // 254, 255 and 256 differ by one, so a buffer that is a single character short shows up; 2000
  // lies far beyond them.
  const int widths[] = {1, 254, 255, 256, 300, 2000};
  for (int width : widths) {
    // The same expectations run for six widths; the trace puts the width into a failure message.
    SCOPED_TRACE(width);
    const std::string table = "wide" + std::to_string(width);
    run("create table " + table + " (c char(" + std::to_string(width) + "))");
    std::string value;
    // The value fills the column completely, so no blank padding can hide a lost end. The letters
    // cycle, so a cut or shifted copy differs: at width 300 the last one has k = 299, 299 % 26 =
    // 13, which is 'n'.
    for (int k = 0; k < width; ++k) value += static_cast<char>('a' + k % 26);
    run("insert into " + table + " values ('" + value + "')");
    auto q = query("select c from " + table);
    q->Open();
    host::TField *c = q->FieldByName("c");
    EXPECT_EQ(c->GetSize(), width);
    EXPECT_EQ(c->GetAsString(), value);
  }
}

TEST_F(FieldsTest, DatetimesOfOtherQualifiersReadAsTheSameMoment) {
  run("create table moments (a datetime year to day, b datetime year to fraction(3),"
      " c datetime year to minute, d date)");
  // Each literal carries just the parts its qualifier names: a has no time, c has no seconds, and
  // b has milliseconds. The date is a leap day, valid because 2000 is divisible by 400.
  run("insert into moments values (datetime(1969-07-20) year to day,"
      " datetime(2001-02-03 04:05:06.789) year to fraction(3),"
      " datetime(1900-01-01 00:01) year to minute, '02/29/2000')");
  auto q = query("select a, b, c, d from moments");
  q->Open();
  // The missing time of day reads as midnight, which is the plain date.
  EXPECT_NEAR(q->FieldByName("a")->GetAsDateTime(), host::EncodeDate(1969, 7, 20), 1e-9);
  // The expected moment has no milliseconds although .789 was stored. The tolerance is far below
  // that, so the test pins that the fraction is dropped on reading.
  EXPECT_NEAR(q->FieldByName("b")->GetAsDateTime(), stamp(2001, 2, 3, 4, 5, 6), 1e-9);
  EXPECT_NEAR(q->FieldByName("c")->GetAsDateTime(), stamp(1900, 1, 1, 0, 1, 0), 1e-9);
  EXPECT_DOUBLE_EQ(q->FieldByName("d")->GetAsDateTime(), host::EncodeDate(2000, 2, 29));
}

// A DECIMAL reads as the double nearest to its decimal text, however many
// digits it has and wherever its point stands.
TEST_F(FieldsTest, DecimalsReadAsTheNearestDouble) {
  // Covers values with no exact binary form (-0.1), more digits than a double keeps
  // (3.14159265358979323846), an integer beyond 64 bits (1 followed by 20 zeros) and a very small
  // exponent form.
  const char *texts[] = {"12.25",
                         "-0.1",
                         "1234.56",
                         "0",
                         "99999999.99",
                         "-7",
                         "0.000123",
                         "100000000000000000000",
                         "3.14159265358979323846",
                         "123456789012345678.9",
                         "1e-20",
                         "-45.5"};
  run("create table decs (n integer, d decimal(32))");
  int n = 0;
  // n numbers the rows in array order, and the select sorts by it, so the second loop can walk the
  // array and the dataset side by side.
  for (const char *text : texts)
    run("insert into decs values (" + std::to_string(n++) + ", " + text + ")");
  auto q = query("select d from decs order by n");
  q->Open();
  for (const char *text : texts) {
    double nearest = 0;  // the text read the C++ way, whatever the locale
    std::from_chars(text, text + std::strlen(text), nearest);
    // Compares exactly on purpose: EXPECT_DOUBLE_EQ accepts neighbours up to 4 units in the last
    // place and would miss a value that is merely close.
    EXPECT_EQ(q->FieldByName("d")->GetAsFloat(), nearest) << text;
    q->Next();
  }
}

TEST_F(FieldsTest, EveryTypeWrittenReachesTheTable) {
  make_every();
  insert_every_row();
  // updatable puts the rowid first in the select and names the table that the generated update
  // addresses.
  auto q = updatable("every");
  q->Open();
  // The setters below change the record being edited, so the dataset has to be in edit state
  // first.
  q->Edit();
  auto f = [&](const char *name) { return q->FieldByName(name); };
  f("c")->SetAsString("new c");
  f("vc")->SetAsString("new vc");
  f("nc")->SetAsString("nc2");
  f("nv")->SetAsString("nv2");
  f("si")->SetAsInteger(-3);
  f("i")->SetAsInteger(42);
  // The numbers written here (0.125, 3.5, 1234.5, 7.25) are exact in binary, so the text
  // comparison further down does not depend on rounding.
  f("f")->SetAsFloat(0.125);
  f("sf")->SetAsFloat(3.5);
  f("d")->SetAsFloat(1234.5);
  f("m")->SetAsFloat(7.25);
  f("dt")->SetAsDateTime(host::EncodeDate(1999, 2, 28));
  f("ts")->SetAsDateTime(stamp(2024, 1, 2, 3, 4, 5));
  f("iv")->SetAsString("2 03:04:05");
  // The length is given because the data starts with a zero byte, at which a plain C string would
  // end. Three escaped bytes, a blank and six letters make 10. The blank also ends the \xff
  // escape, since the b after it is a hex digit.
  const std::string bytes("\x00\x01\xff binary", 10);
  f("b")->SetAsString(bytes);
  f("t")->SetAsString("a text of some length");
  q->Post();
  // What the dataset shows after the post...
  EXPECT_EQ(f("c")->GetAsString(), "new c");
  EXPECT_EQ(f("b")->GetAsString(), bytes);
  // ... and what another connection reads.
  EXPECT_EQ(read_back("select c, vc, nc, nv, si, i, f, sf, d, m from every"),
            (std::vector<std::string>{"new c|new vc|nc2|nv2|-3|42|0.125|3.5|1234.5|7.25"}));
  auto other = make_database();
  // read_back yields text joined by "|", so this second dataset checks the dates as moments and
  // the blob byte by byte.
  TIQuery back(nullptr);
  back.DatabaseName = other.get();
  back.SQL->Add("select dt, ts, iv, b, t from every");
  back.Open();
  EXPECT_DOUBLE_EQ(back.FieldByName("dt")->GetAsDateTime(), host::EncodeDate(1999, 2, 28));
  EXPECT_NEAR(back.FieldByName("ts")->GetAsDateTime(), stamp(2024, 1, 2, 3, 4, 5), 1e-9);
  EXPECT_EQ(back.FieldByName("iv")->GetAsString(), "2 03:04:05");
  EXPECT_EQ(back.FieldByName("b")->GetAsString(), bytes);
  EXPECT_EQ(back.FieldByName("t")->GetAsString(), "a text of some length");
  back.Close();
  // Detaches the query while both it and the database component still exist.
  back.DatabaseName = nullptr;
}

TEST_F(FieldsTest, NullsAreWrittenAndReadAsNull) {
  make_every();
  insert_every_row();
  auto q = updatable("every");
  q->Open();
  q->Edit();
  // Takes a column from each group: text, integer, float, decimal, dates and blobs. b and t were
  // null already, so for them the test shows that clearing a null value leaves it null.
  for (const char *name : {"c", "i", "f", "d", "dt", "ts", "b", "t"}) q->FieldByName(name)->Clear();
  q->Post();
  auto other = make_database();
  TIQuery back(nullptr);
  back.DatabaseName = other.get();
  back.SQL->Add("select c, i, f, d, dt, ts, b, t from every");
  back.Open();
  // The index follows the select list, so a failure printing 3 means column d.
  for (int i = 0; i < back.FieldCount; ++i)
    EXPECT_TRUE(back.GetFields()->GetField(i)->GetIsNull()) << i;
  back.Close();
  back.DatabaseName = nullptr;
}

TEST_F(FieldsTest, BlobStreamsReadAndReplaceTheValue) {
  make_every();
  auto q = updatable("every", "id, b, t");
  q->Open();
  q->Append();
  const std::string picture(5000, 'p');
  host::TMemoryStream source;
  source.WriteBuffer(picture.data(), static_cast<std::int64_t>(picture.size()));
  // FieldByName returns a plain TField, and the stream methods belong to the blob class, hence the
  // cast. Writing has left the source stream at its end, yet 5000 bytes are expected back, so the
  // load must not start from the current position.
  static_cast<host::TBlobField *>(q->FieldByName("b"))->LoadFromStream(source);
  q->FieldByName("t")->SetAsString("memo");
  q->Post();
  host::TMemoryStream target;
  static_cast<host::TBlobField *>(q->FieldByName("b"))->SaveToStream(target);
  EXPECT_EQ(target.GetSize(), 5000);
  EXPECT_EQ(read_back("select t from every"), (std::vector<std::string>{"memo"}));
}

TEST_F(FieldsTest, OldValueIsTheFetchedValueAfterACachedEdit) {
  make_people({"ann"});
  auto q = query("select id, name from people");
  // With cached updates on, Post keeps the change on the client, which is why the current value
  // and the old value can differ afterwards.
  q->CachedUpdates = true;
  q->Open();
  EXPECT_EQ(q->FieldByName("name")->GetOldValue().AsString(), "ann");
  q->Edit();
  q->FieldByName("name")->SetAsString("bea");
  q->Post();
  EXPECT_EQ(q->FieldByName("name")->GetAsString(), "bea");
  EXPECT_EQ(q->FieldByName("name")->GetOldValue().AsString(), "ann");
  EXPECT_EQ(q->UpdateStatus(), host::usModified);
  EXPECT_TRUE(q->UpdatesPending);
  // Cached: nothing reached the server.
  EXPECT_EQ(read_back("select name from people"), (std::vector<std::string>{"ann"}));
}

TEST_F(FieldsTest, WhileApplyingFieldsAddressTheCachedRowBeingApplied) {
  make_people({"ann", "bob", "cy"});
  auto q = query<UpdatableQuery>("select id, name from people order by id");
  q->CachedUpdates = true;
  // Deleted rows are not among the types to show, so the third row leaves the visible list when it
  // is deleted below.
  q->UpdateRecordTypes = TUpdateRecordTypes{rtModified, rtUnmodified};
  q->Open();
  q->Next();
  q->Edit();
  q->FieldByName("name")->SetAsString("bea");
  q->Post();
  q->Next();
  q->Delete();  // hidden: deleted rows are not shown
  // Makes ann the active record, so that bea and cy below can only come from the row being
  // applied.
  q->First();
  host::TField *name = q->FieldByName("name");
  // ApplyingRow sets the mode and the position without moving the dataset. Positions count from 1
  // within the list named: ann is 1 and bea 2 in the visible list, while cy is 1 in the
  // non-visible one.
  q->ApplyingRow(amVisible, 2);
  EXPECT_EQ(name->GetAsString(), "bea");
  EXPECT_EQ(name->GetOldValue().AsString(), "bob");
  q->ApplyingRow(amNonVisible, 1);
  EXPECT_EQ(name->GetAsString(), "cy");
  // Outside the enumeration nothing is read.
  q->ApplyingRow(static_cast<TIfxApplyModus>(7), 1);
  EXPECT_TRUE(name->GetIsNull());
  // With amNone the field reads the active record again, still ann after the excursions above.
  q->ApplyingRow(amNone, 1);
  EXPECT_EQ(name->GetAsString(), "ann");
}

// A record buffer reused for a new record gives back the values it held.
TEST_F(FieldsTest, StartingNewRecordsLeaksNoValueMemory) {
  make_people({"ann", "bob", "cy"});
  auto q = updatable("people", "id, name, city");
  q->Open();
  // Fetches the remaining rows first, so that their memory is not counted as growth by the
  // comparison below.
  q->Last();
  const auto cycle = [&] {
    q->Append();
    q->FieldByName("name")->SetAsString("tmp");
    q->Cancel();
  };
  // One round before measuring takes care of memory that is allocated once and then kept.
  cycle();
  const auto live_before = ifx_memory_stats().LiveBlocks;
  // A single block lost per round would raise the count by 20.
  for (int i = 0; i < 20; ++i) cycle();
  EXPECT_EQ(ifx_memory_stats().LiveBlocks, live_before);
}

TEST_F(FieldsTest, AValueThatValidationRejectsDoesNotStayInTheRecord) {
  make_people({"ann"});
  auto q = updatable("people");
  q->Open();
  host::TField *name = q->FieldByName("name");
  std::string seen;
  // The handler runs before the value is stored, and an exception thrown from it refuses the
  // value.
  name->OnValidate = [&](host::TField *Sender) {
    seen = Sender->GetAsString();
    if (seen == "bad") throw host::Exception("rejected");
  };
  q->Edit();
  EXPECT_THROW(name->SetAsString("bad"), host::Exception);
  EXPECT_EQ(seen, "bad");  // the handler saw the value about to be stored
  EXPECT_EQ(name->GetAsString(), "ann");
  // The rejection did not end the edit, so a second value can be set without calling Edit again.
  name->SetAsString("good");
  EXPECT_EQ(name->GetAsString(), "good");
  q->Post();
  EXPECT_EQ(read_back("select name from people"), (std::vector<std::string>{"good"}));
}

TEST_F(FieldsTest, DataConvertTurnsDatesAndTimesIntoTheirNativeForms) {
  run("create table when_ (d date, ts datetime year to second)");
  auto q = query("select d, ts from when_");
  // The table is empty: DataConvert works on the buffers passed to it and needs the fields only
  // for their types.
  q->Open();
  host::TField *date = q->FieldByName("d");
  host::TField *time_field = q->FieldByName("ts");
  const host::TDateTime noon = host::EncodeDate(2020, 6, 1) + 0.5;
  std::int32_t native = 0;
  q->DataConvert(date, &noon, &native, true);
  // The last argument true converts to the native form. For a date that is a whole day number, so
  // the half day is lost and converting back gives midnight.
  EXPECT_EQ(native, host::DateTimeToTimeStamp(noon).Date);
  host::TDateTime back = 0;
  q->DataConvert(date, &native, &back, false);
  EXPECT_DOUBLE_EQ(back, host::EncodeDate(2020, 6, 1));
  double copy = 0;
  q->DataConvert(time_field, &noon, &copy, true);
  // For a datetime field the native form is the same double, so noon keeps its 0.5.
  EXPECT_DOUBLE_EQ(copy, noon);
}

}  // namespace
}  // namespace zerk2::dataset_test
