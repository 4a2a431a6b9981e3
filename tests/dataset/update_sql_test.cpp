// The update object: its statements take new and old field values, run on
// the dataset's database, and the link to the dataset never outlives
// either side.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dataset/ifx_update_sql.h"
#include "host/db/params.h"
#include "host/rtl/form.h"
#include "tests/dataset/table_fixture.h"

namespace zerk2::dataset_test {
namespace {

// Checks that an update object writes a dataset's cached changes through its own insert, modify
// and delete statements. The usual path is to fill the texts, link the object, edit and post rows,
// which only caches them, and then call ApplyUpdates(), which fills the parameters from the fields
// and runs the statement for each kind of change. Results are read back through people() on
// another connection. The later tests move the link or free one end of it, since dataset and
// update object each refer to the other.
class UpdateSQLTest : public TableTest {
 protected:
  // A query over people with cached updates and this update object: it has
  // no update table, so only the update object writes its rows.
  std::unique_ptr<TIQuery> cached_query(TIUpdateSQL &Update) {
    // Parameters are matched to these three fields by name, so id, name and city are what the
    // texts in the tests can refer to.
    auto q = query("select id, name, city from people order by id");
    q->CachedUpdates = true;
    q->UpdateObject = &Update;
    q->Open();
    return q;
  }
};

TEST_F(UpdateSQLTest, AModifiedRowWritesItsNewValuesWhereItsOldKeyWas) {
  TIUpdateSQL update(nullptr);
  // :id takes the new value and :OLD_id the fetched one. Ann goes from 1 to 10, so the row is
  // sought by id 1; seeking 10 would match nothing.
  update.ModifySQL->Add("update people set id = :id, name = :name where id = :OLD_id");
  update.InsertSQL->Add("insert into people (id, name, city) values (:id, :name, :city)");
  update.DeleteSQL->Add("delete from people where id = :old_id");
  auto q = cached_query(update);
  q->Edit();
  q->FieldByName("id")->SetAsInteger(10);
  q->FieldByName("name")->SetAsString("ana");
  q->Post();
  q->Last();
  q->Delete();  // cy, by the lower-case old_id
  q->Append();
  q->FieldByName("id")->SetAsInteger(20);
  q->FieldByName("name")->SetAsString("dan");
  q->FieldByName("city")->SetAsString("x");
  q->Post();
  // Nothing has reached the server until here; this one call runs an update, a delete and an
  // insert.
  q->ApplyUpdates();
  EXPECT_EQ(people(), (Rows{"2|bob|city of bob", "10|ana|city of ann", "20|dan|x"}));
  EXPECT_FALSE(q->UpdatesPending) << "rows applied by the update object are confirmed";
}

TEST_F(UpdateSQLTest, ParametersNamingNoFieldKeepTheirValue) {
  TIUpdateSQL update(nullptr);
  // The query has no field called "where", so filling the parameters must pass this one by.
  update.ModifySQL->Add("update people set city = :where where id = :OLD_id");
  auto q = cached_query(update);
  update.GetQuery(host::ukModify)->ParamByName("where")->SetAsString("kept");
  q->Edit();
  q->FieldByName("name")->SetAsString("ana");
  q->Post();
  q->ApplyUpdates();
  // The cached change was to the name, but the statement writes only the city. So ann keeps her
  // name and gets the city set by hand.
  EXPECT_EQ(people().front(), "1|ann|kept");
}

TEST_F(UpdateSQLTest, SetParamsFillsNewAndOldValuesOfTheCurrentRecord) {
  TIUpdateSQL update(nullptr);
  // The spellings vary on purpose: field names and the old-value prefix must match in any mix of
  // upper and lower case.
  update.ModifySQL->Add("update people set name = :Name where id = :old_ID and city = :OLD_City");
  auto q = cached_query(update);
  q->Edit();
  q->FieldByName("name")->SetAsString("ana");
  q->FieldByName("city")->SetAsString("y");
  q->Post();
  // Called directly, without applying, so that the filled parameters can be looked at one by one
  // in the order of their markers: new name, old id, old city.
  update.SetParams(host::ukModify);
  host::TParams *params = update.GetQuery(host::ukModify)->GetCursor()->GetParams();
  ASSERT_EQ(params->GetCount(), 3);
  EXPECT_EQ(params->GetItem(0)->GetValue().AsString(), "ana");
  EXPECT_EQ(params->GetItem(1)->GetValue().AsInteger(), 1);
  EXPECT_EQ(params->GetItem(2)->GetValue().AsString(), "city of ann") << "the fetched value";
  // The parameter must take the field's data type along with its value.
  EXPECT_EQ(params->GetItem(2)->GetDataType(), q->FieldByName("city")->GetDataType());
}

TEST_F(UpdateSQLTest, ChangingATextRenewsOnlyThatKindsQuery) {
  TIUpdateSQL update(nullptr);
  update.ModifySQL->Add("update people set name = :name where id = :OLD_id");
  update.InsertSQL->Add("insert into people (name) values (:name)");
  TIQuery *modify = update.GetQuery(host::ukModify);
  TIQuery *insert = update.GetQuery(host::ukInsert);
  // A value planted so that the check after the text change can tell new parameters from reused
  // ones.
  modify->ParamByName("name")->SetAsString("stale");
  const std::string insert_text = insert->SQL->GetTextStr();
  update.ModifySQL->Clear();
  update.ModifySQL->Add("update people set city = :city, name = :name where id = :OLD_id");
  // Callers may hold on to this pointer: a changed text is loaded into the existing query and no
  // new query is made.
  EXPECT_EQ(update.GetQuery(host::ukModify), modify) << "the query itself stays";
  EXPECT_EQ(modify->SQL->GetTextStr(), update.ModifySQL->GetTextStr());
  // The list is read after the change: three markers now, city first, and name at index 1 without
  // the "stale" value.
  host::TParams *params = modify->GetCursor()->GetParams();
  ASSERT_EQ(params->GetCount(), 3);
  EXPECT_EQ(params->GetItem(0)->GetName(), "city");
  EXPECT_TRUE(host::VarIsClear(params->GetItem(1)->GetValue())) << "new parameters, no old value";
  EXPECT_EQ(insert->SQL->GetTextStr(), insert_text);
  EXPECT_EQ(update.GetQuery(host::ukInsert), insert);
}

TEST_F(UpdateSQLTest, AutoTransactionEnclosesEachExecutionAndAFailedOneIsRolledBack) {
  // Exists only to make a statement fail when it runs: its column refuses null.
  run("create table strict (name char(10) not null)");
  TIUpdateSQL update(nullptr);
  update.ModifySQL->Add("update people set name = :name where id = :OLD_id");
  // A table could generate its own updates, so this also shows that a linked update object's text
  // is sent in their place.
  auto t = people_table();
  t->CachedUpdates = true;
  t->AutoTransaction = true;
  t->UpdateObject = &update;
  t->Open();
  t->Edit();
  t->FieldByName("name")->SetAsString("ana");
  t->Post();
  SentSql sent;
  t->ApplyUpdates();
  // Prepared when its parameters are filled, executed inside the transaction.
  EXPECT_EQ(sent.all(),
            (Rows{"update people set name = ? where id = ?\n", "BEGIN", "EXECUTE", "COMMIT"}));
  EXPECT_EQ(people().front(), "1|ana|city of ann");

  // A statement that fails inside its own transaction leaves none open.
  update.ModifySQL->Clear();
  // :nothing names no field and never gets a value, so the insert sends null into a column that
  // refuses it. The text itself is valid, so the failure comes at the execution, after BEGIN.
  update.ModifySQL->Add("insert into strict (name) values (:nothing)");
  t->Edit();
  t->FieldByName("name")->SetAsString("anna");
  t->Post();
  sent.reset();
  // Answering uaAbort ends the run without an exception reaching the test, which calls
  // ApplyUpdates() with no catch around it.
  t->OnUpdateError = [](host::TDataSet *, host::EDatabaseError &, host::TUpdateKind,
                        host::TUpdateAction &Action) { Action = host::uaAbort; };
  t->ApplyUpdates();
  EXPECT_EQ(database_->TransactionLevel, 0);
  EXPECT_EQ(sent.starting("ROLLBACK").size(), 1u) << ::testing::PrintToString(sent.all());
  // The failed row was not confirmed, so its change stays in the cache.
  EXPECT_TRUE(t->UpdatesPending);
}

TEST_F(UpdateSQLTest, TheQueryRunsOnTheDatabaseTheDatasetUsesNow) {
  TIUpdateSQL update(nullptr);
  update.ModifySQL->Add("update people set name = :name where id = :OLD_id");
  auto q = cached_query(update);
  auto other = make_database();
  EXPECT_EQ(update.GetQuery(host::ukModify)->GetDatabase(), database_.get());
  q->Close();
  q->DatabaseName = other.get();
  // The database is taken from the dataset at each GetQuery() call, so a query that exists already
  // follows the dataset to its new connection.
  EXPECT_EQ(update.GetQuery(host::ukModify)->GetDatabase(), other.get());
  // Points the dataset back before the other database is freed, so that it does not refer to a
  // database that is gone.
  q->DatabaseName = database_.get();
  other.reset();
}

// ---- the link

TEST_F(UpdateSQLTest, TheLinkIsHeldOnBothSidesAndMovesWithTheUpdateObject) {
  TIUpdateSQL update(nullptr);
  auto first = people_table();
  auto second = people_table();
  first->UpdateObject = &update;
  EXPECT_EQ(update.DataSet.get(), first.get());
  // One update object serves one dataset: linking it to the second must also clear the first one's
  // reference, or both would believe they own it.
  second->UpdateObject = &update;
  EXPECT_EQ(update.DataSet.get(), second.get());
  EXPECT_EQ(first->UpdateObject.get(), nullptr) << "the first dataset kept the update object";
  // Unlinking from the dataset's side has to empty the update object's side too.
  second->UpdateObject = nullptr;
  EXPECT_EQ(update.DataSet.get(), nullptr);
}

TEST_F(UpdateSQLTest, FreeingEitherSideClearsTheOther) {
  auto t = people_table();
  {
    TIUpdateSQL update(nullptr);
    // The update object dies at the end of this block while the table lives on, which tests the
    // first direction.
    t->UpdateObject = &update;
  }
  EXPECT_EQ(t->UpdateObject.get(), nullptr);

  TIUpdateSQL update(nullptr);
  update.ModifySQL->Add("update people set name = :name where id = :OLD_id");
  t->UpdateObject = &update;
  // Makes the modify query while the link exists, so the dataset is freed with a query already set
  // up for it.
  update.GetQuery(host::ukModify);
  t.reset();
  EXPECT_EQ(update.DataSet.get(), nullptr) << "the update object points at a freed dataset";
  update.SetParams(host::ukModify);  // nothing to do without a dataset
  try {
    update.Apply(host::ukModify);
    // Reached only if Apply() did not throw; the try block is written out because the message is
    // checked as well as the type.
    FAIL() << "Apply without a dataset ran";
  } catch (const EIfxException &e) {
    EXPECT_NE(std::string(e.what()).find("TIUpdateSQL.Apply: no dataset is linked"),
              std::string::npos)
        << e.what();
  }
  EXPECT_THROW(update.ExecSQL(host::ukModify), EIfxException);
  // None of the calls without a dataset may have changed a row.
  EXPECT_EQ(people(), kPeople);
}

TEST_F(UpdateSQLTest, TheTextsAreStoredWithTheFormAndByIndex) {
  TIUpdateSQL update(nullptr);
  update.Name = "IUpdateSQL1";
  host::TStringList lines;
  lines.Add("delete from people where id = :OLD_id");
  // Index 2 is the delete statement, reached here by number, by kind and by property. Index 3 is
  // past the last kind and must throw.
  update.SetSQLIndex(2, &lines);
  EXPECT_EQ(update.GetSQL(host::ukDelete)->GetTextStr(), lines.GetTextStr());
  EXPECT_EQ(update.DeleteSQL->GetTextStr(), lines.GetTextStr());
  EXPECT_THROW(update.GetSQLIndex(3), host::EListError);
  const std::string text = host::WriteComponentToText(&update);
  // Pins the stored form: the text is written as a string list under the property's name, one
  // quoted line with four blanks before it.
  EXPECT_NE(text.find("DeleteSQL.Strings = (\n    'delete from people where id = :OLD_id')"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace zerk2::dataset_test
