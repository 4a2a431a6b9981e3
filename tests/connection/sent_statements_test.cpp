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

#include "connection/database.h"
#include "tests/connection/fixture.h"

namespace zerk2 {
namespace {

using test_support::kServer;

struct SentCase {
  const char *what;
  const char *mode;  // logging mode of the database
  std::function<void(TIDatabase &)> setup;
  std::function<void(TIDatabase &)> action;
  bool sent;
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

const char *const kLogged = "with log";
const char *const kAnsi = "with log mode ansi";
const char *const kUnlogged = "";

const SentCase kCases[] = {
    {"outermost begin", kLogged, none, start, true},
    {"nested begin", kLogged, start, start, false},
    {"inner commit", kLogged, start2, [](TIDatabase &db) { db.Commit(); }, false},
    {"outermost commit", kLogged, start, [](TIDatabase &db) { db.Commit(); }, true},
    {"commit without transaction", kLogged, none, [](TIDatabase &db) { db.Commit(); }, false},
    {"rollback without transaction", kLogged, none, [](TIDatabase &db) { db.Rollback(); }, false},
    {"rollback of a nest", kLogged, start3, [](TIDatabase &db) { db.Rollback(); }, true},
    {"begin in an ANSI database", kAnsi, none, start, false},
    {"commit in an ANSI database", kAnsi, start, [](TIDatabase &db) { db.Commit(); }, true},
    {"rollback in an ANSI database", kAnsi, start, [](TIDatabase &db) { db.Rollback(); }, true},
    {"begin without logging", kUnlogged, none, start, false},
    {"commit without logging", kUnlogged, start, [](TIDatabase &db) { db.Commit(); }, false},
    {"isolation without logging", kUnlogged, none,
     [](TIDatabase &db) { db.IsolationLevel = ilCommittedRead; }, false},
    {"isolation with logging", kLogged, none,
     [](TIDatabase &db) { db.IsolationLevel = ilCommittedRead; }, true},
    {"negative lock mode", kLogged, none, [](TIDatabase &db) { db.LockMode = -1; }, false},
    {"lock mode wait", kLogged, none, [](TIDatabase &db) { db.LockMode = 30; }, true},
    {"lock mode not wait", kUnlogged, none, [](TIDatabase &db) { db.LockMode = 0; }, true},
    {"explain unchanged", kLogged, none, [](TIDatabase &db) { db.Explain = false; }, false},
    {"explain changed", kLogged, none, [](TIDatabase &db) { db.Explain = true; }, true},
    {"optimize unchanged", kLogged, none, [](TIDatabase &db) { db.Optimize = false; }, false},
    {"optimize changed", kLogged, none, [](TIDatabase &db) { db.Optimize = true; }, true},
    {"invalidate unknown kind", kLogged, none, [](TIDatabase &db) { db.InvalidateDB(3); }, false},
    {"invalidate both", kLogged, none, [](TIDatabase &db) { db.InvalidateDB(0); }, true},
    {"cancel while idle", kLogged, none, [](TIDatabase &db) { db.CancelSQL(); }, false},
};

class SentStatementsTest : public test_support::ServerTest,
                           public ::testing::WithParamInterface<SentCase> {};

TEST_P(SentStatementsTest, ReachesTheServerOnlyWhenItMust) {
  const SentCase &c = GetParam();
  create_database("shop", c.mode);
  auto db = std::make_unique<TIDatabase>(nullptr);
  db->InformixServer = kServer;
  db->DatabaseName = "shop";
  db->Open();
  c.setup(*db);
  ASSERT_EQ(sqli_db_close(), 0);
  if (c.sent) {
    try {
      c.action(*db);
      ADD_FAILURE() << c.what << ": nothing reached the server";
    } catch (const EIfxException &e) {
      EXPECT_LT(e.SQLCODE, 0) << c.what;
    }
  } else {
    EXPECT_NO_THROW(c.action(*db)) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, SentStatementsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SentCase> &param_info) {
                           std::string name;
                           for (const char *p = param_info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
}  // namespace zerk2
