// Input a careless or hostile caller gives: values too large to store,
// descriptors that lie about their entries.  Each is an error, never a
// crash and never a silent NULL.
#include <pthread.h>
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "session.h"

using namespace esql_test;

namespace {

class HostileInputTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    connect_and_create("hostile", "log");
    exec("create table blobs (id integer, b byte, t text)");
  }
};

// A mapping of zero pages: as large as asked, but never touched unless read.
class Untouched {
 public:
  explicit Untouched(std::size_t n) : n_(n) {
    p_ = ::mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  ~Untouched() {
    if (p_ != MAP_FAILED) ::munmap(p_, n_);
  }
  Untouched(const Untouched &) = delete;
  Untouched &operator=(const Untouched &) = delete;
  char *data() const { return p_ == MAP_FAILED ? nullptr : static_cast<char *>(p_); }

 private:
  std::size_t n_;
  void *p_;
};

TEST_F(HostileInputTest, ByteOrTextTooLargeToStoreIsRefusedAndNothingStored) {
  constexpr std::size_t kSize = (std::size_t{1} << 30) + 1;  // beyond SQLite's largest value
  Untouched big(kSize);
  ASSERT_NE(big.data(), nullptr);
  for (int16_t type : {int16_t{SQLBYTES}, int16_t{SQLTEXT}}) {
    const char *sql = type == SQLBYTES ? "insert into blobs (id, b) values (1, ?)"
                                       : "insert into blobs (id, t) values (1, ?)";
    ifx_cursor_t *st = sqli_prep(1, "ins", sql, nullptr, nullptr, -1, 1, 0);
    ASSERT_NE(st, nullptr) << sqlcode();
    ifx_loc_t loc{};
    loc.loc_loctype = LOCMEMORY;
    loc.loc_type = type;
    loc.loc_buffer = big.data();
    loc.loc_size = static_cast<int32_t>(kSize);
    loc.loc_bufsize = static_cast<int32_t>(kSize);
    ifx_sqlvar_t var{};
    var.sqltype = type;
    var.sqllen = sizeof loc;
    var.sqldata = reinterpret_cast<char *>(&loc);
    ifx_sqlda_t in{};
    in.sqld = 1;
    in.sqlvar = &var;
    EXPECT_EQ(sqli_exec(1, st, &in, nullptr, nullptr, nullptr, nullptr, nullptr, 0), -271) << type;
    EXPECT_EQ(isam(), -27) << type;
    EXPECT_EQ(query("select count(*) from blobs"), "0") << type;
  }
}

// Each entry point that reads a descriptor the application built.
TEST_F(HostileInputTest, DescriptorWithoutItsEntriesIsRefused) {
  exec("create table t (a integer)");
  exec("insert into t values (1)");
  ifx_sqlda_t lying{};
  lying.sqld = 3;
  lying.sqlvar = nullptr;
  ifx_sqlda_t negative{};
  negative.sqld = -1;
  ifx_cursor_t *ins = sqli_prep(1, "ins", "insert into t values (?)", nullptr, nullptr, -1, 1, 0);
  ifx_cursor_t *one = sqli_prep(1, "one", "select a from t", nullptr, nullptr, -1, 1, 0);
  ifx_cursor_t *sel =
      sqli_prep(1, "sel", "select a from t where a = ?", nullptr, nullptr, -1, 1, 0);
  ASSERT_TRUE(ins && one && sel);
  for (ifx_sqlda_t *bad : {&lying, &negative}) {
    EXPECT_EQ(sqli_exec(1, ins, bad, nullptr, nullptr, nullptr, nullptr, nullptr, 0), -254);
    EXPECT_EQ(sqli_exec(1, one, nullptr, nullptr, nullptr, bad, nullptr, nullptr, 0), -254);
    ifx_cursor_t *cur = sqli_curs_locate(1, "c_in", 0);
    ASSERT_EQ(sqli_curs_decl_dynm(1, cur, "c_in", sel, 0, 0), 0);
    EXPECT_EQ(sqli_curs_open(1, cur, bad, nullptr, nullptr, 0, 0), -254);
    ASSERT_EQ(sqli_curs_decl_dynm(1, cur, "c_in", one, 0, 0), 0);
    ASSERT_EQ(sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(sqli_curs_fetch(1, cur, nullptr, bad, nullptr, nullptr), -254);
    EXPECT_EQ(sqli_curs_close(1, cur), 0);
  }
  EXPECT_EQ(query("select count(*) from t"), "1");
}

}  // namespace

// ---- Deep nesting and long chains ---------------------------------------------------

namespace {

std::string repeat(const std::string &s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string nested(const std::string &open, const std::string &core, const std::string &close,
                   int n) {
  return repeat(open, n) + core + repeat(close, n);
}

struct NestCase {
  const char *what;
  std::string sql;
};

std::vector<NestCase> deep_cases(int n) {
  return {
      {"parentheses", "select " + nested("(", "1", ")", n) + " from systables where tabid = 1"},
      {"function calls",
       "select " + nested("abs(", "1", ")", n) + " from systables where tabid = 1"},
      {"NOT", "select tabid from systables where " + repeat("not ", n) + "tabid = 1"},
      {"unary minus", "select " + repeat("- ", n) + "1 from systables where tabid = 1"},
      {"subqueries", "select tabid from systables where tabid = " +
                         nested("(select ", "1", " from systables where tabid = 1)", n)},
      {"derived tables", "select * from " + nested("(select * from ", "systables", ") as d", n)},
  };
}

}  // namespace

TEST_F(HostileInputTest, DeepNestingIsTooComplexNotACrash) {
  for (const NestCase &c : deep_cases(10000)) {
    EXPECT_EQ(sqli_exec_immed(c.sql.c_str()), -362) << c.what;
    EXPECT_NE(message(-362).find("too complex"), std::string::npos);
    EXPECT_EQ(sqli_prep(1, "deep", c.sql.c_str(), nullptr, nullptr, -1, 1, 0), nullptr) << c.what;
    EXPECT_EQ(sqlcode(), -362) << c.what;
  }
  // Nesting a statement really uses still works.
  EXPECT_EQ(query("select " + nested("(", "1", ")", 20) + " from systables where tabid = 1"), "1");
  EXPECT_EQ(query("select " + nested("abs(", "-1", ")", 20) + " from systables where tabid = 1"),
            "1");
}

// A host application's worker thread may have a small stack: the limit is a
// count of levels, not whatever the stack holds.  Sanitizer builds and
// unoptimised ones make every frame several times larger, and get a stack as
// many times larger.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
#define ZERK2_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZERK2_TEST_SANITIZED 1
#endif
#endif
// Sanitizers and unoptimised builds give each parser frame several times the
// stack of a release build.
#if defined(ZERK2_TEST_SANITIZED) || !defined(__OPTIMIZE__)
constexpr std::size_t kSmallStack = 4 * 512 * 1024;
#else
constexpr std::size_t kSmallStack = 512 * 1024;
#endif

TEST_F(HostileInputTest, DeepNestingHoldsOnASmallStack) {
  struct Run {
    std::vector<NestCase> cases = deep_cases(3000);
    std::vector<int> codes;
  } run;
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, kSmallStack), 0);
  pthread_t th;
  ASSERT_EQ(pthread_create(
                &th, &attr,
                [](void *arg) -> void * {
                  auto *r = static_cast<Run *>(arg);
                  ifx_cursor_t *st = nullptr;
                  for (const NestCase &c : r->cases) {
                    st = sqli_prep(1, "deep", c.sql.c_str(), nullptr, nullptr, -1, 1, 0);
                    r->codes.push_back(st ? 0 : sqlcode());
                  }
                  return nullptr;
                },
                &run),
            0);
  pthread_join(th, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_EQ(run.codes.size(), run.cases.size());
  for (std::size_t i = 0; i < run.codes.size(); ++i)
    EXPECT_EQ(run.codes[i], -362) << run.cases[i].what;
}

// Generated SQL meets long chains every day (a filter built from a list):
// they are written flat, parenthesized only where precedence needs it.
TEST_F(HostileInputTest, LongChainsOfTenThousandTermsRun) {
  exec("create table nums (n integer, d decimal(8,2), c char(4))");
  for (int i = 1; i <= 5; ++i)
    exec("insert into nums values (" + std::to_string(i) + ", 0.10, 'c" + std::to_string(i) + "')");
  constexpr int kTerms = 10000;
  std::string ors, ands, plus, decs, minus = "20000", cat;
  for (int i = 1; i <= kTerms; ++i) {
    ors += (i > 1 ? " or n = " : "n = ") + std::to_string(i % 3 == 0 ? i : -i);
    ands += (i > 1 ? " and n < " : "n < ") + std::to_string(kTerms + i);
    plus += i > 1 ? " + 1" : "1";
    decs += i > 1 ? " + d" : "d";
    minus += i % 2 ? " - 3" : " + 1";
    cat += i > 1 ? " || 'x'" : "'x'";
  }
  struct Chain {
    const char *what;
    std::string sql;
    std::string rows;
  } chains[] = {
      {"OR", "select n from nums where " + ors + " order by n", "3"},
      {"AND", "select count(*) from nums where " + ands, "5"},
      {"+", "select " + plus + " from nums where n = 1", "10000"},
      {"+ of DECIMAL", "select " + decs + " from nums where n = 1", "1000"},
      {"- and +", "select " + minus + " from nums where n = 1", "10000"},
      {"||", "select length(" + cat + ") from nums where n = 1", "10000"},
  };
  for (const Chain &c : chains) EXPECT_EQ(query(c.sql), c.rows) << c.what;
}

// Precedence decides where parentheses go, and the server's order of
// operations holds in what SQLite reads.
TEST_F(HostileInputTest, OperatorsKeepTheServersPrecedence) {
  struct Case {
    const char *expr;
    const char *value;
  } cases[] = {{"10 - 4 - 3", "3"},    {"10 - (4 - 3)", "9"},      {"10 - (4 + 3)", "3"},
               {"2 * 3 + 4", "10"},    {"2 * (3 + 4)", "14"},      {"2 + 3 * 4", "14"},
               {"20 / 2 * 5", "50"},   {"1 + 2 || 'x'", "3x"},     {"'x' || 1 + 2", "x3"},
               {"- (3 - 5) * 2", "4"}, {"(1 + 2) * (3 + 4)", "21"}};
  for (const Case &c : cases)
    EXPECT_EQ(query(std::string("select ") + c.expr + " from systables where tabid = 1"), c.value)
        << c.expr;
  // Long sums keep their order of subtraction in every part of the tree.
  std::string sum = "0";
  int expected = 0;
  for (int i = 1; i <= 1500; ++i) {
    sum += (i % 3 ? " - " : " + ") + std::to_string(i);
    expected += i % 3 ? -i : i;
  }
  EXPECT_EQ(query("select " + sum + " from systables where tabid = 1"), std::to_string(expected));
}
