// Cached updates against the database's transaction: a rollback takes back
// the applied marks of the rows it undid, so that applying again after the
// cause is mended sends every change once; rows that already stand at the
// server keep their mark.  What reaches the server is read back through a
// second connection.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/dataset/table_fixture.h"

namespace zerk2::dataset_test {
namespace {

// How the failing row is met, and who rolls back.
enum class Failure {
  Raised,   // OnUpdateError fails: the error leaves ApplyUpdates
  Skipped,  // OnUpdateError skips the row: the walk goes on, hidden rows too
  LetPass,  // the connection's OnError lets it pass: the status check rolls back
};

// Who writes the rows: the dataset's own statements, or an OnUpdateRecord
// handler with statements of its own that answers uaApplied.
enum class Writer { Dataset, Handler };

struct RollbackCase {
  const char *name;
  Failure failure;
  bool own_transaction;  // the application's StartTransaction around the apply
  bool auto_transaction;
  Writer writer = Writer::Dataset;
};

class AppliedRollbackTest : public TableTest, public ::testing::WithParamInterface<RollbackCase> {
 protected:
  static void go_to(TIDataset &d, const std::string &who) {
    ASSERT_TRUE(d.Locate("name", host::Variant(who), {})) << who;
  }
  static void rename(TIDataset &d, const std::string &from, const std::string &to) {
    go_to(d, from);
    d.Edit();
    d.FieldByName("name")->SetAsString(to);
    d.Post();
  }
};

TEST_P(AppliedRollbackTest, ApplyingAgainAfterARollbackSendsEveryChangeOnce) {
  const RollbackCase c = GetParam();
  run("create unique index people_name on people (name)");
  // The name cy is to get is taken: that row fails.
  ASSERT_EQ(other_program("insert into people (name, city) values ('zed', 'elsewhere')"), 0);

  auto t = people_table();
  t->CachedUpdates = true;
  t->AutoTransaction = c.auto_transaction;
  t->Open();
  // Every row in the cache: the cursor then holds no read of the table
  // that the second program's write could get in the way of.
  t->FetchAll();
  rename(*t, "bob", "bea");
  go_to(*t, "cy");
  t->Insert();  // before cy: applied before the failing row
  t->FieldByName("name")->SetAsString("dan");
  t->FieldByName("city")->SetAsString("city of dan");
  t->Post();
  rename(*t, "cy", "zed");
  go_to(*t, "ann");
  t->Delete();  // hidden: applied after the visible rows

  bool failed = false;
  t->OnUpdateError = [&](host::TDataSet *, host::EDatabaseError &, host::TUpdateKind,
                         host::TUpdateAction &action) {
    failed = true;
    action = c.failure == Failure::Raised ? host::uaFail : host::uaSkip;
  };
  if (c.writer == Writer::Handler) {
    t->OnUpdateRecord = [&](host::TDataSet *d, host::TUpdateKind kind,
                            host::TUpdateAction &action) {
      const std::string id = d->FieldByName("id")->GetAsString();
      const std::string who = "'" + d->FieldByName("name")->GetAsString() + "'";
      const std::string city = "'" + d->FieldByName("city")->GetAsString() + "'";
      switch (kind) {
        case host::ukModify:
          database_->ExecSQL("update people set name = " + who + " where id = " + id);
          break;
        case host::ukInsert:
          database_->ExecSQL("insert into people (name, city) values (" + who + ", " + city + ")");
          break;
        case host::ukDelete:
          database_->ExecSQL("delete from people where id = " + id);
          break;
      }
      action = host::uaApplied;
    };
  }
  if (c.failure == Failure::LetPass)
    database_->OnError = [&](host::TObject *, int, int, std::string, bool &) { failed = true; };

  // The application's usual round; true when it committed.
  const auto round = [&] {
    failed = false;
    if (c.own_transaction) database_->StartTransaction();
    try {
      t->ApplyUpdates();
      if (failed) throw std::runtime_error("a row failed");
      database_->Commit();
      t->CommitUpdates();
      return true;
    } catch (...) {
      database_->Rollback();
      return false;
    }
  };

  EXPECT_FALSE(round());
  EXPECT_EQ(database_->TransactionLevel, 0);
  EXPECT_TRUE(t->UpdatesPending);
  ASSERT_EQ(other_program("delete from people where name = 'zed'"), 0);
  // A change sent twice would fail now (the delete finds no row, the
  // insert meets the unique name) or leave a row twice.
  EXPECT_TRUE(round());
  EXPECT_FALSE(t->UpdatesPending);
  EXPECT_EQ(read_back("select name, city from people order by name"),
            (Rows{"bea|city of bob", "dan|city of dan", "zed|city of cy"}));
  database_->OnError = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppliedRollbackTest,
    ::testing::Values(
        RollbackCase{"ErrorRaisedOutOfTheApply", Failure::Raised, true, false},
        RollbackCase{"RowSkippedAndHiddenRowsApplied", Failure::Skipped, true, false},
        RollbackCase{"StatementsNestedInTheApplicationsTransaction", Failure::Raised, true, true},
        // The rollback comes first, the rows after it stand at once.
        RollbackCase{"OnErrorLetsTheFailurePass", Failure::LetPass, true, false},
        // Every statement commits on its own: nothing is sent twice.
        RollbackCase{"EachStatementInItsOwnTransaction", Failure::Raised, false, true},
        // Rows a handler wrote wait for the commit as well while the
        // transaction can still be rolled back.
        RollbackCase{"HandlerRowsErrorRaised", Failure::Raised, true, false, Writer::Handler},
        RollbackCase{"HandlerRowsSkippedAndHiddenRowsApplied", Failure::Skipped, true, false,
                     Writer::Handler}),
    [](const ::testing::TestParamInfo<RollbackCase> &param_info) { return param_info.param.name; });

TEST_F(TableTest, UpdateRecordTypesIsEmptyWhileTheDatasetIsClosed) {
  const TUpdateRecordTypes shown{rtModified, rtDeleted};
  auto t = people_table();
  EXPECT_EQ(t->UpdateRecordTypes.get(), TUpdateRecordTypes{});
  t->CachedUpdates = true;
  t->UpdateRecordTypes = shown;  // kept for the open
  EXPECT_EQ(t->UpdateRecordTypes.get(), TUpdateRecordTypes{});
  t->Open();
  EXPECT_EQ(t->UpdateRecordTypes.get(), shown);
  t->Close();
  EXPECT_EQ(t->UpdateRecordTypes.get(), TUpdateRecordTypes{});
  t->Open();
  EXPECT_EQ(t->UpdateRecordTypes.get(), shown) << "the set survives the close";
}

}  // namespace
}  // namespace zerk2::dataset_test
