// zerk2::Transaction against the embedded server: what is kept, what is
// rolled back, and how guards nest.
#include "connection/transaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "connection/ifx_exception.h"
#include "tests/connection/fixture.h"

namespace zerk2 {
namespace {

// Exercises a scope guard that raises the database's nesting level when it is built and ends its
// part of the transaction on Commit, Rollback or destruction. The tests share one open connection
// and a table t from SetUp, and compare TransactionLevel on that connection with what
// committed_rows finds through a second one. The two assertions here need no server: the build
// stops if the guard's destructor may throw or if a guard can be copied.
static_assert(std::is_nothrow_destructible_v<Transaction>);
static_assert(!std::is_copy_constructible_v<Transaction>);

class TransactionTest : public test_support::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    create_database("shop");
    db_ = make_database("shop");
    db_->Open();
    db_->ExecSQL("create table t (a integer)");
  }
  void TearDown() override {
    db_.reset();
    ServerTest::TearDown();
  }

  // Rows of t holding a, seen from a second connection: only committed rows.
  int committed_rows(int a) {
    auto other = make_database("shop");
    other->Open();
    // An update that changes nothing still counts the matching rows for db_rows. As a write it
    // also meets the lock on a row another connection has not committed, and then raises instead
    // of returning 0.
    other->ExecSQL("update t set a = a where a = " + std::to_string(a));
    return other->db_rows();
  }

  std::unique_ptr<TIDatabase> db_;
};

TEST_F(TransactionTest, CommitKeepsTheWork) {
  {
    Transaction tx(*db_);
    EXPECT_EQ(db_->TransactionLevel, 1);
    db_->ExecSQL("insert into t values (1)");
    tx.Commit();
    EXPECT_FALSE(tx.Active());
  }
  EXPECT_EQ(db_->TransactionLevel, 0);
  EXPECT_EQ(committed_rows(1), 1);
}

TEST_F(TransactionTest, LeavingTheScopeRollsBack) {
  {
    Transaction tx(*db_);
    db_->ExecSQL("insert into t values (2)");
  }
  EXPECT_EQ(db_->TransactionLevel, 0);
  EXPECT_EQ(committed_rows(2), 0);

  // The exception unwinds through an active guard, so the destructor does the rollback and the
  // caller's own error still arrives.
  EXPECT_THROW(
      {
        Transaction tx(*db_);
        db_->ExecSQL("insert into t values (3)");
        throw std::runtime_error("the caller's own failure");
      },
      std::runtime_error);
  EXPECT_EQ(db_->TransactionLevel, 0);
  EXPECT_EQ(committed_rows(3), 0);
}

TEST_F(TransactionTest, NestedGuardsCommitAtTheOutermost) {
  {
    Transaction outer(*db_);
    {
      Transaction inner(*db_);
      EXPECT_EQ(db_->TransactionLevel, 2);
      db_->ExecSQL("insert into t values (4)");
      inner.Commit();
    }
    EXPECT_EQ(db_->TransactionLevel, 1);
    // The row is still locked by the open transaction: the inner Commit did
    // not reach the server.
    try {
      committed_rows(4);
      ADD_FAILURE() << "the inner Commit reached the server";
    } catch (const EIfxException &e) {
      EXPECT_TRUE(e.IsLockConflict()) << e.what();
    }
    outer.Commit();
  }
  EXPECT_EQ(committed_rows(4), 1);
}

TEST_F(TransactionTest, AnInnerGuardLeftUncommittedRollsBackAllAndTheOuterRefuses) {
  // The inner destructor takes the level from 2 straight to 0, which undoes row 5 along with row
  // 6. The outer Commit has nothing left to keep, so it has to throw.
  Transaction outer(*db_);
  db_->ExecSQL("insert into t values (5)");
  {
    Transaction inner(*db_);
    db_->ExecSQL("insert into t values (6)");
  }
  EXPECT_EQ(db_->TransactionLevel, 0);
  EXPECT_THROW(outer.Commit(), EIfxException) << "the lost work was reported as committed";
  EXPECT_EQ(committed_rows(5), 0);
  EXPECT_EQ(committed_rows(6), 0);
}

TEST_F(TransactionTest, ExplicitRollbackEndsTheGuard) {
  Transaction tx(*db_);
  db_->ExecSQL("insert into t values (7)");
  tx.Rollback();
  EXPECT_FALSE(tx.Active());
  EXPECT_EQ(db_->TransactionLevel, 0);
  EXPECT_NO_THROW(tx.Commit()) << "a finished guard does nothing more";
  EXPECT_EQ(committed_rows(7), 0);
}

TEST_F(TransactionTest, ADatabaseNotConnectedStartsNothing) {
  db_->Close();
  Transaction tx(*db_);
  EXPECT_FALSE(tx.Active());
  EXPECT_EQ(db_->TransactionLevel, 0);
}

}  // namespace
}  // namespace zerk2
