// The query component: its SQL text, parameters, ExecSQL and the link to
// its database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/ifx_exception.h"
#include "host/db/params.h"
#include "host/rtl/exception.h"
#include "host/rtl/form.h"
#include "tests/dataset/fixture.h"

namespace zerk2::dataset_test {
namespace {

using QueryTest = DatasetTest;

// Runs SQL through the query component: ExecSQL for statements without a result, Open for selects.
// Changing the SQL text rebuilds the parameter list, whose values are set by name before the
// statement runs and are lost at the next prepare. The remaining tests follow the link to the
// database component: registration, connection lifetime, destruction of the database before the
// query, and storing the query's settings as text.
TEST_F(QueryTest, ExecSqlRunsStatementsAndReportsRowsAffected) {
  auto q = query("create table t (id serial, name char(8))");
  q->ExecSQL();
  q->SQL->Clear();
  q->SQL->Add("insert into t (name) values (:name)");
  // The text stays the same, and just the parameter value changes between runs.
  for (const char *name : {"a", "b", "c"}) {
    q->ParamByName("name")->SetAsString(name);
    q->ExecSQL();
  }
  EXPECT_EQ(q->Serial, 3);
  q->SQL->Text = "update t set name = 'z' where id > 1";
  q->ExecSQL();
  // Of ids 1 to 3, the condition id > 1 matches two rows.
  EXPECT_EQ(q->RowsAffected, 2);
  EXPECT_EQ(read_back("select name from t order by id"), (std::vector<std::string>{"a", "z", "z"}));
  q->SQL->Text = "select * from t";
  try {
    q->ExecSQL();
    FAIL() << "a select ran as a statement";
  } catch (const EIfxException &e) {
    EXPECT_STREQ(e.what(), "TIfxStatement.Execute: Invalid StatementType");
  }
  // The reverse case: a statement that returns no rows cannot be opened.
  q->SQL->Text = "delete from t";
  EXPECT_THROW(q->Open(), EIfxException);
}

TEST_F(QueryTest, ParametersSelectRows) {
  make_people({"ann", "bob", "cy", "dan"});
  auto q = query("select name from people where id >= :lo and id <= :hi order by id");
  EXPECT_EQ(q->ParamsCount, 2);
  q->ParamByName("lo")->SetAsInteger(2);
  q->ParamByName("hi")->SetAsInteger(3);
  q->Open();
  std::vector<std::string> names;
  for (; !q->Eof; q->Next()) names.push_back(q->FieldByName("name")->GetAsString());
  EXPECT_EQ(names, (std::vector<std::string>{"bob", "cy"}));
  EXPECT_THROW(q->ParamByName("nope"), host::EDatabaseError);
}

TEST_F(QueryTest, ParameterValuesLiveUntilTheNextPrepare) {
  make_people({"ann", "bob"});
  auto q = query("select name from people where id = :id");
  q->ParamByName("id")->SetAsInteger(2);
  q->Open();
  EXPECT_EQ(q->FieldByName("name")->GetAsString(), "bob");
  q->Close();
  // Closing unprepares: the next open prepares afresh, with the value Null.
  q->Open();
  EXPECT_TRUE(q->IsEmpty());
  q->Close();
  q->ParamByName("id")->SetAsInteger(1);
  q->Open();
  EXPECT_EQ(q->FieldByName("name")->GetAsString(), "ann");
  q->Close();
  // The value is set first to show that an explicit Prepare discards it. Values therefore belong
  // between Prepare and Open, or before an Open that finds its statement still to be prepared in
  // the manner shown above.
  q->ParamByName("id")->SetAsInteger(1);
  q->Prepare();
  EXPECT_TRUE(q->ParamByName("id")->GetIsNull());
  EXPECT_TRUE(q->Prepared);
  q->UnPrepare();
  EXPECT_FALSE(q->Prepared);
  // Assigning a parameter list copies its values by name.
  host::TParams values;
  values.CreateParam(host::ftInteger, "id", host::ptInput)->SetAsInteger(2);
  q->SetParams(&values);
  q->Open();
  EXPECT_EQ(q->FieldByName("name")->GetAsString(), "bob");
}

TEST_F(QueryTest, ChangingTheTextReparsesItWithoutTouchingAnOpenResult) {
  make_people({"ann", "bob"});
  auto q = query("select name from people where id = :a");
  q->ParamByName("a")->SetAsInteger(1);
  // The same text again still rebuilds the parameters.
  host::TStringList same;
  same.Add("select name from people where id = :a");
  q->SQL = &same;
  EXPECT_TRUE(q->ParamByName("a")->GetIsNull());
  q->ParamByName("a")->SetAsInteger(1);
  q->Open();
  q->SQL->Text = "select name from people where id = :b and name = :c";
  // The open result belongs to the old text, so its row stays readable until Close, while the
  // parameter list already follows the new one.
  EXPECT_EQ(q->FieldByName("name")->GetAsString(), "ann");
  q->Close();
  EXPECT_EQ(q->ParamsCount, 2);
  EXPECT_EQ(q->Params->GetItem(0)->GetName(), "b");
  // Line by line: each added line is parsed at once.
  q->SQL->Clear();
  q->SQL->Add("select name from people");
  EXPECT_EQ(q->ParamsCount, 0);
  q->SQL->Add("where id = :x");
  EXPECT_EQ(q->ParamsCount, 1);
  // Without ParamCheck the markers go to the server unchanged.
  q->ParamCheck = false;
  EXPECT_EQ(q->GetCursor()->GetParams()->GetCount(), 0);
  // The server receives ":x" as it stands and refuses it, since no parameter replaced it.
  EXPECT_THROW(q->Open(), EIfxException);
  EXPECT_NE(q->GetCursor()->GetStatementText().find(":x"), std::string::npos);
}

TEST_F(QueryTest, ANewQueryHasNoDatabaseAndChecksParameters) {
  TIQuery q(nullptr);
  EXPECT_EQ(q.DatabaseName.get(), nullptr);
  EXPECT_TRUE(q.ParamCheck);
  EXPECT_EQ(q.CountMode.get(), cmExactly);
  EXPECT_FALSE(q.CachedUpdates);
  // A database passed as owner also becomes the query's database. q has none, so the count below
  // is 1.
  TIQuery owned(database_.get());
  EXPECT_EQ(owned.DatabaseName.get(), database_.get());
  EXPECT_EQ(database_->GetDataSetCount(), 1);
}

TEST_F(QueryTest, TheDatasetStaysRegisteredWithExactlyTheDatabaseItUses) {
  auto other = make_database();
  {
    TIQuery q(nullptr);
    q.DatabaseName = database_.get();
    // Assigned twice, registered twice...
    q.DatabaseName = database_.get();
    // Registration counts assignments, not distinct datasets. Leaving for another database must
    // undo both entries, or the first would keep a pointer to a query that no longer uses it.
    EXPECT_EQ(database_->GetDataSetCount(), 2);
    q.DatabaseName = other.get();
    EXPECT_EQ(database_->GetDataSetCount(), 0);
    EXPECT_EQ(other->GetDataSetCount(), 1);
    q.DatabaseName = database_.get();
    q.DatabaseName = database_.get();
  }
  // ... and gone without a trace when it dies.
  EXPECT_EQ(database_->GetDataSetCount(), 0);
  EXPECT_EQ(other->GetDataSetCount(), 0);
}

TEST_F(QueryTest, ClosingTheLastDatasetClosesADatabaseThatDoesNotKeepItsConnection) {
  make_people({"ann"});
  // Has the database drop its connection once no dataset is open on it.
  database_->KeepConnection = false;
  auto q = query("select name from people");
  q->Open();
  EXPECT_TRUE(database_->Connected);
  q->Close();
  EXPECT_FALSE(database_->Connected);
  // Opening again activates it.
  q->Open();
  EXPECT_TRUE(database_->Connected);
  EXPECT_EQ(q->FieldByName("name")->GetAsString(), "ann");
}

TEST_F(QueryTest, ADatabaseThatGoesFirstLeavesTheQueryDetached) {
  make_people({"ann"});
  auto q = query("select name from people");
  q->Open();
  // Destroys the database while the query is still open. The query has to be closed and its link
  // cleared, or its own destruction later would reach a dead object.
  database_.reset();
  EXPECT_FALSE(q->Active);
  EXPECT_EQ(q->DatabaseName.get(), nullptr);
}

TEST_F(QueryTest, AStoredQueryKeepsItsTextAndSettings) {
  TIQuery q(nullptr);
  q.Name = "IQuery1";
  q.SQL->Add("select name");
  q.SQL->Add("from people where id = :id");
  // These settings differ from the defaults of a new query, so finding them in the copy proves
  // that they were stored and read.
  q.ParamCheck = false;
  q.CountMode = cmDirty;
  q.CachedUpdates = true;
  const std::string text = host::WriteComponentToText(&q);
  EXPECT_NE(text.find("CountMode = cmDirty"), std::string::npos) << text;
  TIQuery back(nullptr);
  // Reads into a fresh component that has no database, and it stays closed.
  host::ReadComponentFromText(text, &back);
  EXPECT_EQ(back.Name.get(), "IQuery1");
  EXPECT_EQ(back.SQL->GetTextStr(), q.SQL->GetTextStr());
  EXPECT_FALSE(back.ParamCheck);
  EXPECT_EQ(back.CountMode.get(), cmDirty);
  EXPECT_TRUE(back.CachedUpdates);
  EXPECT_FALSE(back.Active);
}

TEST_F(QueryTest, StatementFiguresComeFromTheLastServerCall) {
  make_people({"ann", "bob"});
  auto q = query("select name from people");
  // -1 means that no statement has been prepared yet; an opened select reports 0.
  EXPECT_EQ(q->StatementType, -1);
  q->Open();
  EXPECT_EQ(q->StatementType, 0);
  EXPECT_TRUE(q->Prepared);
  q->Close();
  EXPECT_FALSE(q->Prepared);
}

}  // namespace
}  // namespace zerk2::dataset_test
