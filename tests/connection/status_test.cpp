// Status checking: the sqlca accessors, DBCheck's result, the error text,
// the exception's codes, and OnError with the transaction reset it triggers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "connection/database.h"
#include "tests/connection/fixture.h"

namespace zerk2 {
namespace {

// The library's message for a code as the check formats it: the message
// with sqlerrm in place of its %s, the closing line break a blank.
std::string library_text(int code, const std::string &errm) {
  char buffer[2048] = {};
  // The buffer starts zeroed, so if no message is written the text is empty and the guard before
  // back() applies.
  rgetmsg(code, buffer, sizeof buffer);
  std::string text = buffer;
  const auto pos = text.find("%s");
  if (pos != std::string::npos) text.replace(pos, 2, errm);
  if (!text.empty()) text.back() = ' ';
  return text;
}

// Fakes the outcome of a library call by writing the status record, so the tests need no failing
// statement. `warn` must supply 8 readable bytes, one for each warning character. The record is
// cleared first, which also keeps sqlerrm terminated when strncpy cuts a long `errm`.
void set_status(int code, int isam, const char *errm, const char *warn = "        ") {
  ifx_sqlca_t *ca = fnsqlca();
  std::memset(ca, 0, sizeof *ca);
  ca->sqlcode = code;
  ca->sqlerrd[1] = isam;
  std::strncpy(ca->sqlerrm, errm, sizeof ca->sqlerrm - 1);
  std::memcpy(&ca->sqlwarn, warn, 8);
}

class StatusTest : public test_support::ServerTest {
 protected:
  // Not opened in these tests: the accessors and DBCheck work on the status record alone.
  TIfxConnection conn{nullptr};
};

TEST_F(StatusTest, AccessorsReadTheStatusRecordOfTheLastCall) {
  set_status(0, 77, "");
  ifx_sqlca_t *ca = fnsqlca();
  // Distinct values show which slot an accessor reads: slot 2 gives 12 for db_rows, slot 5 gives
  // 15 for db_rowid. Slot 1 then gets its 77 back, which both db_isam_code and db_serial read.
  for (int i = 0; i < 6; ++i) ca->sqlerrd[i] = 10 + i;
  ca->sqlerrd[1] = 77;
  EXPECT_EQ(conn.db_estimated_rows(), 10);
  EXPECT_EQ(conn.db_isam_code(), 77);
  EXPECT_EQ(conn.db_serial(), 77);
  EXPECT_EQ(conn.db_rows(), 12);
  EXPECT_EQ(conn.db_estimated_cost(), 13);
  EXPECT_EQ(conn.db_sqloffset(), 14);
  EXPECT_EQ(conn.db_rowid(), 15);
  EXPECT_TRUE(conn.db_ok());
  // Slot 2 still holds 12, so the 0 from db_rows below is due to the code.
  ca->sqlcode = SQLNOTFOUND;
  EXPECT_TRUE(conn.db_notfound());
  EXPECT_EQ(conn.db_rows(), 0);  // no row found: none processed
  EXPECT_FALSE(conn.db_ok());
}

TEST_F(StatusTest, EachWarningAccessorReadsItsOwnCharacter) {
  using Accessor = bool (TIfxConnection::*)() const;
  // The order is part of the test: the accessor at index i must read warning character i.
  const Accessor accessors[] = {&TIfxConnection::db_warn,
                                &TIfxConnection::db_warn_truncation,
                                &TIfxConnection::db_warn_nullvalue,
                                &TIfxConnection::db_warn_hostvariables,
                                &TIfxConnection::db_warn_whereclause,
                                &TIfxConnection::db_warn_nonansi,
                                &TIfxConnection::db_warn_replication_secondary,
                                &TIfxConnection::db_warn_database_locale};
  for (int set = 0; set < 8; ++set) {
    char warn[9] = "        ";
    warn[set] = 'W';
    set_status(0, 0, "", warn);
    // With 'W' at position 3, say, accessor 3 must answer true and the other seven false.
    for (int i = 0; i < 8; ++i) EXPECT_EQ((conn.*accessors[i])(), i == set) << set << " " << i;
    // A set warning shows in character 0, which is what "ok" looks at.
    EXPECT_EQ(conn.db_ok(), set != 0) << set;
  }
}

TEST_F(StatusTest, DatabaseFlagsComeFromTheirOwnWarningCharacters) {
  // One object serves the whole loop, so the passes also check that CheckDBState clears a flag set
  // by the pass before.
  TIDatabase db(nullptr);
  struct Case {
    int character;
    bool knows_transactions, ansi, turbo, secondary, locale;
  };
  // Characters 0, 4 and 5 say nothing about the database.
  const Case cases[] = {
      {0, false, false, false, false, false}, {1, true, false, false, false, false},
      {2, false, true, false, false, false},  {3, false, false, true, false, false},
      {4, false, false, false, false, false}, {5, false, false, false, false, false},
      {6, false, false, false, true, false},  {7, false, false, false, false, true},
  };
  for (const Case &c : cases) {
    char warn[9] = "        ";
    warn[c.character] = 'W';
    set_status(0, 0, "", warn);
    db.CheckDBState();
    EXPECT_EQ(db.KnowsTransactions, c.knows_transactions) << c.character;
    EXPECT_EQ(db.AnsiDatabase, c.ansi) << c.character;
    EXPECT_EQ(db.UsesTurboBackend, c.turbo) << c.character;
    EXPECT_EQ(db.SecondaryMode, c.secondary) << c.character;
    EXPECT_EQ(db.DatabaseLocaleDifferent, c.locale) << c.character;
  }
  // A failed call is read all the same.
  set_status(-329, 0, "", "WWWWWWWW");
  db.CheckDBState();
  EXPECT_TRUE(db.KnowsTransactions && db.AnsiDatabase && db.UsesTurboBackend && db.SecondaryMode &&
              db.DatabaseLocaleDifferent);
}

TEST_F(StatusTest, SuccessWarningsAndNoRowPassWithoutEvent) {
  int events = 0;
  conn.OnError = [&](host::TObject *, int, int, std::string, bool &) { ++events; };
  struct Case {
    int code;
    const char *warn;
  };
  // The second entry sets warning character 0, so db_ok would be false there, and DBCheck must
  // succeed all the same.
  for (const Case &c : {Case{0, "        "}, Case{0, "WW W    "}, Case{SQLNOTFOUND, "        "}}) {
    set_status(c.code, 0, "");
    std::memcpy(&fnsqlca()->sqlwarn, c.warn, 8);
    EXPECT_TRUE(conn.DBCheck("Fetch")) << c.code;
  }
  conn.OnError = nullptr;
  set_status(0, 0, "", "W W     ");
  EXPECT_NO_THROW(EXPECT_TRUE(conn.DBCheck("")));
  EXPECT_EQ(events, 0);
}

TEST_F(StatusTest, ErrorTextCompositionFollowsLabelAndIsamCode) {
  struct Case {
    int code;
    int isam;
    const char *errm;
    std::string label;
  };
  const Case cases[] = {
      {-206, -111, "orders", "Open Database"},
      {-206, 0, "orders", "Prepare: select * from orders"},
      {-201, 0, "", ""},
      {-239, -100, "ix_orders", ""},
  };
  for (const Case &c : cases) {
    // The parts are the SQL message, a blank, the ISAM message if there is a code, and the label
    // in parentheses. The final pop_back removes one trailing blank: the one after the parenthesis
    // with a label, the joining blank with neither label nor ISAM code, and otherwise the blank
    // that replaced the ISAM message's line break.
    std::string expected = library_text(c.code, c.errm) + " " +
                           (c.isam ? library_text(c.isam, c.errm) : std::string());
    if (!c.label.empty()) expected += "\r\n\r\n(" + c.label + ") ";
    expected.pop_back();

    set_status(c.code, c.isam, c.errm);
    std::string seen;
    int seen_code = 0, seen_isam = 0;
    conn.OnError = [&](host::TObject *sender, int sql, int isam, std::string text, bool &cont) {
      EXPECT_EQ(sender, &conn);
      EXPECT_FALSE(cont);
      seen = text;
      seen_code = sql;
      seen_isam = isam;
    };
    // A handler that leaves `cont` false suppresses the exception but not the failure result.
    EXPECT_FALSE(conn.DBCheck(c.label));
    EXPECT_EQ(seen, expected);
    if (c.label.empty()) {
      EXPECT_EQ(seen.find('\n'), std::string::npos) << seen;
    }
    if (c.label.empty() && c.isam == 0) {
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen.back(), ' ');  // the blank that replaced the line break
    }
    if (!c.label.empty()) {
      // For "Open Database" these are the last 14 characters, the 13 of the label and the
      // parenthesis.
      EXPECT_EQ(seen.substr(seen.size() - c.label.size() - 1), c.label + ")");
    }

    // The same failure without a handler: the exception carries the codes
    // the handler saw and the text behind "SQL %d, ISAM: %d ".
    conn.OnError = nullptr;
    set_status(c.code, c.isam, c.errm);
    try {
      conn.DBCheck(c.label);
      ADD_FAILURE() << "no exception for " << c.code;
    } catch (const EIfxException &e) {
      EXPECT_EQ(e.SQLCODE, seen_code);
      EXPECT_EQ(e.ISAMCODE, seen_isam);
      EXPECT_EQ(e.ERRCODE, 0);
      const std::string head =
          "SQL " + std::to_string(c.code) + ", ISAM: " + std::to_string(c.isam) + " ";
      EXPECT_EQ(std::string(e.what()), head + expected);
      EXPECT_EQ(e.ErrorMessage, head + expected);
    }
  }
}

// The text is checked here without library_text, so a substitution mistake shared by the helper
// and the component would still show.
TEST_F(StatusTest, TheLibraryMessageNamesTheObject) {
  set_status(-206, 0, "customer");
  try {
    conn.DBCheck("");
    FAIL();
  } catch (const EIfxException &e) {
    EXPECT_NE(std::string(e.what()).find("customer"), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("%s"), std::string::npos) << e.what();
  }
}

TEST(IfxExceptionTest, PlainMessageLeavesTheCodesZero) {
  const EIfxException e("Illegal FieldType");
  EXPECT_STREQ(e.what(), "Illegal FieldType");
  EXPECT_EQ(e.SQLCODE, 0);
  EXPECT_EQ(e.ISAMCODE, 0);
  EXPECT_EQ(e.ERRCODE, 0);
  EXPECT_TRUE(e.ErrorMessage.empty());
  const host::EDatabaseError &base = e;  // caught as the framework's error
  EXPECT_EQ(base.Message, "Illegal FieldType");
}

TEST(IfxExceptionTest, FormattedMessageKeepsItsCodes) {
  // The list fills the placeholders and the three numbers after it set the codes. The two are
  // independent: ERRCODE 3 appears nowhere in the text.
  const EIfxException e("SQL %d, ISAM: %d %s", {-271, -100, "Could not insert"}, -271, -100, 3);
  EXPECT_STREQ(e.what(), "SQL -271, ISAM: -100 Could not insert");
  EXPECT_EQ(e.ErrorMessage, e.Message);
  EXPECT_EQ(e.SQLCODE, -271);
  EXPECT_EQ(e.ISAMCODE, -100);
  EXPECT_EQ(e.ERRCODE, 3);
}

// Works with real failures at a server instead of written status records, since the transaction
// reset sends a rollback whose effect shows in table t.
class ErrorEventTest : public test_support::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    create_database("shop");
    db = make_database("shop");
    db->Open();
    db->ExecSQL("create table t (a integer)");
  }
  void TearDown() override {
    db.reset();
    ServerTest::TearDown();
  }
  // Counts the rows holding `a` without a cursor: the update changes no value but leaves the
  // number of matched rows in the status. Clear OnError first, so that a failure raises instead of
  // passing as a count.
  int rows_with(int a) {
    db->ExecSQL("update t set a = a where a = " + std::to_string(a));
    return db->db_rows();
  }
  std::unique_ptr<TIDatabase> db;
};

TEST_F(ErrorEventTest, HandledErrorRollsBackTheOpenTransactionWhateverTheAnswer) {
  for (bool answer : {false, true}) {
    int calls = 0;
    db->OnError = [&](host::TObject *, int sql, int, std::string, bool &cont) {
      ++calls;
      EXPECT_LT(sql, 0);
      cont = answer;
    };
    db->StartTransaction();
    // The second level shows that the reset drops the whole nest from 2 to 0, not one step.
    db->StartTransaction();
    db->ExecSQL("insert into t values (5)");
    EXPECT_NO_THROW(db->ExecSQL("insert into nosuchtable values (1)"));
    // One call: the rollback sent by the reset succeeds and so reports nothing.
    EXPECT_EQ(calls, 1) << answer;
    EXPECT_EQ(db->TransactionLevel, 0) << answer;
    // Cleared before the next request because the handler refers to `calls` and `answer`, locals
    // of this pass.
    db->OnError = nullptr;
    EXPECT_EQ(rows_with(5), 0) << answer;  // the insert was rolled back
  }
}

TEST_F(ErrorEventTest, UnhandledErrorLeavesTheTransactionAlone) {
  db->StartTransaction();
  db->ExecSQL("insert into t values (6)");
  // Without a handler there is no reset: the failed statement leaves the earlier insert in place,
  // and it can still be committed.
  EXPECT_THROW(db->ExecSQL("insert into nosuchtable values (1)"), EIfxException);
  EXPECT_EQ(db->TransactionLevel, 1);
  db->Commit();
  EXPECT_EQ(rows_with(6), 1);
}

TEST_F(ErrorEventTest, ContinueDecidesWhetherAFailedOpenCountsAsOpen) {
  db->Close();
  for (bool answer : {false, true}) {
    auto other = make_database("nosuchdb");
    int calls = 0;
    other->OnError = [&](host::TObject *, int, int, std::string text, bool &cont) {
      ++calls;
      // Later calls come from the settings and carry other labels, so the label is checked on the
      // first one.
      if (calls == 1) {
        EXPECT_NE(text.find("(Open Database)"), std::string::npos) << text;
      }
      cont = answer;
    };
    EXPECT_NO_THROW(other->Open());
    EXPECT_EQ(other->Connected, answer);
    if (!answer) {
      EXPECT_EQ(calls, 1);
    } else {
      // Taken for open, the database gets its settings, which fail in turn
      // and reach the handler too.
      EXPECT_GT(calls, 1);
    }
  }
}

TEST_F(ErrorEventTest, AHandlerThatClearsTheStatusPreventsTheReset) {
  db->StartTransaction();
  db->ExecSQL("insert into t values (8)");
  db->OnError = [&](host::TObject *, int, int, std::string, bool &cont) {
    // The reset is decided from the status after the handler returns, so a zero here keeps the
    // transaction at level 1 and the inserted row can be committed.
    fnsqlca()->sqlcode = 0;  // the handler dealt with it
    cont = true;
  };
  db->ExecSQL("insert into nosuchtable values (1)");
  EXPECT_EQ(db->TransactionLevel, 1);
  db->OnError = nullptr;
  db->Commit();
  EXPECT_EQ(rows_with(8), 1);
}

}  // namespace
}  // namespace zerk2
