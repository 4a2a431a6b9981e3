// session.h: helpers that drive statements and cursors through the C entry
// points and read every result column as text, for the lock and dialect
// tests.
#ifndef ZERK2_TESTS_ESQL_SESSION_H
#define ZERK2_TESTS_ESQL_SESSION_H

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixture.h"

namespace esql_test {

// Output host variables: one CHAR buffer per described column, so any type
// comes back in its text form.
class TextRow {
 public:
  explicit TextRow(int columns) : bufs_(static_cast<std::size_t>(columns)), vars_(bufs_.size()) {
    for (std::size_t i = 0; i < bufs_.size(); ++i) {
      bufs_[i] = std::make_unique<char[]>(kWidth);
      vars_[i] = ifx_sqlvar_t{};
      vars_[i].sqltype = CCHARTYPE;
      vars_[i].sqllen = kWidth;
      vars_[i].sqldata = bufs_[i].get();
      vars_[i].sqlind = &inds_[i % kMaxInd];
    }
    da_.sqld = static_cast<int16_t>(vars_.size());
    da_.sqlvar = vars_.data();
  }
  ifx_sqlda_t *da() { return &da_; }
  // The row as "a|b|c", trailing blanks cut, NULL as "<null>".
  std::string text() const {
    std::string out;
    for (std::size_t i = 0; i < vars_.size(); ++i) {
      if (i) out += '|';
      if (*vars_[i].sqlind < 0) {
        out += "<null>";
        continue;
      }
      std::string v = bufs_[i].get();
      while (!v.empty() && v.back() == ' ') v.pop_back();
      out += v;
    }
    return out;
  }

 private:
  static constexpr int kWidth = 128;
  static constexpr std::size_t kMaxInd = 32;
  std::vector<std::unique_ptr<char[]>> bufs_;
  std::vector<ifx_sqlvar_t> vars_;
  int16_t inds_[kMaxInd] = {};
  ifx_sqlda_t da_{};
};

// Runs a SELECT through prepare, describe, a cursor and fetches; returns the
// rows as text lines joined by ";".  On an error returns "error <code>/<isam>".
inline std::string query(const std::string &sql, const char *cursor = "q_cur") {
  ifx_cursor_t *st = sqli_prep(1, "q_stmt", sql.c_str(), nullptr, nullptr, -1, 1, 0);
  auto failed = [] { return "error " + std::to_string(sqlcode()) + "/" + std::to_string(isam()); };
  if (st == nullptr) return failed();
  ifx_sqlda_t *desc = nullptr;
  if (sqli_describe_stmt(1, st, &desc, 0) < 0) return failed();
  int ncols = desc ? desc->sqld : 0;
  ifx_free_sqlda(desc);
  ifx_cursor_t *cur = sqli_curs_locate(1, cursor, 0);
  if (sqli_curs_decl_dynm(1, cur, cursor, st, 0, 0) != 0) return failed();
  if (sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0) != 0) return failed();
  TextRow row(ncols);
  std::string out;
  for (;;) {
    int rc = sqli_curs_fetch(1, cur, nullptr, row.da(), nullptr, nullptr);
    if (rc == SQLNOTFOUND) break;
    if (rc != 0) {
      std::string e = failed();
      sqli_curs_close(1, cur);
      return e;
    }
    if (!out.empty()) out += ';';
    out += row.text();
  }
  sqli_curs_close(1, cur);
  sqli_curs_free(1, cur);
  sqli_curs_free(1, st);
  return out;
}

// A cursor the test keeps open and fetches from row by row.
class OpenCursor {
 public:
  OpenCursor(const std::string &name, const std::string &sql, int flags = 0) : name_(name) {
    stmt_ = sqli_prep(1, (name + "_s").c_str(), sql.c_str(), nullptr, nullptr, -1, 1, 0);
    EXPECT_NE(stmt_, nullptr) << sql << ": " << sqlcode();
    ifx_sqlda_t *desc = nullptr;
    sqli_describe_stmt(1, stmt_, &desc, 0);
    row_ = std::make_unique<TextRow>(desc ? desc->sqld : 0);
    ifx_free_sqlda(desc);
    cur_ = sqli_curs_locate(1, name.c_str(), 0);
    EXPECT_EQ(sqli_curs_decl_dynm(1, cur_, name.c_str(), stmt_, flags, 0), 0) << sqlcode();
    open_rc_ = sqli_curs_open(1, cur_, nullptr, nullptr, nullptr, 0, 0);
  }
  ~OpenCursor() {
    if (cur_) sqli_curs_close(1, cur_);  // an open cursor keeps a read snapshot
  }
  OpenCursor(const OpenCursor &) = delete;
  OpenCursor &operator=(const OpenCursor &) = delete;
  int open_rc() const { return open_rc_; }
  // 0 and the row in text(), 100 at the end, or the error code.
  int fetch() { return sqli_curs_fetch(1, cur_, nullptr, row_->da(), nullptr, nullptr); }
  std::string text() const { return row_->text(); }
  int close() { return sqli_curs_close(1, cur_); }

 private:
  std::string name_;
  ifx_cursor_t *stmt_ = nullptr;
  ifx_cursor_t *cur_ = nullptr;
  std::unique_ptr<TextRow> row_;
  int open_rc_ = 0;
};

}  // namespace esql_test

#endif
