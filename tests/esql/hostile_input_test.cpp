// Input a careless or hostile caller gives: values too large to store,
// descriptors that lie about their entries.  Each is an error, never a
// crash and never a silent NULL.
#include <sys/mman.h>

#include <cstring>
#include <string>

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
