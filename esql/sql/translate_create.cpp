// CREATE DATABASE, TABLE, INDEX and VIEW.  Every table statement also
// writes the catalog rows that record the Informix types.
#include <algorithm>

#include "client/ifxApi.h"
#include "esql/sql/internal/catalog_p.h"
#include "esql/sql/internal/ddl_p.h"
#include "esql/sql/internal/functions_p.h"
#include "esql/sql/internal/translate_p.h"
#include "esql/value/errors.h"

namespace esql::sql {

// Translates CREATE statements into the list of SQLite statements held in out_.sqlite. CREATE
// DATABASE only fills in an action, a name and a log mode, while tables, indexes and views each
// have a handler. A handler first checks the name against the catalog, then parses the rest, and
// finally emits the SQLite definition followed by the rows that describe it in the system tables.
// An object that already exists under IF NOT EXISTS becomes a query without rows. Because SQLite
// lets a unique index hold many NULL keys, unique keys that may contain NULL get a second, partial
// index.
void Translator::st_create() {
  expect_kw("create");
  if (accept_kw("database")) {
    out_.statement_type = SQ_CREADB;
    out_.action = Action::CreateDatabase;
    out_.database = ident();
    // The storage space is read and dropped.
    if (accept_kw("in")) ident();
    // Three forms are told apart: WITH BUFFERED LOG, WITH LOG, and WITH LOG MODE ANSI. The last
    // sets Logged first and then replaces it.
    if (accept_kw("with")) {
      if (accept_kw("buffered")) {
        expect_kw("log");
        out_.log_mode = LogMode::Buffered;
      } else {
        expect_kw("log");
        out_.log_mode = LogMode::Logged;
        if (accept_kw("mode")) {
          expect_kw("ansi");
          out_.log_mode = LogMode::Ansi;
        }
      }
    }
    return;
  }
  if (accept_kw("temp")) {
    expect_kw("table");
    return st_create_table(true);
  }
  // STANDARD and RAW are accepted, but both produce the same table as a plain CREATE TABLE.
  if (accept_kw("standard") || accept_kw("raw")) {
    expect_kw("table");
    return st_create_table(false);
  }
  if (accept_kw("table")) return st_create_table(false);
  if (accept_kw("view")) return st_create_view();
  // These words are consumed before INDEX is seen, so anything else after them ends in the syntax
  // error below. CLUSTER has no effect on the index.
  const bool unique = accept_kw("unique") || accept_kw("distinct");
  accept_kw("cluster");
  if (accept_kw("index")) return st_create_index(unique);
  syntax_error();
}

// Looks ahead over the whole phrase and consumes tokens only when all of it matches; a lone IF is
// left in place for the caller to read as a name. With negated set the phrase is IF NOT EXISTS,
// otherwise IF EXISTS.
bool Translator::if_exists_clause(bool negated) {
  if (!is_kw("if") || !(negated ? is_kw("not", 1) && is_kw("exists", 2) : is_kw("exists", 1)))
    return false;
  next();
  if (negated) next();
  next();
  return true;
}

// Returns true only when the object exists and the clause allows it. The caller must then return
// at once, because the remaining tokens are gone and the output is already complete. Without the
// clause, an existing object raises the given error code.
bool Translator::present(bool exists, bool if_not_exists, int code, const std::string &name,
                         const Token &at) {
  if (!exists) return false;
  if (!if_not_exists) throw Error(code, name, at.offset);
  nothing_to_do();
  return true;
}

// Skips the rest of the statement without parsing it, stopping at the end or at a semicolon that
// is the last token. The output list is replaced, not extended, by a query that returns no rows,
// so the statement succeeds without effect.
void Translator::nothing_to_do() {
  while (peek().kind != Tok::End && !(is_punct(";") && peek(1).kind == Tok::End)) next();
  out_.sqlite = {"SELECT 1 WHERE 0"};
  out_.main = 0;
}

// SQLite treats NULLs in a unique index as different, so (1, NULL) could be stored twice, where
// Informix accepts it once. This index covers only rows with a NULL in some key column and puts a
// fixed value in place of each NULL, which makes the second (1, NULL) collide. Rows without NULL
// are left to the ordinary unique index.
std::string Translator::one_null_index(const std::string &idx, const std::string &table,
                                       const std::vector<std::string> &columns) {
  std::string keys, any_null;
  for (const auto &c : columns) {
    // The replacement is a BLOB because in SQLite a BLOB never equals a number or a text, so a
    // NULL can't clash with an ordinary value of those kinds.
    keys += (keys.empty() ? "" : ", ") + std::string("ifnull(") + quote_ident(c) + ", x'00')";
    any_null += (any_null.empty() ? "" : " OR ") + quote_ident(c) + " IS NULL";
  }
  return "CREATE UNIQUE INDEX " + quote_ident(kOneNullPrefix + idx) + " ON " + quote_ident(table) +
         " (" + keys + ") WHERE " + any_null;
}

// Parses columns and constraints in one pass, but only notes where each CHECK starts, since it may
// name a column declared further on. Once all columns are known, the parser goes back to translate
// the checks. The output then runs in a fixed order: the table, its catalog rows, the unique
// indexes, and the constraint rows.
void Translator::st_create_table(bool temp) {
  out_.statement_type = temp ? SQ_CTEMP : SQ_CRETAB;
  const bool if_not_exists = if_exists_clause(true);
  const Token &at = peek();
  const std::string name = table_name();
  // Kept aside because references() reads further table names, which may change last_owner_. The
  // copy is put back before record_table runs.
  const std::string owner = last_owner_;
  if (present(catalog_.table(name) != nullptr, if_not_exists, -310, name, at)) return;
  expect_punct("(");
  std::vector<CatalogColumn> cols;
  std::vector<std::string> defs;  // SQLite column definitions
  std::vector<std::string> table_cons;
  std::vector<std::size_t> checks;  // token positions of CHECK expressions
  std::vector<std::pair<std::string, std::vector<std::string>>> uniques;  // name, columns
  std::vector<std::string> pk;
  std::string serial_col;
  long serial_start = 1;
  int ncons = 0;
  auto col_list = [&]() {
    std::vector<std::string> names;
    expect_punct("(");
    do names.push_back(ident());
    while (accept_punct(","));
    expect_punct(")");
    return names;
  };
  int nrefs = 0;
  auto references = [&]() {
    ++nrefs;
    const Token &rat = peek();
    const std::string ref = table_name();
    // A table may refer to itself, although it isn't in the catalog yet.
    if (!catalog_.table(ref) && ref != name) throw Error(-206, ref, rat.offset, -111);
    std::string r = " REFERENCES " + quote_ident(ref);
    if (is_punct("(")) {
      std::string l;
      for (const auto &c : col_list()) l += (l.empty() ? "" : ", ") + quote_ident(c);
      r += "(" + l + ")";
    }
    if (accept_kw("on")) {
      expect_kw("delete");
      expect_kw("cascade");
      r += " ON DELETE CASCADE";
    }
    return r;
  };
  auto constraint_name = [&]() -> std::string {
    if (accept_kw("constraint")) return ident();
    return {};
  };
  do {
    std::string cname = constraint_name();
    if (is_kw("primary") || is_kw("unique") || is_kw("distinct") || is_kw("check") ||
        is_kw("foreign")) {
      if (accept_kw("primary")) {
        expect_kw("key");
        pk = col_list();
      } else if (accept_kw("unique") || accept_kw("distinct")) {
        // Stored without a name for now; the name may follow the constraint, and one still missing
        // is generated when the index is built.
        uniques.push_back({{}, col_list()});
      } else if (accept_kw("check")) {
        checks.push_back(skip_balanced());
      } else {
        expect_kw("foreign");
        expect_kw("key");
        std::string l;
        for (const auto &c : col_list()) l += (l.empty() ? "" : ", ") + quote_ident(c);
        expect_kw("references");
        table_cons.push_back("FOREIGN KEY (" + l + ")" + references());
      }
      std::string after = constraint_name();
      // A name written before the constraint wins over one written after it.
      if (!uniques.empty() && uniques.back().first.empty())
        uniques.back().first = !cname.empty() ? cname : after;
      // In a do-while loop this jumps to the condition, so the comma is still consumed before the
      // next item.
      continue;
    }
    const Token &cat = peek();
    CatalogColumn c;
    c.name = ident();
    for (const auto &o : cols)
      if (o.name == c.name) throw Error(-246, c.name, cat.offset);
    bool serial = false;
    const Type t = data_type(&serial, &serial_start);
    if (serial) {
      // Only one serial column is allowed in a table.
      if (!serial_col.empty()) throw Error(-201, {}, cat.offset);
      serial_col = c.name;
    }
    std::string def = quote_ident(c.name) + (sqlite_decl(t).empty() ? "" : " " + sqlite_decl(t));
    bool not_null = serial;
    std::string dflt = serial ? " DEFAULT 0" : "";
    for (;;) {
      constraint_name();
      if (null_or_default(t, not_null, dflt)) {
      } else if (accept_kw("primary")) {
        expect_kw("key");
        pk = {c.name};
      } else if (accept_kw("unique") || accept_kw("distinct")) {
        uniques.push_back({{}, {c.name}});
      } else if (is_kw("check")) {
        next();
        checks.push_back(skip_balanced());
      } else if (is_kw("references")) {
        next();
        // The reference goes into the definition straight away, while NOT NULL and the default are
        // appended after the loop, when their final values are known.
        def += references();
      } else {
        break;
      }
      std::string after = constraint_name();
      if (!after.empty() && !uniques.empty() && uniques.back().first.empty())
        uniques.back().first = after;
    }
    // The catalog keeps nullability as a flag bit on the type code. The primary key step and the
    // NOT NULL constraint rows below test this same bit.
    if (not_null)
      c.coltype = static_cast<int16_t>(t.code | SQLNONULL);
    else
      c.coltype = t.code;
    c.collength = t.len;
    defs.push_back(def + (not_null ? " NOT NULL" : "") + dflt);
    cols.push_back(c);
  } while (accept_punct(","));
  expect_punct(")");
  const std::size_t end = pos_;
  // Clauses of storage that have no meaning in one file.
  for (;;) {
    if (accept_kw("with")) {
      expect_kw("no");
      expect_kw("log");
    } else if (accept_kw("in")) {
      ident();
    } else if (accept_kw("extent") || accept_kw("next")) {
      expect_kw("size");
      integer();
    } else if (accept_kw("lock")) {
      expect_kw("mode");
      ident();
    } else {
      break;
    }
  }
  // Translating the checks moves pos_ backwards, so the position after the storage clauses is
  // saved here and restored afterwards.
  const std::size_t resume = pos_;
  (void)end;
  CatalogTable self;
  self.name = name;
  self.columns = cols;
  Scope scope;
  // The new table isn't in the catalog yet, so a temporary description of it lets the checks
  // resolve their column names.
  scope.sources.push_back(Source{"", self, false});
  for (std::size_t p : checks) {
    // The saved position is that of the opening parenthesis, so the expression starts one token
    // later.
    pos_ = p + 1;
    Ex e = expr(scope);
    expect_punct(")");
    table_cons.push_back("CHECK (" + e.sql + ")");
  }
  pos_ = resume;
  auto check_cols = [&](const std::vector<std::string> &names) {
    for (const auto &n : names)
      if (!self.find(n)) throw Error(-217, n, at.offset);
  };
  if (!pk.empty()) {
    check_cols(pk);
    std::string l;
    for (const auto &n : pk) {
      l += (l.empty() ? "" : ", ") + quote_ident(n);
      // SQLite accepts NULL in most primary keys, so NOT NULL has to be spelled out. The flag and
      // the definition change together to keep the catalog in step with the table; a column
      // already marked is skipped, which avoids writing NOT NULL twice.
      for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name == n && !(cols[i].coltype & SQLNONULL)) {
          cols[i].coltype = static_cast<int16_t>(cols[i].coltype | SQLNONULL);
          defs[i] += " NOT NULL";
        }
    }
    table_cons.insert(table_cons.begin(), "PRIMARY KEY (" + l + ")");
  }
  std::string body;
  for (const auto &d : defs) body += (body.empty() ? "" : ", ") + d;
  for (const auto &c : table_cons) body += ", " + c;
  out_.sqlite.push_back("CREATE " + std::string(temp ? "TEMP " : "") + "TABLE " +
                        quote_ident(name) + " (" + body + ")");
  out_.main = 0;
  last_owner_ = owner;
  record_table(name, temp, false, cols, serial_col, serial_start);
  auto index_row = [&](const std::string &idx, const std::vector<std::string> &names,
                       const char *kind) {
    if (temp) return;
    std::string sql = "INSERT INTO sysindexes (idxname, owner, tabid, idxtype, clustered";
    std::string vals =
        quote_string(idx) + ", " +
        quote_string(owner.empty() ? (settings_.user.empty() ? "informix" : settings_.user)
                                   : owner) +
        ", " + tabid_of(name) + ", '" + kind + "', ''";
    // The row has room for sixteen key columns, each given by its position in the table, counted
    // from 1. For a table (a, b, c) and the key (b, a), part1 is 2 and part2 is 1. Further columns
    // are left out of the row, though the index itself still has them.
    for (std::size_t i = 0; i < names.size() && i < 16; ++i) {
      sql += ", part" + std::to_string(i + 1);
      for (std::size_t k = 0; k < cols.size(); ++k)
        if (cols[k].name == names[i]) vals += ", " + std::to_string(k + 1);
    }
    out_.sqlite.push_back(sql + ") VALUES (" + vals + ")");
  };
  // The key is enforced by the PRIMARY KEY clause of the table, so it gets a catalog row but no
  // CREATE INDEX.
  if (!pk.empty()) index_row("p_" + name, pk, "U");
  std::vector<std::pair<std::string, std::string>> constraints;  // type, name (index)
  if (!pk.empty()) constraints.emplace_back("P", "p_" + name);
  for (auto &[uname, names] : uniques) {
    check_cols(names);
    // The counter moves only for nameless constraints: on table t the first two become u_t_1 and
    // u_t_2, whatever named ones stand between them.
    if (uname.empty()) uname = "u_" + name + "_" + std::to_string(++ncons);
    if (catalog_.index_exists(uname)) throw Error(-316, uname, at.offset);
    std::string l;
    for (const auto &n : names) l += (l.empty() ? "" : ", ") + quote_ident(n);
    out_.sqlite.push_back("CREATE UNIQUE INDEX " + quote_ident(uname) + " ON " + quote_ident(name) +
                          " (" + l + ")");
    // Added without testing for nullable columns. If the whole key is NOT NULL, the partial index
    // simply covers no rows.
    out_.sqlite.push_back(one_null_index(uname, name, names));
    index_row(uname, names, "U");
    constraints.emplace_back("U", uname);
  }
  if (temp) return;
  // sysconstraints: the key and unique constraints by their indexes, then
  // the checks, references and NOT NULL columns by names of their own.
  auto constraint_row = [&](const std::string &type, const std::string &cname, bool indexed) {
    // The next id is the largest so far plus one. max() without GROUP BY returns one row even from
    // an empty table, and coalesce turns its NULL into 0, so the first constraint gets 1.
    out_.sqlite.push_back(
        "INSERT INTO sysconstraints (constrid, constrname, owner, tabid, constrtype, idxname) "
        "SELECT coalesce(max(constrid), 0) + 1, " +
        quote_string(cname) + ", " +
        quote_string(owner.empty() ? (settings_.user.empty() ? "informix" : settings_.user)
                                   : owner) +
        ", " + tabid_of(name) + ", '" + type + "', " + (indexed ? quote_string(cname) : "NULL") +
        " FROM sysconstraints");
  };
  for (const auto &[type, cname] : constraints) constraint_row(type, cname, true);
  for (std::size_t i = 0; i < checks.size(); ++i)
    constraint_row("C", "c_" + name + "_" + std::to_string(i + 1), false);
  for (int i = 0; i < nrefs; ++i)
    constraint_row("R", "r_" + name + "_" + std::to_string(i + 1), false);
  // Primary key columns were marked NOT NULL above but are left out here, as their "P" row already
  // stands for them.
  for (const auto &c : cols)
    if ((c.coltype & SQLNONULL) && !(std::find(pk.begin(), pk.end(), c.name) != pk.end()))
      constraint_row("N", "n_" + name + "_" + c.name, false);
}

void Translator::st_create_index(bool unique) {
  out_.statement_type = SQ_CREIDX;
  out_.changes_catalog = true;
  const bool if_not_exists = if_exists_clause(true);
  const Token &iat = peek();
  const std::string idx = table_name();
  if (present(catalog_.index_exists(idx), if_not_exists, -316, idx, iat)) return;
  expect_kw("on");
  std::string name;
  // Also sets name, which the statements below use. The description is held in a local variable,
  // so the column pointers taken from it stay valid throughout.
  const CatalogTable tab = existing_table(name);
  expect_punct("(");
  std::string l;
  std::vector<int> parts;
  std::vector<std::string> nullable;  // key columns that may hold NULL
  do {
    const Token &at = peek();
    const std::string c = ident();
    const CatalogColumn *cc = tab.find(c);
    if (!cc) throw Error(-217, c, at.offset);
    if (!(cc->coltype & SQLNONULL)) nullable.push_back(c);
    // The distance from the first column is the zero-based position, so the third column gives 2 +
    // 1 = 3, the numbering sysindexes uses.
    parts.push_back(static_cast<int>(cc - tab.columns.data()) + 1);
    l += (l.empty() ? "" : ", ") + quote_ident(c);
    if (accept_kw("desc"))
      l += " DESC";
    else
      accept_kw("asc");
  } while (accept_punct(","));
  expect_punct(")");
  // Storage options are read and dropped; each takes either a number or a name.
  while (accept_kw("using") || accept_kw("in") || accept_kw("fillfactor")) {
    if (peek().kind == Tok::Number)
      integer();
    else
      ident();
  }
  out_.sqlite.push_back("CREATE " + std::string(unique ? "UNIQUE " : "") + "INDEX " +
                        quote_ident(idx) + " ON " + quote_ident(name) + " (" + l + ")");
  // The second index is needed only if some key column may be NULL, but it is built over the whole
  // key, because uniqueness applies to the combination: (1, NULL) and (2, NULL) must both be
  // allowed.
  if (unique && !nullable.empty()) {
    std::vector<std::string> all;
    all.reserve(parts.size());
    for (int part : parts) all.push_back(tab.columns[static_cast<std::size_t>(part - 1)].name);
    out_.sqlite.push_back(one_null_index(idx, name, all));
  }
  if (!tab.temp) {
    std::string sql = "INSERT INTO sysindexes (idxname, owner, tabid, idxtype, clustered";
    std::string vals = quote_string(idx) + ", " +
                       quote_string(settings_.user.empty() ? "informix" : settings_.user) + ", " +
                       tabid_of(name) + ", " + (unique ? "'U'" : "'D'") + ", ''";
    for (std::size_t i = 0; i < parts.size() && i < 16; ++i) {
      sql += ", part" + std::to_string(i + 1);
      vals += ", " + std::to_string(parts[i]);
    }
    out_.sqlite.push_back(sql + ") VALUES (" + vals + ")");
  }
}

// The SELECT is translated first, because its result columns supply the names, types and
// nullability recorded for the view. A column list, if given, replaces the names and must match
// the SELECT in number.
void Translator::st_create_view() {
  out_.statement_type = SQ_CREVIEW;
  const bool if_not_exists = if_exists_clause(true);
  const Token &at = peek();
  const std::string name = table_name();
  if (present(catalog_.table(name) != nullptr, if_not_exists, -310, name, at)) return;
  std::vector<std::string> names;
  if (accept_punct("(")) {
    do names.push_back(ident());
    while (accept_punct(","));
    expect_punct(")");
  }
  expect_kw("as");
  const Token &sat = peek();
  SelectOut so = select_union(nullptr, false);
  if (!names.empty() && names.size() != so.columns.size()) throw Error(-201, {}, sat.offset);
  if (accept_kw("with")) {
    expect_kw("check");
    expect_kw("option");
  }
  std::vector<CatalogColumn> cols;
  std::string l;
  for (std::size_t i = 0; i < so.columns.size(); ++i) {
    const Ex &c = so.columns[i];
    std::string n = names.empty() ? c.label : names[i];
    if (n.empty() || n[0] == '(') throw Error(-201, {}, sat.offset);  // an expression needs a name
    // A column of unknown type is recorded as CHAR(1), so the catalog still gets a valid type code
    // and length.
    const int16_t code = c.type.code >= 0 ? c.type.code : int16_t{SQLCHAR};
    cols.push_back({n, static_cast<int16_t>(c.nullable ? code : code | SQLNONULL),
                    c.type.code >= 0 ? c.type.len : 1, false});
    l += (l.empty() ? "" : ", ") + quote_ident(n);
  }
  out_.sqlite.push_back("CREATE VIEW " + quote_ident(name) + " (" + l + ") AS " + so.sql());
  record_table(name, false, true, cols, {}, 0);
}

}  // namespace esql::sql
