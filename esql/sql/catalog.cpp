// The column catalog: systables, syscolumns, sysindexes and the serial
// counters in the database file, the temporary tables' columns in SQLite's
// temp schema, and the reader translations look tables up with.
#include <sqlite3.h>

#include "client/ifxApi.h"
#include "esql/internal/sqlite_stmt_p.h"
#include "esql/sql/internal/catalog_p.h"
#include "esql/sql/internal/translate_p.h"

namespace esql::sql {

namespace {

// A catalog query: the statement and the reads the catalog makes of it.
struct Stmt {
  // Declared before s on purpose: members are initialised in declaration order, and s is read out
  // of handle. The handle keeps ownership, so s must not be finalized separately or used after
  // this Stmt is gone.
  StmtHandle handle;
  sqlite3_stmt *s;
  Stmt(sqlite3 *db, const char *sql) : handle(prepare_stmt(db, sql)), s(handle.get()) {}
  // False when the prepare yielded no statement. The lookups below treat that as "nothing found"
  // instead of raising an error, so test it before binding or stepping.
  explicit operator bool() const { return s != nullptr; }
  std::string text(int i) const { return column_string(s, i); }
  // Binds the table or index name the query asks about as ?1.
  void bind_name(std::string_view name) {
    // The length is passed because a string_view need not end in a zero byte, and SQLITE_TRANSIENT
    // makes SQLite take its own copy, so the name may go away before the statement is stepped.
    sqlite3_bind_text(s, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  }
  // A column read from colname, coltype, collength at result columns i .. i + 2.
  CatalogColumn column(int i) const {
    return {text(i), static_cast<int16_t>(sqlite3_column_int(s, i + 1)),
            sqlite3_column_int(s, i + 2), false};
  }
};

// The catalog tables' own columns, as syscolumns lists them.
struct CatDef {
  const char *name;
  int tabid;
  std::vector<CatalogColumn> cols;
};

// Built once, on the first call, and shared from then on. The order of cols matters, since
// install_catalog numbers the columns from 1 in this order, and each list has to agree with the
// CREATE TABLE text there.
const std::vector<CatDef> &catalog_defs() {
  static const std::vector<CatDef> defs = [] {
    // Or-ed into a column's type to mark it NOT NULL. The or promotes to int, hence the casts back
    // to int16_t inside the braces, which would otherwise reject the narrowing.
    const int16_t nn = SQLNONULL;
    auto vc = [](const char *n, int len) { return CatalogColumn{n, SQLVCHAR, len, false}; };
    auto in = [](const char *n) { return CatalogColumn{n, SQLINT, 4, false}; };
    auto sm = [](const char *n) { return CatalogColumn{n, SQLSMINT, 2, false}; };
    auto ch = [](const char *n, int len) { return CatalogColumn{n, SQLCHAR, len, false}; };
    std::vector<CatDef> d;
    d.push_back({"systables",
                 1,
                 {{"tabname", static_cast<int16_t>(SQLVCHAR | nn), 128, false},
                  ch("owner", 32),
                  in("partnum"),
                  {"tabid", static_cast<int16_t>(SQLSERIAL | nn), 4, false},
                  sm("rowsize"),
                  sm("ncols"),
                  sm("nindexes"),
                  {"nrows", SQLFLOAT, 8, false},
                  {"created", SQLDATE, 4, false},
                  in("version"),
                  ch("tabtype", 1),
                  ch("locklevel", 1)}});
    d.push_back({"syscolumns",
                 2,
                 {{"colname", static_cast<int16_t>(SQLVCHAR | nn), 128, false},
                  in("tabid"),
                  sm("colno"),
                  sm("coltype"),
                  sm("collength"),
                  in("colmin"),
                  in("colmax"),
                  in("extended_id")}});
    std::vector<CatalogColumn> idx = {vc("idxname", 128), ch("owner", 32), in("tabid"),
                                      ch("idxtype", 1), ch("clustered", 1)};
    // Adds part1 to part16 after the five leading columns, 21 in all. The loop in install_catalog
    // that creates these columns has to use the same bounds.
    for (int i = 1; i <= 16; ++i) idx.push_back(sm(("part" + std::to_string(i)).c_str()));
    d.push_back({"sysindexes", 3, idx});
    d.push_back({"sysconstraints",
                 4,
                 {{"constrid", static_cast<int16_t>(SQLSERIAL | nn), 4, false},
                  vc("constrname", 128),
                  ch("owner", 32),
                  in("tabid"),
                  ch("constrtype", 1),
                  vc("idxname", 128)}});
    return d;
  }();
  return defs;
}

}  // namespace

// Builds one multi-row INSERT. Names are quoted, but tabid_sql is spliced in as it stands, so it
// can be a number or an SQL expression. With first_colno 3 and two columns, the rows get colno 3
// and 4. cols must not be empty, or the text would end at VALUES.
std::string catalog_insert_columns(const std::string &tabid_sql,
                                   const std::vector<CatalogColumn> &cols, int first_colno) {
  std::string sql = "INSERT INTO syscolumns (colname, tabid, colno, coltype, collength) VALUES ";
  int colno = first_colno;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (i) sql += ", ";
    sql += "(" + quote_string(cols[i].name) + ", " + tabid_sql + ", " + std::to_string(colno++) +
           ", " + std::to_string(cols[i].coltype) + ", " + std::to_string(cols[i].collength) + ")";
  }
  return sql;
}

void install_catalog(sqlite3 *db) {
  std::string sql =
      "CREATE TABLE IF NOT EXISTS systables (tabname TEXT COLLATE RTRIM NOT NULL, owner TEXT "
      "COLLATE RTRIM, "
      "partnum INT, tabid INT NOT NULL, rowsize INT, ncols INT, nindexes INT, nrows REAL, created "
      "INT, "
      "version INT, tabtype TEXT COLLATE RTRIM, locklevel TEXT COLLATE RTRIM);"
      "CREATE UNIQUE INDEX IF NOT EXISTS zk_tabname ON systables (tabname);"
      "CREATE UNIQUE INDEX IF NOT EXISTS zk_tabid ON systables (tabid);"
      "CREATE TABLE IF NOT EXISTS syscolumns (colname TEXT COLLATE RTRIM NOT NULL, tabid INT, "
      "colno INT, "
      "coltype INT, collength INT, colmin INT, colmax INT, extended_id INT);"
      "CREATE INDEX IF NOT EXISTS zk_colno ON syscolumns (tabid, colno);"
      "CREATE TABLE IF NOT EXISTS sysindexes (idxname TEXT COLLATE RTRIM, owner TEXT COLLATE "
      "RTRIM, tabid INT, "
      "idxtype TEXT COLLATE RTRIM, clustered TEXT COLLATE RTRIM";
  for (int i = 1; i <= 16; ++i) sql += ", part" + std::to_string(i) + " INT";
  sql +=
      ");"
      "CREATE TABLE IF NOT EXISTS zk_serial (tabname TEXT PRIMARY KEY, counter INT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS sysconstraints (constrid INT NOT NULL, constrname TEXT "
      "COLLATE RTRIM, owner TEXT COLLATE RTRIM, tabid INT, constrtype TEXT COLLATE RTRIM, "
      "idxname TEXT COLLATE RTRIM);";
  // The catalog describes itself, so that its tables can be queried and
  // described like any other.
  sql +=
      "INSERT OR IGNORE INTO systables (tabname, owner, tabid, ncols, nindexes, nrows, tabtype, "
      "locklevel) VALUES ";
  const auto &defs = catalog_defs();
  // Rows already present stay as they are: the unique indexes on tabname and tabid, created
  // earlier in the same script, are what OR IGNORE reacts to. ncols comes from the definition's
  // size, so sysindexes is entered with 21.
  for (std::size_t i = 0; i < defs.size(); ++i) {
    if (i) sql += ", ";
    sql += "(" + quote_string(defs[i].name) + ", 'informix', " + std::to_string(defs[i].tabid) +
           ", " + std::to_string(defs[i].cols.size()) + ", 0, 0, 'T', 'P')";
  }
  sql += ";";
  for (const auto &d : defs) {
    std::string ins = catalog_insert_columns(std::to_string(d.tabid), d.cols, 1);
    ins.replace(0, 6, "INSERT OR IGNORE");
    sql += ins + ";";
  }
  char *err = nullptr;
  // Runs the statements in order and stops at the first that fails. The script opens no
  // transaction, so what ran before a failure stays unless the caller holds one.
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  // Copied before the free below, because the exception needs the text after SQLite's buffer is
  // released.
  const std::string msg = err ? err : "";
  sqlite3_free(err);
  if (rc != SQLITE_OK) throw Error(-999, msg);
}

// Compares names exactly, case included. The result points into columns, so it lasts only while
// that vector is unchanged.
const CatalogColumn *CatalogTable::find(std::string_view column) const {
  for (const auto &c : columns)
    if (c.name == column) return &c;
  return nullptr;
}

CatalogReader::CatalogReader(sqlite3 *db) : db_(db) {}
// The connection is borrowed and not closed here, but the kept statements belong to it, so the
// reader has to be destroyed before the connection is closed.
CatalogReader::~CatalogReader() {
  sqlite3_finalize(main_version_st_);
  sqlite3_finalize(temp_version_st_);
}

// The schema is checked before every lookup and every prepare: its two
// statements stay compiled (SQLite recompiles them itself when needed).
int64_t CatalogReader::kept_pragma(sqlite3_stmt *&st, const char *sql) {
  // st is the caller's member, taken by reference, so the statement compiled on the first call is
  // reused by later ones. After a failed prepare it is null again and the next call retries.
  if (st == nullptr &&
      sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    st = nullptr;
    return -1;
  }
  // The value is taken before the reset, which ends the row. Without the reset the statement would
  // stay active and could hold its read open between lookups. -1 stands for a version that could
  // not be read.
  const int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_reset(st);
  return v;
}

void CatalogReader::refresh() {
  // While pinned, the versions are not even read, so the cache, and pointers handed out from it,
  // survive schema changes.
  if (pinned_) return;
  const int64_t m = kept_pragma(main_version_st_, "PRAGMA main.schema_version");
  const int64_t t = kept_pragma(temp_version_st_, "PRAGMA temp.schema_version");
  // SQLite changes these numbers when a schema changes, not when rows do, so an edit to catalog
  // rows alone is not noticed here. If main goes from 7 to 8, the generation rises by one and the
  // cache is emptied, which invalidates pointers returned by table().
  if (m != main_version_ || t != temp_version_) {
    main_version_ = m;
    temp_version_ = t;
    ++generation_;
    cache_.clear();
  }
}

// Refreshes first, so a caller comparing a number it saved earlier sees a schema change made
// since.
uint64_t CatalogReader::generation() {
  refresh();
  return generation_;
}

// Looks in the cache, then among temporary tables, then in systables, so a temporary table hides a
// permanent one of the same name. The pointer returned belongs to the cache and dies when refresh
// clears it.
const CatalogTable *CatalogReader::table(std::string_view name) {
  refresh();
  auto it = cache_.find(name);
  // An entry may hold an empty optional: a name looked up before and not found, answered without
  // querying again.
  if (it != cache_.end()) return it->second ? &*it->second : nullptr;
  std::optional<CatalogTable> found;
  // A temp schema never changed holds no temporary table (nor their
  // catalog), which spares compiling the query of a table that is not there.
  if (temp_version_ != 0) {
    Stmt st(db_,
            "SELECT colname, coltype, collength FROM temp.zk_tcolumns WHERE tabname = ?1 ORDER BY "
            "colno");
    if (st) {
      st.bind_name(name);
      while (sqlite3_step(st.s) == SQLITE_ROW) {
        if (!found) {
          found.emplace();
          found->name = std::string(name);
          found->temp = true;
        }
        found->columns.push_back(st.column(0));
      }
    }
  }
  if (!found) {
    // The LEFT JOIN keeps a table that has no syscolumns rows: it comes back as one row with a
    // null colname, which gives an entry without columns.
    Stmt st(
        db_,
        "SELECT t.tabid, t.owner, t.tabtype, c.colname, c.coltype, c.collength FROM systables t "
        "LEFT JOIN syscolumns c ON c.tabid = t.tabid WHERE t.tabname = ?1 ORDER BY c.colno");
    if (st) {
      st.bind_name(name);
      while (sqlite3_step(st.s) == SQLITE_ROW) {
        if (!found) {
          found.emplace();
          // The name as asked for, which can differ from the stored one in trailing spaces, since
          // tabname compares with RTRIM.
          found->name = std::string(name);
          found->tabid = sqlite3_column_int(st.s, 0);
          found->owner = st.text(1);
          found->view = st.text(2) == "V";
        }
        if (sqlite3_column_type(st.s, 3) != SQLITE_NULL) found->columns.push_back(st.column(3));
      }
    }
  }
  // Misses are stored too, and stay until the schema changes.
  auto [pos, inserted] = cache_.emplace(std::string(name), std::move(found));
  (void)inserted;
  return pos->second ? &*pos->second : nullptr;
}

// Reads the CREATE text straight from SQLite's schema table, uncached. Empty when there is no such
// table; the name must match in case.
std::string CatalogReader::table_sql(std::string_view name, bool temp) {
  Stmt st(db_, temp ? "SELECT sql FROM sqlite_temp_schema WHERE type = 'table' AND name = ?1"
                    : "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1");
  if (!st) return {};
  st.bind_name(name);
  return sqlite3_step(st.s) == SQLITE_ROW ? st.text(0) : std::string{};
}

// Searches the main and temporary schemas together; one row from either is enough, so a single
// step decides.
bool CatalogReader::index_exists(std::string_view name) {
  Stmt st(db_,
          "SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?1 "
          "UNION ALL SELECT 1 FROM sqlite_temp_schema WHERE type = 'index' AND name = ?1");
  if (!st) return false;
  st.bind_name(name);
  return sqlite3_step(st.s) == SQLITE_ROW;
}

}  // namespace esql::sql
