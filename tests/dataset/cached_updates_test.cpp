// Cached updates of a table: changes stay in the row cache until they are
// applied, committed, cancelled or reverted; the handlers steer the apply
// loop.  What reaches the server is read back through a second connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset/ifx_update_sql.h"
#include "host/rtl/application.h"
#include "tests/dataset/table_fixture.h"

namespace zerk2::dataset_test {
namespace {

// Drives a table whose posted changes wait in the row cache, and checks three views of them: the
// rows the dataset shows, the statements SentSql records, and the people table itself. A typical
// test opens with open_cached, changes rows through rename, add and Delete, then applies, commits,
// cancels or reverts. Deleted rows move to a hidden list that the apply walks after the visible
// rows. Rows sent by the dataset's own statements stay pending until CommitUpdates, while rows
// applied by a handler or an update object are confirmed at once.
class CachedUpdatesTest : public TableTest {
 protected:
  std::unique_ptr<TestTable> open_cached() {
    auto t = people_table();
    t->CachedUpdates = true;
    t->Open();
    return t;
  }
  // Moves to the row with that name.
  static void go_to(TIDataset &d, const std::string &who) {
    ASSERT_TRUE(d.Locate("name", host::Variant(who), {})) << who;
  }
  static void rename(TIDataset &d, const std::string &from, const std::string &to) {
    go_to(d, from);
    d.Edit();
    d.FieldByName("name")->SetAsString(to);
    d.Post();
  }
  static void add(TIDataset &d, const std::string &who) {
    d.Append();
    d.FieldByName("name")->SetAsString(who);
    d.FieldByName("city")->SetAsString("city of " + who);
    d.Post();
  }
  // Walks the visible rows from the first to the end, so the current record is moved. Tests that
  // need a certain row afterwards call go_to again.
  static Rows names(TIDataset &d) {
    Rows out;
    for (d.First(); !d.Eof; d.Next()) out.push_back(name(d));
    return out;
  }
};

TEST_F(CachedUpdatesTest, UpdatesPendingAnswersFalseBeforeTheFirstOpen) {
  auto t = people_table();
  EXPECT_FALSE(t->UpdatesPending);
  t->CachedUpdates = true;
  EXPECT_FALSE(t->UpdatesPending) << "no row cache yet";
  t->Open();
  EXPECT_FALSE(t->UpdatesPending);
  rename(*t, "bob", "bea");
  EXPECT_TRUE(t->UpdatesPending);
}

TEST_F(CachedUpdatesTest, ChangesStayInTheCacheAndTurningCachedUpdatesOffDiscardsThem) {
  auto t = open_cached();
  SentSql sent;
  rename(*t, "bob", "bea");
  add(*t, "dan");
  go_to(*t, "ann");
  t->Delete();
  EXPECT_TRUE(sent.starting("update").empty());
  EXPECT_TRUE(sent.starting("insert").empty());
  EXPECT_TRUE(sent.starting("delete").empty());
  EXPECT_EQ(people(), kPeople);
  EXPECT_EQ(names(*t), (Rows{"bea", "cy", "dan"}));
  t->CachedUpdates = false;
  EXPECT_FALSE(t->UpdatesPending);
  // All three kinds of change are undone here: bea is bob again, the insert dan is gone, and ann
  // rejoins the visible rows behind cy instead of at its old first place.
  EXPECT_EQ(names(*t), (Rows{"bob", "cy", "ann"})) << "the deleted row comes back at the end";
  EXPECT_EQ(people(), kPeople);
}

TEST_F(CachedUpdatesTest, OnlyDeletedRowsShownStandsOnTheFirstOfThem) {
  auto t = open_cached();
  go_to(*t, "bob");
  t->Delete();
  go_to(*t, "ann");
  t->Delete();
  t->UpdateRecordTypes = TUpdateRecordTypes{rtDeleted};
  // The current record was cy, which the new set hides, so the dataset has moved to a deleted row
  // without a call to First. Deleted rows keep the order of their deletion: bob comes before ann,
  // although ann has the lower id.
  EXPECT_EQ(name(*t), "bob");
  EXPECT_EQ(t->UpdateStatus(), host::usDeleted);
  EXPECT_EQ(names(*t), (Rows{"bob", "ann"}));
  t->UpdateRecordTypes = TUpdateRecordTypes{rtModified, rtInserted, rtUnmodified};
  EXPECT_EQ(names(*t), (Rows{"cy"}));
}

TEST_F(CachedUpdatesTest, OwnStatementsMarkRowsAppliedUntilCommitUpdatesConfirmsThem) {
  auto t = open_cached();
  rename(*t, "ann", "ana");
  rename(*t, "cy", "cyd");
  SentSql sent;
  t->ApplyUpdates();
  // One statement for the walk, the rowid a parameter, run once per row.
  EXPECT_EQ(sent.starting("update"),
            (Rows{"update people set (name, city) = (?, ?) where rowid = ?;"}));
  EXPECT_EQ(sent.starting("EXECUTE").size(), 2u);
  EXPECT_EQ(people(), (Rows{"1|ana|city of ann", "2|bob|city of bob", "3|cyd|city of cy"}));
  // Applied but not confirmed: still modified, and a second apply sends nothing.
  go_to(*t, "ana");
  EXPECT_EQ(t->UpdateStatus(), host::usModified);
  EXPECT_EQ(t->FieldByName("name")->GetOldValue().AsString(), "ann");
  EXPECT_TRUE(t->UpdatesPending);
  sent.reset();
  // Both modified rows already carry the applied mark, so the walk passes them over. The reset
  // before this call matters, because the log would otherwise still hold the statements of the
  // first apply.
  t->ApplyUpdates();
  EXPECT_TRUE(sent.all().empty()) << ::testing::PrintToString(sent.all());
  t->CommitUpdates();
  go_to(*t, "ana");
  EXPECT_EQ(t->UpdateStatus(), host::usUnmodified);
  EXPECT_EQ(t->FieldByName("name")->GetOldValue().AsString(), "ana") << "old values dropped";
  EXPECT_FALSE(t->UpdatesPending);
}

TEST_F(CachedUpdatesTest, InsertsAndDeletesAreAppliedAndCommittedDeletedRowsLeaveTheCache) {
  auto t = open_cached();
  add(*t, "dan");
  go_to(*t, "bob");
  t->Delete();
  EXPECT_EQ(t->HiddenRows(), 1);
  t->ApplyUpdates();
  EXPECT_EQ(people(), (Rows{"1|ann|city of ann", "3|cy|city of cy", "4|dan|city of dan"}));
  EXPECT_EQ(t->HiddenRows(), 1) << "an applied delete waits for CommitUpdates";
  go_to(*t, "dan");
  EXPECT_EQ(t->FieldByName("id")->GetAsInteger(), 4) << "the server's serial";
  t->CommitUpdates();
  EXPECT_EQ(t->HiddenRows(), 0);
  EXPECT_FALSE(t->UpdatesPending);
  // The new row carries its rowid: it can be changed again.
  t->CachedUpdates = false;
  // With cached updates off, the Post inside rename sends its update at once, so people() shows
  // don without an apply.
  rename(*t, "dan", "don");
  EXPECT_EQ(people().back(), "4|don|city of dan");
}

// ---- the handlers

TEST_F(CachedUpdatesTest, AnUpdateObjectConfirmsEachRowAtOnceAndDeletedRowsLeaveDuringTheApply) {
  auto t = open_cached();
  TIUpdateSQL update(nullptr);
  // The OLD_ prefix binds the value the field had before the change, so the row is found by its
  // original id whatever the edit did to it.
  update.ModifySQL->Add("update people set name = :name where id = :OLD_id");
  update.DeleteSQL->Add("delete from people where id = :OLD_id");
  t->UpdateObject = &update;
  rename(*t, "ann", "ana");
  go_to(*t, "cy");
  t->Delete();
  ASSERT_EQ(t->HiddenRows(), 1);
  // No CommitUpdates follows. Rows sent through the update object are confirmed during the walk,
  // so the hidden cy is dropped and nothing is left pending.
  t->ApplyUpdates();
  EXPECT_EQ(t->HiddenRows(), 0);
  EXPECT_FALSE(t->UpdatesPending);
  go_to(*t, "ana");
  EXPECT_EQ(t->UpdateStatus(), host::usUnmodified);
  EXPECT_EQ(people(), (Rows{"1|ana|city of ann", "2|bob|city of bob"}));
}

TEST_F(CachedUpdatesTest, AHandlerAnsweringRetryLetsTheDatasetSendItsOwnStatement) {
  auto t = open_cached();
  std::vector<host::TUpdateKind> kinds;
  t->OnUpdateRecord = [&](host::TDataSet *DataSet, host::TUpdateKind Kind,
                          host::TUpdateAction &Action) {
    EXPECT_EQ(DataSet, t.get());
    // The fields read the row being applied.
    EXPECT_EQ(DataSet->FieldByName("name")->GetAsString(), Kind == host::ukInsert ? "dan" : "bea");
    kinds.push_back(Kind);
    // Answered from OnUpdateRecord, uaRetry does not call the handler again for the row: the
    // dataset sends its own statement instead. That is why kinds ends with two entries for two
    // rows.
    Action = host::uaRetry;
  };
  rename(*t, "bob", "bea");
  add(*t, "dan");
  SentSql sent;
  t->ApplyUpdates();
  EXPECT_EQ(kinds, (std::vector<host::TUpdateKind>{host::ukModify, host::ukInsert}));
  EXPECT_EQ(sent.starting("update").size(), 1u);
  EXPECT_EQ(sent.starting("insert").size(), 1u);
  EXPECT_EQ(sent.starting("EXECUTE").size(), 2u);
  EXPECT_EQ(people(), (Rows{"1|ann|city of ann", "2|bea|city of bob", "3|cy|city of cy",
                            "4|dan|city of dan"}));
  EXPECT_TRUE(t->UpdatesPending) << "own statements wait for CommitUpdates";
}

TEST_F(CachedUpdatesTest, AHandlerThatNeverAssignsTheActionStopsAtTheFirstRowWithoutRaising) {
  auto t = open_cached();
  int calls = 0;
  // Action arrives as uaFail and stays so. The walk ends at ann, before bob and the hidden cy, but
  // unlike a uaFail given by OnUpdateError it raises nothing.
  t->OnUpdateRecord = [&](host::TDataSet *, host::TUpdateKind, host::TUpdateAction &) { ++calls; };
  rename(*t, "ann", "ana");
  rename(*t, "bob", "bea");
  go_to(*t, "cy");
  t->Delete();
  SentSql sent;
  EXPECT_NO_THROW(t->ApplyUpdates());
  EXPECT_EQ(calls, 1) << "the walk went on after uaFail";
  EXPECT_TRUE(sent.all().empty());
  EXPECT_EQ(people(), kPeople) << "the hidden list was applied after the visible one stopped";
  EXPECT_TRUE(t->UpdatesPending);
}

TEST_F(CachedUpdatesTest, TheActionIsKeptFromRowToRowAndSkippedRowsStayPending) {
  auto t = open_cached();
  rename(*t, "ann", "ana");
  rename(*t, "bob", "bea");
  rename(*t, "cy", "cyd");
  // First row skipped; the handler leaves the second row's action alone, so
  // it is skipped too; the third is applied by the handler itself.
  std::vector<std::string> seen;
  t->OnUpdateRecord = [&](host::TDataSet *DataSet, host::TUpdateKind, host::TUpdateAction &Action) {
    const std::string who = DataSet->FieldByName("name")->GetAsString();
    seen.push_back(who);
    if (who == "ana") Action = host::uaSkip;
    // The dataset takes this answer at its word: cyd counts as unmodified afterwards, although the
    // server still holds cy.
    if (who == "cyd") Action = host::uaApplied;
  };
  t->ApplyUpdates();
  EXPECT_EQ(seen, (Rows{"ana", "bea", "cyd"}));
  go_to(*t, "ana");
  EXPECT_EQ(t->UpdateStatus(), host::usModified);
  go_to(*t, "bea");
  EXPECT_EQ(t->UpdateStatus(), host::usModified);
  go_to(*t, "cyd");
  EXPECT_EQ(t->UpdateStatus(), host::usUnmodified) << "confirmed at once";
  EXPECT_EQ(people(), kPeople) << "the handler wrote nothing";
}

// A NOT NULL column refuses a cached NULL: the error handler decides.
class ApplyErrorTest : public CachedUpdatesTest {
 protected:
  // Prepares one change that fails and one that succeeds. The update of row a comes first in the
  // walk and the delete of row b follows from the hidden list, so whether b is still in the table
  // tells a test if the apply went on past the error.
  void SetUp() override {
    CachedUpdatesTest::SetUp();
    run("create table strict (id serial, name char(10) not null)");
    run("insert into strict (name) values ('a')");
    run("insert into strict (name) values ('b')");
    t_ = std::make_unique<TestTable>(nullptr);
    t_->DatabaseName = database_.get();
    t_->TableName = "strict";
    t_->CachedUpdates = true;
    t_->Open();
    // Row a gets NULL (refused), row b is deleted (hidden list).
    t_->Edit();
    t_->FieldByName("name")->Clear();
    t_->Post();
    t_->Next();
    t_->Delete();
  }
  Rows strict() { return read_back("select name from strict order by id"); }
  std::unique_ptr<TestTable> t_;
};

TEST_F(ApplyErrorTest, RetryRunsTheSameRowAgainUntilTheHandlerAnswersOtherwise) {
  int calls = 0;
  t_->OnUpdateError = [&](host::TDataSet *DataSet, host::EDatabaseError &E, host::TUpdateKind Kind,
                          host::TUpdateAction &Action) {
    ++calls;
    EXPECT_EQ(Kind, host::ukModify);
    EXPECT_EQ(dynamic_cast<EIfxException &>(E).SQLCODE, -391);
    // Action is set back to uaFail before each call, even though the first call answered uaRetry.
    // This differs from OnUpdateRecord, where the answer carries over to the next row.
    EXPECT_EQ(Action, host::uaFail);
    // The second time the handler mends the row it is applying.
    if (calls == 2) DataSet->FieldByName("name")->SetNewValue(host::Variant("fixed"));
    Action = host::uaRetry;
  };
  t_->ApplyUpdates();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(strict(), (Rows{"fixed"})) << "the hidden delete was applied too";
  t_->First();
  EXPECT_EQ(t_->FieldByName("name")->GetAsString(), "fixed");
}

TEST_F(ApplyErrorTest, FailRaisesOutOfApplyUpdatesBackOnTheRowItStoodOn) {
  t_->First();
  const int recno = t_->RecNo;
  t_->OnUpdateError = [](host::TDataSet *, host::EDatabaseError &, host::TUpdateKind,
                         host::TUpdateAction &Action) { Action = host::uaFail; };
  EXPECT_THROW(t_->ApplyUpdates(), EIfxException);
  EXPECT_EQ(t_->RecNo, recno);
  // The fields read the active record again, not the row being applied.
  EXPECT_TRUE(t_->FieldByName("name")->GetIsNull());
  // The failed apply had pointed the fields at the row being applied. A full edit and post shows
  // that they work on the current record again; its value x stays in the cache, so the table still
  // holds a.
  t_->Edit();
  t_->FieldByName("name")->SetAsString("x");
  t_->Post();
  EXPECT_EQ(t_->FieldByName("name")->GetAsString(), "x");
  EXPECT_EQ(strict(), (Rows{"a", "b"})) << "the deleted row was applied after the failure";
}

TEST_F(ApplyErrorTest, AbortStopsTheWalkAndLeavesTheHiddenRowsUnapplied) {
  // uaAbort ends the walk as uaFail does, but without an exception, so the caller learns of the
  // unfinished work only from UpdatesPending.
  t_->OnUpdateError = [](host::TDataSet *, host::EDatabaseError &, host::TUpdateKind,
                         host::TUpdateAction &Action) { Action = host::uaAbort; };
  EXPECT_NO_THROW(t_->ApplyUpdates());
  EXPECT_EQ(strict(), (Rows{"a", "b"}));
  EXPECT_TRUE(t_->UpdatesPending);
  // Skip goes on with the next row.
  t_->OnUpdateError = [](host::TDataSet *, host::EDatabaseError &, host::TUpdateKind,
                         host::TUpdateAction &Action) { Action = host::uaSkip; };
  // Row a is refused and skipped, then the delete of b goes through, which leaves only a in the
  // table.
  t_->ApplyUpdates();
  EXPECT_EQ(strict(), (Rows{"a"}));
  // An error answered with uaApplied is dropped too; the row stays pending.
  int calls = 0;
  t_->OnUpdateError = [&](host::TDataSet *, host::EDatabaseError &, host::TUpdateKind,
                          host::TUpdateAction &Action) {
    ++calls;
    Action = host::uaApplied;
  };
  // Only row a is sent this time, because b already has its applied mark. The handler therefore
  // runs once.
  EXPECT_NO_THROW(t_->ApplyUpdates());
  EXPECT_EQ(calls, 1);
  t_->First();
  EXPECT_EQ(t_->UpdateStatus(), host::usModified);
  EXPECT_TRUE(t_->UpdatesPending);
}

TEST_F(ApplyErrorTest, WithoutAnErrorHandlerTheErrorIsShownAndEachRowIsSentOnce) {
  std::vector<std::string> shown;
  host::Application().OnException = [&](host::TObject *, const std::exception &e) {
    shown.push_back(e.what());
  };
  SentSql sent;
  t_->ApplyUpdates();
  // The handler holds a reference to the local vector shown, and Application() outlives this test,
  // so it must be detached before the test returns.
  host::Application().OnException = nullptr;
  // The walk went on after the shown error: the delete was applied.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("SQL -391"), std::string::npos) << shown[0];
  // One execution is the refused update of a, the other the delete of b. After a is mended to a2
  // the next apply runs a single statement, since b is not sent again.
  EXPECT_EQ(sent.starting("EXECUTE").size(), 2u);
  EXPECT_EQ(strict(), (Rows{"a"}));
  t_->First();
  t_->Edit();
  t_->FieldByName("name")->SetAsString("a2");
  t_->Post();
  sent.reset();
  t_->ApplyUpdates();
  EXPECT_EQ(sent.starting("EXECUTE").size(), 1u) << "the applied delete was sent again";
  EXPECT_EQ(strict(), (Rows{"a2"}));
}

// ---- revert and cancel

TEST_F(CachedUpdatesTest, RevertRecordRemovesACachedInsertAndRestoresAModifiedRow) {
  auto t = open_cached();
  add(*t, "dan");
  ASSERT_EQ(names(*t), (Rows{"ann", "bob", "cy", "dan"}));
  go_to(*t, "dan");
  // A cached insert has no earlier state to go back to, so reverting removes the row. The modified
  // row further down gets its old values back and stays.
  t->RevertRecord();
  EXPECT_EQ(names(*t), (Rows{"ann", "bob", "cy"}));
  rename(*t, "bob", "bea");
  go_to(*t, "bea");
  t->RevertRecord();
  EXPECT_EQ(name(*t), "bob");
  EXPECT_EQ(t->UpdateStatus(), host::usUnmodified);
  EXPECT_FALSE(t->UpdatesPending);
  // While editing it only cancels the edit.
  t->Edit();
  t->FieldByName("name")->SetAsString("bo");
  t->RevertRecord();
  EXPECT_EQ(t->State, host::dsBrowse);
  EXPECT_EQ(name(*t), "bob");
  EXPECT_FALSE(t->UpdatesPending);
}

TEST_F(CachedUpdatesTest, CancelUpdatesRestoresEveryRowAndFreesTheInserted) {
  auto t = open_cached();
  rename(*t, "ann", "ana");
  add(*t, "dan");
  go_to(*t, "cy");
  t->Delete();
  t->CancelUpdates();
  EXPECT_FALSE(t->UpdatesPending);
  // The restored cy comes back at the end, which is also where it stood before, so the list
  // matches the original order once dan is removed.
  EXPECT_EQ(names(*t), (Rows{"ann", "bob", "cy"}));
  // Applying after the cancel is a check in itself: a change that had survived in the cache would
  // now show up in people().
  t->ApplyUpdates();
  EXPECT_EQ(people(), kPeople);
}

TEST_F(CachedUpdatesTest, TheOperationsDoNothingWithoutCachedUpdatesOrWhileClosed) {
  auto t = people_table();
  t->CachedUpdates = true;
  // The calls up to RevertRecord run with cached updates on but the table closed. The second half
  // turns this round: the table is open and cached updates are off.
  EXPECT_NO_THROW(t->ApplyUpdates());
  EXPECT_NO_THROW(t->CommitUpdates());
  EXPECT_NO_THROW(t->CancelUpdates());
  EXPECT_NO_THROW(t->RevertRecord());
  t->CachedUpdates = false;
  t->Open();
  // No row is deleted, so the list would be empty if this set were honoured.
  t->UpdateRecordTypes = TUpdateRecordTypes{rtDeleted};
  EXPECT_EQ(names(*t), (Rows{"ann", "bob", "cy"})) << "the set is ignored without cached updates";
  SentSql sent;
  t->ApplyUpdates();
  t->RevertRecord();
  EXPECT_TRUE(sent.all().empty());
}

}  // namespace
}  // namespace zerk2::dataset_test
