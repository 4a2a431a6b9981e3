// The table component: its listing and count statements, what it lists and
// counts against the server, editing an owner-qualified table, and the
// table and row locks as a second program meets them.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "host/db/params.h"
#include "tests/dataset/table_fixture.h"

namespace zerk2::dataset_test {
namespace {

// ---- the statements, as the table builds them (no server involved)

struct StatementCase {
  // Label of the case, used only when googletest prints the parameter.
  const char *what;
  // Applied to a fresh table, assignment by assignment in the order written, since several cases
  // are about that order.
  std::function<void(TITable &)> set;
  // Compared exactly, blanks included. Without filter and sort, three blanks stand between the
  // table name and "for read only"; with a filter, two stand on each side of "where f".
  const char *listing;
  const char *count;
  const char *update_table;
};

// Found by argument-dependent lookup, so it must stay in the namespace of StatementCase. Without
// it googletest would print the raw bytes of the struct.
void PrintTo(const StatementCase &c, std::ostream *os) { *os << c.what; }

// The cases pair each property with its switch and vary the order of assignment, because the
// statements must depend on the final values and not on the path to them.
const StatementCase kStatements[] = {
    {"table alone", [](TITable &t) { t.TableName = "t"; }, "select rowid, * from t   for read only",
     "select count(*) from t   for read only", "t"},
    {"owner",
     [](TITable &t) {
       t.TableName = "t";
       t.OwnerName = "o";
     },
     "select rowid, * from o.t   for read only", "select count(*) from o.t   for read only", "o.t"},
    {"owner set and cleared again",
     [](TITable &t) {
       t.OwnerName = "o";
       t.TableName = "t";
       // Clearing the owner last must remove the "o." prefix, dot included, from the listing, the
       // count and the update table alike.
       t.OwnerName = "";
     },
     "select rowid, * from t   for read only", "select count(*) from t   for read only", "t"},
    {"filtered",
     [](TITable &t) {
       t.OwnerName = "o";
       t.TableName = "t";
       t.TableFilter = "f";
       t.TableFiltered = true;
     },
     "select rowid, * from o.t  where f  for read only",
     "select count(*) from o.t  where f  for read only", "o.t"},
    {"sorted",
     [](TITable &t) {
       t.TableName = "t";
       t.OwnerName = "o";
       t.Sorted = true;
       t.Sort = "s";
     },
     "select rowid, * from o.t   order by s for read only",
     "select count(*) from o.t   for read only", "o.t"},
    {"filtered and sorted: the count has no order part",
     [](TITable &t) {
       t.TableName = "t";
       t.OwnerName = "o";
       t.TableFiltered = true;
       t.TableFilter = "f";
       t.Sorted = true;
       t.Sort = "s";
     },
     "select rowid, * from o.t  where f  order by s for read only",
     "select count(*) from o.t  where f  for read only", "o.t"},
    {"sort text changed while not sorted",
     [](TITable &t) {
       t.TableName = "t";
       // Both texts are set but Sorted and TableFiltered stay off, so neither may show up in a
       // statement.
       t.Sort = "s";
       t.TableFilter = "f";
     },
     "select rowid, * from t   for read only", "select count(*) from t   for read only", "t"},
    {"filter switched off again",
     [](TITable &t) {
       t.TableName = "t";
       t.TableFilter = "f";
       t.TableFiltered = true;
       t.TableFiltered = false;
     },
     "select rowid, * from t   for read only", "select count(*) from t   for read only", "t"},
};

class TableStatements : public ::testing::TestWithParam<StatementCase> {};

// The table gets no database, so the texts have to come from its properties alone.
TEST_P(TableStatements, AreBuiltExactlyFromOwnerTableFilterAndSort) {
  TestTable table(nullptr);
  GetParam().set(table);
  EXPECT_EQ(table.MakeStatement(false), GetParam().listing);
  // Looks at what the cursor holds, not just at the returned string, since the two could drift
  // apart.
  EXPECT_EQ(table.GetCursor()->GetSQL(), GetParam().listing) << "the cursor has the listing";
  EXPECT_EQ(table.MakeStatement(true), GetParam().count);
  // The update table is the bare or owner-qualified name; filter and sort never enter it.
  EXPECT_EQ(table.UpdateTable(), GetParam().update_table);
}

INSTANTIATE_TEST_SUITE_P(Cases, TableStatements, ::testing::ValuesIn(kStatements));

// The other tests build on these defaults: a test that wants locks or automatic transactions has
// to ask for them.
TEST(TableComponent, ANewTableHasNoStatementAndTheDefaultsOfTheComponent) {
  TestTable table(nullptr);
  EXPECT_EQ(table.GetCursor()->GetSQL(), "");
  EXPECT_EQ(table.UpdateTable(), "");
  EXPECT_EQ(table.GetDatabase(), nullptr);
  EXPECT_EQ(table.LockMode, tlmNoLocks);
  EXPECT_FALSE(table.AutoTransaction);
  EXPECT_TRUE(table.ParamCheck);
  EXPECT_EQ(table.GetCursorType(), ctNormalWithHold);
  EXPECT_FALSE(table.GetRowLocked());
}

TEST(TableComponent, AFilterMarkerBecomesAParameterOnlyWithParamCheck) {
  TestTable table(nullptr);
  table.TableName = "t";
  table.TableFilter = "id > :low";
  table.TableFiltered = true;
  // The table was never opened, so the parameter list must follow the property assignments
  // themselves.
  ASSERT_EQ(table.GetCursor()->GetParams()->GetCount(), 1);
  EXPECT_EQ(table.GetCursor()->GetParams()->GetItem(0)->GetName(), "low");
  // Switching ParamCheck off must renew the parameters of an unchanged text: the count falls from
  // 1 to 0 with no other assignment.
  table.ParamCheck = false;
  EXPECT_EQ(table.GetCursor()->GetParams()->GetCount(), 0);
}

// ---- against the server

TEST_F(TableTest, AFilteredSortedOwnerQualifiedTableListsAndCountsWhatASecondConnectionSees) {
  // The fixture wrote ids 1 to 3, so these two rows become 4 and 5, and "id > 2" leaves cy, dee
  // and eve.
  run("insert into people (name, city) values ('dee', 'city of dee')");
  run("insert into people (name, city) values ('eve', 'city of eve')");
  const std::string o = owner();
  ASSERT_FALSE(o.empty());
  auto t = people_table(o);
  t->TableFilter = "id > :low";
  t->TableFiltered = true;
  t->Sort = "name desc";
  t->Sorted = true;
  // With cmDirty the table asks the server for the number of rows; the default, cmExactly, sends
  // no count statement.
  t->CountMode = cmDirty;
  // The parameter exists already, because setting the filter above rebuilt the statement. It needs
  // its value before the open, which sends the listing.
  t->ParamByName("low")->SetAsInteger(2);
  SentSql sent;
  t->Open();
  EXPECT_EQ(t->UpdateTable(), o + ".people");
  // The exact count from the open on, before the rows are fetched, with the
  // listing's parameter value.
  EXPECT_EQ(t->RecordCount, 3);
  // The marker goes to the server as "?". Comparing the whole list also shows that the open and
  // the RecordCount above sent one count between them.
  EXPECT_EQ(sent.starting("select count(*)"),
            (Rows{"select count(*) from " + o + ".people  where id > ?  for read only"}));
  EXPECT_EQ(read_back("select count(*) from people where id > 2"), (Rows{"3"}));
  Rows listed;
  // The listing selects rowid as well, yet the expected rows have just three parts, so the row
  // string must leave rowid out.
  for (; !t->Eof; t->Next()) listed.push_back(t->GetRowString("|", true));
  EXPECT_EQ(listed, read_back("select id, name, city from people where id > 2 order by name desc"));
  EXPECT_EQ(listed, (Rows{"5|eve|city of eve", "4|dee|city of dee", "3|cy|city of cy"}));

  // Another program adds a row that matches: a refresh counts it.
  EXPECT_EQ(other_program("insert into people (name, city) values ('fay', 'x')"), 0);
  // The count has to be asked anew here, going from 3 to 4. In descending order of name the new
  // row "fay" comes before "eve", so First() lands on it.
  t->Refresh();
  EXPECT_EQ(t->RecordCount, 4);
  t->First();
  EXPECT_EQ(name(*t), "fay");
}

TEST_F(TableTest, CountingExactlyRunsNoCountStatement) {
  auto t = people_table();
  EXPECT_EQ(t->CountMode, cmExactly);
  SentSql sent;
  // With cmExactly this gives 0 without asking the server. The real number comes later, from
  // RecordCount reading the rows.
  EXPECT_EQ(t->TableRecordCount(), 0);
  t->Open();
  EXPECT_TRUE(sent.starting("select count(*)").empty());
  EXPECT_EQ(t->RecordCount, 3) << "counted by reading the rows";
}

TEST_F(TableTest, EditsInsertsAndDeletesReachTheOwnerQualifiedTable) {
  auto t = people_table(owner());
  t->Open();
  // The open leaves the table on ann, so this moves to bob, the row that the edit below changes.
  t->Next();
  t->Edit();
  t->FieldByName("name")->SetAsString("bea");
  t->Post();
  t->Append();
  t->FieldByName("name")->SetAsString("dan");
  t->FieldByName("city")->SetAsString("x");
  t->Post();
  // The id was never set here; after the post the dataset must show the value the server assigned,
  // 4 after the three fixture rows.
  EXPECT_EQ(t->FieldByName("id")->GetAsInteger(), 4) << "the server's serial";
  t->First();
  t->Delete();
  // Read through a second connection, so the rows really reached the server: bob renamed, dan
  // added, ann deleted and cy untouched.
  EXPECT_EQ(people(), (Rows{"2|bea|city of bob", "3|cy|city of cy", "4|dan|x"}));
}

TEST_F(TableTest, AnOpenTableKeepsItsRowsUntilReopenedAfterTheStatementChanged) {
  auto t = people_table();
  t->Open();
  t->TableFilter = "name = 'cy'";
  t->TableFiltered = true;
  // The new filter matches one row, but the open listing still has its three. Only the close and
  // open below run the changed statement.
  EXPECT_EQ(t->RecordCount, 3);
  t->Close();
  t->Open();
  EXPECT_EQ(t->RecordCount, 1);
  EXPECT_EQ(name(*t), "cy");
}

// ---- table locks

TEST_F(TableTest, ASharedLockOfALoggedDatabaseHoldsForTheTransactionAndSendsNoUnlock) {
  auto t = people_table(owner());
  t->LockMode = tlmSharedLock;
  // The server takes table locks of a logged database inside a transaction
  // only; the open fails before the dataset opens.
  EXPECT_THROW(t->Open(), EIfxException);
  EXPECT_FALSE(t->Active);

  // The same table is opened again after the failure, so the failed open must have left it usable.
  database_->StartTransaction();
  SentSql sent;
  t->Open();
  EXPECT_EQ(sent.starting("lock table"),
            (Rows{"lock table " + owner() + ".people in share mode;"}));
  // Any nonzero SQLCODE counts as refused; the test does not pin the code. The same update returns
  // 0 after the commit below, which shows that the lock was the reason.
  EXPECT_NE(other_program("update people set city = 'y' where id = 1"), 0)
      << "another program changed a table held in share mode";
  t->Edit();
  EXPECT_FALSE(t->GetRowLocked()) << "table locks take no row locks";
  t->Cancel();
  // Drops the entries so far, so that the next check sees only what Close() sends.
  sent.reset();
  t->Close();
  EXPECT_TRUE(sent.starting("unlock").empty()) << "the transaction's end releases the lock";
  database_->Commit();
  EXPECT_EQ(other_program("update people set city = 'y' where id = 1"), 0);
}

TEST_F(TableTest, AnExclusiveLockOfAnUnloggedDatabaseLastsUntilTheTableCloses) {
  run("create database nolog");
  database_->Connected = false;
  database_->DatabaseName = "nolog";
  database_->Connected = true;
  ASSERT_FALSE(database_->KnowsTransactions);
  run("create table people (id serial, name char(20), city varchar(20))");
  run("insert into people (name, city) values ('ann', 'a')");
  // other_program() connects to the fixture's database only when other_ is empty. Setting it up
  // here first puts the second program on the unlogged database.
  other_ = make_database();
  other_->DatabaseName = "nolog";
  other_->Connected = true;
  // Connecting the second program made its connection the current one; this switches back before
  // the table is used.
  database_->GetConnected();

  auto t = people_table(owner());
  t->LockMode = tlmExclusiveLock;
  SentSql sent;
  t->Open();
  const std::string table = owner() + ".people";
  EXPECT_EQ(sent.starting("lock table"), (Rows{"lock table " + table + " in exclusive mode;"}));
  EXPECT_NE(other_program("insert into people (name, city) values ('bob', 'b')"), 0);
  sent.reset();
  t->Close();
  // No transaction ends the lock in an unlogged database, so Close() must send the unlock itself,
  // unlike in the logged case above.
  EXPECT_EQ(sent.starting("unlock"), (Rows{"unlock table " + table + ";"}));
  EXPECT_EQ(other_program("insert into people (name, city) values ('bob', 'b')"), 0);

  // An open that fails after the lock was taken gives the lock up again.
  t->TableFilter = "nosuchcolumn = 1";
  // The table is closed, so the next open uses this filter. The column does not exist, so the
  // listing fails once the table lock is already held.
  t->TableFiltered = true;
  sent.reset();
  EXPECT_THROW(t->Open(), EIfxException);
  EXPECT_EQ(sent.starting("lock table").size(), 1u);
  EXPECT_EQ(sent.starting("unlock"), (Rows{"unlock table " + table + ";"}));
  // The insert passing shows that the server really released the lock, not just that an unlock
  // text was sent.
  EXPECT_EQ(other_program("insert into people (name, city) values ('cy', 'c')"), 0);
}

// ---- row locks

TEST_F(TableTest, ARowLockMakesAnotherProgramsChangeOfThatRowMeetTheLockError) {
  auto t = people_table(owner());
  t->LockMode = tlmRowLock;
  SentSql sent;
  t->Open();
  EXPECT_TRUE(sent.starting("lock table").empty()) << "row locks never lock the table";
  // Deleting without an edit has no lock to end.
  t->Last();
  // Removes cy, which is why two rows are left in the final comparison.
  t->Delete();
  EXPECT_FALSE(t->GetRowLocked());
  t->First();
  t->Next();  // bob
  // This is the value of the id column, read to make sure the table stands on bob before the edit.
  const int rowid = t->FieldByName("id")->GetAsInteger();
  ASSERT_EQ(rowid, 2);
  t->Edit();
  EXPECT_TRUE(t->GetRowLocked());
  // The lock is on the owner-qualified table the dataset edits.
  ASSERT_EQ(sent.starting("select rowid from").size(), 1u);
  // A search from the end limited to position 0 returns 0 exactly when the text starts with the
  // prefix. The number after "rowid = " is the server's choice and stays open.
  EXPECT_EQ(sent.starting("select rowid from")
                .front()
                .rfind("select rowid from " + owner() + ".people where rowid = ", 0),
            0u);

  EXPECT_NE(other_program("update people set city = 'z' where id = 2"), 0)
      << "another program changed the locked row";
  t->FieldByName("name")->SetAsString("bea");
  t->Post();
  EXPECT_FALSE(t->GetRowLocked());
  EXPECT_EQ(other_program("update people set city = 'z' where id = 2"), 0);
  // Both changes survive on one row: the name from this table's post and the city from the other
  // program's update after the lock ended.
  EXPECT_EQ(people(), (Rows{"1|ann|city of ann", "2|bea|z"}));

  // Cancelling ends the lock as well.
  t->Edit();
  EXPECT_TRUE(t->GetRowLocked());
  EXPECT_NE(other_program("update people set city = 'w' where id = 2"), 0);
  t->Cancel();
  EXPECT_FALSE(t->GetRowLocked());
  EXPECT_EQ(other_program("update people set city = 'w' where id = 2"), 0);
}

TEST_F(TableTest, LockingAnotherRowReleasesTheRowLockedBefore) {
  auto t = people_table();
  t->LockMode = tlmRowLock;
  // On a closed table this must do nothing and must not throw.
  t->LockRow();
  EXPECT_FALSE(t->GetRowLocked()) << "a closed table has no row to lock";
  t->Open();
  t->LockRow();  // ann
  ASSERT_TRUE(t->GetRowLocked());
  EXPECT_NE(other_program("update people set city = 'z' where id = 1"), 0);
  t->Next();
  t->LockRow();  // bob: ann's lock goes first
  // One table holds at most one row lock. Ann's row accepting the change while bob's refuses it
  // shows that the lock moved instead of piling up.
  EXPECT_EQ(other_program("update people set city = 'z' where id = 1"), 0)
      << "the earlier row lock was kept";
  EXPECT_NE(other_program("update people set city = 'z' where id = 2"), 0);
  t->UnlockRow();
  EXPECT_EQ(other_program("update people set city = 'z' where id = 2"), 0);

  // Closing in the middle of an edit ends its row lock as well.
  t->Edit();
  ASSERT_TRUE(t->GetRowLocked());
  // Neither Post() nor Cancel() is called, so Close() alone has to end both the edit and the lock.
  t->Close();
  EXPECT_FALSE(t->GetRowLocked());
  EXPECT_EQ(other_program("update people set city = 'y' where id = 2"), 0);
}

TEST_F(TableTest, ARowLockTheServerRefusesLetsTheEditGoOnAndThePostMeetsTheOtherLock) {
  // The other program edits ann first and holds her row.
  other_ = make_database();
  other_->Connected = true;
  // This table works on the second connection; without the argument people_table() would use the
  // test's own.
  auto theirs = people_table("", other_.get());
  theirs->LockMode = tlmRowLock;
  theirs->Open();
  theirs->Edit();
  ASSERT_TRUE(theirs->GetRowLocked());
  // The two tables share one process but not one connection, so the test makes the right one
  // current before it turns to the other table.
  database_->GetConnected();

  auto t = people_table();
  t->LockMode = tlmRowLock;
  t->Open();
  t->Edit();
  // A refused lock does not make Edit() throw. The conflict shows only at Post(), whose update
  // meets the lock the other program still holds.
  EXPECT_FALSE(t->GetRowLocked());
  EXPECT_EQ(t->State, host::dsEdit) << "the edit goes on without a lock";
  t->FieldByName("name")->SetAsString("ana");
  EXPECT_THROW(t->Post(), EIfxException);
  // Drops the edit whose post failed, so that the retry below starts from a browsing table.
  t->Cancel();

  // Their cancel has to run on their own connection, which must be current for it to release the
  // lock.
  other_->GetConnected();
  theirs->Cancel();
  theirs->Close();
  theirs.reset();
  database_->GetConnected();
  t->Edit();
  EXPECT_TRUE(t->GetRowLocked());
  t->FieldByName("name")->SetAsString("ana");
  t->Post();
  EXPECT_EQ(people().front(), "1|ana|city of ann");
}

TEST_F(TableTest, AutoTransactionEnclosesEachGeneratedStatementButNoLock) {
  auto t = people_table();
  t->LockMode = tlmRowLock;
  t->AutoTransaction = true;
  t->Open();
  // Started after the open, so the listing is not among the entries counted below.
  SentSql sent;
  t->Edit();
  t->FieldByName("name")->SetAsString("ana");
  t->Post();
  // The update is prepared, then executed inside the transaction; the lock
  // cursor runs outside it.
  const Rows all = sent.all();
  // Five entries: the lock's select, the update's text, BEGIN, EXECUTE and COMMIT. The assertion
  // stops the test before the indexing below could run past the end.
  ASSERT_EQ(all.size(), 5u) << ::testing::PrintToString(all);
  EXPECT_EQ(all[0].rfind("select rowid from people where rowid = ", 0), 0u) << all[0];
  EXPECT_EQ(all[1].rfind("update people set", 0), 0u) << all[1];
  EXPECT_EQ((Rows{all[2], all[3], all[4]}), (Rows{"BEGIN", "EXECUTE", "COMMIT"}));
  // Zero means that the commit closed the automatic transaction and nothing was left open.
  EXPECT_EQ(database_->TransactionLevel, 0);
}

}  // namespace
}  // namespace zerk2::dataset_test
