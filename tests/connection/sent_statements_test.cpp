// Which operations of the database component reach the server.  The
// database is closed behind the component's back after the setup, so every
// request that still reaches the server fails there ("database not
// selected") and raises; a request that the component keeps to itself
// raises nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "connection/database.h"
#include "tests/connection/fixture.h"

namespace zerk2 {
namespace {

// Runs single operations of a database component and observes which of them turn into server
// requests. Two tables drive two parameterized tests: the first expects either an exception or
// silence from an operation, the second collects the labels of the failed requests through OnError
// and compares the whole list. Both tests keep one order: create the database, open the component,
// run the case's setup, close the database with a direct library call, then run the action.
// Closing before the setup would make the setups that send requests fail.
struct SentCase {
  const char *what;
  const char *mode;  // logging mode of the database
  std::function<void(TIDatabase &)> setup;
  std::function<void(TIDatabase &)> action;
  bool sent;
  // TransactionLevel afterwards: a request that failed leaves the level as
  // it found it.
  int level;
};

// gtest names the case in failure messages by its description.
void PrintTo(const SentCase &c, std::ostream *os) { *os << c.what; }

void none(TIDatabase &) {}
void start(TIDatabase &db) { db.StartTransaction(); }
void start2(TIDatabase &db) {
  db.StartTransaction();
  db.StartTransaction();
}
void start3(TIDatabase &db) {
  start2(db);
  db.StartTransaction();
}

// The logging mode decides which transaction calls are sent. A logged database gets an explicit
// begin, an ANSI one opens transactions implicitly and is sent commit and rollback without a
// begin, and in an unlogged one the component just keeps count.
const char *const kLogged = "with log";
const char *const kAnsi = "with log mode ansi";
const char *const kUnlogged = "";

// The expected levels show when the count moves. An inner commit goes from 2 to 1 by itself,
// whereas the outermost commit needs the server and stays at 1 when that fails. A rollback is not
// counted down: from level 3 it goes straight to the server, and the failure leaves 3. Explain and
// Optimize start as false, so assigning false to them sends nothing.
const SentCase kCases[] = {
    {"outermost begin", kLogged, none, start, true, 0},
    {"nested begin", kLogged, start, start, false, 2},
    {"inner commit", kLogged, start2, [](TIDatabase &db) { db.Commit(); }, false, 1},
    {"outermost commit", kLogged, start, [](TIDatabase &db) { db.Commit(); }, true, 1},
    {"commit without transaction", kLogged, none, [](TIDatabase &db) { db.Commit(); }, false, 0},
    {"rollback without transaction", kLogged, none, [](TIDatabase &db) { db.Rollback(); }, false,
     0},
    {"rollback of a nest", kLogged, start3, [](TIDatabase &db) { db.Rollback(); }, true, 3},
    {"begin in an ANSI database", kAnsi, none, start, false, 1},
    {"commit in an ANSI database", kAnsi, start, [](TIDatabase &db) { db.Commit(); }, true, 1},
    {"rollback in an ANSI database", kAnsi, start, [](TIDatabase &db) { db.Rollback(); }, true, 1},
    {"begin without logging", kUnlogged, none, start, false, 1},
    {"commit without logging", kUnlogged, start, [](TIDatabase &db) { db.Commit(); }, false, 0},
    {"isolation without logging", kUnlogged, none,
     [](TIDatabase &db) { db.IsolationLevel = ilCommittedRead; }, false, 0},
    {"isolation with logging", kLogged, none,
     [](TIDatabase &db) { db.IsolationLevel = ilCommittedRead; }, true, 0},
    {"negative lock mode", kLogged, none, [](TIDatabase &db) { db.LockMode = -1; }, false, 0},
    {"lock mode wait", kLogged, none, [](TIDatabase &db) { db.LockMode = 30; }, true, 0},
    {"lock mode not wait", kUnlogged, none, [](TIDatabase &db) { db.LockMode = 0; }, true, 0},
    {"explain unchanged", kLogged, none, [](TIDatabase &db) { db.Explain = false; }, false, 0},
    {"explain changed", kLogged, none, [](TIDatabase &db) { db.Explain = true; }, true, 0},
    {"optimize unchanged", kLogged, none, [](TIDatabase &db) { db.Optimize = false; }, false, 0},
    {"optimize changed", kLogged, none, [](TIDatabase &db) { db.Optimize = true; }, true, 0},
    {"invalidate unknown kind", kLogged, none, [](TIDatabase &db) { db.InvalidateDB(3); }, false,
     0},
    {"invalidate both", kLogged, none, [](TIDatabase &db) { db.InvalidateDB(0); }, true, 0},
    {"cancel while idle", kLogged, none, [](TIDatabase &db) { db.CancelSQL(); }, false, 0},
};

class SentStatementsTest : public test_support::ServerTest,
                           public ::testing::WithParamInterface<SentCase> {};

TEST_P(SentStatementsTest, ReachesTheServerOnlyWhenItMust) {
  const SentCase &c = GetParam();
  create_database("shop", c.mode);
  auto db = make_database("shop");
  db->Open();
  c.setup(*db);
  // The check is fatal because with the database still open the requests would succeed, and a sent
  // request could not be told from a withheld one.
  ASSERT_EQ(sqli_db_close(), 0);
  if (c.sent) {
    try {
      c.action(*db);
      ADD_FAILURE() << c.what << ": nothing reached the server";
    } catch (const EIfxException &e) {
      // An error built from a plain message has SQLCODE 0, so a negative code shows that a request
      // failed and not a check inside the component.
      EXPECT_LT(e.SQLCODE, 0) << c.what;
    }
  } else {
    EXPECT_NO_THROW(c.action(*db)) << c.what;
  }
  EXPECT_EQ(db->TransactionLevel, c.level) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Operations, SentStatementsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SentCase> &param_info) {
                           // gtest accepts letters, digits and underscores in a case name, so
                           // spaces and punctuation are dropped: "outermost begin" becomes
                           // "outermostbegin". Descriptions must still differ after that, as
                           // duplicate names are refused.
                           std::string name;
                           for (const char *p = param_info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// The exact requests and their order, read from the labels that end the
// error texts: every request fails at the server (no database selected), and
// an OnError handler that lets each one pass records its label.
struct LabelCase {
  const char *what;
  const char *mode;
  std::function<void(TIDatabase &)> setup;
  std::function<void(TIDatabase &)> action;
  std::vector<std::string> labels;
};

void PrintTo(const LabelCase &c, std::ostream *os) { *os << c.what; }

// Must stay above the table: globals of one file are initialized in order of definition, and the
// table's entries concatenate this string while they are built.
const std::string kExec = "Execute Immediate: ";

// Assigning false to a setting that is already false sends nothing, so the cases that switch one
// off start from here, with both at true.
void explain_and_optimize(TIDatabase &db) {
  db.Explain = true;
  db.Optimize = true;
}

// A logged database brackets each setting in a transaction of its own: the
// begin fails, the statement fails, and the reset after the statement's
// failure tries the roll-back, whose own failure reaches the handler once
// more without starting another reset.
std::vector<std::string> in_own_transaction(const std::string &sql) {
  return {"Begin Transaction", kExec + sql, "Rollback"};
}

// Entries for unlogged databases expect the bare statement, with no begin before it and no
// rollback after its failure. When a transaction is already open, a setting adds no begin of its
// own, yet its failure still resets that transaction, hence the "Rollback" after it.
// InvalidateDB(0) sends optimization before explain.
const LabelCase kLabelCases[] = {
    {"lock mode not wait",
     kUnlogged,
     none,
     [](TIDatabase &db) { db.LockMode = 0; },
     {kExec + "set lock mode to not wait;"}},
    {"lock mode wait",
     kUnlogged,
     none,
     [](TIDatabase &db) { db.LockMode = 30; },
     {kExec + "set lock mode to wait 30;"}},
    {"explain on",
     kUnlogged,
     none,
     [](TIDatabase &db) { db.Explain = true; },
     {kExec + "set explain on;"}},
    {"explain off",
     kUnlogged,
     explain_and_optimize,
     [](TIDatabase &db) { db.Explain = false; },
     {kExec + "set explain off;"}},
    {"optimization high",
     kUnlogged,
     none,
     [](TIDatabase &db) { db.Optimize = true; },
     {kExec + "set optimization high;"}},
    {"optimization low",
     kUnlogged,
     explain_and_optimize,
     [](TIDatabase &db) { db.Optimize = false; },
     {kExec + "set optimization low;"}},
    {"both settings, defaults",
     kUnlogged,
     none,
     [](TIDatabase &db) { db.InvalidateDB(0); },
     {kExec + "set optimization low;", kExec + "set explain off;"}},
    {"both settings, switched on",
     kUnlogged,
     explain_and_optimize,
     [](TIDatabase &db) { db.InvalidateDB(0); },
     {kExec + "set optimization high;", kExec + "set explain on;"}},
    {"isolation without logging",
     kUnlogged,
     none,
     [](TIDatabase &db) { db.IsolationLevel = ilRepeatableRead; },
     {}},
    {"isolation dirty read", kLogged, none, [](TIDatabase &db) { db.IsolationLevel = ilDirtyRead; },
     in_own_transaction("set isolation to dirty read;")},
    {"isolation repeatable read", kLogged, none,
     [](TIDatabase &db) { db.IsolationLevel = ilRepeatableRead; },
     in_own_transaction("set isolation to repeatable read;")},
    {"isolation committed read", kLogged, none,
     [](TIDatabase &db) { db.IsolationLevel = ilCommittedRead; },
     in_own_transaction("set isolation to committed read;")},
    {"lock mode in a logged database", kLogged, none, [](TIDatabase &db) { db.LockMode = 5; },
     in_own_transaction("set lock mode to wait 5;")},
    {"setting joins an open transaction",
     kLogged,
     start,
     [](TIDatabase &db) { db.LockMode = 0; },
     {kExec + "set lock mode to not wait;", "Rollback"}},
    {"commit resets the transaction",
     kLogged,
     start,
     [](TIDatabase &db) { db.Commit(); },
     {"Commit Transaction", "Rollback"}},
    {"statement of the application",
     kUnlogged,
     none,
     [](TIDatabase &db) { db.ExecSQL("delete from t"); },
     {kExec + "delete from t"}},
};

class RequestLabelsTest : public test_support::ServerTest,
                          public ::testing::WithParamInterface<LabelCase> {};

// Because the handler takes each failure, the action runs to its end instead of stopping at the
// first exception, and the whole sequence of requests becomes visible.
TEST_P(RequestLabelsTest, SendsExactlyTheseRequestsInThisOrder) {
  const LabelCase &c = GetParam();
  create_database("shop", c.mode);
  auto db = make_database("shop");
  db->Open();
  c.setup(*db);
  std::vector<std::string> labels;
  db->OnError = [&](host::TObject *, int, int, std::string text, bool &) {
    const std::string open = "\r\n\r\n(";
    const size_t at = text.rfind(open);
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_EQ(text.back(), ')') << text;
    // Cuts out what lies between the separator and the final parenthesis. For "Rollback" the
    // separator takes 5 characters and the parenthesis 1, so the length is text.size() - at - 6,
    // which is 8.
    labels.push_back(text.substr(at + open.size(), text.size() - at - open.size() - 1));
  };
  // Called directly at the library, so a failure here would not pass through OnError and adds no
  // label.
  ASSERT_EQ(sqli_db_close(), 0);
  c.action(*db);
  EXPECT_EQ(labels, c.labels);
  // Unlike the first test, where an unhandled failure leaves the level, a handled failure resets
  // it, so even the cases that start at level 1 end at 0.
  EXPECT_EQ(db->TransactionLevel, 0);
  db->OnError = nullptr;  // the labels die before the database
}

INSTANTIATE_TEST_SUITE_P(Requests, RequestLabelsTest, ::testing::ValuesIn(kLabelCases),
                         [](const ::testing::TestParamInfo<LabelCase> &param_info) {
                           std::string name;
                           for (const char *p = param_info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
}  // namespace zerk2
