// Translates arbitrary text against a small fixed catalog, and runs what
// comes out on SQLite: neither step may crash, and a translation failure must
// be one of the server's codes.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "esql/internal/sqlite_stmt_p.h"
#include "esql/sql/translator.h"

namespace {

sqlite3 *database() {
  static sqlite3 *db = [] {
    sqlite3 *d = nullptr;
    sqlite3_open(":memory:", &d);
    esql::sql::install_catalog(d);
    esql::sql::register_functions(d, esql::sql::Session{"fuzz", "zerk2", "MDY4/", "R"});
    esql::sql::CatalogReader reader(d);
    const char *ddl[] = {
        ("create table t (a serial, b char(10), c varchar(20), d date, e decimal(8,2), "
         "f datetime year to second, g interval day to second, h float, primary key (a))"),
        "create table u (x int references t (a), y money, z smallint not null)",
        "create view w as select a, b from t",
    };
    for (const char *q : ddl) {
      const auto tr = esql::sql::translate(q, reader, esql::sql::Settings{});
      for (const auto &s : tr.sqlite) sqlite3_exec(d, s.c_str(), nullptr, nullptr, nullptr);
    }
    return d;
  }();
  return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sqlite3 *db = database();
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  esql::sql::CatalogReader reader(db);
  try {
    const auto tr = esql::sql::translate(text, reader, esql::sql::Settings{});
    // Run only what leaves the fixed catalog alone.
    if (tr.changes_catalog || tr.action != esql::sql::Action::Run) return 0;
    sqlite3_exec(db, "SAVEPOINT f", nullptr, nullptr, nullptr);
    for (const auto &s : tr.sqlite) {
      if (esql::StmtHandle st = esql::prepare_stmt(db, s)) {
        for (int i = 0; i < 100 && sqlite3_step(st.get()) == SQLITE_ROW; ++i) {
        }
      }
    }
    sqlite3_exec(db, "ROLLBACK TO f; RELEASE f", nullptr, nullptr, nullptr);
  } catch (const esql::sql::Error &e) {
    if (e.sqlcode >= 0) std::abort();
  }
  return 0;
}
