// The registry of application procedures and EXECUTE PROCEDURE.
#include "esql/procedure.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>

#include "esql/internal/exec_p.h"
#include "esql/internal/procedure_p.h"
#include "esql/internal/sqlite_stmt_p.h"
#include "esql/internal/status_p.h"

namespace esql {

namespace {

struct Entry {
  std::vector<ProcedureColumn> returns;
  ProcedureBody body;
};

struct Procedures {
  std::mutex mu;
  // Entries are shared and constant. A call keeps its own reference, so replacing or removing a
  // procedure does not disturb a body that is running.
  std::map<std::string, std::shared_ptr<const Entry>> entries;
};

Procedures &procedures() {
  static Procedures *p = new Procedures;
  return *p;
}

// Folds the name to lower case, so "Get_Total" and "get_total" are one procedure. The lambda takes
// unsigned char because tolower is undefined for negative values.
std::string key_of(const std::string &name) {
  std::string k = name;
  std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
  return k;
}

// Holds the mutex only for the lookup, not while a body runs, so a body may itself register or
// remove procedures. The error carries the name as the caller spelled it.
std::shared_ptr<const Entry> find(const std::string &name) {
  Procedures &p = procedures();
  std::lock_guard<std::mutex> lock(p.mu);
  auto it = p.entries.find(key_of(name));
  if (it == p.entries.end()) throw Error(-674, 0, name);
  return it->second;
}

Cell cell_of(const ProcedureValue &v) {
  Cell c;
  switch (v.kind) {
    case ProcedureValue::Null:
      c.type = SQLITE_NULL;
      break;
    case ProcedureValue::Integer:
      c.type = SQLITE_INTEGER;
      c.i = v.integer;
      break;
    case ProcedureValue::Real:
      c.type = SQLITE_FLOAT;
      c.d = v.real;
      break;
    case ProcedureValue::Text:
      c.type = SQLITE_TEXT;
      c.s = v.text;
      break;
    case ProcedureValue::Blob:
      c.type = SQLITE_BLOB;
      c.s = v.text;
      break;
  }
  return c;
}

ProcedureValue value_of(sqlite3_stmt *st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
      // The cast picks the int64_t overload: SQLite's integer type may be a different 64-bit type,
      // for which the call would be ambiguous.
      return ProcedureValue::of(static_cast<int64_t>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
      return ProcedureValue::of(sqlite3_column_double(st, i));
    case SQLITE_TEXT: {
      const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
      // The length comes from SQLite, not from a terminator, so text with embedded nulls survives
      // whole.
      return ProcedureValue::of(
          std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st, i))));
    }
    case SQLITE_BLOB: {
      ProcedureValue p;
      p.kind = ProcedureValue::Blob;
      const char *b = static_cast<const char *>(sqlite3_column_blob(st, i));
      // SQLite returns a null pointer for a blob of length zero; the empty literal stands in for
      // it.
      p.text.assign(b ? b : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
      return p;
    }
    default:
      return {};
  }
}

}  // namespace

void register_procedure(const std::string &name, std::vector<ProcedureColumn> returns,
                        ProcedureBody body) {
  auto e = std::make_shared<Entry>();
  e->returns = std::move(returns);
  e->body = std::move(body);
  Procedures &p = procedures();
  std::lock_guard<std::mutex> lock(p.mu);
  p.entries[key_of(name)] = std::move(e);
}

void unregister_procedure(const std::string &name) {
  Procedures &p = procedures();
  std::lock_guard<std::mutex> lock(p.mu);
  p.entries.erase(key_of(name));
}

// Replaces the statement's columns with those of the current registration, so a procedure
// registered again with other columns is described anew.
void describe_procedure(Prepared &p) {
  auto e = find(p.t.procedure);
  p.t.columns.clear();
  for (const ProcedureColumn &c : e->returns) {
    sql::ColumnDesc d;
    d.sqltype = c.sqltype;
    d.sqllen = c.sqllen;
    d.name = c.name;
    p.t.columns.push_back(d);
  }
}

// Looks the procedure up first, so an unknown name fails before the database does any work. The
// argument statement is then stepped once, each column of its row becoming one argument, and the
// body's rows are converted to cells. All result rows are in memory before the first is delivered.
std::vector<Row> run_procedure(Connection &c, Prepared &p, const ifx_sqlda_t *in) {
  auto e = find(p.t.procedure);
  Database &db = c.database();
  RequestScope running(c);
  db.statement_starts();
  std::vector<ProcedureValue> args;
  // A call without arguments has no statement to compute them.
  if (!p.t.sqlite.empty() && !p.t.sqlite.front().empty()) {
    // Finalized instead of given back when the arguments fail.
    StmtHandle compiled = p.lend_main();
    sqlite3_stmt *st = compiled.get();
    bind_inputs(c, p, st, in);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(st); ++i) args.push_back(value_of(st, i));
    } else if (rc != SQLITE_DONE) {
      throw_sqlite(db.handle(), rc, Op::Other, &db);
    }
    p.return_main(std::move(compiled));
  }
  std::vector<ProcedureRow> result;
  try {
    result = e->body(args);
  } catch (const ProcedureError &err) {
    // Only a negative code can stand for an error, so a body that throws 0 or 100 is reported as
    // -674, while -746 passes unchanged. Other exceptions leave this function as they are.
    throw Error(err.sqlcode < 0 ? err.sqlcode : -674, 0, err.what());
  }
  std::vector<Row> rows;
  rows.reserve(result.size());
  for (const ProcedureRow &r : result) {
    Row row;
    for (const ProcedureValue &v : r) row.cells.push_back(cell_of(v));
    rows.push_back(std::move(row));
  }
  return rows;
}

// The form without a cursor: the body runs to its end, but only its first row is delivered. An
// empty result gives SQLNOTFOUND and leaves sqlerrd[2] alone.
int run_procedure_once(Connection &c, Prepared &p, const ifx_sqlda_t *in, ifx_sqlda_t *out,
                       LocatorBuffers &locs) {
  describe_procedure(p);
  std::vector<Row> rows = run_procedure(c, p, in);
  if (rows.empty()) return SQLNOTFOUND;
  if (out) deliver(rows.front(), p, out, locs);
  sqlca().sqlerrd[2] = 1;
  return 0;
}

}  // namespace esql
