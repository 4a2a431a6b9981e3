// TIfxCursor against an embedded database: rows fetched on demand into the
// row cache (the runtime's fetches counted at the link seam), both count
// modes, scroll cursors moving the server cursor, hold cursors across a
// commit, field definitions, names, and every failure with its text.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "connection/ifx_exception.h"
#include "host/db/params.h"
#include "host/rtl/exception.h"
#include "statement/cursor.h"
#include "statement/sqlvar_buffer.h"
#include "tests/statement/cursor_fixture.h"

namespace zerk2 {
namespace {

using statement_test::CallCounter;
using statement_test::CursorTest;

// Runs the callable and hands back the message of a host::Exception. A call that throws nothing
// yields "(no error)", so a comparison with an expected text fails and shows why. Exceptions of
// other types pass through and fail the test.
template <class F>
std::string error_of(F &&f) {
  try {
    f();
  } catch (const host::Exception &e) {
    return e.Message;
  }
  return "(no error)";
}

TEST_F(CursorTest, RowsAreFetchedOnlyWhenARecordBeyondTheCacheIsAsked) {
  make_rows(6);
  auto c = open_nums();
  EXPECT_EQ(calls_.fetches(), 0) << "opening fetches nothing";
  // The cache is empty after the open, so reaching record 3 has to fetch and store rows 1, 2 and
  // 3.
  ASSERT_TRUE(c->CursorSeek(0, 3));
  EXPECT_EQ(calls_.fetches(), 3);
  calls_.reset();
  ASSERT_TRUE(c->CursorSeek(1, 5));
  EXPECT_EQ(calls_.fetches(), 2) << "only the two rows missing";
  calls_.reset();
  // Moving back and revisiting costs nothing.
  for (int rec : {1, 4, 2, 5, 3}) {
    EXPECT_TRUE(c->CursorSeek(5, rec));
    EXPECT_EQ(id_of(*c, rec), rec);
  }
  // Record numbers start at 1. Zero and negative numbers are refused without asking the server for
  // anything.
  EXPECT_FALSE(c->CursorSeek(0, 0));
  EXPECT_FALSE(c->CursorSeek(0, -2));
  EXPECT_EQ(calls_.fetches(), 0);
  EXPECT_EQ(c->GetBufferList()->GetCount(), 5);
  EXPECT_EQ(c->GetRecordPos(), 5) << "the server cursor stands on the last row fetched";
}

TEST_F(CursorTest, SeekPastTheEndFetchesTheRestAndRaisesTheKnownCount) {
  make_rows(4);
  auto c = open_nums();
  // In this mode GetRecordCount answers with the known count, which the seek below has to raise
  // from the size of the cache.
  c->SetCountMode(cmDirty);
  EXPECT_FALSE(c->CursorSeek(0, 9));
  EXPECT_EQ(calls_.fetches(), 5) << "four rows and the one that finds the end";
  EXPECT_EQ(c->GetBufferList()->GetCount(), 4);
  EXPECT_GE(c->GetKnownRecordCount(), 4);
  EXPECT_EQ(c->GetRecordCount(), c->GetKnownRecordCount());
  // A seek that failed past the end leaves the rows it read in the cache, so record 4 can still be
  // reached.
  EXPECT_TRUE(c->CursorSeek(0, 4));
}

TEST_F(CursorTest, WithoutUnmodifiedRowsShownSeekNeverFetches) {
  make_rows(3);
  auto c = open_nums();
  c->SetUpdateRecordSet(TUpdateRecordTypes{rtModified, rtInserted});
  // Row 1 exists on the server, but with rtUnmodified left out of the set the seek answers false
  // before any fetch.
  EXPECT_FALSE(c->CursorSeek(0, 1));
  EXPECT_EQ(calls_.fetches(), 0);
}

TEST_F(CursorTest, DirtyCountStartsAtTheEstimateAndGrowsWithTheCache) {
  make_rows(5);
  auto c = open_nums();
  c->SetCountMode(cmDirty);
  // The estimate is read from the cursor instead of being written down here, because its value is
  // the server's business and may lie above or below the real five rows.
  const int estimate = c->GetEstimatedRows();
  EXPECT_EQ(c->GetRecordCount(), estimate);
  EXPECT_EQ(calls_.fetches(), 0);
  c->CursorSeek(0, 3);
  // Whichever is larger wins: an estimate of 1 becomes 3 once three rows are cached, while an
  // estimate of 10 stays 10.
  EXPECT_EQ(c->GetRecordCount(), std::max(estimate, 3));
  // With the known count forced to 0, a seek to a record that is already cached must still bring
  // it up. The result is the cache size 3, not the 2 that was asked for.
  c->SetKnownRecordCount(0);
  c->CursorSeek(0, 2);
  EXPECT_EQ(c->GetRecordCount(), 3) << "raised to the cache size, which is 3";
}

TEST_F(CursorTest, ExactCountReadsEverythingOnce) {
  make_rows(5);
  auto c = open_nums();
  ASSERT_EQ(c->GetCountMode(), cmExactly);
  // Two of the five rows are cached before counting, so the exact count has three left to read
  // plus the fetch that reports the end.
  c->CursorSeek(0, 2);
  calls_.reset();
  EXPECT_EQ(c->GetRecordCount(), 5);
  EXPECT_EQ(calls_.fetches(), 4) << "three rows and the end";
  calls_.reset();
  // A complete cache does not stop the second count from probing the server once more. That fetch
  // finds the end again, so no row is appended twice.
  EXPECT_EQ(c->GetRecordCount(), 5);
  EXPECT_EQ(calls_.fetches(), 1) << "only the end again, no row";
  EXPECT_EQ(c->GetBufferList()->GetCount(), 5);
  for (int rec = 1; rec <= 5; ++rec) EXPECT_EQ(id_of(*c, rec), rec);
}

TEST_F(CursorTest, FetchAllAppendsWhateverTheRecordSetShows) {
  make_rows(3);
  auto c = open_nums();
  // CursorSeek stays idle when unmodified rows are not shown. FetchAll does not consult the set
  // and loads all three rows.
  c->SetUpdateRecordSet(TUpdateRecordTypes{rtDeleted});
  EXPECT_EQ(c->FetchAll(), 3);
  EXPECT_EQ(c->GetBufferList()->GetCount(), 3);
}

TEST_F(CursorTest, ScrollCursorsMoveTheServerCursorAndKeepNoCache) {
  make_rows(6);
  for (TIfxCursorType type : {ctScroll, ctScrollWithHold}) {
    SCOPED_TRACE(type);
    auto c = open_nums(type);
    EXPECT_EQ(c->GetBufferList(), nullptr);
    EXPECT_EQ(c->GetHiddenList(), nullptr);
    // A fetch call paired with the row the server cursor must stand on afterwards. The lambdas
    // capture nothing, so they convert to plain function pointers.
    struct Move {
      bool (*step)(TIfxCursor &);
      int pos;
    };
    // The order matters, because the relative steps start from the row before them: 5 - 3 gives 2,
    // and 1 + 2 gives 3. FetchCurrent repeats row 4 without moving.
    const std::vector<Move> moves = {
        {[](TIfxCursor &k) { return k.FetchNext(); }, 1},
        {[](TIfxCursor &k) { return k.FetchLast(); }, 6},
        {[](TIfxCursor &k) { return k.FetchPrevious(); }, 5},
        {[](TIfxCursor &k) { return k.FetchRelative(-3); }, 2},
        {[](TIfxCursor &k) { return k.FetchAbsolute(4); }, 4},
        {[](TIfxCursor &k) { return k.FetchCurrent(); }, 4},
        {[](TIfxCursor &k) { return k.FetchFirst(); }, 1},
        {[](TIfxCursor &k) { return k.FetchRelative(2); }, 3},
    };
    ifx_sqlvar_t *row = c->AllocBuffer();
    for (const Move &m : moves) {
      ASSERT_TRUE(m.step(*c));
      EXPECT_EQ(c->GetRecordPos(), m.pos);
      // Record 99 does not exist among the six rows. Without a cache the number is ignored and the
      // row last fetched is read.
      EXPECT_EQ(id_of(*c, 99), m.pos) << "the fetched row, whatever record is named";
      c->GetRecordData(row, 1);
      EXPECT_EQ(int_at(row, 0), m.pos);
    }
    c->FreeBuffer(row);
    EXPECT_EQ(row, nullptr);
    // With six rows, row 7 lies past the end and ten back from row 3 lies before the first. Both
    // report false instead of raising.
    EXPECT_FALSE(c->FetchAbsolute(7));
    EXPECT_FALSE(c->FetchRelative(-10));
    // FetchAll goes to the end and back to the row it stood on.
    ASSERT_TRUE(c->FetchAbsolute(2));
    calls_.reset();
    EXPECT_EQ(c->FetchAll(), 6);
    // One fetch goes to the last row, whose position 6 is the count, and one returns to row 2. No
    // rows are read in between.
    EXPECT_EQ(calls_.fetches(), 2);
    EXPECT_EQ(c->GetRecordPos(), 2);
    EXPECT_EQ(id_of(*c, -1), 2);
    c->Close();
  }
}

TEST_F(CursorTest, NormalCursorRefusesToScroll) {
  make_rows(2);
  auto c = open_nums(ctNormal);
  ASSERT_TRUE(c->FetchNext());
  // The operation and the statement text are looked for anywhere in the message, so the wording
  // around them may vary with the runtime.
  const std::string message = error_of([&] { c->FetchPrevious(); });
  EXPECT_NE(message.find("(Fetch Cursor: select id, name, qty from nums order by id)"),
            std::string::npos)
      << message;
}

TEST_F(CursorTest, AnErrorHandlerDecidesWhatAFailedCallReturns) {
  make_rows(2);
  std::vector<std::string> seen;
  bool answer = false;
  // The last parameter is a reference. What the handler stores there decides whether the failed
  // call raises or goes on.
  database_->OnError = [&](host::TObject *, int, int, std::string text, bool &cont) {
    seen.push_back(text);
    cont = answer;
  };
  auto c = open_nums();
  ASSERT_TRUE(c->FetchNext());
  EXPECT_FALSE(c->FetchPrevious()) << "the handler's answer, no exception";
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("(Fetch Cursor: "), std::string::npos) << seen[0];
  // A handler that goes on does not turn a failed fetch into a row: the
  // scan ends instead of caching the last row again and again.
  answer = true;
  EXPECT_FALSE(c->FetchPrevious());
  database_->StartTransaction();
  auto closed = open_nums(ctNormal);
  // The cursor was opened inside the transaction and has no hold, so the commit leaves FetchAll
  // with a cursor that can no longer be fetched from.
  database_->Commit();  // closes a cursor without hold
  EXPECT_EQ(closed->FetchAll(), 0);
  // Two failed FetchPrevious calls and one failed fetch inside FetchAll make three. A scan that
  // kept trying after the error would have added more entries, or never ended.
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(CursorTest, OnlyHoldCursorsStayOpenAcrossACommit) {
  make_rows(3);
  for (TIfxCursorType type : {ctNormal, ctNormalWithHold, ctScroll, ctScrollWithHold}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(cursor("select id from nums", type)->GetCursortype(), type);
    database_->StartTransaction();
    auto c = cursor("select id from nums order by id", type);
    c->Open();
    // Standing on row 1 before the commit is what makes the position 2 below prove that a hold
    // cursor goes on where it was.
    ASSERT_TRUE(c->FetchNext());
    database_->Commit();
    const bool hold = type == ctNormalWithHold || type == ctScrollWithHold;
    if (hold) {
      EXPECT_TRUE(c->FetchNext());
      EXPECT_EQ(c->GetRecordPos(), 2);
    } else {
      // This test installs no error handler, so the failed fetch comes out as an exception instead
      // of a false result.
      EXPECT_THROW(c->FetchNext(), EIfxException);
    }
  }
}

TEST_F(CursorTest, OpenBindsParametersAndReopeningStartsAnEmptyCache) {
  make_rows(6);
  auto c = cursor("select id, qty from nums where qty > :low order by id");
  c->Prepare();
  c->GetParams()->ParamByName("low")->SetAsInteger(30);
  c->Open();
  // The qty of a row is ten times its id, so a limit of 30 leaves the rows 4, 5 and 6.
  EXPECT_EQ(c->FetchAll(), 3);
  EXPECT_EQ(id_of(*c, 1), 4);
  c->GetParams()->ParamByName("low")->SetAsInteger(50);
  // Opened again without a Close first. The new value 50 is bound, the old three rows leave the
  // cache, and only row 6 with qty 60 is left to fetch.
  c->Open();
  EXPECT_EQ(c->GetBufferList()->GetCount(), 0);
  EXPECT_EQ(c->FetchAll(), 1);
  EXPECT_EQ(id_of(*c, 1), 6);
}

TEST_F(CursorTest, ChangedTextIsPreparedAndDeclaredAgain) {
  make_rows(2);
  auto c = open_nums();
  const std::string name = c->GetCursorName();
  EXPECT_EQ(c->GetFieldCount(), 3);
  c->SetSQL("select qty from nums order by id");
  // The flag tells Open that the prepared statement no longer matches the text, so it prepares,
  // describes and declares again.
  c->SetSQLChanged(true);
  c->Open();
  EXPECT_EQ(c->GetFieldCount(), 1);
  EXPECT_EQ(c->GetCursorName(), name) << "the name belongs to the object";
  ASSERT_TRUE(c->CursorSeek(0, 2));
  // The helper reads the first column, which is now qty, so record 2 gives 20 and not 2.
  EXPECT_EQ(id_of(*c, 2), 20);
}

TEST_F(CursorTest, ClosedCursorKeepsItsCachedRowsReadable) {
  make_rows(3);
  auto c = open_nums();
  c->CursorSeek(0, 2);
  c->Close();
  EXPECT_FALSE(c->GetCursorOpen());
  EXPECT_EQ(calls_.closes(), 1);
  ifx_sqlvar_t *row = c->AllocBuffer();
  c->GetRecordData(row, 2);
  EXPECT_EQ(int_at(row, 0), 2);
  // The CHAR value comes back padded with blanks to its ten characters, here five of text and five
  // blanks.
  EXPECT_STREQ(row[1].sqldata, "row 2     ");
  EXPECT_NE(row[1].sqldata, c->GetRecordPointer(2)[1].sqldata) << "a copy, not the row";
  c->GetRecordData(row, 1);  // releases what the buffer held first
  EXPECT_EQ(int_at(row, 2), 10);
  c->FreeBuffer(row);
  // Closing again makes no call into the runtime.
  calls_.reset();
  c->Close();
  EXPECT_EQ(calls_.closes(), 0);
}

TEST_F(CursorTest, DestroyedCursorGivesItsCursorBackToTheRuntime) {
  make_rows(2);
  std::string name;
  {
    auto c = open_nums();
    name = c->GetCursorName();
    EXPECT_TRUE(std::regex_match(name, std::regex("C[0-9A-F]{8}"))) << name;
    // Both cursors are alive at once, so the runtime can only tell them apart if their names
    // differ.
    auto other = open_nums();
    EXPECT_NE(other->GetCursorName(), name);
  }
  // Located again by its name, the cursor is a new, undeclared one.
  ifx_cursor_t *again = sqli_curs_locate(1, name.c_str(), 0);
  ASSERT_NE(again, nullptr);
  // A negative result means the open failed, as it must for a cursor that was never declared. Had
  // the destructor left the old declaration behind, this name would still lead to it.
  EXPECT_LT(sqli_curs_open(1, again, nullptr, nullptr, nullptr, 0, 0), 0);
  sqli_curs_free(1, again);
}

TEST_F(CursorTest, DestroyingACursorLeavesAClosedDatabaseClosed) {
  make_rows(1);
  auto c = open_nums();
  // The cursor is still alive when the connection goes. Its destructor has to clean up without
  // connecting again.
  database_->Connected = false;
  c.reset();
  EXPECT_FALSE(database_->Connected);
}

TEST_F(CursorTest, PreparingAnotherTextDropsTheRowsOfTheOldOne) {
  make_rows(2);
  auto c = cursor("select id from nums order by id");
  c->Open();
  c->FetchAll();
  c->Close();
  c->SetSQL("select id, name, qty from nums");
  c->SetSQLChanged(true);
  // The cached rows have one column and the new statement has three, so the old rows cannot be
  // read under the new description. Prepare alone drops them, before any Open.
  c->Prepare();
  EXPECT_EQ(c->GetBufferList(), nullptr);
  EXPECT_THROW(c->GetRecordPointer(1), EIfxException);
}

TEST_F(CursorTest, UnPrepareFreesTheStatementAndTheCursor) {
  make_rows(1);
  auto c = open_nums();
  c->Close();
  c->UnPrepare();
  EXPECT_FALSE(c->GetPrepared());
  EXPECT_EQ(c->GetCursorHandle(), nullptr);
  // Asking for the position needs a prepared statement. The message still quotes the text, which
  // UnPrepare leaves in place.
  EXPECT_EQ(error_of([&] { c->GetRecordPos(); }),
            "SQL-Statement not prepared: select id, name, qty from nums order by id");
  c->Open();  // prepares and declares again
  EXPECT_TRUE(c->CursorSeek(0, 1));
}

TEST_F(CursorTest, MultiThreadedDatabaseRunsAndFreesCursorsByName) {
  make_rows(3);
  database_->Connected = false;
  // The mode is switched while disconnected, so the connection made on the next line already runs
  // with it.
  database_->MultiThreaded = true;
  database_->Connected = true;
  std::string name;
  {
    auto c = open_nums();
    name = c->GetCursorName();
    EXPECT_EQ(c->FetchAll(), 3);
    c->Close();
    c->UnPrepare();
    EXPECT_EQ(c->GetCursorHandle(), nullptr);
    c->Open();  // the name is free again: declared anew
    EXPECT_TRUE(c->CursorSeek(0, 2));
    EXPECT_EQ(id_of(*c, 2), 2);
  }
  // Destruction gave the cursor back, by name.
  ASSERT_TRUE(database_->SetConnect(false));
  ifx_cursor_t *again = sqli_curs_locate(1, name.c_str(), 0);
  ASSERT_NE(again, nullptr);
  EXPECT_LT(sqli_curs_open(1, again, nullptr, nullptr, nullptr, 0, 0), 0);
  // The test located this cursor itself and has to give it back, here by name where the
  // single-threaded test above passes the handle.
  sqli_mt_free(name.c_str());
  database_->SetConnect(true);
}

TEST_F(CursorTest, FieldDefinitionsFollowTheDescribedColumns) {
  open_database();
  run("create table kinds (c char(10), i integer, iv interval day to second, b byte, t text, "
      "vc varchar(20), d decimal(8,2), dt date)");
  auto c = cursor("select c, i, iv, b, t, vc, d, dt from kinds");
  c->Prepare();
  ASSERT_EQ(c->GetFieldCount(), 8);
  // A record is an array with one ifx_sqlvar_t for each column, not the column bytes themselves.
  EXPECT_EQ(c->GetRecordSize(), 8 * sizeof(ifx_sqlvar_t));
  struct Expected {
    const char *name;
    host::TFieldType type;
    int size;
  };
  const ifx_sqlvar_t *out = c->GetOutSqlda()->sqlvar;
  // CHAR and VARCHAR report their declared length, the interval is shown as a string of 255, and
  // the number and date types report 0. The sizes of the BYTE and TEXT columns are taken from the
  // description, whatever it says.
  const Expected expected[] = {
      {"c", host::ftString, 10},
      {"i", host::ftInteger, 0},
      {"iv", host::ftString, 255},
      {"b", host::ftBlob, out[3].sqllen},
      {"t", host::ftMemo, out[4].sqllen},
      {"vc", host::ftString, 20},
      {"d", host::ftFloat, 0},
      {"dt", host::ftDate, 0},
  };
  for (int n = 1; n <= 8; ++n) {
    std::string name;
    host::TFieldType type{};
    // Starting at -1 exposes a definition that forgets to set the size, since 0 is a valid answer
    // for several columns.
    int size = -1;
    c->GetFieldDefinition(n, name, type, size);
    const Expected &e = expected[n - 1];
    EXPECT_EQ(name, e.name);
    EXPECT_EQ(type, e.type) << e.name;
    EXPECT_EQ(size, e.size) << e.name;
  }
  EXPECT_THROW(
      {
        std::string name;
        host::TFieldType type{};
        int size = 0;
        c->GetFieldDefinition(9, name, type, size);
      },
      host::EListError);
  // Character columns got room for their terminator.
  EXPECT_EQ(out[0].sqllen, 11);
  ASSERT_NE(out[3].sqldata, nullptr);
  // A BYTE column's sqldata points to a locator, not to the bytes. A loc_bufsize of -1 asks the
  // client library to allocate the content buffer itself.
  const auto *loc = reinterpret_cast<const ifx_loc_t *>(out[3].sqldata);
  EXPECT_EQ(loc->loc_loctype, LOCMEMORY);
  EXPECT_EQ(loc->loc_bufsize, -1);
}

TEST_F(CursorTest, FailuresCarryTheirTexts) {
  make_rows(1);
  auto insert = cursor("insert into nums (qty) values (1)");
  EXPECT_EQ(error_of([&] { insert->Open(); }), "TIfxCursor.Open: Invalid StatementType");

  auto fresh = cursor("select id from nums");
  // Before the first Prepare the message ends after the colon, although the cursor was given a
  // text.
  EXPECT_EQ(error_of([&] { fresh->FetchNext(); }), "SQL-Statement not prepared: ");
  const std::string no_cache = ": No row cache (the cursor is not open or is a scroll cursor)";
  struct Case {
    const char *operation;
    void (*call)(TIfxCursor &);
  };
  const Case cases[] = {
      {"CursorSeek", [](TIfxCursor &k) { k.CursorSeek(0, 1); }},
      {"FetchAll", [](TIfxCursor &k) { k.FetchAll(); }},
      {"AddToRecordBuffer", [](TIfxCursor &k) { k.AddToRecordBuffer(); }},
      {"GetRecordData", [](TIfxCursor &k) { k.GetRecordData(nullptr, 1); }},
      {"GetRecordPointer", [](TIfxCursor &k) { k.GetRecordPointer(1); }},
      {"GetRecordStatus", [](TIfxCursor &k) { k.GetRecordStatus(1); }},
      {"UpdateBuffer", [](TIfxCursor &k) { k.UpdateBuffer(nullptr, 1, host::usModified); }},
      {"DeleteBuffer", [](TIfxCursor &k) { k.DeleteBuffer(nullptr, 1, false); }},
      {"AppendBuffer", [](TIfxCursor &k) { k.AppendBuffer(nullptr); }},
  };
  // Preparing gets the calls past the "not prepared" check. Without an Open there is still no row
  // cache, and that must be noticed before the null buffers passed above are touched.
  fresh->Prepare();
  for (const Case &k : cases)
    EXPECT_EQ(error_of([&] { k.call(*fresh); }),
              std::string("TIfxCursor.") + k.operation + no_cache);
  // Unlike the calls in the table, this query answers false when there is no cache.
  EXPECT_FALSE(fresh->GetUpdatesPending());

  auto missing = cursor("select nothing from nowhere");
  // Open prepares on its own when needed, so a bad statement is reported under the Prepare
  // operation and not under Open Cursor.
  const std::string prepare = error_of([&] { missing->Open(); });
  EXPECT_NE(prepare.find("(Prepare: select nothing from nowhere)"), std::string::npos) << prepare;

  // The open fails on the server: the table went away after the prepare.
  auto gone = cursor("select id from nums");
  gone->Prepare();
  run("drop table nums");
  const std::string open = error_of([&] { gone->Open(); });
  EXPECT_NE(open.find("(Open Cursor: select id from nums)"), std::string::npos) << open;
  // A failed open must not leave a half-open cursor: it stays closed and no row cache is created.
  EXPECT_FALSE(gone->GetCursorOpen());
  EXPECT_EQ(gone->GetBufferList(), nullptr);
}

TEST_F(CursorTest, WithoutADatabaseNothingReachesTheRuntime) {
  TIfxCursor c(nullptr);
  c.SetSQL("select 1 from nums");
  // With a null database Prepare returns quietly and leaves the cursor unprepared, and the calls
  // after it must cope with that.
  c.Prepare();
  EXPECT_FALSE(c.GetPrepared());
  c.Close();
  EXPECT_EQ(calls_.opens() + calls_.fetches() + calls_.closes(), 0);
  EXPECT_EQ(c.GetFieldCount(), 0);
  EXPECT_EQ(c.GetRecordSize(), 0u);
}

}  // namespace
}  // namespace zerk2
