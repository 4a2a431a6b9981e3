// Editing by generated SQL: posted edits, inserts and deletes reach the
// update table (checked through a second connection), and the row cache
// follows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/ifx_exception.h"
#include "host/db/numeric_fields.h"
#include "host/db/string_field.h"
#include "host/rtl/exception.h"
#include "tests/dataset/fixture.h"

namespace zerk2::dataset_test {
namespace {

using Rows = std::vector<std::string>;

// Posts edits, inserts and deletes through an updatable query and compares its row cache with the
// people table. SetUp fills that table with three rows whose serials are 1 to 3, which is why the
// first inserted row is expected to get id 4. Without cached updates, Post and Delete send their
// statement at once, and the cache takes the change only if it succeeds. With them, changes remain
// local until they are discarded. Tests on failures also look at the dataset state and the
// transaction level.
class EditingTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    make_people({"ann", "bob", "cy"});
  }
  Rows people() { return read_back("select id, name, city from people order by id"); }
  std::unique_ptr<UpdatableQuery> open_people() {
    auto q = updatable("people", "id, name, city");
    q->Open();
    return q;
  }
  static std::string name(TIQuery &q) { return q.FieldByName("name")->GetAsString(); }
};

TEST_F(EditingTest, TheColumnListsLeaveOutTheRowidAndForUpdatesTheSerial) {
  auto q = open_people();
  EXPECT_EQ(q->GetFieldNames(true), "name, city");
  EXPECT_EQ(q->GetParamNames(true), ":name, :city");
  EXPECT_EQ(q->GetFieldNames(false), "id, name, city");
  EXPECT_EQ(q->GetParamNames(false), ":id, :name, :city");
}

TEST_F(EditingTest, APostedEditUpdatesTheRowByItsRowid) {
  auto q = open_people();
  q->Next();
  // Read before the edit and compared with the server's rowid for id 2 afterwards, which shows
  // that the cached rowid names the row that was updated.
  const std::int32_t rowid = q->ActiveRowid();
  EXPECT_GT(rowid, 0);
  q->Edit();
  q->FieldByName("name")->SetAsString("bea");
  q->Post();
  EXPECT_EQ(name(*q), "bea");
  EXPECT_EQ(q->RowsAffected, 1);
  EXPECT_EQ(people(), (Rows{"1|ann|city of ann", "2|bea|city of bob", "3|cy|city of cy"}));
  EXPECT_EQ(read_back("select rowid as rid from people where id = 2"),
            (Rows{std::to_string(rowid)}));
  // The cache holds the new values: moving away and back shows them.
  q->First();
  q->Next();
  EXPECT_EQ(name(*q), "bea");
}

TEST_F(EditingTest, APostedInsertReadsBackItsSerialAndRowid) {
  auto q = open_people();
  q->Append();
  q->FieldByName("name")->SetAsString("dan");
  q->FieldByName("city")->SetAsString("oslo");
  q->Post();
  EXPECT_EQ(q->FieldByName("id")->GetAsInteger(), 4);
  EXPECT_EQ(read_back("select rowid as rid from people where id = 4"),
            (Rows{std::to_string(q->ActiveRowid())}));
  EXPECT_EQ(people().back(), "4|dan|oslo");
  EXPECT_EQ(q->CachedRows(), 4);
  // Inserting before a record puts the new row there in the cache.
  q->First();
  q->Next();
  // The current record is bob, so eve is placed between ann and bob in the cache. The server gives
  // her serial 5, which puts her last in people(); the two orders differ on purpose.
  q->Insert();
  q->FieldByName("name")->SetAsString("eve");
  q->Post();
  EXPECT_EQ(q->FieldByName("id")->GetAsInteger(), 5);
  std::vector<std::string> shown;
  for (q->First(); !q->Eof; q->Next()) shown.push_back(name(*q));
  EXPECT_EQ(shown, (Rows{"ann", "eve", "bob", "cy", "dan"}));
  EXPECT_EQ(people().back(), "5|eve|");
}

TEST_F(EditingTest, APostedDeleteRemovesTheRow) {
  auto q = open_people();
  q->Next();
  q->Delete();
  EXPECT_EQ(name(*q), "cy");
  EXPECT_EQ(q->CachedRows(), 2);
  EXPECT_EQ(people(), (Rows{"1|ann|city of ann", "3|cy|city of cy"}));
}

TEST_F(EditingTest, CancellingAnInsertRemovesItsRowAndCancellingAnEditChangesNothing) {
  auto q = open_people();
  q->Next();
  const int cached = q->CachedRows();
  q->Insert();
  // The new row takes a place in the cache as soon as Insert is called, before any Post, so Cancel
  // has to take it out again.
  EXPECT_EQ(q->CachedRows(), cached + 1);
  q->FieldByName("name")->SetAsString("gone");
  q->Cancel();
  EXPECT_EQ(q->CachedRows(), cached);
  EXPECT_EQ(name(*q), "bob");
  q->Edit();
  q->FieldByName("name")->SetAsString("gone");
  q->Cancel();
  EXPECT_EQ(name(*q), "bob");
  EXPECT_EQ(people().size(), 3u);
}

TEST_F(EditingTest, AQueryWithoutUpdateTableRefusesEdits) {
  auto q = query("select id, name from people");
  q->Open();
  EXPECT_FALSE(q->CanModify);
  EXPECT_THROW(q->Edit(), host::EDatabaseError);
  EXPECT_THROW(q->Delete(), host::EDatabaseError);
}

TEST_F(EditingTest, WithCachedUpdatesNothingIsSent) {
  auto q = updatable("people", "id, name, city");
  q->CachedUpdates = true;
  q->Open();
  q->Edit();
  q->FieldByName("name")->SetAsString("changed");
  q->Post();
  q->Last();
  q->Append();
  q->FieldByName("name")->SetAsString("new");
  q->Post();
  // A cached insert has no rowid until it is applied.
  EXPECT_EQ(q->ActiveRowid(), -1);
  EXPECT_EQ(q->UpdateStatus(), host::usInserted);
  q->First();
  q->Next();
  q->Delete();
  EXPECT_EQ(name(*q), "cy");
  EXPECT_TRUE(q->UpdatesPending);
  EXPECT_EQ(people(), (Rows{"1|ann|city of ann", "2|bob|city of bob", "3|cy|city of cy"}));
  // Showing the deleted rows too brings the hidden row back into view.
  q->UpdateRecordTypes = q->UpdateRecordTypes.get() | rtDeleted;
  int deleted = 0;
  for (q->First(); !q->Eof; q->Next())
    if (q->UpdateStatus() == host::usDeleted) ++deleted;
  EXPECT_EQ(deleted, 1);
  // Switching cached updates off discards every pending change; the row
  // that was deleted comes back behind the rows shown.
  q->CachedUpdates = false;
  EXPECT_FALSE(q->UpdatesPending);
  std::vector<std::string> shown;
  for (q->First(); !q->Eof; q->Next()) shown.push_back(name(*q));
  // The edited row shows ann again, the inserted row is gone, and bob stands last instead of in
  // second place.
  EXPECT_EQ(shown, (Rows{"ann", "cy", "bob"}));
}

// Another program deleted the row: the update or delete must not pass for
// done.  The cache keeps the row, and an edit stays open to cancel or retry.
TEST_F(EditingTest, AnUpdateOrDeleteThatFindsNoRowRaises) {
  auto q = open_people();
  q->Next();
  run("delete from people where id = 2");
  q->Edit();
  q->FieldByName("name")->SetAsString("lost");
  try {
    q->Post();
    FAIL() << "the update of a deleted row passed";
  } catch (const EIfxException &e) {
    // 100 is the SQL status for no row found. The statement itself ran without a server error, so
    // the dataset has to turn this result into an exception.
    EXPECT_EQ(e.SQLCODE, 100);
    EXPECT_NE(std::string(e.what()).find("Row not found"), std::string::npos) << e.what();
  }
  EXPECT_EQ(q->State, host::dsEdit);
  q->Cancel();
  EXPECT_EQ(name(*q), "bob");
  const int cached = q->CachedRows();
  // The delete finds no row either. The cache must drop its row only after the server has deleted
  // one, so the count and the current record stay as they were.
  EXPECT_THROW(q->Delete(), EIfxException);
  EXPECT_EQ(q->CachedRows(), cached);
  EXPECT_EQ(name(*q), "bob");
}

TEST_F(EditingTest, AutoTransactionCommitsEachStatementAndRollsBackAFailedOne) {
  run("create table strict (id serial, name char(10) not null)");
  auto q = updatable("strict", "id, name");
  q->SetAutoTransaction(true);
  q->Open();
  q->Append();
  q->FieldByName("name")->SetAsString("ok");
  q->Post();
  EXPECT_EQ(database_->TransactionLevel, 0);
  EXPECT_EQ(read_back("select name from strict"), (Rows{"ok"}));
  // A failing insert rolls back the transaction it began.
  q->Append();
  // The name was never set, so its NULL is refused by the not null column. The transaction begun
  // for this statement is undone, and the level returns to 0.
  EXPECT_THROW(q->Post(), EIfxException);
  EXPECT_EQ(database_->TransactionLevel, 0);
  q->Cancel();
  // Inside the application's transaction only the nesting goes back.
  database_->StartTransaction();
  q->Append();
  // The level goes from 1 to 2 for the statement and back to 1 when it fails. The outer
  // transaction stays open, and the application has to end it, as the Rollback below does.
  EXPECT_THROW(q->Post(), EIfxException);
  EXPECT_EQ(database_->TransactionLevel, 1);
  q->Cancel();
  database_->Rollback();
  EXPECT_EQ(database_->TransactionLevel, 0);
  EXPECT_EQ(read_back("select name from strict"), (Rows{"ok"}));
}

TEST_F(EditingTest, AFailedInsertStaysInInsertStateUntilCancelled) {
  run("create table strict (id serial, name char(10) not null)");
  auto q = updatable("strict", "id, name");
  q->Open();
  q->Append();
  EXPECT_THROW(q->Post(), EIfxException);
  EXPECT_EQ(q->State, host::dsInsert);
  // The table is empty, so the one cached row is the insert that failed. It keeps its place until
  // Cancel, and the count then drops to 0.
  EXPECT_EQ(q->CachedRows(), 1);
  q->Cancel();
  EXPECT_EQ(q->CachedRows(), 0);
  EXPECT_TRUE(q->IsEmpty());
}

// Fields in another order than the columns, and a calculated field: every
// value still goes to its own column, and the calculated one to none.
TEST_F(EditingTest, FieldsInAnotherOrderWriteTheirOwnColumns) {
  auto q = updatable("people", "id, name, city");
  for (const char *field_name : {"city", "name"}) {
    auto *field = new host::TStringField(q.get());
    field->FieldName = field_name;
    field->Size = 20;
    field->DataSet = q.get();
  }
  auto *id = new host::TAutoIncField(q.get());
  id->FieldName = "id";
  id->DataSet = q.get();
  auto *shout = new host::TStringField(q.get());
  shout->FieldName = "shout";
  shout->Size = 30;
  shout->FieldKind = host::fkCalculated;
  shout->DataSet = q.get();
  q->OnCalcFields = [&](host::TDataSet *) { shout->SetAsString(name(*q) + "!"); };
  q->Open();
  // The list follows the order of the columns in the query, not that of the fields, and leaves out
  // the calculated shout.
  EXPECT_EQ(q->GetFieldNames(true), "name, city");
  q->Edit();
  q->FieldByName("city")->SetAsString("rome");
  q->Post();
  // Values are matched to fields in the order the fields were attached: city first, then name. So
  // lima becomes the city and zoe the name, and id is left for the server to fill.
  q->AppendRecord({host::Variant(std::string("lima")), host::Variant(std::string("zoe"))});
  EXPECT_EQ(people(), (Rows{"1|ann|rome", "2|bob|city of bob", "3|cy|city of cy", "4|zoe|lima"}));
  EXPECT_EQ(shout->GetAsString(), "zoe!");
}

TEST_F(EditingTest, ValuesGivenToInsertRecordAndAppendRecordReachTheRow) {
  auto q = open_people();
  // The null stands in the place of id, so the server assigns the next serial, 4.
  q->AppendRecord(
      {host::Null(), host::Variant(std::string("dan")), host::Variant(std::string("oslo"))});
  EXPECT_EQ(q->FieldByName("id")->GetAsInteger(), 4);
  q->First();
  // A 0 for the serial has the same effect as the null above and gives 5. The list may be shorter
  // than the fields: city gets no value and reads back empty.
  q->InsertRecord({host::Variant(0), host::Variant(std::string("eve"))});
  EXPECT_EQ(name(*q), "eve");
  EXPECT_EQ(q->FieldByName("id")->GetAsInteger(), 5);
  EXPECT_EQ(people(), (Rows{"1|ann|city of ann", "2|bob|city of bob", "3|cy|city of cy",
                            "4|dan|oslo", "5|eve|"}));
}

TEST_F(EditingTest, TheRowStringSkipsOnlyLeadingEmptyValues) {
  run("create table four (a char(4), b char(4), c char(4), d char(4))");
  run("insert into four values ('', 'x', '', 'y')");
  auto q = query("select a, b, c, d from four");
  q->Open();
  // The values are empty, x, empty, y. The empty a is dropped together with its separator, while
  // the empty c stays between two commas, so the later values keep their distance from x.
  EXPECT_EQ(q->GetRowString(",", true), "x,,y");
}

}  // namespace
}  // namespace zerk2::dataset_test
