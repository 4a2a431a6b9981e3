// Statements and cursors: parameters and fetches of every type, status
// figures, cursor directions and the error paths, through the C entry
// points alone.
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <vector>

#include "fixture.h"

namespace esql_test {
namespace {

// Host variables a test owns: one buffer per entry.
class Vars {
 public:
  // Count and array pointer are refreshed on every call because adding an entry can reallocate
  // vars_. Call it again after the last add; the result points into this object and is valid no
  // longer than it.
  ifx_sqlda_t *da() {
    da_.sqld = static_cast<int16_t>(vars_.size());
    da_.sqlvar = vars_.data();
    return &da_;
  }
  // len goes into sqllen as given and is independent of sizeof(T): decimals pass a packed
  // precision there, datetimes and intervals their qualifier. The value is copied bytewise, so T
  // has to be trivially copyable. An entry used for output is added the same way, its value being
  // a placeholder that the fetch overwrites.
  template <class T>
  void add(int16_t type, int32_t len, const T &value) {
    auto buf = std::make_unique<char[]>(std::max<std::size_t>(sizeof(T), 64));
    std::memset(buf.get(), 0, std::max<std::size_t>(sizeof(T), 64));
    std::memcpy(buf.get(), &value, sizeof(T));
    push(type, len, std::move(buf));
  }
  // sqllen includes the terminating zero: "abc" gives sqllen 4 in a buffer of 5 bytes. An empty
  // string therefore has length 1 and stays distinct from NULL, which null() builds.
  void text(int16_t type, const std::string &s) {
    auto buf = std::make_unique<char[]>(s.size() + 2);
    std::memcpy(buf.get(), s.c_str(), s.size() + 1);
    push(type, static_cast<int32_t>(s.size() + 1), std::move(buf));
  }
  void null(int16_t type, int32_t len = 8) {
    auto buf = std::make_unique<char[]>(64);
    std::memset(buf.get(), 0, 64);
    // The null pattern differs from type to type, so rsetnull has to write it; zeroed bytes alone
    // would be an ordinary 0 in an integer.
    rsetnull(type, buf.get());
    push(type, len, std::move(buf));
  }
  void loc(int16_t type, const std::string &bytes) {
    auto buf = std::make_unique<char[]>(sizeof(ifx_loc_t));
    std::memset(buf.get(), 0, sizeof(ifx_loc_t));
    auto *l = reinterpret_cast<ifx_loc_t *>(buf.get());
    l->loc_loctype = LOCMEMORY;
    l->loc_type = type;
    // The bytes are stored before their address is taken. A vector of strings would move its
    // elements when it grows, and a short string keeps its characters inside the string object, so
    // locators added earlier would dangle; a list leaves its elements in place.
    blobs_.push_back(bytes);
    l->loc_buffer = blobs_.back().data();
    l->loc_size = static_cast<int32_t>(bytes.size());
    l->loc_bufsize = static_cast<int32_t>(bytes.size());
    push(type, sizeof(ifx_loc_t), std::move(buf));
  }
  // Entries count from 0 in the order they were added. Tests read fetched values through this
  // pointer too, since output lands in the same buffer.
  char *data(int i) { return vars_[static_cast<std::size_t>(i)].sqldata; }

 private:
  void push(int16_t type, int32_t len, std::unique_ptr<char[]> buf) {
    ifx_sqlvar_t v{};
    v.sqltype = type;
    v.sqllen = len;
    // The address is taken before buf is moved into bufs_, as the moved-from pointer is null
    // afterwards. The heap array itself stays where it is, so sqldata remains valid even when
    // bufs_ grows.
    v.sqldata = buf.get();
    vars_.push_back(v);
    bufs_.push_back(std::move(buf));
  }
  ifx_sqlda_t da_{};
  std::vector<ifx_sqlvar_t> vars_;
  std::vector<std::unique_ptr<char[]>> bufs_;
  std::list<std::string> blobs_;  // stable addresses
};

// A described result with value storage allocated as the package does
// (character lengths + 1, locators with loc_bufsize -1).
struct Described {
  // Null until sqli_describe_stmt fills it through &out.da; allocate() and data() need it set.
  ifx_sqlda_t *da = nullptr;
  std::vector<std::unique_ptr<char[]>> bufs;
  // The descriptor came from the library and goes back through ifx_free_sqlda. The value buffers
  // belong to bufs, whose members are destroyed after this body has run, so sqldata does not
  // dangle before the descriptor is gone.
  ~Described() { ifx_free_sqlda(da); }
  // Run it once, after the describe and before the first fetch: every run lengthens the character
  // columns by one and appends new buffers.
  void allocate() {
    for (int i = 0; i < da->sqld; ++i) {
      ifx_sqlvar_t &v = da->sqlvar[i];
      std::size_t n;
      switch (v.sqltype) {
        case SQLCHAR:
        case SQLVCHAR:
        case SQLNCHAR:
        case SQLNVCHAR:
          // Makes room for the terminating zero. A char(10) is described with length 10 and
          // becomes 11, enough for ten blank-padded characters and the zero.
          v.sqllen += 1;
          n = static_cast<std::size_t>(v.sqllen);
          break;
        case SQLBYTES:
        case SQLTEXT:
          n = sizeof(ifx_loc_t);
          break;
        default:
          // For some types sqllen is no byte count. A decimal(8,2) packs it as 8 * 256 + 2 = 2050,
          // which merely makes the buffer larger than needed, while a 4-byte integer is raised to
          // 64.
          n = std::max<std::size_t>(static_cast<std::size_t>(v.sqllen), 64);
          break;
      }
      bufs.push_back(std::make_unique<char[]>(n));
      std::memset(bufs.back().get(), 0, n);
      v.sqldata = bufs.back().get();
      if (v.sqltype == SQLBYTES || v.sqltype == SQLTEXT) {
        auto *l = reinterpret_cast<ifx_loc_t *>(v.sqldata);
        l->loc_loctype = LOCMEMORY;
        // With -1 the library allocates the memory for the value during the fetch, so the tests
        // read loc_buffer and loc_size afterwards and supply no buffer themselves.
        l->loc_bufsize = -1;
      }
    }
  }
  char *data(int i) const { return da->sqlvar[i].sqldata; }
};

class StatementTest : public ServerTest {
 protected:
  // Several tests rely on this database being logged but not ANSI: transactions can be begun, a
  // duplicate key gives -268, and an update that matches no row returns 0.
  // ForUpdateCursorLocksAgainstAnotherConnection opens it again by its name.
  void SetUp() override {
    ServerTest::SetUp();
    connect_and_create("stmts", "log");
  }
  // The name identifies the statement, so preparing another text under a name already in use gives
  // back the same handle. A failure is recorded with the SQL text and the null handle is still
  // returned to the test.
  ifx_cursor_t *prep(const char *name, const std::string &sql) {
    ifx_cursor_t *s = sqli_prep(1, name, sql.c_str(), nullptr, nullptr, -1, 1, 0);
    EXPECT_NE(s, nullptr) << sql << ": " << sqlcode() << " " << fnsqlca()->sqlerrm;
    return s;
  }
  // Executes without a cursor: in supplies the question marks, out receives the single row of a
  // select. A select that finds nothing returns SQLNOTFOUND.
  int run(ifx_cursor_t *s, ifx_sqlda_t *in, ifx_sqlda_t *out = nullptr) {
    return sqli_exec(1, s, in, nullptr, nullptr, out, nullptr, nullptr, 0);
  }
  // A select cursor declared with flags and opened.
  ifx_cursor_t *open_cursor(const char *name, ifx_cursor_t *stmt, int flags,
                            ifx_sqlda_t *in = nullptr) {
    // The handle has to be located by name before it can be declared, and declared before it is
    // opened. Parameters in in are bound at the open; fetches afterwards pass none.
    ifx_cursor_t *c = sqli_curs_locate(1, name, 0);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(sqli_curs_decl_dynm(1, c, name, stmt, flags, 0), 0) << sqlcode();
    EXPECT_EQ(sqli_curs_open(1, c, in, nullptr, nullptr, 0, 0), 0) << sqlcode();
    return c;
  }
  int fetch(ifx_cursor_t *c, ifx_sqlda_t *out, int dir = fdNext, int val = 0) {
    // The initialiser takes val before dir, the reverse of this method's parameters. val is the
    // row number for fdAbsolute and the signed distance for fdRelative; with fdNext the tests
    // leave it 0.
    ifx_fetch_spec_t spec{val, dir, 0};
    return sqli_curs_fetch(1, c, nullptr, out, nullptr, &spec);
  }
};

dec_t dec(const char *text) {
  dec_t d{};
  deccvasc(text, static_cast<int>(std::strlen(text)), &d);
  return d;
}
// dectoasc pads its 40 characters with blanks and writes no terminator. The zeroed buffer of 64
// supplies one, and the blanks are stripped so that 12.35 compares equal to plain text. With -1
// the value itself decides how many decimals appear.
std::string dec_text(const dec_t *d) {
  char buf[64] = {};
  dectoasc(d, buf, 40, -1);
  std::string s = buf;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The column order is a contract with both round-trip tests: they bind by position, and treat
// position 6 as the serial and positions 10 and 11 as the byte and text columns.
constexpr const char *kAllTypes =
    "create table all_types (c char(10), s smallint, i integer, f float, sf smallfloat, "
    "d decimal(8,2), sr serial, dt date, m money(10,2), dtm datetime year to second, b byte, tx "
    "text, "
    "vc varchar(20), iv interval day(3) to second, nc nchar(10), nvc nvarchar(20))";

// Binds one value per column, then describes, fetches and compares by position. Several inputs are
// chosen to come back changed or to be easily lost: a decimal with one digit too many, a short
// char, trailing blanks, an embedded zero byte and an empty string.
TEST_F(StatementTest, EverySixteenTypesRoundTrip) {
  exec(kAllTypes);
  ifx_cursor_t *ins = prep("ins", "insert into all_types values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  int32_t day = 0;
  ASSERT_EQ(rstrdate("12/24/2020", &day), 0);
  dtime_t dt{};
  // The qualifier is set before dtcvasc runs, because the parser reads the text by it; the same
  // goes for in_qual and incvasc below.
  dt.dt_qual = TU_DTENCODE(TU_YEAR, TU_SECOND);
  ASSERT_EQ(dtcvasc("2021-03-04 05:06:07", &dt), 0);
  intrvl_t iv{};
  iv.in_qual = TU_IENCODE(3, TU_DAY, TU_SECOND);
  ASSERT_EQ(incvasc("12 03:04:05", &iv), 0);
  Vars in;
  in.text(SQLCHAR, "abc");
  in.add<int16_t>(SQLSMINT, 2, -12);
  in.add<int32_t>(SQLINT, 4, 123456);
  in.add<double>(SQLFLOAT, 8, 3.25);
  in.add<float>(SQLSMFLOAT, 4, 1.5f);
  in.add<dec_t>(SQLDECIMAL, PRECMAKE(8, 2), dec("12.345"));
  // Zero asks for the next serial value, which is 1 in a new table; that value is checked in
  // sqlerrd[1] and again in the fetched row.
  in.add<int32_t>(SQLSERIAL, 4, 0);
  in.add<int32_t>(SQLDATE, 4, day);
  in.add<dec_t>(SQLMONEY, PRECMAKE(10, 2), dec("99.99"));
  in.add<dtime_t>(SQLDTIME, dt.dt_qual, dt);
  // The explicit length 3 is needed because the data starts with a zero byte; built from the bare
  // literal, the string would be empty.
  in.loc(SQLBYTES, std::string("\x00\x01\xff", 3));
  in.loc(SQLTEXT, "long text");
  // The two trailing blanks must survive in a varchar, whereas "abc" in the char(10) column comes
  // back padded with seven blanks.
  in.text(SQLVCHAR, "var  ");
  in.add<intrvl_t>(SQLINTERVAL, iv.in_qual, iv);
  in.text(SQLNCHAR, "n");
  in.text(SQLNVCHAR, "");
  ASSERT_EQ(run(ins, in.da()), 0) << sqlcode() << " " << fnsqlca()->sqlerrm;
  EXPECT_EQ(fnsqlca()->sqlerrd[1], 1);  // the serial
  EXPECT_EQ(fnsqlca()->sqlerrd[2], 1);

  ifx_cursor_t *sel = prep("sel", "select * from all_types");
  Described out;
  ASSERT_EQ(sqli_describe_stmt(1, sel, &out.da, 0), SQ_SELECT);
  ASSERT_NE(out.da, nullptr);
  ASSERT_EQ(out.da->sqld, 16);
  const int16_t types[] = {SQLCHAR,   SQLSMINT,    SQLINT,   SQLFLOAT, SQLSMFLOAT, SQLDECIMAL,
                           SQLSERIAL, SQLDATE,     SQLMONEY, SQLDTIME, SQLBYTES,   SQLTEXT,
                           SQLVCHAR,  SQLINTERVAL, SQLNCHAR, SQLNVCHAR};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out.da->sqlvar[i].sqltype, types[i]) << i;
  EXPECT_STREQ(out.da->sqlvar[0].sqlname, "c");
  EXPECT_EQ(out.da->sqlvar[0].sqllen, 10);
  // Comes after the check of sqllen 10 above, since allocating raises that length to 11, and
  // before the fetch, which writes through sqldata.
  out.allocate();
  ifx_cursor_t *cur = open_cursor("cur", sel, 0);
  ASSERT_EQ(fetch(cur, out.da), 0) << sqlcode() << " " << fnsqlca()->sqlerrm;
  EXPECT_STREQ(out.data(0), "abc       ");
  EXPECT_EQ(*reinterpret_cast<int16_t *>(out.data(1)), -12);
  EXPECT_EQ(*reinterpret_cast<int32_t *>(out.data(2)), 123456);
  EXPECT_EQ(*reinterpret_cast<double *>(out.data(3)), 3.25);
  EXPECT_EQ(*reinterpret_cast<float *>(out.data(4)), 1.5f);
  EXPECT_EQ(dec_text(reinterpret_cast<dec_t *>(out.data(5))), "12.35");  // rounded to the scale
  EXPECT_EQ(*reinterpret_cast<int32_t *>(out.data(6)), 1);
  EXPECT_EQ(*reinterpret_cast<int32_t *>(out.data(7)), day);
  EXPECT_EQ(dec_text(reinterpret_cast<dec_t *>(out.data(8))), "99.99");
  char text[64] = {};
  ASSERT_EQ(dttoasc(reinterpret_cast<dtime_t *>(out.data(9)), text), 0);
  EXPECT_STREQ(text, "2021-03-04 05:06:07");
  auto *b = reinterpret_cast<ifx_loc_t *>(out.data(10));
  // Asserted rather than expected because the next line reads exactly three bytes from loc_buffer.
  ASSERT_EQ(b->loc_size, 3);
  EXPECT_EQ(std::string(b->loc_buffer, 3), std::string("\x00\x01\xff", 3));
  auto *t = reinterpret_cast<ifx_loc_t *>(out.data(11));
  EXPECT_EQ(std::string(t->loc_buffer, static_cast<std::size_t>(t->loc_size)), "long text");
  EXPECT_STREQ(out.data(12), "var  ");
  ASSERT_EQ(intoasc(reinterpret_cast<intrvl_t *>(out.data(13)), text), 0);
  // The interval was declared with three digits for days, so 12 is printed with a leading blank.
  EXPECT_STREQ(text, " 12 03:04:05");
  EXPECT_STREQ(out.data(14), "n         ");
  EXPECT_STREQ(out.data(15), "");
  EXPECT_EQ(risnull(SQLNVCHAR, out.data(15)), 0);  // empty, not NULL
  EXPECT_EQ(fetch(cur, out.da), SQLNOTFOUND);
  EXPECT_EQ(sqlcode(), SQLNOTFOUND);
}

TEST_F(StatementTest, NullOfEveryTypeRoundTrips) {
  exec(kAllTypes);
  ifx_cursor_t *ins = prep("ins", "insert into all_types values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  const int16_t types[] = {SQLCHAR,  SQLSMINT,    SQLINT,   SQLFLOAT, SQLSMFLOAT, SQLDECIMAL,
                           SQLINT,   SQLDATE,     SQLMONEY, SQLDTIME, SQLBYTES,   SQLTEXT,
                           SQLVCHAR, SQLINTERVAL, SQLNCHAR, SQLNVCHAR};
  Vars in;
  for (int16_t ty : types) {
    // sqld equals the number of entries added so far, so 6 marks the serial's position. The type
    // alone would not do, as the integer column at position 2 has the same one. The serial gets 0,
    // asking for a generated value, because it is not tested as NULL.
    if (ty == SQLINT && in.da()->sqld == 6) {
      in.add<int32_t>(SQLSERIAL, 4, 0);
      continue;
    }
    if (ty == SQLBYTES || ty == SQLTEXT) {
      in.loc(ty, "");
      // A locator shows NULL by its indicator, not by a pattern in the data, so rsetnull is not
      // used here. loc() has just added the entry, which makes it the last, at sqld - 1.
      reinterpret_cast<ifx_loc_t *>(in.data(in.da()->sqld - 1))->loc_indicator = -1;
      continue;
    }
    in.null(ty);
  }
  ASSERT_EQ(run(ins, in.da()), 0) << sqlcode() << " " << fnsqlca()->sqlerrm;
  ifx_cursor_t *sel = prep("sel", "select * from all_types");
  Described out;
  ASSERT_EQ(sqli_describe_stmt(1, sel, &out.da, 0), SQ_SELECT);
  out.allocate();
  ifx_cursor_t *cur = open_cursor("cur", sel, 0);
  ASSERT_EQ(fetch(cur, out.da), 0) << sqlcode();
  for (int i = 0; i < 16; ++i) {
    if (i == 6) continue;  // the serial got its value
    ifx_sqlvar_t &v = out.da->sqlvar[i];
    // The check mirrors the input: locators are asked for their indicator, the other types through
    // risnull.
    if (v.sqltype == SQLBYTES || v.sqltype == SQLTEXT) {
      EXPECT_EQ(reinterpret_cast<ifx_loc_t *>(v.sqldata)->loc_indicator, -1) << i;
    } else {
      EXPECT_EQ(risnull(v.sqltype, v.sqldata), 1) << i;
    }
  }
}

TEST_F(StatementTest, StatusFiguresAfterInsertUpdateDeleteAndOpen) {
  exec("create table items (id serial, name char(10))");
  ifx_cursor_t *ins = prep("ins", "insert into items (id, name) values (0, ?)");
  for (const char *n : {"a", "b", "c"}) {
    Vars in;
    in.text(SQLCHAR, n);
    ASSERT_EQ(run(ins, in.da()), 0);
  }
  // The three inserts passed 0 for id and received 1, 2 and 3. sqlerrd[1] carries the last serial,
  // sqlerrd[2] the number of rows handled and sqlerrd[5] the rowid.
  EXPECT_EQ(fnsqlca()->sqlerrd[1], 3);
  EXPECT_EQ(fnsqlca()->sqlerrd[2], 1);
  EXPECT_GT(fnsqlca()->sqlerrd[5], 0);
  exec("insert into items values (10, 'x')");
  exec("insert into items (name) values ('y')");
  EXPECT_EQ(fnsqlca()->sqlerrd[1], 11);  // an explicit value raises the counter
  // Ids 1 and 2 match, so two rows are counted. The delete below matches just id 11, as 10 itself
  // is not greater than 10.
  exec("update items set name = 'z' where id < 3");
  EXPECT_EQ(fnsqlca()->sqlerrd[2], 2);
  exec("delete from items where id > 10");
  EXPECT_EQ(fnsqlca()->sqlerrd[2], 1);
  EXPECT_EQ(sqli_exec_immed("update items set name = 'q' where id = 99"), 0);  // not ANSI: no 100
  EXPECT_EQ(fnsqlca()->sqlerrd[2], 0);
  ifx_cursor_t *sel = prep("sel", "select id from items where id = ?");
  Vars p;
  p.add<int32_t>(SQLINT, 4, 99);
  int32_t id = 0;
  Vars out;
  out.add<int32_t>(SQLINT, 4, id);
  EXPECT_EQ(run(sel, p.da(), out.da()), SQLNOTFOUND);
}

// Creating the database makes it the current one, so the table lands in it. In ANSI mode touching
// no row reports SQLNOTFOUND, where the logged database of the previous test returned 0. The table
// is empty, so even a delete without a where clause removes nothing.
TEST_F(StatementTest, AnsiUpdateTouchingNoRowIsNotFound) {
  exec("create database ansistat with log mode ansi");
  exec("create table t (a integer)");
  EXPECT_EQ(sqli_exec_immed("update t set a = 1 where a = 2"), SQLNOTFOUND);
  EXPECT_EQ(sqli_exec_immed("delete from t"), SQLNOTFOUND);
}

TEST_F(StatementTest, ScrollCursorMovesInEveryDirection) {
  exec("create table n (a integer)");
  for (int i = 1; i <= 5; ++i) exec("insert into n values (" + std::to_string(i * 10) + ")");
  ifx_cursor_t *sel = prep("sel", "select a from n order by a");
  int32_t a = 0;
  Vars out;
  out.add<int32_t>(SQLINT, 4, a);
  ifx_cursor_t *cur = open_cursor("scr", sel, CURSOR_SCROLL | CURSOR_HOLD);
  struct Step {
    // rc is the expected return code, with 100 meaning no such row, and rowno the position
    // afterwards. A failed move leaves the cursor where it was: fdNext on row 5 gives 100, and the
    // following fdPrevious delivers row 4, value 40. fdRelative counts from the current row: from
    // 3, +2 reaches 5, and -4 then reaches 1.
    int dir, val, rc, value, rowno;
  } steps[] = {
      {fdNext, 0, 0, 10, 1},       {fdNext, 0, 0, 20, 2},     {fdLast, 0, 0, 50, 5},
      {fdNext, 0, 100, 50, 5},     {fdPrevious, 0, 0, 40, 4}, {fdFirst, 0, 0, 10, 1},
      {fdPrevious, 0, 100, 10, 1}, {fdAbsolute, 3, 0, 30, 3}, {fdRelative, 2, 0, 50, 5},
      {fdRelative, -4, 0, 10, 1},  {fdCurrent, 0, 0, 10, 1},  {fdAbsolute, 9, 100, 10, 1},
  };
  for (const Step &s : steps) {
    *reinterpret_cast<int32_t *>(out.data(0)) = -1;
    EXPECT_EQ(fetch(cur, out.da(), s.dir, s.val), s.rc) << s.dir << "/" << s.val;
    // The buffer was set to -1 before the fetch, so a value left over from the previous step
    // cannot pass. After a failed move value is not compared, just the code and the position.
    if (s.rc == 0) {
      EXPECT_EQ(*reinterpret_cast<int32_t *>(out.data(0)), s.value) << s.dir << "/" << s.val;
    }
    EXPECT_EQ(cur->cur_rowno, s.rowno) << s.dir << "/" << s.val;
  }
}

// The refused directions must not disturb the cursor: after six calls answered with -482 the next
// fetch still delivers row 2. Closing and opening again starts the result over at row 1 without a
// new declaration.
TEST_F(StatementTest, NormalCursorOnlyMovesForward) {
  exec("create table n (a integer)");
  exec("insert into n values (1)");
  exec("insert into n values (2)");
  ifx_cursor_t *sel = prep("sel", "select a from n order by a");
  Vars out;
  out.add<int32_t>(SQLINT, 4, 0);
  ifx_cursor_t *cur = open_cursor("fwd", sel, CURSOR_HOLD);
  EXPECT_EQ(fetch(cur, out.da()), 0);
  EXPECT_EQ(cur->cur_rowno, 1);
  for (int dir : {fdPrevious, fdFirst, fdLast, fdRelative, fdAbsolute, fdCurrent})
    EXPECT_EQ(fetch(cur, out.da(), dir, 1), -482) << dir;
  EXPECT_EQ(fetch(cur, out.da()), 0);  // still usable, still in order
  EXPECT_EQ(*reinterpret_cast<int32_t *>(out.data(0)), 2);
  EXPECT_EQ(cur->cur_rowno, 2);
  EXPECT_EQ(fetch(cur, out.da()), SQLNOTFOUND);
  ASSERT_EQ(sqli_curs_close(1, cur), 0);
  EXPECT_EQ(fetch(cur, out.da()), -400);  // fetch on a cursor not open
  ASSERT_EQ(sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(fetch(cur, out.da()), 0);
  EXPECT_EQ(*reinterpret_cast<int32_t *>(out.data(0)), 1);
}

// Freed handles are passed on purpose, so the runtime has to recognise them and answer -404. If
// fresh received gone's address, the describe on gone would meet a valid statement and the check
// would mean nothing.
TEST_F(StatementTest, HandlesUsedAfterFreeAreRefused) {
  exec("create table m (a integer)");
  ifx_cursor_t *gone = prep("gone", "select a from m");
  ASSERT_EQ(sqli_curs_free(1, gone), 0);
  ifx_cursor_t *fresh = prep("fresh", "select a from m");
  EXPECT_NE(fresh, gone);  // a freed handle is not handed out again soon
  EXPECT_EQ(sqli_describe_stmt(1, gone, nullptr, 0), -404);
  exec("create table n (a integer)");
  ifx_cursor_t *sel = prep("sel", "select a from n");
  ifx_cursor_t *cur = open_cursor("c1", sel, 0);
  // The cursor is freed before its statement, and both are tried after their own free: fetch and
  // close on the cursor, execute and describe on the statement.
  ASSERT_EQ(sqli_curs_free(1, cur), 0);
  Vars out;
  out.add<int32_t>(SQLINT, 4, 0);
  EXPECT_EQ(fetch(cur, out.da()), -404);
  EXPECT_EQ(sqli_curs_close(1, cur), -404);
  ASSERT_EQ(sqli_curs_free(1, sel), 0);
  EXPECT_EQ(run(sel, nullptr), -404);
  EXPECT_EQ(sqli_describe_stmt(1, sel, nullptr, 0), -404);
  EXPECT_EQ(sqli_mt_free("nosuch"), -404);
  exec("insert into n values (1)");  // the connection goes on
}

// Equal texts under different names give separate handles, and both insert a row. Preparing p1
// again keeps its handle but replaces the text, so executing it now counts the two rows.
TEST_F(StatementTest, SameTextPreparedAgainReusesTheStatement) {
  exec("create table n (a integer)");
  ifx_cursor_t *a = prep("p1", "insert into n values (?)");
  ifx_cursor_t *b = prep("p2", "insert into n values (?)");
  ASSERT_NE(a, b);
  Vars in;
  in.add<int32_t>(SQLINT, 4, 5);
  EXPECT_EQ(run(a, in.da()), 0);
  EXPECT_EQ(run(b, in.da()), 0);
  ifx_cursor_t *again = prep("p1", "select count(*) from n");  // same id: a new text behind it
  EXPECT_EQ(again, a);
  Vars out;
  out.add<int32_t>(SQLINT, 4, 0);
  EXPECT_EQ(run(again, nullptr, out.da()), 0);
  EXPECT_EQ(*reinterpret_cast<int32_t *>(out.data(0)), 2);
}

struct BadBind {
  const char *what;
  const char *column;  // declared type of t.v
  int code;
  // Adds the single faulty value. A plain function pointer is enough because the lambdas in the
  // case list capture nothing.
  void (*fill)(Vars &);
};

// Named in the test's title by its what; gtest would print the raw bytes.
void PrintTo(const BadBind &c, std::ostream *os) { *os << c.what; }

class BindErrorTest : public StatementTest, public ::testing::WithParamInterface<BadBind> {};

// The column type and the bound value come from the case. After the refused insert a NULL goes
// into the same table through the same connection; a count of exactly 1 then shows that the failed
// one left no row behind.
TEST_P(BindErrorTest, ReturnsTheConversionErrorAndLeavesTheConnectionUsable) {
  const BadBind &c = GetParam();
  exec(std::string("create table t (v ") + c.column + ")");
  ifx_cursor_t *ins = prep("ins", "insert into t values (?)");
  Vars in;
  c.fill(in);
  EXPECT_EQ(run(ins, in.da()), c.code) << c.what;
  EXPECT_EQ(sqlcode(), c.code);
  EXPECT_NE(message(c.code).find('\n'), std::string::npos);
  exec("insert into t values (null)");
  ifx_cursor_t *cnt = prep("cnt", "select count(*) from t");
  Vars out;
  out.add<int32_t>(SQLINT, 4, 0);
  ASSERT_EQ(run(cnt, nullptr, out.da()), 0);
  EXPECT_EQ(*reinterpret_cast<int32_t *>(out.data(0)), 1) << "nothing half-inserted";
}

// The codes separate the ways a value can fail: "hello" is no date at all, while 13/01/2020 has
// the shape of one but no such month. decimal(5,2) leaves three digits before the point and
// 12345.6 needs five; 40000 is above the smallint limit of 32767.
INSTANTIATE_TEST_SUITE_P(
    Cases, BindErrorTest,
    ::testing::Values(
        BadBind{"no date", "date", -1218, [](Vars &v) { v.text(SQLCHAR, "hello"); }},
        BadBind{"bad month", "date", -1205, [](Vars &v) { v.text(SQLCHAR, "13/01/2020"); }},
        BadBind{"too many digits", "decimal(5,2)", -1226,
                [](Vars &v) { v.add<dec_t>(SQLDECIMAL, PRECMAKE(10, 2), dec("12345.6")); }},
        BadBind{"not numeric", "integer", -1213, [](Vars &v) { v.text(SQLCHAR, "12x"); }},
        BadBind{"smallint range", "smallint", -1214,
                [](Vars &v) { v.add<int32_t>(SQLINT, 4, 40000); }},
        BadBind{"unknown type code", "integer", -1260, [](Vars &v) { v.add<int32_t>(77, 4, 1); }},
        BadBind{"bad datetime", "datetime year to second", -1263,
                [](Vars &v) { v.text(SQLCHAR, "2020-13-01 00:00:00"); }}),
    [](const ::testing::TestParamInfo<BadBind> &tp) {
      // gtest accepts letters, digits and underscores in a parameter name, so "bad month" becomes
      // bad_month. The results must stay distinct, as duplicate names are refused.
      std::string n = tp.param.what;
      for (char &ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST_F(StatementTest, ServerErrorsAreMapped) {
  exec("create table u (a integer not null, b char(3) unique)");
  exec("insert into u values (1, 'x')");
  // 'x' is already stored in the unique column b. The SQL code is paired with the ISAM code -100,
  // which names the duplicate key underneath it.
  EXPECT_EQ(sqli_exec_immed("insert into u values (2, 'x')"), -268);  // logged database
  EXPECT_EQ(isam(), -100);
  EXPECT_EQ(sqli_exec_immed("insert into u values (null, 'y')"), -391);
  EXPECT_NE(message(-391).find("a"), std::string::npos);
  EXPECT_EQ(sqli_exec_immed("select * from nosuch"), -206);
  EXPECT_NE(message(-206).find("nosuch"), std::string::npos);
}

TEST_F(StatementTest, FloatIntoDecimalIsRoundedToTheScale) {
  exec("create table d (v decimal(8,2))");
  ifx_cursor_t *ins = prep("ins", "insert into d values (?)");
  Vars in;
  // Lies slightly above the midpoint between 2.67 and 2.68. Plain 2.675 has no exact double and
  // would sit just below it, leaving the result to the representation.
  in.add<double>(SQLFLOAT, 8, 2.675001);
  ASSERT_EQ(run(ins, in.da()), 0);
  ifx_cursor_t *sel = prep("sel", "select v from d");
  Vars out;
  out.add<double>(SQLFLOAT, 8, 0.0);
  ASSERT_EQ(run(sel, nullptr, out.da()), 0);
  EXPECT_EQ(*reinterpret_cast<double *>(out.data(0)), 2.68);
}

TEST_F(StatementTest, CharIntoDateColumnReadsDbdate) {
  exec("create table d (v date)");
  put("DBDATE=DMY4.");
  ifx_cursor_t *ins = prep("ins_dmy", "insert into d values (?)");
  Vars in;
  in.text(SQLCHAR, "24.12.2020");
  ASSERT_EQ(run(ins, in.da()), 0) << sqlcode();
  // Put back before rstrdate, which reads its text by DBDATE as well and could not take 12/24/2020
  // under DMY4. The stored day is unaffected, as the insert has already converted it.
  put("DBDATE=MDY4/");
  ifx_cursor_t *sel = prep("sel", "select v from d");
  Vars out;
  out.add<int32_t>(SQLDATE, 4, 0);
  ASSERT_EQ(run(sel, nullptr, out.da()), 0);
  int32_t want = 0;
  ASSERT_EQ(rstrdate("12/24/2020", &want), 0);
  EXPECT_EQ(*reinterpret_cast<int32_t *>(out.data(0)), want);
}

// One prepared INSERT executed again after each change of the settings:
// every execution reads the text by the settings then in force.
TEST_F(StatementTest, PreparedDateTextFollowsEachSettingChange) {
  // Every text in the list means 24 December 2020, written for the setting beside it. One count
  // over that day at the end therefore checks all executions: a text read by an earlier setting
  // would fail or give another day.
  exec("create table d (n integer, v date)");
  ifx_cursor_t *ins = prep("ins_dates", "insert into d values (?, ?)");
  struct Case {
    const char *setting, *text;
  } cases[] = {{"DBDATE=DMY4.", "24.12.2020"},
               {"DBDATE=MDY4/", "12/24/2020"},
               {"DBDATE=Y4MD-", "2020-12-24"},
               {"DBDATE=", "12/24/2020"},  // empty: the default MDY4/
               {"DBDATE=DMY2.", "24.12.20"}};
  int n = 0;
  for (const Case &c : cases) {
    put(c.setting);
    Vars in;
    in.add<int32_t>(SQLINT, 4, ++n);
    in.text(SQLCHAR, c.text);
    ASSERT_EQ(run(ins, in.da()), 0) << c.setting << " " << c.text << ": " << sqlcode();
  }
  // The last case leaves DMY2. in force, under which the text below would not be read as month,
  // day, year.
  put("DBDATE=MDY4/");
  int32_t want = 0;
  ASSERT_EQ(rstrdate("12/24/2020", &want), 0);
  ifx_cursor_t *sel = prep("sel_dates", "select count(*) from d where v = ?");
  Vars in;
  in.add<int32_t>(SQLDATE, 4, want);
  Vars out;
  out.add<int32_t>(SQLINT, 4, 0);
  ASSERT_EQ(run(sel, in.da(), out.da()), 0) << sqlcode();
  EXPECT_EQ(*reinterpret_cast<int32_t *>(out.data(0)), n);
}

TEST_F(StatementTest, ForUpdateCursorLocksAgainstAnotherConnection) {
  exec("create table acct (id integer, bal integer)");
  exec("insert into acct values (1, 100)");
  // The transaction keeps the lock on the fetched row until the commit further down; the other
  // connection's update is tried in between.
  ASSERT_EQ(sqli_trans_begin(), 0);
  ifx_cursor_t *sel = prep("sel", "select id, bal from acct for update");
  Vars out;
  out.add<int32_t>(SQLINT, 4, 0);
  out.add<int32_t>(SQLINT, 4, 0);
  ifx_cursor_t *cur = open_cursor("upd", sel, 0);
  ASSERT_EQ(fetch(cur, out.da()), 0);
  // Opening makes the new connection current. It names a server but no database, so stmts has to
  // be opened separately before the table can be reached.
  ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", "other", nullptr, 0), 0);
  ASSERT_EQ(sqli_db_open("stmts", 0), 0);
  int rc = sqli_exec_immed("update acct set bal = 0 where id = 1");
  // The row is locked by the other connection's cursor: -346 reports the failed update and -107
  // the locked record behind it.
  EXPECT_EQ(rc, -346);
  EXPECT_EQ(isam(), -107);
  // The cursor upd belongs to con1, so that connection must be current again for where current of.
  // Its commit releases the lock, and the update refused before then succeeds.
  ASSERT_EQ(sqli_connect_set(0, "con1", 0), 0);
  exec("update acct set bal = bal + 1 where current of upd");
  ASSERT_EQ(sqli_trans_commit(), 0);
  ASSERT_EQ(sqli_connect_set(0, "other", 0), 0);
  EXPECT_EQ(sqli_exec_immed("update acct set bal = 0 where id = 1"), 0);
}

// Each listed code must give a text that ends in a newline. The list mixes SQL codes, ISAM codes
// such as -107 and the positive 100. An unknown code must return nonzero instead of an empty
// message.
TEST_F(StatementTest, MessagesExistForTheCodesTheRuntimeGives) {
  for (int code :
       {-201,  -206,  -213,  -239,  -243,  -244,   -255,  -256,  -263,  -268,  -271,  -284,
        -329,  -330,  -346,  -349,  -354,  -391,   -400,  -404,  -410,  -439,  -451,  -481,
        -482,  -535,  -674,  -908,  -1211, -1213,  -1214, -1215, -1218, -1226, -1260, -1263,
        -1279, -1802, -1803, -1811, -1813, -79716, -100,  -107,  -111,  -154,  100}) {
    char buf[2048] = {};
    EXPECT_EQ(rgetmsg(code, buf, sizeof buf), 0) << code;
    std::string m = buf;
    ASSERT_FALSE(m.empty()) << code;
    EXPECT_EQ(m.back(), '\n') << code;
  }
  char buf[64] = {};
  EXPECT_NE(rgetmsg(-77777, buf, sizeof buf), 0);
}

}  // namespace
}  // namespace esql_test

namespace esql_test {
namespace {

// The values fill their columns to the edge: 9999.9 uses all five digits of decimal(5,1), and the
// 30-digit number in x exceeds what a double can carry. The last column has no declared scale, so
// 1e-5 must not be rounded away.
TEST_F(StatementTest, DecimalsComeBackWithTheirDigits) {
  exec("create table d (v decimal(12,2), w decimal(5,1), x decimal(30,10), y decimal)");
  const char *rows[][4] = {
      {"0", "0", "0", "0"},
      {"-1.5", "-0.5", "12345678901234567890.0123456789", "1e-5"},
      {"1234567890.12", "9999.9", "-0.0000000001", "-123.456"},
      {"0.01", "0.1", "1", "3.14159265358979"},
  };
  ifx_cursor_t *ins = prep("ins", "insert into d values (?, ?, ?, ?)");
  for (auto &r : rows) {
    Vars in;
    for (const char *t : r) in.add<dec_t>(SQLDECIMAL, 0, dec(t));
    ASSERT_EQ(run(ins, in.da()), 0) << r[0] << " " << sqlcode();
  }
  // Ordering by rowid returns the rows as inserted, which lets the second loop walk the same array
  // in step with the fetches.
  ifx_cursor_t *sel = prep("sel", "select v, w, x, y from d order by rowid");
  Vars out;
  for (int i = 0; i < 4; ++i) out.add<dec_t>(SQLDECIMAL, 0, dec_t{});
  ifx_cursor_t *cur = open_cursor("dc", sel, 0);
  for (auto &r : rows) {
    ASSERT_EQ(fetch(cur, out.da()), 0);
    for (int i = 0; i < 4; ++i) {
      dec_t want = dec(r[i]);
      // deccmp compares by value, so the digits may be stored differently as long as the number is
      // equal.
      EXPECT_EQ(deccmp(reinterpret_cast<dec_t *>(out.data(i)), &want), 0)
          << r[i] << " came back as " << dec_text(reinterpret_cast<dec_t *>(out.data(i)));
    }
  }
}

}  // namespace
}  // namespace esql_test

namespace esql_test {
namespace {

// A table is made per case, dt0 to dt5, because the column type changes. The qualifier has to
// describe the same fields as the column: it steers the parsing, the binding and the output. Leap
// day without a year, year 1 and five fraction digits are the edge values.
TEST_F(StatementTest, DatetimesOfEveryShapeComeBackAsWritten) {
  struct Case {
    const char *column;
    int16_t qual;
    const char *text;
  } cases[] = {
      {"datetime year to second", TU_DTENCODE(TU_YEAR, TU_SECOND), "2024-03-05 10:20:30"},
      {"datetime year to fraction(3)", TU_DTENCODE(TU_YEAR, TU_F3), "1999-12-31 23:59:59.125"},
      {"datetime hour to minute", TU_DTENCODE(TU_HOUR, TU_MINUTE), "00:00"},
      {"datetime month to day", TU_DTENCODE(TU_MONTH, TU_DAY), "02-29"},
      {"datetime year to day", TU_DTENCODE(TU_YEAR, TU_DAY), "0001-01-01"},
      {"datetime second to fraction(5)", TU_DTENCODE(TU_SECOND, TU_F5), "07.00001"},
  };
  int k = 0;
  for (const Case &c : cases) {
    std::string table = "dt" + std::to_string(k++);
    exec("create table " + table + " (v " + c.column + ")");
    dtime_t in{};
    in.dt_qual = c.qual;
    ASSERT_EQ(dtcvasc(c.text, &in), 0) << c.text;
    ifx_cursor_t *ins = prep("ins", "insert into " + table + " values (?)");
    Vars vin;
    vin.add<dtime_t>(SQLDTIME, c.qual, in);
    ASSERT_EQ(run(ins, vin.da()), 0) << c.text << " " << sqlcode();
    ifx_cursor_t *sel = prep("sel", "select v from " + table);
    Vars out;
    out.add<dtime_t>(SQLDTIME, c.qual, dtime_t{});
    ASSERT_EQ(run(sel, nullptr, out.da()), 0) << c.text;
    auto *got = reinterpret_cast<dtime_t *>(out.data(0));
    char text[64] = {};
    ASSERT_EQ(dttoasc(got, text), 0);
    EXPECT_STREQ(text, c.text);
    // Stricter than the text comparison: the whole dec_t must match, unused bytes included. That
    // works because both sides start zeroed, in by its initialiser and the output buffer by
    // Vars::add.
    EXPECT_EQ(std::memcmp(&got->dt_dec, &in.dt_dec, sizeof(dec_t)), 0)
        << c.text << ": same digits as parsed";
  }
}

}  // namespace
}  // namespace esql_test

#include "esql/procedure.h"

namespace esql_test {
namespace {

TEST_F(StatementTest, RegisteredProcedureReturnsRowsThroughACursor) {
  esql::register_procedure(
      "count_up", {{SQLINT, 4, "n"}, {SQLCHAR, 8, "label"}},
      [](const std::vector<esql::ProcedureValue> &args) {
        std::vector<esql::ProcedureRow> rows;
        // The bound parameter, 3 here, decides the number of rows; the cells of a row follow the
        // order of the registered columns.
        for (int64_t i = 1; i <= args.at(0).integer; ++i)
          rows.push_back(
              {esql::ProcedureValue::of(i), esql::ProcedureValue::of("row" + std::to_string(i))});
        return rows;
      });
  ifx_cursor_t *st = prep("proc", "execute procedure count_up(?)");
  Described out;
  // The describe is answered from the registered columns, before a parameter has been bound, which
  // is why the buffers can be allocated ahead of the open.
  ASSERT_EQ(sqli_describe_stmt(1, st, &out.da, 0), SQ_EXECPROC);
  ASSERT_EQ(out.da->sqld, 2);
  EXPECT_STREQ(out.da->sqlvar[1].sqlname, "label");
  out.allocate();
  Vars in;
  in.add<int32_t>(SQLINT, 4, 3);
  ifx_cursor_t *cur = open_cursor("pc", st, 0, in.da());
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(fetch(cur, out.da), 0) << i;
    EXPECT_EQ(*reinterpret_cast<int32_t *>(out.data(0)), i);
    // The column is a char of length 8, so the four characters of "row1" are followed by four
    // blanks.
    EXPECT_EQ(std::string(out.data(1)), "row" + std::to_string(i) + "    ");
  }
  EXPECT_EQ(fetch(cur, out.da), SQLNOTFOUND);
  // The statement and cursor outlive the registration, yet the next open gives -674: the procedure
  // is looked up again when the cursor is opened, not just when the text is prepared.
  esql::unregister_procedure("count_up");
  EXPECT_EQ(sqli_curs_open(1, cur, in.da(), nullptr, nullptr, 0, 0), -674);
}

}  // namespace
}  // namespace esql_test

namespace esql_test {
namespace {

TEST_F(StatementTest, ProcedureWithoutArgumentsOpensWithoutADescriptor) {
  esql::register_procedure(
      "two_rows", {{SQLINT, 4, "n"}}, [](const std::vector<esql::ProcedureValue> &) {
        return std::vector<esql::ProcedureRow>{{esql::ProcedureValue::of(int64_t{1})},
                                               {esql::ProcedureValue::of(int64_t{2})}};
      });
  for (const char *text : {"execute procedure two_rows()"}) {
    ifx_cursor_t *st = prep("proc0", text);
    Described out;
    ASSERT_EQ(sqli_describe_stmt(1, st, &out.da, 0), SQ_EXECPROC) << text;
    out.allocate();
    // The null descriptor is the point of the test: with no question mark in the text, the open
    // must work without one.
    ifx_cursor_t *cur = open_cursor("pc0", st, 0, nullptr);
    ASSERT_EQ(fetch(cur, out.da), 0) << text;
    EXPECT_EQ(*reinterpret_cast<int32_t *>(out.data(0)), 1);
    ASSERT_EQ(fetch(cur, out.da), 0) << text;
    EXPECT_EQ(fetch(cur, out.da), SQLNOTFOUND) << text;
    sqli_curs_close(1, cur);
    sqli_curs_free(1, cur);
  }
  // Registering names no connection, so it is undone by hand here; closing and freeing the cursor
  // does not remove it.
  esql::unregister_procedure("two_rows");
}

}  // namespace
}  // namespace esql_test
