// Table sizes and index shapes for the optimizer's estimates, kept between
// prepares.
#include "esql/internal/table_facts_p.h"

namespace esql {

void TableFacts::use_generation(uint64_t generation) {
  if (have_generation_ && generation == generation_) return;
  rows_.clear();
  indexes_.clear();
  generation_ = generation;
  have_generation_ = true;
}

// SQLite's count of changes to the file, by any connection, as of the last
// transaction of this handle (the schema check every prepare makes starts
// one).
uint64_t TableFacts::data_version() {
  unsigned int v = 0;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &v) != SQLITE_OK) return 0;
  return v;
}

int64_t TableFacts::rows(const std::string &name) {
  auto [it, fresh] = rows_.try_emplace(name);
  Rows &r = it->second;
  if (fresh) {
    std::string q = "SELECT max(rowid) FROM main.\"";
    for (char ch : name) {
      if (ch == '"') q += '"';
      q += ch;
    }
    q += "\"";
    r.max_rowid = prepare_stmt(db_, q, SQLITE_PREPARE_PERSISTENT);
  }
  sqlite3_stmt *st = r.max_rowid.get();
  if (st == nullptr) return -1;
  const uint64_t version = data_version();
  const int64_t changes = sqlite3_total_changes64(db_);
  if (r.known && r.data_version == version && r.changes == changes) return r.count;
  const bool row = sqlite3_step(st) == SQLITE_ROW;
  const int64_t n = row ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_reset(st);
  // A step that failed (a lock) is asked again next time.
  r.known = row;
  r.count = n;
  r.data_version = version;
  r.changes = changes;
  return n;
}

TableFacts::IndexShape TableFacts::index(const std::string &table, const std::string &index) {
  std::string key = table;
  key += '\0';
  key += index;
  if (auto it = indexes_.find(key); it != indexes_.end()) return it->second;
  IndexShape shape;
  const char *q =
      "SELECT l.\"unique\", (SELECT count(*) FROM pragma_index_info(?2)) FROM "
      "pragma_index_list(?1) l "
      "WHERE l.name = ?2";
  bool answered = false;
  if (StmtHandle st = prepare_stmt(db_, q)) {
    sqlite3_bind_text(st.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st.get(), 2, index.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW) {
      shape.unique = sqlite3_column_int(st.get(), 0) != 0;
      shape.columns = sqlite3_column_int(st.get(), 1);
    }
    answered = rc == SQLITE_ROW || rc == SQLITE_DONE;
  }
  if (answered) indexes_.emplace(std::move(key), shape);
  return shape;
}

}  // namespace esql
