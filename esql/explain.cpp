// Estimates and SET EXPLAIN plans from SQLite's EXPLAIN QUERY PLAN.
#include "esql/internal/explain_p.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "esql/internal/sqlite_stmt_p.h"
#include "esql/internal/status_p.h"

namespace esql {

namespace {

struct Step {
  int id = 0;
  int parent = 0;
  std::string detail;
};

// The plan SQLite chooses for sqlite_text.  With `names` given, the tables
// the text touches are recorded there while it compiles.
std::vector<Step> query_plan(sqlite3 *db, const std::string &sqlite_text, Prepared *names) {
  std::vector<Step> steps;
  std::string q = "EXPLAIN QUERY PLAN " + sqlite_text;
  struct Collect {
    AccessSlot *slot;
    ~Collect() {
      if (slot) slot->target = nullptr;
    }
  } collect{names ? names->access : nullptr};
  if (collect.slot) collect.slot->target = names;
  StmtHandle st = prepare_stmt(db, q);
  if (!st) return steps;
  while (sqlite3_step(st.get()) == SQLITE_ROW) {
    Step s;
    s.id = sqlite3_column_int(st.get(), 0);
    s.parent = sqlite3_column_int(st.get(), 1);
    s.detail = column_string(st.get(), 3);
    steps.push_back(std::move(s));
  }
  return steps;
}

// Whether a SEARCH step finds at most one row: equality on every column of
// a unique index (or the rowid).
bool unique_search(TableFacts &facts, const std::string &table, const std::string &detail) {
  if (detail.find("PRIMARY KEY") != std::string::npos ||
      detail.find("(rowid=?)") != std::string::npos)
    return true;
  std::size_t at = detail.find("INDEX ");
  std::size_t open = detail.find(" (");
  if (at == std::string::npos || open == std::string::npos || open < at) return false;
  std::string index = detail.substr(at + 6, open - at - 6);
  std::string terms = detail.substr(open);
  if (terms.find('<') != std::string::npos || terms.find('>') != std::string::npos) return false;
  int equals = static_cast<int>(std::count(terms.begin(), terms.end(), '='));
  TableFacts::IndexShape shape = facts.index(table, index);
  return shape.unique && equals >= shape.columns;
}

// The table (or alias) a SCAN / SEARCH step names.
std::string step_table(const std::string &detail) {
  std::size_t at = detail.find(' ');
  if (at == std::string::npos) return {};
  std::size_t start = at + 1;
  if (detail.compare(start, 6, "TABLE ") == 0) start += 6;  // older SQLite wording
  std::size_t end = detail.find(' ', start);
  return detail.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

int32_t clamp32(double v) {
  if (v < 0) return 0;
  if (v > 2147483647.0) return 2147483647;
  return static_cast<int32_t>(v);
}

void estimate(Database &db, Prepared &p) {
  p.estimated = true;
  const sql::Translation &t = p.t;
  if (!has_plan(t.statement_type) || t.sqlite.empty()) return;
  if (t.statement_type == SQ_INSERT && t.sqlite[t.main].find("SELECT") == std::string::npos) {
    p.est_rows = 1;  // INSERT ... VALUES: one row, no plan to ask for
    p.est_cost = 1;
    return;
  }
  try {
    // Compiled statements name the tables they read.  The main statement
    // names them while its plan is compiled, and is itself compiled when it
    // first runs: a statement prepared and never run costs one compilation.
    for (std::size_t i = 0; i < t.sqlite.size(); ++i)
      if (i != t.main) p.stmt(i);
  } catch (const Error &) {
    // Reported when the statement runs.
  }
  std::vector<Step> steps = query_plan(db.handle(), t.sqlite[t.main], &p);
  TableFacts &facts = db.table_facts();
  // The largest table the statement reads stands in for a loop whose name
  // is an alias.
  int64_t largest = 1;
  for (const auto &[name, write] : p.tables) largest = std::max(largest, facts.rows(name));
  bool changes = t.statement_type == SQ_UPDATE || t.statement_type == SQ_DELETE ||
                 t.statement_type == SQ_UPDALL || t.statement_type == SQ_DELALL;
  std::map<int, bool> in_subquery;  // step id -> below a subquery node
  double rows = 1, cost = 0;
  bool any_loop = false;
  for (const Step &s : steps) {
    bool sub = in_subquery[s.parent] || s.detail.find("SUBQUERY") != std::string::npos;
    in_subquery[s.id] = sub;
    bool scan = s.detail.rfind("SCAN ", 0) == 0;
    bool search = s.detail.rfind("SEARCH ", 0) == 0;
    if (!scan && !search) continue;
    std::string name = step_table(s.detail);
    if (name == "CONSTANT") continue;
    int64_t n = facts.rows(name);
    if (n < 0) n = largest;
    double loop = static_cast<double>(n);
    if (search) loop = unique_search(facts, name, s.detail) ? 1.0 : std::max(1.0, loop / 10.0);
    // Each loop is run once per row of the loops outside it.
    cost += (sub ? 1.0 : rows) * std::max(1.0, loop);
    // An UPDATE or DELETE touches rows of its table only; other loops are
    // the constraint checks it makes.
    if (changes && name != t.table) continue;
    if (!sub) {
      rows *= loop;
      any_loop = true;
    }
  }
  if (!any_loop) {
    if (t.statement_type == SQ_UPDATE || t.statement_type == SQ_DELETE ||
        t.statement_type == SQ_DELALL || t.statement_type == SQ_UPDALL) {
      // No plan step: the whole table (DELETE without WHERE).
      int64_t n = t.table.empty() ? 0 : facts.rows(t.table);
      rows = static_cast<double>(std::max<int64_t>(n, 0));
    }
    cost = std::max(cost, rows);
  }
  p.est_rows = clamp32(rows);
  p.est_cost = clamp32(cost + 1);
}

}  // namespace

bool has_plan(int statement_type) {
  switch (statement_type) {
    case SQ_SELECT:
    case SQ_INSERT:
    case SQ_UPDATE:
    case SQ_UPDALL:
    case SQ_DELETE:
    case SQ_DELALL:
      return true;
    default:
      return false;
  }
}

void report_estimates(Database &db, Prepared &p) {
  if (!p.estimated) estimate(db, p);
  ifx_sqlca_t &ca = sqlca();
  ca.sqlerrd[0] = p.est_rows;
  ca.sqlerrd[3] = p.est_cost;
}

void write_explain(Database &db, Prepared &p) {
  if (!p.estimated) estimate(db, p);
  const sql::Translation &t = p.t;
  std::vector<Step> steps = query_plan(db.handle(), t.sqlite[t.main], nullptr);
  std::FILE *f = std::fopen(db.explain_file().c_str(), "a");
  if (f == nullptr) return;
  std::fprintf(f,
               "\nQUERY:\n------\n%s\n\nEstimated Cost: %d\nEstimated # of Rows Returned: %d\n\n",
               p.text.c_str(), p.est_cost, p.est_rows);
  std::map<int, int> depth;
  int number = 0;
  for (const Step &s : steps) {
    int d = s.parent == 0 ? 0 : depth[s.parent] + 1;
    depth[s.id] = d;
    std::fprintf(f, "%*s%d) %s\n", 2 + 3 * d, "", ++number, s.detail.c_str());
  }
  if (steps.empty()) {
    // INSERT ... VALUES and a DELETE of every row have no loop.
    std::string step = t.statement_type == SQ_INSERT ? "INSERT ROW" : "SCAN " + t.table;
    std::fprintf(f, "  1) %s\n", step.c_str());
  }
  std::fputc('\n', f);
  std::fclose(f);
}

}  // namespace esql
