// fixture.h: an in-memory database with the catalog and the SQL functions,
// running translations the way the runtime core does.
#ifndef ZERK2_TESTS_ESQL_SQL_FIXTURE_H
#define ZERK2_TESTS_ESQL_SQL_FIXTURE_H

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "esql/internal/sqlite_stmt_p.h"
#include "esql/sql/translator.h"

namespace esql::sql::test {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Carries an SQLite error out of run(). Translation errors travel as Error instead, so a test can
// tell by type which side refused a statement.
struct SqliteFailure {
  int extended_code;
  std::string message;
};

class SqlFixture : public ::testing::Test {
 protected:
  // A fixture that wants another dbdate in the SQL functions sets it before this call: the session
  // takes it only here, while tr() reads settings each time.
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    install_catalog(db_);
    Session s;
    s.user = "tester";
    s.dbservername = "zerk2";
    s.dbdate = settings.dbdate;
    register_functions(db_, s);
    catalog_ = std::make_unique<CatalogReader>(db_);
  }
  void TearDown() override {
    // The reader was built on db_, so it goes while the connection is still open.
    catalog_.reset();
    sqlite3_close(db_);
  }

  Translation tr(const std::string &text) { return translate(text, *catalog_, settings); }

  // Translates and runs; the rows of the main statement, every value as
  // text ("NULL" for NULL).  Bound values are texts, integers when they
  // look like one.  Throws SqliteFailure for an SQLite error.
  Rows run(const std::string &text, const std::vector<std::string> &params = {},
           Translation *out = nullptr) {
    Translation t = tr(text);
    Rows rows;
    // Translation came first, so its errors leave nothing to undo. From here the statements of one
    // translation take effect together or not at all.
    exec("SAVEPOINT zk");
    try {
      for (std::size_t i = 0; i < t.sqlite.size(); ++i) {
        if (t.sqlite[i].empty()) continue;
        esql::StmtHandle handle = esql::prepare_stmt(db_, t.sqlite[i]);
        sqlite3_stmt *st = handle.get();
        if (!st)
          throw SqliteFailure{sqlite3_extended_errcode(db_),
                              std::string(sqlite3_errmsg(db_)) + " in " + t.sqlite[i]};
        // Numbering starts at 1 in each statement, so each one gets the list from its start.
        // Parameters beyond the list stay unbound, which SQLite reads as NULL.
        for (int p = 1; p <= sqlite3_bind_parameter_count(st); ++p) {
          if (static_cast<std::size_t>(p) > params.size()) break;
          const std::string &v = params[static_cast<std::size_t>(p - 1)];
          // An empty text must miss the integer branch, because std::stoll throws on it.
          if (v == "NULL")
            sqlite3_bind_null(st, p);
          else if (!v.empty() && v.find_first_not_of("-0123456789") == std::string::npos)
            sqlite3_bind_int64(st, p, std::stoll(v));
          else
            sqlite3_bind_text(st, p, v.c_str(), -1, SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
          // Rows of the other statements are dropped, but stepping goes on: a statement has
          // finished only at SQLITE_DONE.
          if (i != t.main) continue;
          Row r;
          for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const unsigned char *v = sqlite3_column_text(st, c);
            r.push_back(v ? reinterpret_cast<const char *>(v) : "NULL");
          }
          rows.push_back(r);
        }
        if (rc != SQLITE_DONE)
          throw SqliteFailure{sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)};
      }
    } catch (...) {
      // ROLLBACK TO undoes the changes but keeps the savepoint open; RELEASE then removes it.
      exec("ROLLBACK TO zk");
      exec("RELEASE zk");
      throw;
    }
    exec("RELEASE zk");
    if (out) *out = t;
    return rows;
  }

  void exec(const char *sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  // The server error a statement gets from translation.
  Error error_of(const std::string &text) {
    try {
      tr(text);
    } catch (const Error &e) {
      return e;
    }
    ADD_FAILURE() << "no error for: " << text;
    return Error(0);
  }

  Settings settings;
  sqlite3 *db_ = nullptr;
  std::unique_ptr<CatalogReader> catalog_;
};

}  // namespace esql::sql::test

#endif
