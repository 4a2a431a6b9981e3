// A scroll cursor keeps the rows it has read in memory only up to a budget
// (ZERK2_SCROLL_MEMORY) and the rest in an unlinked file in TMPDIR: moving
// over such a cursor in every direction must give, byte for byte, what the
// same moves give with every row in memory, the file must go with the
// cursor, and a file that cannot be made must be a clear error that loses
// no row.
#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "esql/procedure.h"
#include "fixture.h"

namespace esql_test {
namespace {

constexpr int kRows = 240;

// Output storage for a described result, as the package allocates it
// (character lengths + 1, locators with loc_bufsize -1), each entry with an
// indicator, and the whole row read back as bytes.
class Fetched {
 public:
  explicit Fetched(ifx_cursor_t *stmt) {
    EXPECT_GE(sqli_describe_stmt(1, stmt, &da_, 0), 0) << sqlcode();
    inds_.resize(static_cast<std::size_t>(da_->sqld));
    for (int i = 0; i < da_->sqld; ++i) {
      ifx_sqlvar_t &v = da_->sqlvar[i];
      bool text = v.sqltype == SQLCHAR || v.sqltype == SQLVCHAR;
      bool loc = v.sqltype == SQLBYTES || v.sqltype == SQLTEXT;
      if (text) v.sqllen += 1;
      std::size_t n = loc ? sizeof(ifx_loc_t) : std::max<std::size_t>(v.sqllen, 64);
      bufs_.push_back(std::vector<char>(n, 0));
      v.sqldata = bufs_.back().data();
      v.sqlind = &inds_[static_cast<std::size_t>(i)];
      if (loc) {
        auto *l = reinterpret_cast<ifx_loc_t *>(v.sqldata);
        l->loc_loctype = LOCMEMORY;
        l->loc_bufsize = -1;
      }
    }
  }
  ~Fetched() { ifx_free_sqlda(da_); }
  Fetched(const Fetched &) = delete;
  Fetched &operator=(const Fetched &) = delete;
  ifx_sqlda_t *da() { return da_; }
  // Every entry's indicator and bytes; a locator's value, not its pointer.
  std::string bytes() const {
    std::string out;
    for (int i = 0; i < da_->sqld; ++i) {
      const ifx_sqlvar_t &v = da_->sqlvar[i];
      out += "|" + std::to_string(*v.sqlind) + ":";
      if (v.sqltype == SQLBYTES || v.sqltype == SQLTEXT) {
        const auto *l = reinterpret_cast<const ifx_loc_t *>(v.sqldata);
        out += std::to_string(l->loc_indicator) + "/" + std::to_string(l->loc_size) + "/";
        if (l->loc_indicator != -1 && l->loc_size > 0)
          out.append(l->loc_buffer, static_cast<std::size_t>(l->loc_size));
      } else if (v.sqltype == SQLCHAR || v.sqltype == SQLVCHAR) {
        out.append(v.sqldata, strnlen(v.sqldata, static_cast<std::size_t>(v.sqllen)));
      } else {
        out.append(v.sqldata, static_cast<std::size_t>(rtypmsize(v.sqltype, v.sqllen)));
      }
    }
    return out;
  }

 private:
  ifx_sqlda_t *da_ = nullptr;
  std::vector<std::vector<char>> bufs_;
  std::vector<int16_t> inds_;
};

struct Move {
  int dir, val;
};

// A walk forward past the end, back past the start, and jumps both ways.
std::vector<Move> walk() {
  std::vector<Move> m;
  for (int i = 0; i <= kRows; ++i) m.push_back({fdNext, 0});
  for (int i = 0; i <= kRows; ++i) m.push_back({fdPrevious, 0});
  const Move jumps[] = {{fdLast, 0},        {fdCurrent, 0},    {fdFirst, 0},      {fdAbsolute, 200},
                        {fdRelative, -150}, {fdRelative, 100}, {fdAbsolute, 7},   {fdCurrent, 0},
                        {fdAbsolute, 0},    {fdAbsolute, 999}, {fdRelative, 500}, {fdLast, 0},
                        {fdPrevious, 0},    {fdAbsolute, 1},   {fdRelative, 239}, {fdNext, 0}};
  m.insert(m.end(), std::begin(jumps), std::end(jumps));
  return m;
}

// The value of BYTE column b in row i: binary bytes, some rows long enough
// to pass a small budget on their own.
std::string blob_of(int i) {
  std::string b(static_cast<std::size_t>(i % 5 == 0 ? 3000 + i : i % 40), '\0');
  for (std::size_t k = 0; k < b.size(); ++k) b[k] = static_cast<char>((k * 7 + i) & 0xFF);
  return b;
}

class ScrollStoreTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    tmp_ = dir_ + "/tmp";
    std::filesystem::create_directory(tmp_);
    put("TMPDIR=" + tmp_);
    connect_and_create("spill", "log");
    exec(
        "create table t (id integer, c char(12), v varchar(30), d decimal(18,4), "
        "dt datetime year to fraction(3), b byte, x text)");
    ifx_cursor_t *ins = sqli_prep(1, "ins", "insert into t values (?, ?, ?, ?, ?, ?, ?)", nullptr,
                                  nullptr, -1, 1, 0);
    ASSERT_NE(ins, nullptr) << sqlcode();
    exec("begin work");
    for (int i = 1; i <= kRows; ++i) insert(ins, i);
    exec("commit work");
    sqli_curs_free(1, ins);
  }
  void TearDown() override {
    put("ZERK2_SCROLL_MEMORY=");
    put("TMPDIR=");
    ServerTest::TearDown();
  }

  // Row i, every seventh column value NULL in turn.
  void insert(ifx_cursor_t *ins, int i) {
    std::string texts[] = {std::to_string(i), "c" + std::to_string(i),
                           std::string(static_cast<std::size_t>(i % 25), 'v'),
                           std::to_string(i * 1234567) + "." + std::to_string(i % 10000),
                           "2026-12-" + std::to_string(10 + i % 18) +
                               " 10:11:" + std::to_string(10 + i % 50) + ".123"};
    std::string blob = blob_of(i);
    std::string text = "text of row " + std::to_string(i) + std::string(i % 3 ? 0 : 500, 't');
    ifx_sqlvar_t vars[7] = {};
    int16_t inds[7] = {};
    ifx_loc_t locs[2] = {};
    for (int k = 0; k < 7; ++k) {
      inds[k] = k > 0 && (i + k) % 7 == 0 ? -1 : 0;  // id is never NULL
      vars[k].sqlind = &inds[k];
      if (k < 5) {
        vars[k].sqltype = SQLCHAR;
        vars[k].sqllen = static_cast<int32_t>(texts[k].size() + 1);
        vars[k].sqldata = texts[k].data();
        continue;
      }
      ifx_loc_t &l = locs[k - 5];
      std::string &s = k == 5 ? blob : text;
      l.loc_loctype = LOCMEMORY;
      l.loc_type = k == 5 ? SQLBYTES : SQLTEXT;
      l.loc_indicator = inds[k];
      l.loc_buffer = s.data();
      l.loc_size = l.loc_bufsize = static_cast<int32_t>(s.size());
      vars[k].sqltype = l.loc_type;
      vars[k].sqllen = sizeof l;
      vars[k].sqldata = reinterpret_cast<char *>(&l);
    }
    ifx_sqlda_t in{};
    in.sqld = 7;
    in.sqlvar = vars;
    ASSERT_EQ(sqli_exec(1, ins, &in, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0)
        << i << ": " << sqlcode() << " " << fnsqlca()->sqlerrm;
  }

  // The outcome of every move: code, cur_rowno and the row's bytes.
  std::vector<std::string> moves(ifx_cursor_t *cur, Fetched &row) {
    std::vector<std::string> seen;
    for (const Move &m : walk()) {
      ifx_fetch_spec_t spec{m.val, m.dir, 0};
      int rc = sqli_curs_fetch(1, cur, nullptr, row.da(), nullptr, &spec);
      seen.push_back(std::to_string(m.dir) + "/" + std::to_string(m.val) + " -> " +
                     std::to_string(rc) + " @" + std::to_string(cur->cur_rowno) +
                     (rc == 0 ? row.bytes() : std::string()));
    }
    return seen;
  }

  // The descriptors open on files in TMPDIR (the store's file shows there,
  // marked deleted).
  int files_in_tmp() const {
    int n = 0;
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      std::string target = std::filesystem::read_symlink(e.path(), ec).string();
      if (!ec && target.rfind(tmp_ + "/", 0) == 0) ++n;
    }
    return n;
  }

  std::string tmp_;
};

TEST_F(ScrollStoreTest, RowsPastTheBudgetMoveAsRowsInMemory) {
  const char *query = "select * from t order by id";
  std::vector<std::string> in_memory;
  {
    ifx_cursor_t *st = sqli_prep(1, "s0", query, nullptr, nullptr, -1, 1, 0);
    ASSERT_NE(st, nullptr);
    Fetched row(st);
    ifx_cursor_t *cur = sqli_curs_locate(1, "c0", 0);
    ASSERT_EQ(sqli_curs_decl_dynm(1, cur, "c0", st, CURSOR_SCROLL, 0), 0);
    ASSERT_EQ(sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0), 0);
    in_memory = moves(cur, row);
    EXPECT_EQ(files_in_tmp(), 0) << "the default budget holds these rows";
    sqli_curs_free(1, cur);
    sqli_curs_free(1, st);
  }
  ASSERT_NE(in_memory[10].find(" -> 0 @11|"), std::string::npos) << in_memory[10];

  // 0: every row in the file; 6000: a few rows in memory, the rest in it.
  for (const char *budget : {"0", "6000"}) {
    SCOPED_TRACE(budget);
    put(std::string("ZERK2_SCROLL_MEMORY=") + budget);
    ifx_cursor_t *st = sqli_prep(1, "s1", query, nullptr, nullptr, -1, 1, 0);
    ASSERT_NE(st, nullptr);
    Fetched row(st);
    ifx_cursor_t *cur = sqli_curs_locate(1, "c1", 0);
    ASSERT_EQ(sqli_curs_decl_dynm(1, cur, "c1", st, CURSOR_SCROLL, 0), 0);
    for (int round = 0; round < 2; ++round) {  // the second OPEN starts a fresh store
      ASSERT_EQ(sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0), 0);
      std::vector<std::string> spilled = moves(cur, row);
      ASSERT_EQ(spilled.size(), in_memory.size());
      for (std::size_t k = 0; k < spilled.size(); ++k)
        ASSERT_TRUE(spilled[k] == in_memory[k])  // rows are long: the start is enough to tell
            << "move " << k << ": " << spilled[k].substr(0, 60) << " against "
            << in_memory[k].substr(0, 60);
      EXPECT_EQ(files_in_tmp(), 1);
      EXPECT_TRUE(std::filesystem::is_empty(tmp_)) << "the file has no name";
      if (round == 0) {
        EXPECT_EQ(sqli_curs_close(1, cur), 0);
        EXPECT_EQ(files_in_tmp(), 0) << "CLOSE ends the file";
      }
    }
    EXPECT_EQ(sqli_curs_free(1, cur), 0);
    EXPECT_EQ(files_in_tmp(), 0) << "FREE of an open cursor ends the file";
    sqli_curs_free(1, st);
  }
}

// A procedure's rows are kept the same way, for scroll and normal cursors.
TEST_F(ScrollStoreTest, ProcedureRowsPastTheBudget) {
  esql::register_procedure(
      "many_rows", {{SQLINT, 4, "n"}, {SQLVCHAR, 40, "label"}},
      [](const std::vector<esql::ProcedureValue> &) {
        std::vector<esql::ProcedureRow> rows;
        for (int64_t i = 1; i <= kRows; ++i)
          rows.push_back({esql::ProcedureValue::of(i),
                          esql::ProcedureValue::of("label " + std::to_string(i))});
        return rows;
      });
  put("ZERK2_SCROLL_MEMORY=0");
  ifx_cursor_t *st =
      sqli_prep(1, "p", "execute procedure many_rows(?)", nullptr, nullptr, -1, 1, 0);
  int32_t arg = 0;
  ifx_sqlvar_t arg_var{};
  ifx_sqlda_t in{};
  describe_int_output(in, arg_var, arg);
  ASSERT_NE(st, nullptr) << sqlcode();
  Fetched row(st);
  auto n = [&] { return *reinterpret_cast<int32_t *>(row.da()->sqlvar[0].sqldata); };
  auto label = [&] { return std::string(row.da()->sqlvar[1].sqldata); };
  struct Case {
    int flags;
    std::vector<Move> moves;
    std::vector<int> rows;  // 0: SQLNOTFOUND
  } cases[] = {
      {0, {{fdNext, 0}, {fdNext, 0}, {fdNext, 0}}, {1, 2, 3}},
      {CURSOR_SCROLL,
       {{fdLast, 0}, {fdAbsolute, 120}, {fdPrevious, 0}, {fdFirst, 0}, {fdPrevious, 0}},
       {kRows, 120, 119, 1, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    ifx_cursor_t *cur = sqli_curs_locate(1, "pc", 0);
    ASSERT_EQ(sqli_curs_decl_dynm(1, cur, "pc", st, c.flags, 0), 0);
    ASSERT_EQ(sqli_curs_open(1, cur, &in, nullptr, nullptr, 0, 0), 0) << sqlcode();
    for (std::size_t k = 0; k < c.moves.size(); ++k) {
      ifx_fetch_spec_t spec{c.moves[k].val, c.moves[k].dir, 0};
      int rc = sqli_curs_fetch(1, cur, nullptr, row.da(), nullptr, &spec);
      if (c.rows[k] == 0) {
        EXPECT_EQ(rc, SQLNOTFOUND) << k;
        continue;
      }
      ASSERT_EQ(rc, 0) << k;
      EXPECT_EQ(n(), c.rows[k]) << k;
      EXPECT_EQ(label(), "label " + std::to_string(c.rows[k])) << k;
    }
    EXPECT_EQ(files_in_tmp(), 1);
    sqli_curs_free(1, cur);
    EXPECT_EQ(files_in_tmp(), 0);
  }
  sqli_curs_free(1, st);
  esql::unregister_procedure("many_rows");
}

// TMPDIR names no directory (or a file): the fetch that needs the file is
// the system's error naming the place, rows before it still come, and once
// the place exists the same fetch goes on with the row it could not keep.
TEST_F(ScrollStoreTest, NoPlaceForTheFileIsAResourceError) {
  struct Case {
    const char *what;
    int code;
  } cases[] = {{"missing", -ENOENT}, {"file", -ENOTDIR}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string place = dir_ + "/" + c.what;
    if (std::string(c.what) == "file") std::ofstream(place) << "x";
    put("TMPDIR=" + place);
    put("ZERK2_SCROLL_MEMORY=6000");
    ifx_cursor_t *st =
        sqli_prep(1, "s2", "select id, b from t order by id", nullptr, nullptr, -1, 1, 0);
    ASSERT_NE(st, nullptr);
    Fetched row(st);
    ifx_cursor_t *cur = sqli_curs_locate(1, "c2", 0);
    ASSERT_EQ(sqli_curs_decl_dynm(1, cur, "c2", st, CURSOR_SCROLL, 0), 0);
    ASSERT_EQ(sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0), 0);
    int id = 0;
    int rc = 0;
    for (; id < kRows && (rc = sqli_curs_fetch(1, cur, nullptr, row.da(), nullptr, nullptr)) == 0;)
      id = *reinterpret_cast<int32_t *>(row.da()->sqlvar[0].sqldata);
    ASSERT_EQ(rc, c.code) << "after row " << id;
    EXPECT_EQ(sqlcode(), c.code);
    EXPECT_EQ(isam(), c.code);
    EXPECT_EQ(std::string(fnsqlca()->sqlerrm), place);
    EXPECT_GT(id, 0) << "rows within the budget come";
    EXPECT_EQ(cur->cur_rowno, id) << "a failed fetch does not move";

    ifx_fetch_spec_t first{0, fdFirst, 0};
    EXPECT_EQ(sqli_curs_fetch(1, cur, nullptr, row.da(), nullptr, &first), 0);
    EXPECT_EQ(*reinterpret_cast<int32_t *>(row.da()->sqlvar[0].sqldata), 1);

    std::filesystem::remove(place);
    std::filesystem::create_directory(place);
    tmp_ = place;
    ifx_fetch_spec_t at{id + 1, fdAbsolute, 0};
    ASSERT_EQ(sqli_curs_fetch(1, cur, nullptr, row.da(), nullptr, &at), 0) << sqlcode();
    EXPECT_EQ(*reinterpret_cast<int32_t *>(row.da()->sqlvar[0].sqldata), id + 1);
    const auto *l = reinterpret_cast<const ifx_loc_t *>(row.da()->sqlvar[1].sqldata);
    if (l->loc_indicator != -1) {
      EXPECT_EQ(std::string(l->loc_buffer, static_cast<std::size_t>(l->loc_size)), blob_of(id + 1));
    }
    EXPECT_EQ(files_in_tmp(), 1);
    sqli_curs_free(1, cur);
    EXPECT_EQ(files_in_tmp(), 0);
    sqli_curs_free(1, st);
  }
}

}  // namespace
}  // namespace esql_test
