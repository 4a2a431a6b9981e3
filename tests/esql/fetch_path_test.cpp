// The cursor's fetch path: conversions chosen per column when a descriptor
// is first seen must give what the general conversion gives (a singleton
// SELECT goes that way), must follow a descriptor the caller changes between
// fetches, and must still refuse freed or foreign handles.
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixture.h"

namespace esql_test {
namespace {

// One host variable with a buffer of its own.
struct Host {
  // The defaults describe a four-byte integer host. The table-driven tests overwrite type, len and
  // qual before the first call to var().
  int16_t type = SQLINT;
  int32_t len = 4;
  int16_t qual = 0;  // DATETIME / INTERVAL hosts: the qualifier left in the buffer
  // Zero-filled, so that bytes a conversion leaves alone compare equal between two runs. The size
  // must cover the longest host length in use: the char(40) case takes 41 of the 64 bytes.
  std::vector<char> buf = std::vector<char>(64, 0);
  int16_t ind = 7;  // neither 0 nor -1, so a write is seen

  // The descriptor points into this Host, at its buffer and its indicator. The Host must therefore
  // stay in place, and its vector must not be resized, for as long as the descriptor is in use.
  ifx_sqlvar_t var() {
    ifx_sqlvar_t v{};
    v.sqltype = type;
    v.sqllen = len;
    v.sqldata = buf.data();
    v.sqlind = &ind;
    // The qualifier goes into the first two bytes of the buffer before the call, because a
    // DATETIME or INTERVAL host tells the runtime there which fields it wants. Zero leaves the
    // buffer blank.
    if (qual != 0) std::memcpy(buf.data(), &qual, sizeof qual);
    return v;
  }
};

// What one fetch left behind: the outcome, the warning flag and the bytes.
struct Outcome {
  int rc = 0;
  char warn1 = ' ';
  int16_t ind = 0;
  // A copy of the whole 64-byte buffer, not just the value, so a comparison also catches a stray
  // write behind the value.
  std::vector<char> bytes;
};

class FetchPathTest : public ServerTest {
 protected:
  void SetUp() override {
    // The base class has to go first: it makes the server directory and sets the environment
    // through which the connection below finds testsrv.
    ServerTest::SetUp();
    connect_and_create("fetchdb", "log");
  }
  // A failed prepare is recorded but does not stop the test, so the caller gets the null handle
  // and goes on with it. Callers build name from the table name, which keeps the statements of
  // different tables apart.
  ifx_cursor_t *prep(const std::string &name, const std::string &sql) {
    ifx_cursor_t *s = sqli_prep(1, name.c_str(), sql.c_str(), nullptr, nullptr, -1, 1, 0);
    EXPECT_NE(s, nullptr) << sql << ": " << sqlcode() << " " << fnsqlca()->sqlerrm;
    return s;
  }
  // Inserts text (or NULL) through a character parameter: the runtime
  // converts it to the column's type as a server does.
  void insert_text(const std::string &table, const char *text) {
    ifx_cursor_t *ins = prep("ins_" + table, "insert into " + table + " values (?)");
    // Bounds the text: strcpy below needs it to be at most 127 characters long, with the
    // terminator as the 128th byte.
    std::vector<char> buf(128, 0);
    ifx_sqlvar_t v{};
    v.sqltype = SQLCHAR;
    v.sqldata = buf.data();
    int16_t ind = 0;
    v.sqlind = &ind;
    if (text == nullptr) {
      // An indicator of -1 is what marks the parameter as NULL. The buffer then stays empty and
      // its content does not matter.
      ind = -1;
      v.sqllen = 2;
    } else {
      std::strcpy(buf.data(), text);
      // The length counts the terminating zero, so "42" is passed with a length of 3.
      v.sqllen = static_cast<int32_t>(std::strlen(text) + 1);
    }
    ifx_sqlda_t in{};
    in.sqld = 1;
    in.sqlvar = &v;
    ASSERT_EQ(sqli_exec(1, ins, &in, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0)
        << table << " <- " << (text ? text : "NULL") << ": " << sqlcode();
  }
  // Must run straight after the call it describes, since the warning flag is read from the shared
  // sqlca, which a later call into the runtime may overwrite. The indicator and the buffer are
  // copied, so the Host can be used again.
  static Outcome outcome(int rc, const Host &h) {
    return {rc, fnsqlca()->sqlwarn.sqlwarn1, h.ind, h.buf};
  }
  // The value through the general conversion (singleton SELECT).
  Outcome select_into(const std::string &table, Host h) {
    ifx_cursor_t *sel = prep("one_" + table, "select v from " + table);
    ifx_sqlvar_t v = h.var();
    ifx_sqlda_t out{};
    out.sqld = 1;
    out.sqlvar = &v;
    int rc = sqli_exec(1, sel, nullptr, nullptr, nullptr, &out, nullptr, nullptr, 0);
    return outcome(rc, h);
  }
  // The same value fetched through a cursor, twice over (the second fetch
  // runs with the conversion already chosen).
  Outcome fetch_into(const std::string &table, Host h, Outcome *second) {
    // The table holds one row, so joining the select to itself with union all yields two rows of
    // the same value, one for each fetch. The union keeps duplicates; a plain union would fold
    // them into one.
    ifx_cursor_t *sel =
        prep("cur_" + table, "select v from " + table + " union all select v from " + table);
    ifx_cursor_t *cur = sqli_curs_locate(1, ("c_" + table).c_str(), 0);
    EXPECT_EQ(sqli_curs_decl_dynm(1, cur, nullptr, sel, 0, 0), 0) << sqlcode();
    EXPECT_EQ(sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0), 0) << sqlcode();
    // One descriptor serves both fetches, with the same type, length and addresses, so nothing in
    // it gives the runtime a reason to choose the conversion anew.
    ifx_sqlvar_t v = h.var();
    ifx_sqlda_t out{};
    out.sqld = 1;
    out.sqlvar = &v;
    ifx_fetch_spec_t spec{0, fdNext, 0};
    // The Host is passed by reference and read inside outcome(), after the fetch has returned.
    // Passed by value, it could be copied before the fetch had filled it.
    Outcome first = outcome(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, &spec), h);
    // Back to the starting state, so that the second fetch has to write its own indicator and
    // bytes and cannot pass on what the first one left. The fill keeps the vector's storage, so
    // the descriptor still points to it.
    h.ind = 7;
    std::fill(h.buf.begin(), h.buf.end(), 0);
    // The fill has just wiped the qualifier as well, and the descriptor is not rebuilt through
    // var(), so it is put back by hand.
    if (h.qual != 0) std::memcpy(h.buf.data(), &h.qual, sizeof h.qual);
    *second = outcome(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, &spec), h);
    // Both outcomes are copied by now, so whatever freeing the cursor does to sqlca cannot reach
    // them.
    sqli_curs_free(1, cur);
    return first;
  }
};

// One round trip: text is stored in a table whose only column has type column, then read into a
// host of the given type, length and qualifier.
struct Case {
  const char *column;
  const char *text;  // nullptr: NULL
  int16_t host_type;
  int32_t host_len;
  int16_t host_qual;
};

// Serves both as a descriptor's length and as the qualifier left in the buffer, the two places
// where a DATETIME host can state its fields.
constexpr int16_t kYearToSecond = TU_DTENCODE(TU_YEAR, TU_SECOND);

// The rows mix hosts of the column's own type with converting ones, short buffers, NULLs and
// values out of range. A length counts the terminator for SQLCHAR: "abcdefghij" into 5 bytes
// leaves room for "abcd" and a zero. A new row needs no expected result, as the singleton SELECT
// supplies it.
const Case kCases[] = {
    {"integer", "42", SQLINT, 4, 0},
    {"integer", "-2147483647", SQLINT, 4, 0},
    {"integer", nullptr, SQLINT, 4, 0},
    {"integer", "70000", SQLSMINT, 2, 0},  // out of range: the error both ways
    {"smallint", "-32767", SQLSMINT, 2, 0},
    {"integer", "123", CLONGTYPE, 8, 0},
    {"integer", "12", SQLFLOAT, 8, 0},
    {"integer", "12", SQLCHAR, 11, 0},
    {"float", "2.5", SQLFLOAT, 8, 0},
    {"float", "2.5", SQLSMFLOAT, 4, 0},
    {"float", "7.6", SQLINT, 4, 0},
    {"char(10)", "ab", SQLCHAR, 11, 0},
    {"char(10)", "abcdefghij", SQLCHAR, 5, 0},  // cut: sqlwarn1 and the full length
    {"char(10)", "x", SQLCHAR, 1, 0},
    {"char(10)", nullptr, SQLCHAR, 11, 0},
    {"char(40)", "a text that is longer than thirty-two", SQLCHAR, 41, 0},
    {"varchar(20)", "xy  ", SQLVCHAR, 21, 0},
    {"varchar(20)", "xy  ", CSTRINGTYPE, 21, 0},
    {"varchar(40)", "twenty characters or more here", SQLVCHAR, 10, 0},
    {"varchar(20)", "", SQLVCHAR, 21, 0},
    {"decimal(12,2)", "-1234.56", SQLDECIMAL, 0, 0},
    {"decimal(12,2)", "0", SQLDECIMAL, 0, 0},
    {"decimal(5,1)", "9999.9", SQLDECIMAL, 0, 0},
    {"decimal(13,3)", "0.001", SQLDECIMAL, 0, 0},
    {"decimal(30,10)", "12345678901234567890.0123456789", SQLDECIMAL, 0, 0},
    {"decimal(12,2)", "12.5", SQLFLOAT, 8, 0},
    {"decimal(12,2)", "12.5", SQLCHAR, 20, 0},
    {"decimal", "3.14159", SQLDECIMAL, 0, 0},
    {"money(10,2)", "3.25", SQLMONEY, 0, 0},
    {"decimal(12,2)", nullptr, SQLDECIMAL, 0, 0},
    {"date", "12/24/2020", SQLDATE, 4, 0},
    {"date", "12/24/2020", SQLCHAR, 11, 0},
    {"date", nullptr, SQLDATE, 4, 0},
    {"datetime year to second", "2024-03-05 10:20:30", SQLDTIME, kYearToSecond, kYearToSecond},
    {"datetime year to second", "2024-03-05 10:20:30", SQLDTIME, 0, 0},  // the column's qualifier
    {"datetime year to second", "2024-03-05 10:20:30", SQLDTIME, 0, TU_DTENCODE(TU_YEAR, TU_DAY)},
    {"datetime year to second", "2024-03-05 10:20:30", SQLCHAR, 30, 0},
    {"datetime year to second", nullptr, SQLDTIME, kYearToSecond, kYearToSecond},
    {"datetime year to fraction(5)", "1999-12-31 23:59:59.00001", SQLDTIME, 0, 0},
    {"datetime year to fraction(3)", "1999-12-31 23:59:59.125", SQLDTIME, 0, 0},
    {"datetime year to fraction(1)", "2000-01-01 00:00:00.5", SQLDTIME, 0, 0},
    {"datetime month to fraction(5)", "02-29 12:00:00.12345", SQLDTIME, 0, 0},
    {"datetime day to hour", "31 23", SQLDTIME, 0, 0},
    {"datetime hour to minute", "00:00", SQLDTIME, 0, 0},
    {"datetime month to day", "02-29", SQLDTIME, 0, 0},
    {"datetime second to fraction(5)", "07.00001", SQLDTIME, 0, 0},
    {"datetime year to year", "1999", SQLDTIME, 0, 0},
    {"interval day(3) to second", "12 10:20:30", SQLINTERVAL, 0, TU_IENCODE(3, TU_DAY, TU_SECOND)},
};

TEST_F(FetchPathTest, CursorFetchGivesWhatTheGeneralConversionGives) {
  int k = 0;
  for (const Case &c : kCases) {
    // Each case gets a table of its own, t0, t1 and so on, which also gives it statement and
    // cursor names of its own.
    std::string table = "t" + std::to_string(k++);
    std::string what = std::string(c.column) + " <- " + (c.text ? c.text : "NULL") + " as type " +
                       std::to_string(c.host_type) + " len " + std::to_string(c.host_len);
    exec("create table " + table + " (v " + c.column + ")");
    insert_text(table, c.text);
    Host h;
    h.type = c.host_type;
    h.len = c.host_len;
    h.qual = c.host_qual;
    // The reference result. A failure counts as a result too: where 70000 does not fit a SMALLINT
    // host, the cursor has to return the same code and leave the same bytes.
    Outcome general = select_into(table, h);
    Outcome second;
    Outcome fetched = fetch_into(table, h, &second);
    for (const Outcome *o : {&fetched, &second}) {
      EXPECT_EQ(o->rc, general.rc) << what;
      EXPECT_EQ(o->warn1, general.warn1) << what;
      EXPECT_EQ(o->ind, general.ind) << what;
      EXPECT_EQ(o->bytes, general.bytes) << what;
    }
    // The comparison above cannot tell when both paths are wrong in the same way, so these cases
    // are also checked against dtcvasc, which parses the text by itself.
    if (c.host_type == SQLDTIME && c.host_qual == 0 && c.text != nullptr) {
      // In the column's own qualifier: the digits the text parses to.
      dtime_t got;
      // Copied out, because a char buffer need not be aligned for a dtime_t.
      std::memcpy(&got, fetched.bytes.data(), sizeof got);
      dtime_t want{};
      // dtcvasc reads the text by the qualifier it finds in its target, so this has to be set
      // before the call. The target starts zeroed like the host buffer, which lets memcmp compare
      // the whole structure.
      want.dt_qual = got.dt_qual;
      ASSERT_EQ(dtcvasc(c.text, &want), 0) << what;
      EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << what;
    }
  }
}

// Texts another program stored in a DATETIME column, not in the runtime's
// fixed-width form, are read (or refused) as the full parser reads them.
TEST_F(FetchPathTest, StoredDatetimeTextsOfAnotherShapeGoTheGeneralWay) {
  // Each text departs from the fixed-width form in one way: unpadded month and day, a letter among
  // the digits, a T as separator, a trailing blank, missing seconds, slashes in the date.
  const char *stored[] = {"2024-3-5 10:20:30",    "2024-03-05 1x:20:30", "2024-03-05T10:20:30",
                          "2024-03-05 10:20:30 ", "2024-03-05 10:20",    "2024/03/05 10:20:30"};
  int k = 0;
  for (const char *text : stored) {
    std::string table = "s" + std::to_string(k++);
    exec("create table " + table + " (v datetime year to second)");
    // A well-formed row first, put in through the runtime, so that the UPDATE below has something
    // to overwrite.
    insert_text(table, "2024-03-05 10:20:30");
    sqlite3 *db = nullptr;
    // A second connection, straight to the database file behind fetchdb, writes the text as it
    // stands. An insert through the runtime would convert it to the column's type first.
    ASSERT_EQ(sqlite3_open((dir_ + "/srv/fetchdb.db").c_str(), &db), SQLITE_OK);
    std::string sql = "UPDATE \"" + table + "\" SET v = '" + text + "'";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    // The UPDATE committed by itself, and closing here leaves no other connection on the file when
    // the runtime reads it.
    sqlite3_close(db);
    Host h;
    h.type = SQLDTIME;
    h.len = kYearToSecond;
    h.qual = kYearToSecond;
    Outcome general = select_into(table, h);
    Outcome second;
    Outcome fetched = fetch_into(table, h, &second);
    EXPECT_EQ(fetched.rc, general.rc) << text;
    EXPECT_EQ(fetched.bytes, general.bytes) << text;
    // A refused text must be refused again on the second fetch, when a conversion has already been
    // chosen for the column.
    EXPECT_EQ(second.rc, general.rc) << text;
  }
}

// One cursor stays open throughout while its descriptor changes before the second, third and
// fourth fetch. The rows carry different values, so data left over from an earlier fetch would
// show.
TEST_F(FetchPathTest, DescriptorChangedBetweenFetchesIsHonoured) {
  exec("create table m (i integer, c char(10), d decimal(8,2))");
  exec("insert into m values (1, 'one', 1.5)");
  exec("insert into m values (2, 'two', 2.5)");
  exec("insert into m values (3, 'three', 3.5)");
  exec("insert into m values (4, 'four', 4.5)");
  ifx_cursor_t *sel = prep("sel", "select i, c, d from m order by i");
  ifx_cursor_t *cur = sqli_curs_locate(1, "mc", 0);
  ASSERT_EQ(sqli_curs_decl_dynm(1, cur, nullptr, sel, 0, 0), 0);
  ASSERT_EQ(sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0), 0);
  char a[3][64] = {};
  char b[3][64] = {};
  int16_t ind[3] = {};
  ifx_sqlvar_t vars[3] = {};
  vars[0] = {SQLINT, 0, 4, a[0], &ind[0], nullptr};
  vars[1] = {SQLCHAR, 0, 11, a[1], &ind[1], nullptr};
  vars[2] = {SQLDECIMAL, 0, 0, a[2], &ind[2], nullptr};
  ifx_sqlda_t out{};
  out.sqld = 3;
  out.sqlvar = vars;
  ifx_fetch_spec_t spec{0, fdNext, 0};

  ASSERT_EQ(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, &spec), 0);
  EXPECT_EQ(*reinterpret_cast<int32_t *>(a[0]), 1);
  // A char(10) value comes back padded to its full width: three letters and seven blanks, and the
  // zero fills the eleventh byte.
  EXPECT_STREQ(a[1], "one       ");

  // Other types and lengths for the same columns.
  vars[0].sqltype = SQLCHAR;
  // The integer becomes text padded to the host: "2", three blanks and the zero make up the 5
  // bytes.
  vars[0].sqllen = 5;
  vars[1].sqllen = 3;  // too short: cut, with the length of the value in the indicator
  vars[2].sqltype = SQLFLOAT;
  vars[2].sqllen = 8;
  ASSERT_EQ(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, &spec), 0);
  EXPECT_STREQ(a[0], "2   ");
  EXPECT_STREQ(a[1], "tw");
  // Two characters fit beside the terminator, so an indicator above 2 shows that it holds the
  // length before the cut.
  EXPECT_GT(ind[1], 2);
  EXPECT_EQ(fnsqlca()->sqlwarn.sqlwarn1, 'W');
  double d = 0;
  std::memcpy(&d, a[2], sizeof d);
  // 2.5 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(d, 2.5);

  // The same types again, into other buffers.
  for (int i = 0; i < 3; ++i) vars[i].sqldata = b[i];
  // With room for the whole value again, the indicator must return to 0 and the warning to a
  // blank. Both were set by the fetch before.
  vars[1].sqllen = 11;
  ASSERT_EQ(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, &spec), 0);
  EXPECT_STREQ(b[0], "3   ");
  EXPECT_STREQ(b[1], "three     ");
  EXPECT_EQ(ind[1], 0);
  EXPECT_EQ(fnsqlca()->sqlwarn.sqlwarn1, ' ');
  std::memcpy(&d, b[2], sizeof d);
  EXPECT_EQ(d, 3.5);

  // Fewer entries than columns: the rest are left alone, sqlwarn3 says so.
  std::memset(b, 0, sizeof b);
  // Only the first entry counts now. The buffers were cleared just before, so a write through the
  // second one would be seen in b[1].
  out.sqld = 1;
  ASSERT_EQ(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, &spec), 0);
  EXPECT_STREQ(b[0], "4   ");
  EXPECT_EQ(b[1][0], '\0');
  EXPECT_EQ(fnsqlca()->sqlwarn.sqlwarn3, 'W');
  // The four rows are used up, so the fifth fetch finds none.
  EXPECT_EQ(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, &spec), SQLNOTFOUND);
}

TEST_F(FetchPathTest, FetchClearsWhatTheCallBeforeLeft) {
  exec("create table m (i integer)");
  exec("insert into m values (5)");
  ifx_cursor_t *sel = prep("sel", "select i from m");
  ifx_cursor_t *cur = sqli_curs_locate(1, "mc", 0);
  ASSERT_EQ(sqli_curs_decl_dynm(1, cur, nullptr, sel, 0, 0), 0);
  ASSERT_EQ(sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0), 0);
  // Runs after the open, so its error is what the fetch finds in sqlca.
  ASSERT_EQ(sqli_exec_immed("select nothing from nowhere"), -206);
  ASSERT_NE(fnsqlca()->sqlerrm[0], '\0');
  // Planted by hand, to give the fetch something to clear in these two fields whatever the failed
  // statement put there.
  fnsqlca()->sqlerrd[3] = 99;
  fnsqlca()->sqlwarn.sqlwarn0 = 'W';
  int32_t v = 0;
  ifx_sqlvar_t var{SQLINT, 0, 4, reinterpret_cast<char *>(&v), nullptr, nullptr};
  ifx_sqlda_t out{};
  out.sqld = 1;
  out.sqlvar = &var;
  // Without a fetch specification the cursor moves to the next row. The host has no indicator
  // either, which is fine for a value that is not NULL.
  ASSERT_EQ(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, nullptr), 0);
  EXPECT_EQ(v, 5);
  const ifx_sqlca_t &ca = *fnsqlca();
  EXPECT_EQ(ca.sqlcode, 0);
  EXPECT_EQ(ca.sqlerrm[0], '\0');
  EXPECT_EQ(ca.sqlerrd[1], 0);
  // The count of rows processed: this fetch delivered one.
  EXPECT_EQ(ca.sqlerrd[2], 1);
  EXPECT_EQ(ca.sqlerrd[3], 0);
  // The eight flags lie next to each other as single characters, so they can be compared as one
  // string of blanks.
  EXPECT_EQ(std::string(&ca.sqlwarn.sqlwarn0, 8), std::string(8, ' '));
}

TEST_F(FetchPathTest, HandlesNotLiveAreRefused) {
  exec("create table m (i integer)");
  exec("insert into m values (1)");
  ifx_cursor_t *sel = prep("sel", "select i from m");
  ifx_cursor_t *cur = sqli_curs_locate(1, "gone", 0);
  ASSERT_EQ(sqli_curs_decl_dynm(1, cur, nullptr, sel, 0, 0), 0);
  ASSERT_EQ(sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0), 0);
  int32_t v = 0;
  ifx_sqlvar_t var{SQLINT, 0, 4, reinterpret_cast<char *>(&v), nullptr, nullptr};
  ifx_sqlda_t out{};
  out.sqld = 1;
  out.sqlvar = &var;

  // A statement handle is no cursor; a pointer into a record, or to memory
  // the runtime never handed out, is no handle at all.
  EXPECT_EQ(sqli_curs_fetch(1, sel, nullptr, &out, nullptr, nullptr), -404);
  auto *inside = reinterpret_cast<ifx_cursor_t *>(reinterpret_cast<char *>(cur) + 8);
  EXPECT_EQ(sqli_curs_fetch(1, inside, nullptr, &out, nullptr, nullptr), -404);
  // A copy has the contents of a live cursor at another address, so looking at the fields alone
  // would not tell them apart.
  ifx_cursor_t forged = *cur;
  EXPECT_EQ(sqli_curs_fetch(1, &forged, nullptr, &out, nullptr, nullptr), -404);
  EXPECT_EQ(sqli_curs_fetch(1, nullptr, nullptr, &out, nullptr, nullptr), -404);
  // The refused calls must not have disturbed the real cursor: its only row is still there to be
  // fetched.
  ASSERT_EQ(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, nullptr), 0);

  // Freed, then followed by many new handles: still refused.
  ASSERT_EQ(sqli_curs_free(1, cur), 0);
  EXPECT_EQ(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, nullptr), -404);
  // If a new cursor got the freed address, the old pointer would silently name that cursor. Each
  // round therefore checks that the address is not handed out again, even though the handles are
  // freed at once.
  for (int i = 0; i < 1500; ++i) {
    ifx_cursor_t *other = sqli_curs_locate(1, ("c" + std::to_string(i)).c_str(), 0);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, cur);
    ASSERT_EQ(sqli_curs_free(1, other), 0);
  }
  EXPECT_EQ(sqli_curs_fetch(1, cur, nullptr, &out, nullptr, nullptr), -404);
  EXPECT_EQ(sqli_curs_close(1, cur), -404);
}

}  // namespace
}  // namespace esql_test
