// TIfxStatement against an embedded database: parsing of markers, prepare and
// describe, execute with bound parameters, the status figures, statement ids,
// and parameters that cannot be bound.
#include "statement/statement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <string>

#include "connection/ifx_exception.h"
#include "host/db/params.h"
#include "host/rtl/datetime.h"
#include "host/rtl/format_settings.h"
#include "host/rtl/variant.h"
#include "statement/ifx_memory.h"
#include "tests/statement/fixture.h"

namespace zerk2 {
namespace {

using statement_test::ServerTest;

// Statements under test talk to database_, which the base fixture supplies. Tests that need a
// server call open_database() and create_items() themselves; the others pass a null database or
// stay disconnected, so neither step belongs in a common setup.
class StatementTest : public ServerTest {
 protected:
  // Only configures the statement. Nothing reaches the server until the caller prepares or
  // executes, so a test can hand in text that must fail and still choose where the failure
  // appears.
  std::unique_ptr<TIfxStatement> statement(const std::string &sql, bool param_check = true) {
    auto st = std::make_unique<TIfxStatement>(database_.get());
    st->SetParamCheck(param_check);
    st->SetSQL(sql);
    return st;
  }
  // Runs sql and returns the rows it processed.
  int run(const std::string &sql) {
    // No Prepare is called here: Execute(true) prepares the text itself when that is still due.
    // The statement is destroyed on return, so the row count has to be read before.
    auto st = statement(sql);
    st->Execute(true);
    return st->GetRowsAffected();
  }
  // The id column is a serial, so inserting 0 makes the server assign the next number; the tests
  // rely on a fresh table starting at 1.
  void create_items() {
    run("create table items (id serial, name char(10), qty integer, price decimal(8,2), "
        "born date, stamp datetime year to second)");
  }
};

// A type of -1 means that nothing is prepared. Zero would not do as the mark, because a prepared
// SELECT reports 0.
TEST_F(StatementTest, NewStatementIsUnpreparedWithNoFigures) {
  TIfxStatement st(nullptr);
  EXPECT_FALSE(st.GetPrepared());
  EXPECT_EQ(st.GetStatementType(), -1);
  EXPECT_EQ(st.GetRowsAffected(), 0);
  EXPECT_EQ(st.GetSerial(), 0);
  EXPECT_EQ(st.GetRowid(), 0);
  EXPECT_EQ(st.GetEstimatedRows(), 0);
  EXPECT_EQ(st.GetEstimatedCost(), 0);
  EXPECT_EQ(st.GetDatabase(), nullptr);
  EXPECT_EQ(st.GetInSqlda(), nullptr);
}

TEST_F(StatementTest, StatementIdsAreDistinctAndStable) {
  open_database();
  create_items();
  auto a = statement("select * from items");
  auto b = statement("select * from items");
  a->Prepare();
  b->Prepare();
  // The id is the letter P and eight uppercase hexadecimal digits. It belongs to the statement
  // object and not to its text: equal SQL in a and b still gives two names.
  const std::regex form("P[0-9A-F]{8}");
  EXPECT_TRUE(std::regex_match(a->GetStatementName(), form)) << a->GetStatementName();
  EXPECT_NE(a->GetStatementName(), b->GetStatementName());
  const std::string first = a->GetStatementName();
  // Preparing again must reuse the id.
  a->Prepare();
  EXPECT_EQ(a->GetStatementName(), first);
}

TEST_F(StatementTest, MarkersBecomeParametersInOrder) {
  open_database();
  create_items();
  // The names run b, a so that order of appearance can be told from alphabetical order. The quoted
  // ':c' is a string literal, so it stays in the text and adds no parameter.
  auto st = statement("select * from items where name = :b and qty = :a and ':c' <> name");
  st->Prepare();
  EXPECT_EQ(st->GetStatementText(),
            "select * from items where name = ? and qty = ? and ':c' <> name");
  ASSERT_EQ(st->GetParams()->GetCount(), 2);
  EXPECT_EQ(st->GetParams()->GetItem(0)->GetName(), "b");
  EXPECT_EQ(st->GetParams()->GetItem(1)->GetName(), "a");
  EXPECT_TRUE(st->GetPrepared());
  EXPECT_EQ(st->GetStatementType(), 0);
  // Values handed in as a list land by name, whatever the list's order.
  host::TParams values;
  // The list holds a before b while the statement holds b before a. Matching by position would
  // give 7 to name and "bee" to qty.
  values.CreateParam(host::ftInteger, "a", host::ptInput)->SetAsInteger(7);
  values.CreateParam(host::ftString, "b", host::ptInput)->SetAsString("bee");
  st->SetParamsList(&values);
  EXPECT_EQ(st->GetParams()->GetItem(0)->GetAsString(), "bee");
  EXPECT_EQ(st->GetParams()->GetItem(1)->GetAsInteger(), 7);
}

TEST_F(StatementTest, EveryPrepareCreatesOneParameterPerMarkerAfresh) {
  open_database();
  create_items();
  // A name used twice is two markers, so two parameters: the runtime counts
  // question marks, not names.
  auto st = statement("delete from items where name = :n or qty = :q or name <> :n");
  // The markers :n, :q, :n become items 0, 1 and 2, with items 0 and 2 both coming from :n.
  st->Prepare();
  ASSERT_EQ(st->GetParams()->GetCount(), 3);
  // These two values are there to be lost: the second Prepare rebuilds the list, and a surviving
  // value would show up in the loop below.
  st->GetParams()->GetItem(0)->SetAsString("kept?");
  st->GetParams()->GetItem(1)->SetAsInteger(4);
  st->Prepare();
  ASSERT_EQ(st->GetParams()->GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(host::VarIsClear(st->GetParams()->GetItem(i)->GetValue())) << i;
    EXPECT_EQ(st->GetParams()->GetItem(i)->GetDataType(), host::ftUnknown) << i;
  }
  // Bound as three NULLs, the statement runs against the three markers.
  EXPECT_NO_THROW(st->Execute(true));
  // The descriptor has one entry per question mark, so its count must match the three markers and
  // not the two distinct names.
  EXPECT_EQ(st->GetInSqlda()->sqld, 3);
}

TEST_F(StatementTest, WithoutParamCheckTheTextIsPreparedUnchanged) {
  open_database();
  create_items();
  auto st = statement("select * from items where name = ':a'", false);
  // Parameters the owner made itself stay as they are.
  st->GetParams()->CreateParam(host::ftInteger, "own", host::ptInput)->SetAsInteger(3);
  st->Prepare();
  EXPECT_EQ(st->GetStatementText(), "select * from items where name = ':a'");
  // With parameter checking on, Prepare would replace the list by one built from the markers. With
  // it off, the single entry made above survives with its value.
  ASSERT_EQ(st->GetParams()->GetCount(), 1);
  EXPECT_EQ(st->GetParams()->GetItem(0)->GetName(), "own");
  EXPECT_EQ(st->GetParams()->GetItem(0)->GetAsInteger(), 3);
}

TEST_F(StatementTest, TextEndsAtAnEmbeddedZero) {
  open_database();
  create_items();
  // The explicit length is needed because a string built from a plain literal would already stop
  // at the zero. The 28 bytes are 19 of SQL, the zero and 8 of trailing text.
  auto st = statement(std::string("select * from items\0 garbage", 28));
  st->Prepare();
  EXPECT_EQ(st->GetStatementText(), "select * from items");
}

TEST_F(StatementTest, CheckPrepareStatusPreparesOnlyWhenNeeded) {
  open_database();
  create_items();
  auto st = statement("select * from items");
  // The result tells whether the statement was ready beforehand: false means that a prepare had to
  // be done in this call, true that the existing one was kept.
  EXPECT_FALSE(st->CheckPrepareStatus());
  ASSERT_TRUE(st->GetPrepared());
  const ifx_cursor_t *handle = st->GetStatementHandle();
  // With the table gone a new prepare of the text would fail: passing here
  // shows that nothing was sent to the runtime.
  run("drop table items");
  EXPECT_TRUE(st->CheckPrepareStatus());
  EXPECT_EQ(st->GetStatementHandle(), handle);
  // Setting the flag forces a new prepare although the text is the same, and that now fails
  // because the table was dropped.
  st->SetSQLChanged(true);
  EXPECT_THROW(st->CheckPrepareStatus(), EIfxException);
  create_items();
  st->SetSQL("delete from items where qty = 1");
  // The flag is set by hand after SetSQL, so the test does not depend on SetSQL raising it. A
  // successful prepare clears it again, which is checked below.
  st->SetSQLChanged(true);
  EXPECT_FALSE(st->CheckPrepareStatus());
  EXPECT_FALSE(st->GetSQLChanged());
  EXPECT_EQ(st->GetStatementType(), SQ_DELETE);
}

TEST_F(StatementTest, ExecuteBindsParametersAndKeepsStatusFigures) {
  open_database();
  create_items();
  for (int n = 1; n <= 3; ++n) {
    // Each pass uses a new statement on the same table. Since id 0 draws the next serial, the
    // number reported after pass n is n itself.
    auto st = statement("insert into items (id, name, qty) values (0, :name, :qty)");
    st->Prepare();
    st->GetParams()->ParamByName("name")->SetAsString("row" + std::to_string(n));
    st->GetParams()->ParamByName("qty")->SetAsInteger(n * 10);
    st->Execute(true);
    EXPECT_EQ(st->GetSerial(), n);
    EXPECT_EQ(st->GetRowsAffected(), 1);
    EXPECT_NE(st->GetRowid(), 0);
  }
  // The quantities are 10, 20 and 30, so two rows match and become 21 and 31. The delete below
  // then finds row2 under its new value 21.
  EXPECT_EQ(run("update items set qty = qty + 1 where qty >= 20"), 2);
  EXPECT_EQ(run("delete from items where name = 'row2' and qty = 21"), 1);
}

TEST_F(StatementTest, ExecuteWithoutPrepareFirstRunsTheCallersDescriptor) {
  open_database();
  create_items();
  auto st = statement("insert into items (id, name, qty) values (0, :name, :qty)");
  st->Prepare();
  // The caller binds the values itself, as a dataset binds a row buffer; the
  // statement's own (unassigned) parameters must not replace them.
  st->AllocateInDescriptorArea(2);
  // Positions count from 1 while the entry pointer is the start of the array: position 1 fills
  // sqlvar[0] and position 2 fills sqlvar[1].
  st->SetData(host::ftString, host::Variant("direct"), 1, st->GetInSqlda()->sqlvar);
  st->SetData(host::ftInteger, host::Variant(5), 2, st->GetInSqlda()->sqlvar);
  // False runs the descriptor as it stands. True would bind the statement's own unassigned
  // parameters as NULLs, and the delete below would then find no row.
  st->Execute(false);
  EXPECT_EQ(st->GetRowsAffected(), 1);
  EXPECT_EQ(run("delete from items where name = 'direct' and qty = 5"), 1);
}

TEST_F(StatementTest, DestroyingAPreparedStatementLeavesAClosedDatabaseClosed) {
  open_database();
  create_items();
  int errors = 0;
  database_->OnError = [&](host::TObject *, int, int, std::string, bool &) { ++errors; };
  // Taken after the table is created and before the statement exists, so the later comparison
  // covers just what this statement allocates.
  const auto live = ifx_memory_stats().LiveBlocks;
  auto st = statement("insert into items (id, name) values (0, :name)");
  st->Prepare();
  st->GetParams()->ParamByName("name")->SetAsString("x");
  // Binds the value without executing, so that the statement owns an input descriptor as well as a
  // prepared handle when it is destroyed.
  st->RefreshParams();
  // The connection goes first and the statement second. The destructor must then free its own
  // memory without reopening the database or reporting an error for a handle that went with the
  // connection.
  database_->Connected = false;
  st.reset();
  EXPECT_FALSE(database_->Connected);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(ifx_memory_stats().LiveBlocks, live);  // the input descriptor went too
}

TEST_F(StatementTest, ExecuteOfASelectIsRefused) {
  open_database();
  create_items();
  auto st = statement("select * from items where qty = :qty");
  st->Prepare();
  st->GetParams()->ParamByName("qty")->SetAsInteger(12);
  try {
    st->Execute(true);
    FAIL() << "no error";
  } catch (const EIfxException &e) {
    EXPECT_EQ(e.Message, "TIfxStatement.Execute: Invalid StatementType");
    // An SQLCODE of 0 marks an error raised by the component itself; errors from the server carry
    // a negative code, as in the failed prepare test.
    EXPECT_EQ(e.SQLCODE, 0);
  }
  // The parameters were bound before the type was looked at.
  ifx_sqlda_t *in = st->GetInSqlda();
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(in->sqld, 1);
  EXPECT_EQ(in->sqlvar[0].sqltype, SQLINT);
  int32_t bound = 0;
  // The value is copied out because sqldata is a plain character pointer, and reading it through
  // an integer pointer would rely on type and alignment.
  std::memcpy(&bound, in->sqlvar[0].sqldata, sizeof bound);
  EXPECT_EQ(bound, 12);
}

TEST_F(StatementTest, NoRowFoundLeavesFiguresZeroWithoutError) {
  // An ANSI-mode Informix database reports a DELETE that matches no row as "not found" and not as
  // success. Execute must not turn that code into an exception.
  open_database("ansidb", "with log mode ansi");
  create_items();
  // Exactly one row matches, so the first run deletes 1 and the second finds 0.
  run("insert into items (id, name) values (0, 'x')");
  auto st = statement("delete from items where name = :name");
  st->Prepare();
  st->GetParams()->ParamByName("name")->SetAsString("x");
  st->Execute(true);
  ASSERT_EQ(st->GetRowsAffected(), 1);
  // The same statement again, now finding nothing: the figures of the run
  // before must not survive it.
  st->Execute(true);
  EXPECT_EQ(st->GetRowsAffected(), 0);
  EXPECT_EQ(st->GetSerial(), 0);
  EXPECT_EQ(st->GetRowid(), 0);
  EXPECT_EQ(st->GetEstimatedRows(), 0);
  EXPECT_EQ(st->GetEstimatedCost(), 0);
}

TEST_F(StatementTest, FailedPrepareRaisesWithTheStatementText) {
  open_database();
  auto st = statement("select * from no_such_table");
  try {
    st->Prepare();
    FAIL() << "no error";
  } catch (const EIfxException &e) {
    EXPECT_LT(e.SQLCODE, 0);
    // Only the part made of the operation name and the SQL text is compared, so the test does not
    // depend on the rest of the message.
    EXPECT_NE(e.Message.find("Prepare: select * from no_such_table"), std::string::npos)
        << e.Message;
  }
  EXPECT_FALSE(st->GetPrepared());
}

TEST_F(StatementTest, ParameterThatCannotBeConvertedIsReportedAndNothingRuns) {
  open_database();
  create_items();
  auto st = statement("insert into items (id, name, born) values (0, 'bad', :born)");
  st->Prepare();
  host::TParam *born = st->GetParams()->ParamByName("born");
  // The parameter is declared a date but holds text, so the conversion is attempted when Execute
  // binds it, before anything is sent.
  born->SetDataType(host::ftDate);
  born->SetValue(host::Variant("not a date"));
  EXPECT_THROW(st->Execute(true), host::Exception);
  // A failed bind also drops the descriptor, so no half-filled one is left for a later
  // Execute(false) to run with.
  EXPECT_EQ(st->GetInSqlda(), nullptr);
  EXPECT_EQ(run("delete from items"), 0);
}

TEST_F(StatementTest, DatesAndDateTimesBindUnderEveryLocaleAndDbdate) {
  struct Case {
    const char *dbdate;
    char separator;
    const char *short_date;
  };
  // The last two rows pair a DBDATE with a locale of a different order or separator. A bind that
  // wrote text by one setting and read it by the other would take 17 for a month.
  const Case cases[] = {{"MDY4/", '/', "M/d/yyyy"},
                        {"DMY4.", '.', "dd.MM.yyyy"},
                        {"Y4MD-", '/', "M/d/yyyy"},
                        {"MDY4/", '.', "dd.MM.yyyy"}};
  open_database();
  create_items();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.dbdate) + " " + c.short_date);
    // DBDATE changes while the database stays open, so the value in force at the time of the bind
    // has to be honoured.
    put(std::string("DBDATE=") + c.dbdate);
    host::TFormatSettings settings;
    settings.DateSeparator = c.separator;
    settings.ShortDateFormat = c.short_date;
    host::ScopedFormatSettings locale(settings);
    auto st = statement("insert into items (id, name, born, stamp) values (0, 'd', :born, :stamp)");
    st->Prepare();
    st->GetParams()->ParamByName("born")->SetAsDate(host::EncodeDate(2000, 12, 17));
    // The column ends at seconds. The 750 milliseconds are dropped and not rounded, so
    // 14:05:09.750 is stored as 14:05:09.
    st->GetParams()->ParamByName("stamp")->SetAsDateTime(host::EncodeDate(2000, 12, 17) +
                                                         host::EncodeTime(14, 5, 9, 750));
    st->Execute(true);
    // mdy() and the datetime literal read the same under each DBDATE, so the check is independent
    // of the setting tested. Deleting the row also leaves the table empty for the next pass.
    EXPECT_EQ(run("delete from items where born = mdy(12, 17, 2000) and "
                  "stamp = datetime(2000-12-17 14:05:09) year to second"),
              1);
  }
}

TEST_F(StatementTest, NullParametersBindAsNull) {
  open_database();
  create_items();
  auto st = statement("insert into items (id, name, qty, born) values (0, :name, :qty, :born)");
  st->Prepare();
  st->GetParams()->ParamByName("name")->SetAsString("n");
  // Two routes to NULL are covered: qty is typed and then cleared, while born is given a type and
  // never a value.
  st->GetParams()->ParamByName("qty")->SetDataType(host::ftInteger);
  st->GetParams()->ParamByName("qty")->Clear();
  st->GetParams()->ParamByName("born")->SetDataType(host::ftDate);
  st->Execute(true);
  EXPECT_EQ(run("delete from items where qty is null and born is null"), 1);
}

TEST_F(StatementTest, UnPrepareReleasesHandleAndInputDescriptor) {
  open_database();
  create_items();
  const auto live = ifx_memory_stats().LiveBlocks;
  {
    auto st = statement("insert into items (id, name) values (0, :name)");
    st->Prepare();
    st->GetParams()->ParamByName("name")->SetAsString("x");
    st->Execute(true);
    ASSERT_NE(st->GetInSqlda(), nullptr);
    st->UnPrepare();
    EXPECT_FALSE(st->GetPrepared());
    EXPECT_EQ(st->GetInSqlda(), nullptr);
    // Counted while the statement object still exists, which proves that UnPrepare does the
    // release and not the destructor.
    EXPECT_EQ(ifx_memory_stats().LiveBlocks, live);
  }
  {
    // Destroyed while prepared and bound: the statement releases both.
    auto st = statement("insert into items (id, name) values (0, :name)");
    st->Prepare();
    st->GetParams()->ParamByName("name")->SetAsString("y");
    st->Execute(true);
  }
  EXPECT_EQ(ifx_memory_stats().LiveBlocks, live);
}

TEST_F(StatementTest, GetRowIdReadsOnlyAnEntryNamedRowid) {
  TIfxStatement st(nullptr);
  int32_t value = 4711;
  char rowid[] = "rowid";
  char other[] = "ROWID";
  ifx_sqlvar_t entry{};
  entry.sqltype = SQLINT;
  entry.sqllen = 4;
  entry.sqldata = reinterpret_cast<char *>(&value);
  entry.sqlname = rowid;
  // No database is needed, because the method works on the entry alone.
  EXPECT_EQ(st.GetRowId(&entry), 4711);
  // The name is compared with regard to case, so "ROWID" does not count.
  entry.sqlname = other;
  EXPECT_EQ(st.GetRowId(&entry), 0);
  // A missing name, missing data and a missing entry are tested in turn; each gives 0 and must not
  // be dereferenced.
  entry.sqlname = nullptr;
  EXPECT_EQ(st.GetRowId(&entry), 0);
  entry.sqlname = rowid;
  entry.sqldata = nullptr;
  EXPECT_EQ(st.GetRowId(&entry), 0);
  EXPECT_EQ(st.GetRowId(nullptr), 0);
}

TEST_F(StatementTest, WithoutADatabaseNothingHappens) {
  TIfxStatement st(nullptr);
  st.SetSQL("select 1 from systables");
  // Without a database Prepare returns quietly and leaves the statement unprepared; it does not
  // throw.
  st.Prepare();
  EXPECT_FALSE(st.GetPrepared());
  st.UnPrepare();
  EXPECT_FALSE(st.SetConnection());
}

TEST_F(StatementTest, DatabaseThatCannotBeOpenedMakesOperationsDoNothing) {
  open_database();
  database_->Connected = false;
  // The name is changed while the connection is closed, so the next statement operation that needs
  // the server triggers the failing open.
  database_->DatabaseName = "no_such_database";
  int errors = 0;
  // The handler swallows the error without taking the failed opening for a
  // success, so the database stays closed.
  database_->OnError = [&](host::TObject *, int, int, std::string, bool &Continue) {
    ++errors;
    Continue = false;
  };
  auto st = statement("insert into items (id, name) values (0, :name)");
  // With a handler that answers the error, a failed open makes Prepare return without an
  // exception, so callers have to look at GetPrepared().
  EXPECT_NO_THROW(st->Prepare());
  EXPECT_FALSE(st->GetPrepared());
  EXPECT_EQ(st->GetStatementType(), -1);
  EXPECT_NO_THROW(st->Execute(false));
  EXPECT_NO_THROW(st->UnPrepare());
  EXPECT_FALSE(st->GetPrepared());
  EXPECT_FALSE(database_->Connected);
  // Prepare and Execute each tried to open the database and got no further;
  // UnPrepare had no statement to free.
  EXPECT_EQ(errors, 2);
  EXPECT_EQ(st->GetRowsAffected(), 0);
}

TEST_F(StatementTest, AllocatingAnInputDescriptorReleasesThePreviousOne) {
  TIfxStatement st(nullptr);
  const auto live = ifx_memory_stats().LiveBlocks;
  st.AllocateInDescriptorArea(2);
  // The string gives entry 0 a value block of its own. Releasing only the entry array on the next
  // allocation would leak it and raise the final count.
  st.SetData(host::ftString, host::Variant("first"), 1, st.GetInSqlda()->sqlvar);
  st.AllocateInDescriptorArea(3);
  ASSERT_EQ(st.GetInSqlda()->sqld, 3);
  // A type of -1 marks an entry that has not been filled, so the earlier string is gone.
  EXPECT_EQ(st.GetInSqlda()->sqlvar[0].sqltype, -1);
  st.FreeInDescriptorArea();
  EXPECT_EQ(ifx_memory_stats().LiveBlocks, live);
}

TEST_F(StatementTest, SetConnectionOpensAClosedDatabase) {
  open_database();
  database_->Connected = false;
  TIfxStatement st(database_.get());
  EXPECT_EQ(st.GetDatabase(), database_.get());
  // True means that the database is open on return, whether or not the call had to open it.
  EXPECT_TRUE(st.SetConnection());
  EXPECT_TRUE(database_->Connected);
}

TEST_F(StatementTest, ErrorHandlerAnswerLeavesAFailedPrepareUnprepared) {
  open_database();
  // The handler's answer decides nothing about the state: with false and with true alike, no
  // exception is thrown and the statement stays unprepared.
  for (bool go_on : {false, true}) {
    int errors = 0;
    database_->OnError = [&](host::TObject *, int SqlCode, int, std::string, bool &Continue) {
      EXPECT_LT(SqlCode, 0);
      ++errors;
      Continue = go_on;
    };
    auto st = statement("select * from no_such_table");
    EXPECT_NO_THROW(st->Prepare());
    EXPECT_EQ(errors, 1) << go_on;
    EXPECT_FALSE(st->GetPrepared());
    EXPECT_EQ(st->GetStatementType(), -1);
    // Executing it reports the missing statement through the handler too.
    EXPECT_NO_THROW(st->Execute(false));
    // One error came from Prepare and one from Execute, which has no prepared statement to run.
    EXPECT_EQ(errors, 2);
  }
}

TEST_F(StatementTest, MultiThreadedDatabaseFreesStatementsById) {
  open_database();
  database_->Connected = false;
  // Set between closing and reopening, so that the new connection is made with the setting already
  // in place.
  database_->MultiThreaded = true;
  database_->Connected = true;
  create_items();
  auto st = statement("insert into items (id, name) values (0, :name)");
  st->Prepare();
  st->GetParams()->ParamByName("name")->SetAsString("mt");
  st->Execute(true);
  EXPECT_EQ(st->GetRowsAffected(), 1);
  st->UnPrepare();
  EXPECT_FALSE(st->GetPrepared());
  // The id is free again: the same statement prepares and runs anew.
  st->Prepare();
  // The second Prepare built a fresh parameter list, so the value has to be assigned again before
  // executing.
  st->GetParams()->ParamByName("name")->SetAsString("mt2");
  st->Execute(true);
  EXPECT_EQ(run("delete from items where name in ('mt', 'mt2')"), 2);
}

}  // namespace
}  // namespace zerk2
