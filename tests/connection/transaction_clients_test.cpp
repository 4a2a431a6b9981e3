// The database tells its registered datasets when its transaction ends, and
// whether the end undid at the server what was sent inside it: a rollback
// on a database with transactions does, a commit or a rollback on a
// database without log does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/database.h"
#include "tests/connection/fixture.h"
#include "tests/connection/test_dataset.h"

namespace zerk2 {
namespace {

using test_support::TestDataSet;

class TransactionClientsTest : public test_support::ServerTest {};

TEST_F(TransactionClientsTest, ClientsHearEveryEndOfTheTransactionAndWhetherItWasUndone) {
  struct Case {
    const char *name;
    const char *mode;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"nolog", "", {"kept", "kept", "kept"}},
      {"logged", "with log", {"undone", "kept", "undone"}},
      {"ansidb", "with log mode ansi", {"undone", "kept", "undone"}},
  };
  for (const Case &c : cases) {
    create_database(c.name, c.mode);
    auto db = make_database(c.name);
    db->Open();
    TestDataSet ds(nullptr);
    ds.SetDatabase(db.get());
    db->StartTransaction();
    db->StartTransaction();
    db->Commit();  // only the nesting level goes back
    EXPECT_TRUE(ds.transactions_heard.empty()) << c.name;
    db->Rollback();
    db->StartTransaction();
    db->Commit();
    // The rollback the status check performs after an error OnError let pass.
    db->OnError = [](host::TObject *, int, int, std::string, bool &) {};
    db->StartTransaction();
    db->ExecSQL("update no_such_table set a = 1");
    EXPECT_EQ(db->TransactionLevel, 0) << c.name;
    EXPECT_EQ(ds.transactions_heard, c.heard) << c.name;
    db->OnError = nullptr;
    ds.SetDatabase(nullptr);
  }
}

}  // namespace
}  // namespace zerk2
