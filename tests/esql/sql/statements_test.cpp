// Statements that become actions of the runtime core, and their types.
#include "client/ifxApi.h"
#include "fixture.h"

namespace esql::sql::test {
namespace {

using Statements = SqlFixture;

// Table o exists before the loop because the lock table cases name it, and ServerErrors shows an
// unknown table there answered with -206. The texts vary in letter case, optional words and a
// trailing semicolon without changing the action: BEGIN and begin work both give Action::Begin.
TEST_F(Statements, ActionsAndTheirArguments) {
  run("create table o (a int)");
  struct Case {
    const char *text;
    int type;
    Action action;
    // Holds what type and action cannot tell. For lock_wait the expected values are 0 for not
    // wait, the given number for wait 30, and -1 for wait without a number, so 0 and -1 must not
    // be confused.
    std::function<void(const Translation &)> check;
  } cases[] = {
      {"CREATE DATABASE shop", SQ_CREADB, Action::CreateDatabase,
       [](const Translation &t) {
         EXPECT_EQ(t.database, "shop");
         // Without a log clause the database is unlogged; with log, with buffered log and with log
         // mode ansi select the other three modes.
         EXPECT_EQ(t.log_mode, LogMode::None);
       }},
      {"create database shop with buffered log", SQ_CREADB, Action::CreateDatabase,
       [](const Translation &t) { EXPECT_EQ(t.log_mode, LogMode::Buffered); }},
      {"create database shop with log", SQ_CREADB, Action::CreateDatabase,
       [](const Translation &t) { EXPECT_EQ(t.log_mode, LogMode::Logged); }},
      {"create database shop with log mode ansi;", SQ_CREADB, Action::CreateDatabase,
       [](const Translation &t) { EXPECT_EQ(t.log_mode, LogMode::Ansi); }},
      {"database shop exclusive", SQ_DATABASE, Action::Database,
       [](const Translation &t) {
         EXPECT_EQ(t.database, "shop");
         EXPECT_TRUE(t.exclusive);
       }},
      {"database shop", SQ_DATABASE, Action::Database,
       [](const Translation &t) { EXPECT_FALSE(t.exclusive); }},
      {"close database", SQ_CLSDB, Action::CloseDatabase, nullptr},
      {"drop database shop", SQ_DROPDB, Action::DropDatabase,
       [](const Translation &t) { EXPECT_EQ(t.database, "shop"); }},
      {"begin work", SQ_BEGWORK, Action::Begin, nullptr},
      {"BEGIN", SQ_BEGWORK, Action::Begin, nullptr},
      {"commit work;", SQ_COMMIT, Action::Commit, nullptr},
      {"rollback", SQ_ROLLBACK, Action::Rollback, nullptr},
      {"set isolation to dirty read;", SQ_ISOLATE, Action::SetIsolation,
       [](const Translation &t) { EXPECT_EQ(t.isolation, Isolation::DirtyRead); }},
      {"set isolation to committed read;", SQ_ISOLATE, Action::SetIsolation,
       [](const Translation &t) { EXPECT_EQ(t.isolation, Isolation::CommittedRead); }},
      {"set isolation to cursor stability", SQ_ISOLATE, Action::SetIsolation,
       [](const Translation &t) { EXPECT_EQ(t.isolation, Isolation::CursorStability); }},
      {"set isolation to repeatable read;", SQ_ISOLATE, Action::SetIsolation,
       [](const Translation &t) { EXPECT_EQ(t.isolation, Isolation::RepeatableRead); }},
      {"set lock mode to not wait;", SQ_WAITFOR, Action::SetLockMode,
       [](const Translation &t) { EXPECT_EQ(t.lock_wait, 0); }},
      {"set lock mode to wait 30;", SQ_WAITFOR, Action::SetLockMode,
       [](const Translation &t) { EXPECT_EQ(t.lock_wait, 30); }},
      {"set lock mode to wait", SQ_WAITFOR, Action::SetLockMode,
       [](const Translation &t) { EXPECT_EQ(t.lock_wait, -1); }},
      {"set explain on;", SQ_EXPLAIN, Action::SetExplain,
       [](const Translation &t) { EXPECT_TRUE(t.explain); }},
      {"set explain off;", SQ_EXPLAIN, Action::SetExplain,
       [](const Translation &t) { EXPECT_FALSE(t.explain); }},
      {"set optimization high;", SQ_OPTIM, Action::SetOptimization,
       [](const Translation &t) { EXPECT_TRUE(t.optimize_high); }},
      {"set optimization low;", SQ_OPTIM, Action::SetOptimization,
       [](const Translation &t) { EXPECT_FALSE(t.optimize_high); }},
      {"lock table me.o in exclusive mode;", SQ_LOCK, Action::LockTable,
       [](const Translation &t) {
         // The owner me is dropped, so the core receives the bare table name.
         EXPECT_EQ(t.table, "o");
         EXPECT_TRUE(t.lock_exclusive);
       }},
      {"lock table \"me\".o in share mode", SQ_LOCK, Action::LockTable,
       [](const Translation &t) {
         // A quoted owner is dropped just like a plain one.
         EXPECT_EQ(t.table, "o");
         EXPECT_FALSE(t.lock_exclusive);
       }},
      {"unlock table o;", SQ_UNLOCK, Action::UnlockTable,
       [](const Translation &t) { EXPECT_EQ(t.table, "o"); }},
      {"execute procedure add_one(1, 'x')", SQ_EXECPROC, Action::ExecuteProcedure,
       [](const Translation &t) {
         EXPECT_EQ(t.procedure, "add_one");
         // Both arguments, 1 and 'x', belong to one call, so one entry is expected in t.sqlite and
         // not one per argument.
         ASSERT_EQ(t.sqlite.size(), 1u);
       }},
      {"update statistics for table o", SQ_STATS, Action::Run, nullptr},
      {"update statistics high for procedure", SQ_STATS, Action::Run, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const Translation t = tr(c.text);
    EXPECT_EQ(t.statement_type, c.type);
    EXPECT_EQ(t.action, c.action);
    // check is nullptr where there is nothing further to compare, as for close database; calling
    // an empty std::function would throw std::bad_function_call.
    if (c.check) c.check(t);
  }
}

// The type depends on the clauses as well as the verb: update with a where clause is SQ_UPDATE,
// without one SQ_UPDALL, and with current of SQ_UPDCURR; delete follows the same pattern. The loop
// counts on tr() translating without executing, because cases after drop table t still name t.
TEST_F(Statements, DmlStatementTypes) {
  run("create table t (a int, b char(4))");
  struct Case {
    const char *text;
    int type;
  } cases[] = {
      {"select * from t", SQ_SELECT},
      {"select a from t into temp x with no log", SQ_SELINTO},
      {"update t set a = 1 where a = 2", SQ_UPDATE},
      {"update t set a = 1", SQ_UPDALL},
      {"update t set a = 1 where current of c1", SQ_UPDCURR},
      {"delete from t where a = 1", SQ_DELETE},
      {"delete from t", SQ_DELALL},
      {"delete from t where current of c1", SQ_DELCURR},
      {"insert into t values (1, 'x')", SQ_INSERT},
      {"create table u (a int)", SQ_CRETAB},
      {"create temp table u (a int)", SQ_CTEMP},
      {"drop table t", SQ_DRPTAB},
      {"create index i on t (a)", SQ_CREIDX},
      {"alter table t add c int", SQ_ALTER},
      {"create view v as select a from t", SQ_CREVIEW},
  };
  for (const auto &c : cases) EXPECT_EQ(tr(c.text).statement_type, c.type) << c.text;
}

TEST_F(Statements, ServerErrors) {
  // Table t and index ia have to exist first: they make create table t and create index ia fail as
  // duplicates with -310 and -316, and column d gives the impossible date 13/45/2020 something to
  // be compared with.
  run("create table t (a int, b char(4) not null, d date)");
  run("create index ia on t (a)");
  struct Case {
    const char *text;
    int code;
    const char *errm;
    // Counts bytes from 0 to the token at fault. In "select * form t" the word form starts at 9; a
    // text that stops after where gives its length, 21. With too few values the closing
    // parenthesis is blamed, at 30, and with too many the first surplus value, 'x' at 29.
    int offset;
  } cases[] = {
      {"select * form t", -201, "", 9},
      {"selec * from t", -201, "", 0},
      {"select a from t where", -201, "", 21},
      {"select a from t;;", -201, "", 16},
      {"select a from nosuch", -206, "nosuch", 14},
      {"insert into nosuch values (1)", -206, "nosuch", 12},
      {"select zz from t", -217, "zz", 7},
      {"update t set zz = 1", -217, "zz", 13},
      {"select a from t where nofunc(a) = 1", -674, "nofunc", 22},
      {"create table t (x int)", -310, "t", 13},
      {"create index ia on t (b)", -316, "ia", 13},
      {"insert into t (a, b) values (1)", -236, "", 30},
      {"insert into t (a) values (1, 'x')", -236, "", 29},
      {"insert into t (a, b) values (99999999999, 'x')", -1215, "", 0},
      {"select 'x' from t where d = '13/45/2020'", -1205, "", 0},
      {"lock table nosuch in share mode", -206, "nosuch", 11},
      {"drop index nosuch", -319, "nosuch", 11},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const Error e = error_of(c.text);
    EXPECT_EQ(e.sqlcode, c.code);
    EXPECT_EQ(e.sqlerrm, c.errm);
    // Zero stands for not compared, so the -1215 and -1205 cases leave the offset open.
    if (c.offset) {
      EXPECT_EQ(e.offset, c.offset);
    }
  }
}

}  // namespace
}  // namespace esql::sql::test
