// The database component against the embedded server: open and close,
// database flags, nested transactions, settings, datasets and KeepConnection,
// switching databases, two databases side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "connection/database.h"
#include "tests/connection/fixture.h"
#include "tests/connection/test_dataset.h"

namespace zerk2 {
namespace {

using test_support::kServer;
using test_support::TestDataSet;

// The two helpers look at the server's state rather than the component's. One works on whichever
// connection is current in the library, so it has to be called right after an operation on the
// database under test.
class DatabaseTest : public test_support::ServerTest {
 protected:
  // Whether the server holds a transaction open on the current connection:
  // a BEGIN WORK is refused exactly then.  A probe that opened one ends it.
  static bool transaction_open() {
    const int rc = sqli_trans_begin();
    if (rc == 0) {
      sqli_trans_rollback();
      return false;
    }
    // The code is that of a transaction already in progress. A BEGIN WORK refused for another
    // reason is reported as a failure here instead of passing quietly for an open transaction.
    EXPECT_EQ(rc, -535);
    return true;
  }

  // Number of rows of t holding value a, through the rows-processed figure.
  static int rows_with(TIDatabase &db, int a) {
    db.ExecSQL("update t set a = a where a = " + std::to_string(a));
    return db.db_rows();
  }
};

// The four logging modes separate the two flags: any kind of log means transactions are known, and
// only the ANSI mode sets the ANSI flag as well. The other properties are the same in each case.
TEST_F(DatabaseTest, OpenReadsTheDatabaseFlagsOfEachLoggingMode) {
  struct Case {
    const char *name;
    const char *mode;
    bool knows_transactions;
    bool ansi;
  };
  const Case cases[] = {
      {"nolog", "", false, false},
      {"logged", "with log", true, false},
      {"buffered", "with buffered log", true, false},
      {"ansidb", "with log mode ansi", true, true},
  };
  for (const Case &c : cases) {
    create_database(c.name, c.mode);
    auto db = make_database(c.name);
    db->Open();
    EXPECT_TRUE(db->Connected) << c.name;
    EXPECT_EQ(db->KnowsTransactions, c.knows_transactions) << c.name;
    EXPECT_EQ(db->AnsiDatabase, c.ansi) << c.name;
    EXPECT_TRUE(db->UsesTurboBackend) << c.name;
    EXPECT_FALSE(db->SecondaryMode) << c.name;
    EXPECT_FALSE(db->DatabaseLocaleDifferent) << c.name;
    db->Close();
    EXPECT_FALSE(db->Connected) << c.name;
    // Close ends the server connection too, not just the database.
    EXPECT_FALSE(db->GetConnected()) << c.name;
  }
}

TEST_F(DatabaseTest, NestedTransactionsReachTheServerOnlyAtTheOutermostPair) {
  create_database("shop");
  auto db = make_database("shop");
  db->Open();
  db->ExecSQL("create table t (a integer)");
  std::vector<int> levels;
  std::vector<bool> open;
  for (int i = 0; i < 3; ++i) {
    db->StartTransaction();
    levels.push_back(db->TransactionLevel);
    // The server is probed after every step, because the level alone would not show a statement
    // sent too early or too often.
    open.push_back(transaction_open());
  }
  db->ExecSQL("insert into t values (1)");
  for (int i = 0; i < 3; ++i) {
    db->Commit();
    levels.push_back(db->TransactionLevel);
    open.push_back(transaction_open());
  }
  // The first three entries follow StartTransaction and the last three Commit. The server's
  // transaction stays open through levels 3, 2 and 1, and ends only with the step from 1 to 0.
  EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 2, 1, 0}));
  EXPECT_EQ(open, (std::vector<bool>{true, true, true, true, true, false}));
  EXPECT_EQ(rows_with(*db, 1), 1);  // committed
}

TEST_F(DatabaseTest, RollbackEndsTheWholeNest) {
  create_database("shop");
  auto db = make_database("shop");
  db->Open();
  db->ExecSQL("create table t (a integer)");
  for (int i = 0; i < 3; ++i) db->StartTransaction();
  db->ExecSQL("insert into t values (7)");
  // One call undoes three starts: the level drops from 3 straight to 0.
  db->Rollback();
  EXPECT_EQ(db->TransactionLevel, 0);
  EXPECT_FALSE(transaction_open());
  db->Commit();  // nothing to commit: sends nothing, raises nothing
  EXPECT_EQ(db->TransactionLevel, 0);
  // Finding no row proves that the server rolled back, and not only that the counter was reset.
  EXPECT_EQ(rows_with(*db, 7), 0);
}

TEST_F(DatabaseTest, ClosingEndsAnOpenTransactionWhateverItsDepth) {
  struct Case {
    const char *what;
    int depth;
    bool last_call_failed;
    // With a good last call the close commits the whole nest; after a failed one it rolls back,
    // including the insert that had succeeded.
    bool kept;  // the transaction's insert survives the close
  };
  const Case cases[] = {
      {"one level, committed", 1, false, true},
      {"three levels, committed as a whole", 3, false, true},
      {"after a failed call, rolled back", 2, true, false},
  };
  create_database("shop");
  {
    // The table is created and the database closed in a scope of its own, so the cases start with
    // no transaction from this step.
    auto db = make_database("shop");
    db->Open();
    db->ExecSQL("create table t (a integer)");
  }
  int value = 0;
  for (const Case &c : cases) {
    // Each case inserts a different number, so a row that survived an earlier case cannot be
    // counted for this one.
    ++value;
    auto db = make_database("shop");
    db->Open();
    for (int i = 0; i < c.depth; ++i) db->StartTransaction();
    db->ExecSQL("insert into t values (" + std::to_string(value) + ")");
    if (c.last_call_failed) {
      // The failure is caught here on purpose: what matters is that it was the last call before
      // Close.
      EXPECT_THROW(db->ExecSQL("insert into nosuchtable values (1)"), EIfxException) << c.what;
    }
    db->Close();
    EXPECT_EQ(db->TransactionLevel, 0) << c.what;

    // A second component looks at the table after the close, so it sees only what was really
    // committed.
    auto check = make_database("shop");
    check->Open();
    EXPECT_EQ(rows_with(*check, value), c.kept ? 1 : 0) << c.what;
  }
}

TEST_F(DatabaseTest, UnloggedDatabasesCountLevelsButSendNothing) {
  create_database("plain", "");
  auto db = make_database("plain");
  db->Open();
  db->ExecSQL("create table t (a integer)");
  db->StartTransaction();
  db->StartTransaction();
  // The level is counted even though this database has no log to begin a transaction in, so nested
  // callers can stay balanced on any kind of database.
  EXPECT_EQ(db->TransactionLevel, 2);
  db->Commit();
  db->Commit();
  EXPECT_EQ(db->TransactionLevel, 0);
  db->IsolationLevel = ilRepeatableRead;  // no logging: stored only
  EXPECT_EQ(db->IsolationLevel, ilRepeatableRead);
}

TEST_F(DatabaseTest, AnsiDatabaseCommitsOnCloseAndRollsBackAfterAFailedCall) {
  create_database("ansidb", "with log mode ansi");
  {
    auto db = make_database("ansidb");
    db->Open();
    db->ExecSQL("create table t (a integer)");
    // The counter still goes up and down here, so code written for other databases works
    // unchanged.
    db->StartTransaction();  // an ANSI database needs no begin
    EXPECT_EQ(db->TransactionLevel, 1);
    db->Commit();
    db->ExecSQL("insert into t values (1)");
    db->Close();  // the implicit transaction is committed
  }
  {
    auto db = make_database("ansidb");
    db->Open();
    EXPECT_EQ(rows_with(*db, 1), 1);
    // This insert succeeds, but it shares the implicit transaction with the failing statement
    // after it and is lost with it.
    db->ExecSQL("insert into t values (2)");
    EXPECT_THROW(db->ExecSQL("insert into nosuchtable values (1)"), EIfxException);
    db->Close();  // the last call failed: rolled back
  }
  auto db = make_database("ansidb");
  db->Open();
  EXPECT_EQ(rows_with(*db, 1), 1);
  // Row 1 was committed by the first close and row 2 rolled back by the second, which shows that
  // the outcome depends on the last call and not on the kind of database.
  EXPECT_EQ(rows_with(*db, 2), 0);
}

TEST_F(DatabaseTest, SettingsAreStoredAndSentInTheirOwnTransaction) {
  create_database("shop");
  auto db = make_database("shop");
  db->Open();
  db->LockMode = 30;
  EXPECT_EQ(db->LockMode, 30);
  // Sending the setting must leave no trace in the nest: the level is back at 0 and the server
  // holds nothing open.
  EXPECT_EQ(db->TransactionLevel, 0);
  EXPECT_FALSE(transaction_open());
  db->LockMode = -1;  // ignored altogether
  EXPECT_EQ(db->LockMode, 30);

  db->StartTransaction();  // an open transaction is joined, not ended
  db->IsolationLevel = ilCommittedRead;
  db->Explain = true;
  db->Optimize = true;
  // Three settings were sent within the caller's transaction and the level is still 1, so each of
  // them gave back whatever it added.
  EXPECT_EQ(db->TransactionLevel, 1);
  EXPECT_TRUE(transaction_open());
  db->Commit();
  EXPECT_TRUE(db->Explain);
  EXPECT_TRUE(db->Optimize);
  EXPECT_EQ(db->IsolationLevel, ilCommittedRead);
}

TEST_F(DatabaseTest, ExplainSetBeforeTheOpenTakesEffectWhenTheDatabaseOpens) {
  create_database("shop");
  // The round without explain comes first, because a plan written in the other round would still
  // be found. The flag becomes "0" or "1" in the table name, which gives t0 and t1.
  for (bool explain : {false, true}) {
    auto db = make_database("shop");
    db->Explain = explain;
    db->Open();
    db->ExecSQL("create table t" + std::to_string(explain) + " (a integer)");
    // The update matches no row; it is there to give the server a statement to plan.
    db->ExecSQL("update t" + std::to_string(explain) + " set a = 1 where a = 2");
    EXPECT_EQ(plans_written(), explain);
  }
}

TEST_F(DatabaseTest, ExplainSwitchedOffStopsThePlans) {
  create_database("shop");
  auto db = make_database("shop");
  db->Open();
  db->ExecSQL("create table t (a integer)");
  db->Explain = true;
  db->Explain = false;
  db->ExecSQL("update t set a = 1 where a = 2");
  EXPECT_FALSE(plans_written());
  // The second half shows that the same statement does produce a plan once explain is on, so the
  // missing plan above means something.
  db->Explain = true;
  db->ExecSQL("update t set a = 1 where a = 2");
  EXPECT_TRUE(plans_written());
}

TEST_F(DatabaseTest, SettingsOnAClosedDatabaseWaitForTheOpen) {
  create_database("shop");
  auto db = make_database("shop");
  db->Explain = true;
  db->Optimize = true;
  db->LockMode = 5;
  db->IsolationLevel = ilRepeatableRead;
  // Assigning the settings must not open the database as a side effect.
  EXPECT_FALSE(db->Connected);
  db->Open();
  EXPECT_TRUE(db->Connected);
  EXPECT_TRUE(db->Explain);
  EXPECT_EQ(db->LockMode, 5);
  EXPECT_EQ(db->IsolationLevel, ilRepeatableRead);
  // The settings were sent during Open, and none of the transactions around them may be left
  // behind.
  EXPECT_EQ(db->TransactionLevel, 0);
  EXPECT_FALSE(transaction_open());
}

TEST_F(DatabaseTest, FailedSettingStatementLeavesTheNestBalanced) {
  create_database("shop");
  auto db = make_database("shop");
  db->Open();
  // Closing the database behind the component's back makes the setting's
  // statements fail at the server.
  sqli_db_close();
  // The assignment itself throws, so the setter's caller has to expect an exception from what
  // looks like a plain store.
  EXPECT_THROW(db->LockMode = 12, EIfxException);
  EXPECT_EQ(db->LockMode, 12);  // stored before it was sent
  // The level must return to 0 on the failing path as well, or a later Commit would be taken for
  // an inner one.
  EXPECT_EQ(db->TransactionLevel, 0);
}

TEST_F(DatabaseTest, FailedOpenRaisesAndLeavesTheDatabaseClosed) {
  auto db = make_database("nosuchdb");
  try {
    db->Open();
    FAIL() << "opened a database that does not exist";
  } catch (const EIfxException &e) {
    EXPECT_LT(e.SQLCODE, 0);
    EXPECT_EQ(e.ERRCODE, 0);
    // Searching backwards from position 0 can match only at the very start. For codes -329 and 0,
    // for example, the text has to begin with "SQL -329, ISAM: 0 ".
    const std::string text = e.what();
    EXPECT_EQ(
        text.rfind(
            "SQL " + std::to_string(e.SQLCODE) + ", ISAM: " + std::to_string(e.ISAMCODE) + " ", 0),
        0u)
        << text;
    EXPECT_NE(text.find("(Open Database)"), std::string::npos) << text;
    EXPECT_EQ(e.ErrorMessage, text);
  }
  EXPECT_FALSE(db->Connected);
  EXPECT_TRUE(db->GetConnected());  // the server connection stays up
}

TEST_F(DatabaseTest, OpenSendsTheStoredSettingsInTheirOrder) {
  // An open that fails but that OnError lets pass counts as open, and the
  // settings that follow it fail in turn: the labels of the failures show
  // what went out, and in which order.
  auto db = make_database("nosuchdb");
  // Set before the open, so it is only stored now and sent later as "set lock mode to wait 7;".
  db->LockMode = 7;
  db->Explain = true;
  std::vector<std::string> labels;
  db->OnError = [&](host::TObject *, int, int, std::string text, bool &cont) {
    // The label is the last parenthesised part of the message, so cutting at the last '(' keeps
    // just that. A message without one is kept whole, to show up in the comparison.
    const size_t at = text.rfind('(');
    labels.push_back(at == std::string::npos ? text : text.substr(at));
    cont = true;
  };
  db->Open();
  EXPECT_TRUE(db->Connected);
  EXPECT_FALSE(db->UsesTurboBackend);  // read from the failed open: no isolation statement
  // No begin or rollback appears around the settings, because the failed open left no sign of a
  // logged database. Optimize was not set, and its default is sent all the same, as "low".
  EXPECT_EQ(labels, (std::vector<std::string>{"(Open Database)",
                                              "(Execute Immediate: set lock mode to wait 7;)",
                                              "(Execute Immediate: set explain on;)",
                                              "(Execute Immediate: set optimization low;)"}));
  // The handler refers to labels, which is destroyed before db. It is removed so that nothing done
  // while db is destroyed can call into a dead vector.
  db->OnError = nullptr;
}

TEST_F(DatabaseTest, OnlyATurboBackendGetsTheIsolationStatementOnOpen) {
  // As above, an open taken for a success; the handler leaves the flags of a
  // logged database in the status record, with or without character 3.
  const std::string exec = "(Execute Immediate: ";
  // Every call fails and is let through by the handler, so each setting leaves three labels: the
  // begin, the statement and, because that failed, the rollback.
  const auto own_transaction = [&](const std::string &sql) {
    return std::vector<std::string>{"(Begin Transaction)", exec + sql + ")", "(Rollback)"};
  };
  for (bool turbo : {false, true}) {
    auto db = make_database("nosuchdb");
    db->IsolationLevel = ilCommittedRead;
    std::vector<std::string> labels;
    db->OnError = [&](host::TObject *, int, int, std::string text, bool &cont) {
      const size_t at = text.rfind('(');
      labels.push_back(at == std::string::npos ? text : text.substr(at));
      // Done only at the first error, the failed open, since the flags are read once the handler
      // returns. Counting from 0, character 1 marks a database with transactions and character 3
      // the turbo backend; "WW W    " has both, "WW      " only the former. Exactly 8 characters
      // are copied, without a terminating NUL.
      if (labels.size() == 1) std::memcpy(&fnsqlca()->sqlwarn, turbo ? "WW W    " : "WW      ", 8);
      cont = true;
    };
    db->Open();
    EXPECT_TRUE(db->KnowsTransactions) << turbo;
    EXPECT_EQ(db->UsesTurboBackend, turbo);
    std::vector<std::string> expected = {"(Open Database)"};
    std::vector<std::string> settings[] = {own_transaction("set lock mode to not wait;"),
                                           own_transaction("set explain off;"),
                                           own_transaction("set optimization low;")};
    // The isolation level goes out before the other settings. That makes 1 + 3 + 9 = 13 labels
    // with a turbo backend and 1 + 9 = 10 without.
    if (turbo) {
      const auto isolation = own_transaction("set isolation to committed read;");
      expected.insert(expected.end(), isolation.begin(), isolation.end());
    }
    for (const auto &setting : settings)
      expected.insert(expected.end(), setting.begin(), setting.end());
    EXPECT_EQ(labels, expected) << turbo;
    db->OnError = nullptr;
  }
}

TEST_F(DatabaseTest, AConnectFailureThatOnErrorStopsEndsTheOpenWithoutAnException) {
  struct Case {
    const char *what;
    std::function<void(TIDatabase &)> open;
    // Open connects through the base first and then again on its way to
    // the database: the handler hears of both attempts.
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"Connected", [](TIDatabase &db) { db.Connected = true; }, {"(GET CONNECT)"}},
      {"Open", [](TIDatabase &db) { db.Open(); }, {"(GET CONNECT)", "(GET CONNECT)"}},
  };
  for (const Case &c : cases) {
    auto db = make_database("shop");
    db->InformixServer = test_support::kNetworkServer;
    std::vector<std::string> labels;
    // The handler leaves its bool argument alone, which stops the operation: no exception is
    // raised, but the open does not go on either.
    db->OnError = [&](host::TObject *, int, int, std::string text, bool &) {
      labels.push_back(text.substr(text.rfind('(')));
    };
    EXPECT_NO_THROW(c.open(*db)) << c.what;
    EXPECT_EQ(labels, c.labels) << c.what;
    EXPECT_FALSE(db->Connected) << c.what;
    // Unlike a database that cannot be found, a failed connect leaves no server connection behind.
    EXPECT_FALSE(db->GetConnected()) << c.what;
    db->OnError = nullptr;
  }
}

TEST_F(DatabaseTest, OpenWithoutADatabaseNameOnlyConnectsToTheServer) {
  auto db = make_database("");
  std::vector<std::string> events;
  db->BeforeConnect = [&](host::TObject *) { events.push_back("before"); };
  db->AfterConnect = [&](host::TObject *) { events.push_back("after"); };
  db->Open();
  // The events run because Open goes through the connection base; the missing name only leaves out
  // the step that opens a database.
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
  EXPECT_TRUE(db->GetConnected());
  EXPECT_FALSE(db->Connected);
}

TEST_F(DatabaseTest, ConnectedPropertyConnectsWithoutTheConnectEvents) {
  create_database("shop");
  auto db = make_database("shop");
  int events = 0;
  db->BeforeConnect = [&](host::TObject *) { ++events; };
  // Assigning the property opens the database without going through Open, so code that relies on
  // BeforeConnect does not run on this path.
  db->Connected = true;
  EXPECT_TRUE(db->Connected);
  EXPECT_EQ(events, 0);
  db->Connected = false;
  // Setting it to false drops the server connection as well as the database.
  EXPECT_FALSE(db->GetConnected());
}

// An empty name is treated differently on the two paths: Open stops after connecting to the
// server, while this property passes the name on and gets an error back.
TEST_F(DatabaseTest, ConnectedWithAnEmptyDatabaseNameReportsTheLibrarysError) {
  auto db = make_database("");
  try {
    db->Connected = true;
    FAIL() << "opened a database without a name";
  } catch (const EIfxException &e) {
    EXPECT_LT(e.SQLCODE, 0);
    EXPECT_NE(std::string(e.what()).find("(Open Database)"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(db->Connected);
}

TEST_F(DatabaseTest, ChangingTheDatabaseNameWhileActiveSwitchesOnTheSameConnection) {
  create_database("first");
  create_database("second");
  auto db = make_database("first");
  db->Open();
  db->ExecSQL("create table only_first (a integer)");
  // Kept for the comparison below. Every connect gives a new name, so an unchanged one means that
  // the server connection was not replaced.
  const std::string name = db->ConnectionName();
  db->DatabaseName = "second";
  EXPECT_TRUE(db->Connected);
  EXPECT_EQ(db->ConnectionName(), name);
  // The table exists only in the first database, so this failure shows that statements now go to
  // the second.
  EXPECT_THROW(db->ExecSQL("insert into only_first values (1)"), EIfxException);
  db->ExecSQL("create table only_second (a integer)");

  db->DatabaseName = "";  // closes the database, keeps the server connection
  EXPECT_FALSE(db->Connected);
  EXPECT_TRUE(db->GetConnected());
  EXPECT_EQ(db->DatabaseName, "");
}

TEST_F(DatabaseTest, DatabaseNamesLongerThan79CharactersAreRefused) {
  auto db = make_database("kept");
  // The name is checked before it is stored, which is why the old one is still there afterwards.
  // The longest accepted name has 79 characters.
  EXPECT_THROW(db->DatabaseName = std::string(80, 'd'), EIfxException);
  EXPECT_EQ(db->DatabaseName, "kept");
  db->DatabaseName = std::string(79, 'd');
  EXPECT_EQ(db->DatabaseName.get().size(), 79u);
}

TEST_F(DatabaseTest, TwoDatabasesWorkSideBySideEachOnItsOwnConnection) {
  create_database("left");
  create_database("right");
  auto a = make_database("left");
  auto b = make_database("right");
  a->Open();
  b->Open();
  a->ExecSQL("create table t (a integer)");
  b->ExecSQL("create table u (a integer)");
  // The calls alternate, so every statement finds the other database's connection current and has
  // to switch before it is sent.
  for (int i = 0; i < 3; ++i) {
    a->ExecSQL("insert into t values (" + std::to_string(i) + ")");
    EXPECT_EQ(a->CurrentConnection(), a->ConnectionName());
    b->ExecSQL("insert into u values (" + std::to_string(i) + ")");
    EXPECT_EQ(b->CurrentConnection(), b->ConnectionName());
  }
  EXPECT_EQ(rows_with(*a, 2), 1);
  // The transaction of one does not leak into the other.
  a->StartTransaction();
  // Sent while a's transaction is open. If it went out on a's connection, the rollback that
  // follows would remove it.
  b->ExecSQL("insert into u values (9)");
  a->Rollback();
  b->ExecSQL("update u set a = a where a = 9");
  EXPECT_EQ(b->db_rows(), 1);
}

TEST_F(DatabaseTest, ClosingTheDatabaseClosesItsDatasetsFirst) {
  create_database("shop");
  auto db = make_database("shop");
  std::vector<std::string> log;
  // Both datasets write to one log, which shows their order. They are declared after db and so are
  // destroyed before it.
  TestDataSet one(nullptr, &log), two(nullptr, &log);
  one.Name = "One";
  two.Name = "Two";
  one.SetDatabase(db.get());
  two.SetDatabase(db.get());
  one.Open();
  two.Open();
  // Opening a dataset opened the database; db->Open() was never called here.
  EXPECT_TRUE(db->Connected);
  EXPECT_EQ(db->GetDataSetCount(), 2);
  db->Close();
  EXPECT_EQ(log, (std::vector<std::string>{"close One", "close Two"}));
  EXPECT_FALSE(one.Active);
  EXPECT_FALSE(two.Active);
  // The dataset noted this when it was closed: its cursor needs a database that is still open at
  // that moment.
  EXPECT_TRUE(one.database_open_at_close);
  EXPECT_EQ(db->GetDataSetCount(), 2);  // closing keeps the registrations
}

TEST_F(DatabaseTest, WithoutKeepConnectionTheLastClosingDatasetClosesTheDatabase) {
  create_database("shop");
  auto db = make_database("shop");
  // With this off, the database closes once no dataset is active: after one.Close() two still
  // holds it open, and two.Close() ends both the database and the server connection.
  db->KeepConnection = false;
  TestDataSet one(nullptr), two(nullptr);
  one.SetDatabase(db.get());
  two.SetDatabase(db.get());
  one.Open();
  two.Open();
  one.Close();
  EXPECT_TRUE(db->Connected);  // two is still active
  two.Close();
  EXPECT_FALSE(db->Connected);
  EXPECT_FALSE(db->GetConnected());
}

// Unregistering the last dataset triggers a close, and here that close fails. When the dataset is
// being destroyed the error must be held back, since an exception leaving a destructor ends the
// program; a dataset that lives on can receive it.
TEST_F(DatabaseTest, ADatasetGoingAwayIsNotHitByAFailedClose) {
  create_database("shop");
  auto db = make_database("shop");
  db->KeepConnection = false;
  db->Open();
  {
    TestDataSet one(nullptr);
    one.SetDatabase(db.get());
    ASSERT_EQ(sqli_db_close(), 0);  // the close at unregistration will fail
  }
  EXPECT_EQ(db->GetDataSetCount(), 0);
  EXPECT_TRUE(db->Connected);  // still taken for open: the close failed
  // A client that stays alive gets the failure.
  TestDataSet two(nullptr);
  two.SetDatabase(db.get());
  EXPECT_THROW(two.SetDatabase(nullptr), EIfxException);
  // The reference is gone even though the call threw, so the dataset is not left half attached.
  EXPECT_EQ(two.Database(), nullptr);
}

// Tries both events that would otherwise close an idle database: the last active dataset closing,
// and the last one being detached.
TEST_F(DatabaseTest, WithKeepConnectionAnIdleDatabaseStaysOpen) {
  create_database("shop");
  auto db = make_database("shop");
  TestDataSet one(nullptr);
  one.SetDatabase(db.get());
  one.Open();
  one.Close();
  one.SetDatabase(nullptr);
  EXPECT_TRUE(db->Connected);
}

// With KeepConnection off, closing the last active dataset asks for a close of its own while the
// outer one is still walking through the datasets.
TEST_F(DatabaseTest, NestedCloseFromAClosingDatasetWaitsForTheOuterClose) {
  create_database("shop");
  auto db = make_database("shop");
  db->KeepConnection = false;
  TestDataSet one(nullptr), two(nullptr);
  one.SetDatabase(db.get());
  two.SetDatabase(db.get());
  one.Open();
  two.Open();
  // Each closing dataset asks the database to close; the database must
  // still be open when the second one closes, and close once.
  EXPECT_NO_THROW(db->Close());
  EXPECT_TRUE(one.database_open_at_close);
  EXPECT_TRUE(two.database_open_at_close);
  EXPECT_FALSE(db->Connected);
  EXPECT_FALSE(db->GetConnected());
}

TEST_F(DatabaseTest, SwitchingDatabasesKeepsTheConnectionEvenWithoutKeepConnection) {
  create_database("first");
  create_database("second");
  auto db = make_database("first");
  db->KeepConnection = false;
  TestDataSet one(nullptr);
  one.SetDatabase(db.get());
  one.Open();
  // The switch closes the only active dataset, which on its own would disconnect without
  // KeepConnection. The connection has to survive that for the new database to be opened.
  db->DatabaseName = "second";
  EXPECT_FALSE(one.Active);
  EXPECT_TRUE(db->Connected);
  // A real statement proves that the switched database can be used, beyond what the flag says.
  db->ExecSQL("create table t (a integer)");
}

TEST_F(DatabaseTest, DestroyedDatabaseDetachesItsDatasets) {
  create_database("shop");
  std::vector<std::string> log;
  // The datasets are declared outside the block so that they outlive the database and can be
  // examined after it is gone.
  TestDataSet one(nullptr, &log), two(nullptr, &log);
  one.Name = "One";
  two.Name = "Two";
  {
    auto db = make_database("shop");
    one.SetDatabase(db.get());
    two.SetDatabase(db.get());
    one.Open();
  }
  EXPECT_EQ(one.Database(), nullptr);
  EXPECT_EQ(two.Database(), nullptr);
  EXPECT_FALSE(one.Active);
  // Only One was open, so only One is closed; both are then detached, in the order in which they
  // were attached.
  EXPECT_EQ(log, (std::vector<std::string>{"close One", "detach One", "detach Two"}));
}

TEST_F(DatabaseTest, DatabaseFreedBeforeItsDatasetByTheirOwnerLeavesNoDanglingReference) {
  create_database("shop");
  std::vector<std::string> log;
  {
    host::TComponent form(nullptr);
    // The owner frees the last inserted component first: the database.
    auto *ds = new TestDataSet(&form, &log);
    ds->Name = "DS";
    auto *db = new TIDatabase(&form);
    db->InformixServer = kServer;
    db->DatabaseName = "shop";
    ds->SetDatabase(db);
    ds->Open();
  }
  ASSERT_FALSE(log.empty());
  EXPECT_NE(std::find(log.begin(), log.end(), "detach DS"), log.end());
  // The final entry is written while the dataset is destroyed, and says that it no longer held a
  // reference to the freed database.
  EXPECT_EQ(log.back(), "destroyed detached DS");
}

TEST_F(DatabaseTest, OpeningAgainAfterALostConnectionClosesTheDatasetsOfTheOldOne) {
  struct Case {
    const char *what;
    std::function<void(TIDatabase &)> reopen;
  };
  const Case cases[] = {
      {"Close, then Open", [](TIDatabase &db) { db.Close(), db.Open(); }},
      {"Open", [](TIDatabase &db) { db.Open(); }},
      {"Connected", [](TIDatabase &db) { db.Connected = true; }},
  };
  create_database("shop");
  int round = 0;
  for (const Case &c : cases) {
    // The same statement is used twice: it must fail on the lost connection and succeed after
    // reopening. The number keeps the table names apart, because the database is kept between
    // rounds.
    const std::string create = "create table t" + std::to_string(++round) + " (a integer)";
    auto db = make_database("shop");
    TestDataSet ds(nullptr);
    ds.SetDatabase(db.get());
    ds.Open();
    // The library drops the connection behind the component's back; the
    // next operation finds out, and OnError lets the failed switch pass.
    ASSERT_EQ(sqli_connect_close(0, db->ConnectionName().c_str(), 0, 0), 0);
    int reported = 0;
    db->OnError = [&](host::TObject *, int, int, std::string, bool &) { ++reported; };
    // OnError is told once about the failed switch, and the statement still throws because it has
    // no connection to run on.
    EXPECT_THROW(db->ExecSQL(create), EIfxException) << c.what;
    EXPECT_EQ(reported, 1) << c.what;
    // Removed before the reopening, so that any error there is raised instead of being passed to
    // the handler.
    db->OnError = nullptr;
    EXPECT_FALSE(db->Connected) << c.what;

    c.reopen(*db);
    // The dataset's cursor lived on the lost connection.
    EXPECT_FALSE(ds.Active) << c.what;
    EXPECT_TRUE(db->Connected) << c.what;
    EXPECT_EQ(db->TransactionLevel, 0) << c.what;
    EXPECT_NO_THROW(db->ExecSQL(create)) << c.what;
    ds.SetDatabase(nullptr);
  }
}

TEST_F(DatabaseTest, CancelOnAnIdleDatabaseDoesNothing) {
  create_database("shop");
  auto db = make_database("shop");
  // Called before the first open, when there is not even a connection to cancel on.
  db->CancelSQL();  // not active: nothing
  db->Open();
  db->CancelSQL();
  EXPECT_TRUE(db->Connected);
  EXPECT_TRUE(db->db_sqldone());
}

TEST_F(DatabaseTest, ExclusiveOpenKeepsOtherConnectionsOut) {
  for (bool exclusive : {false, true}) {
    const std::string name = exclusive ? "excl" : "shared";
    create_database(name);
    // Stays open for the whole round, since the exclusive hold lasts only as long as this
    // connection has the database.
    auto owner = make_database(name);
    owner->Exclusive = exclusive;
    owner->Open();
    owner->ExecSQL("create table t (a integer)");
    auto other = make_database(name);
    // The refusal may come at the open or only at the first statement, so both calls are in the
    // try block and either one counts.
    bool refused = false;
    try {
      other->Open();
      other->ExecSQL("insert into t values (1)");
    } catch (const EIfxException &) {
      refused = true;
    }
    EXPECT_EQ(refused, exclusive);
  }
}

}  // namespace
}  // namespace zerk2

namespace zerk2 {
namespace {

// A view is the statement up to its end, not up to a terminating NUL.
TEST_F(DatabaseTest, ExecSqlTakesAViewOfLongerText) {
  create_database("shop");
  auto db = make_database("shop");
  db->Open();
  // The two statements follow each other without a separator. The first is 26 characters long, so
  // code that read on to the NUL would send both as one text and fail.
  const std::string script = "create table v (a integer)drop table v";
  db->ExecSQL(std::string_view(script).substr(0, 26));
  db->ExecSQL(std::string_view(script).substr(26));
  // With the table created and dropped again the select has to fail. If it succeeds, the second
  // view did not arrive as the drop statement.
  EXPECT_THROW(db->ExecSQL("select a from v"), EIfxException) << "the table is still there";
}

}  // namespace
}  // namespace zerk2

namespace zerk2 {
namespace {

// An owner frees its database after closing it: the database closes first,
// then the connection goes through DoDisconnect between the events.
TEST_F(DatabaseTest, FreeingTheOwnerClosesTheDatabaseThenDisconnectsWithEvents) {
  create_database("shop");
  // Declared before the owner and its database, as the handlers write to it while these are being
  // freed.
  std::vector<std::string> log;
  auto owner = std::make_unique<host::TComponent>(nullptr);
  auto *db = new TIDatabase(owner.get());
  db->InformixServer = kServer;
  db->DatabaseName = "shop";
  db->Open();
  db->ExecSQL("create table t (a integer)");
  // Left open on purpose, so that freeing the owner has to end it.
  db->StartTransaction();
  db->ExecSQL("insert into t values (1)");
  // The handlers use the raw pointer while the owner is freeing the database, which works because
  // the events run before the object is taken apart.
  db->BeforeDisconnect = [&](host::TObject *) {
    log.push_back(std::string("BeforeDisconnect, database ") +
                  (db->GetActive() ? "open" : "closed"));
  };
  db->AfterDisconnect = [&](host::TObject *) {
    log.push_back(std::string("AfterDisconnect, connected ") + (db->GetConnected() ? "yes" : "no"));
  };
  owner.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeDisconnect, database closed",
                                           "AfterDisconnect, connected no"}));
  auto check = make_database("shop");
  check->Open();
  // The row can be there only if the transaction was committed on the way out, as an explicit
  // Close does after a successful last call.
  EXPECT_EQ(rows_with(*check, 1), 1) << "the open transaction did not end as Close ends it";
}

}  // namespace
}  // namespace zerk2
