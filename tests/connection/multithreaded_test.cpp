// Multithreaded connections: an operation waits while another thread holds
// the connection, and gives up with the library's error when it never lets
// go.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "connection/database.h"
#include "tests/connection/fixture.h"
#include "tests/connection/test_dataset.h"

namespace zerk2 {
namespace {

using test_support::kServer;
using test_support::TestDataSet;

class MultiThreadedTest : public test_support::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    create_database("mt");
    db = std::make_unique<TIDatabase>(nullptr);
    db->InformixServer = kServer;
    db->MultiThreaded = true;
    db->DatabaseName = "mt";
    db->Open();
    db->ExecSQL("create table t (a integer)");
  }
  void TearDown() override {
    db.reset();
    ServerTest::TearDown();
  }

  // Makes the connection current in another thread and keeps it there until
  // `release` is set; then parks it as dormant again.
  std::thread hold_elsewhere(std::promise<void> &held, std::shared_future<void> release) {
    const std::string name = db->ConnectionName();
    return std::thread([name, &held, release] {
      EXPECT_EQ(sqli_connect_set(0, name.c_str(), 0), 0) << fnsqlca()->sqlcode;
      held.set_value();
      release.wait();
      EXPECT_EQ(sqli_connect_set(0, name.c_str(), 1), 0) << fnsqlca()->sqlcode;
    });
  }

  std::unique_ptr<TIDatabase> db;
};

TEST_F(MultiThreadedTest, StatusOfAnOperationSurvivesTheParking) {
  // The flags the open left behind, read after the connection was parked.
  EXPECT_TRUE(db->KnowsTransactions);
  db->StartTransaction();
  EXPECT_EQ(db->TransactionLevel, 1);
  db->ExecSQL("insert into t values (4)");
  EXPECT_EQ(db->db_rows(), 1);
  db->Commit();
  EXPECT_EQ(db->TransactionLevel, 0);
}

TEST_F(MultiThreadedTest, EachOperationParksTheConnectionForOtherThreads) {
  // Between operations no connection is current on this thread, so another
  // thread can take this one over at once.
  EXPECT_NE(db->CurrentConnection(), db->ConnectionName());
  const std::string name = db->ConnectionName();
  std::thread other([name] {
    EXPECT_EQ(sqli_connect_set(0, name.c_str(), 0), 0) << fnsqlca()->sqlcode;
    EXPECT_EQ(sqli_exec_immed("insert into t values (1)"), 0) << fnsqlca()->sqlcode;
    EXPECT_EQ(sqli_connect_set(0, name.c_str(), 1), 0) << fnsqlca()->sqlcode;
  });
  other.join();
  db->ExecSQL("update t set a = a where a = 1");
  EXPECT_EQ(db->db_rows(), 1);
}

TEST_F(MultiThreadedTest, AnOperationWaitsUntilTheOtherThreadParksTheConnection) {
  std::promise<void> held, release;
  std::shared_future<void> released = release.get_future().share();
  std::thread holder = hold_elsewhere(held, released);
  held.get_future().wait();
  // Released only once this thread is already asking for the connection.
  std::thread releaser([&release] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set_value();
  });
  EXPECT_NO_THROW(db->ExecSQL("insert into t values (2)"));
  releaser.join();
  holder.join();
  db->ExecSQL("update t set a = a where a = 2");
  EXPECT_EQ(db->db_rows(), 1);
}

TEST_F(MultiThreadedTest, AConnectionThatIsNeverReleasedIsReportedAsInUse) {
  std::promise<void> held, release;
  std::shared_future<void> released = release.get_future().share();
  std::thread holder = hold_elsewhere(held, released);
  held.get_future().wait();
  int handled_code = 0;
  try {
    db->ExecSQL("insert into t values (3)");
    ADD_FAILURE() << "ran on a connection another thread holds";
  } catch (const EIfxException &e) {
    handled_code = e.SQLCODE;
    EXPECT_NE(std::string(e.what()).find("(SET CONNECT)"), std::string::npos) << e.what();
  }
  EXPECT_EQ(handled_code, -1802);
  release.set_value();
  holder.join();
}

TEST_F(MultiThreadedTest, ALostConnectionCanBeClosedAndOpenedAgain) {
  TestDataSet ds(nullptr);
  ds.SetDatabase(db.get());
  ds.Open();
  std::promise<void> held, release;
  std::shared_future<void> released = release.get_future().share();
  std::thread holder = hold_elsewhere(held, released);
  held.get_future().wait();
  int reported = 0;
  db->OnError = [&](host::TObject *, int sql, int, std::string, bool &) { reported = sql; };
  // The failed switch goes to the handler; the statement is then refused,
  // since the connection is no longer connected.
  EXPECT_THROW(db->ExecSQL("insert into t values (5)"), EIfxException);
  EXPECT_EQ(reported, -1802);
  EXPECT_FALSE(db->Connected);
  EXPECT_TRUE(db->ConnectionName().empty());
  release.set_value();
  holder.join();

  db->OnError = nullptr;
  db->Close();  // nothing left to close at the library, but the datasets
  EXPECT_FALSE(ds.Active);
  db->Open();  // releases the lost connection and opens the database anew
  EXPECT_TRUE(db->Connected);
  EXPECT_NE(db->CurrentConnection(), db->ConnectionName());  // parked again
  db->ExecSQL("insert into t values (6)");
  EXPECT_EQ(db->db_rows(), 1);
}

}  // namespace
}  // namespace zerk2
