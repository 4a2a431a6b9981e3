// DDL: CREATE/DROP DATABASE, TABLE, INDEX, VIEW, ALTER TABLE.  Every table
// statement also writes the catalog rows that record the Informix types, and
// a SERIAL column gets its counter and the trigger that hands out values.
#include "client/ifxApi.h"
#include "esql/sql/internal/catalog_p.h"
#include "esql/sql/internal/functions_p.h"
#include "esql/sql/internal/translate_p.h"
#include "esql/value/errors.h"

namespace esql::sql {

namespace {

std::string tabid_of(const std::string &name) {
  return "(SELECT tabid FROM systables WHERE tabname = " + quote_string(name) + ")";
}

// The trigger that hands out SERIAL values: 0 takes the next value; a
// larger explicit value moves the counter up.
std::string serial_trigger(const std::string &name, const std::string &serial_col, bool temp) {
  const std::string counter = temp ? "zk_tserial" : "zk_serial";
  const std::string col = "NEW." + quote_ident(serial_col);
  const std::string where = " WHERE tabname = " + quote_string(name);
  return "CREATE " + std::string(temp ? "TEMP " : "") + "TRIGGER " +
         quote_ident("zk_serial_" + name) + " AFTER INSERT ON " + quote_ident(name) +
         " BEGIN UPDATE " + counter + " SET counter = CASE WHEN " + col +
         " = 0 THEN counter + 1 WHEN " + col + " > counter THEN " + col + " ELSE counter END" +
         where + "; UPDATE " + quote_ident(name) + " SET " + quote_ident(serial_col) +
         " = (SELECT counter FROM " + counter + where + ") WHERE rowid = NEW.rowid AND " + col +
         " = 0; END";
}

// A column definition replaced in a CREATE TABLE text as SQLite keeps it.
// The REFERENCES clause of the old definition stays; `in_key` tells whether
// the column belongs to the PRIMARY KEY.  Empty when the column is absent.
std::string replace_column(const std::string &create, const std::string &col,
                           const std::string &decl, const std::string &rest, bool &in_key) {
  const std::vector<Token> t = tokenize(create, true);
  std::size_t i = 0;
  while (t[i].kind != Tok::End && !(t[i].kind == Tok::Punct && t[i].text == "(")) ++i;
  if (t[i].kind == Tok::End) return {};
  std::vector<std::pair<std::size_t, std::size_t>> items;  // token ranges, end at ',' or ')'
  int depth = 0;
  std::size_t begin = ++i;
  for (; t[i].kind != Tok::End; ++i) {
    if (t[i].kind != Tok::Punct) continue;
    if (t[i].text == "(") ++depth;
    if (t[i].text == ")" && depth-- == 0) {
      items.emplace_back(begin, i);
      break;
    }
    if (t[i].text == "," && depth == 0) {
      items.emplace_back(begin, i);
      begin = i + 1;
    }
  }
  const auto names = [&](const Token &k) {
    return (k.kind == Tok::QuotedIdent || k.kind == Tok::Ident) && k.text == col;
  };
  in_key = false;
  std::string out;
  for (const auto &[b, e] : items) {
    if (t[b].kind == Tok::Ident && t[b].text == "primary")
      for (std::size_t k = b; k < e; ++k) in_key = in_key || names(t[k]);
    if (b >= e || !names(t[b]) || !out.empty()) continue;
    std::string refs;
    for (std::size_t k = b; k < e; ++k)
      if (t[k].kind == Tok::Ident && t[k].text == "references") {
        std::size_t stop = k + 1;
        int d = 0;
        for (; stop < e; ++stop) {
          if (t[stop].kind == Tok::Punct && t[stop].text == "(") ++d;
          if (t[stop].kind == Tok::Punct && t[stop].text == ")") --d;
          if (d == 0 && t[stop].kind == Tok::Ident &&
              (t[stop].text == "not" || t[stop].text == "default"))
            break;
        }
        refs = create.substr(static_cast<std::size_t>(t[k].offset),
                             static_cast<std::size_t>(t[stop].offset - t[k].offset));
        while (!refs.empty() && refs.back() == ' ') refs.pop_back();
        break;
      }
    const std::string def = quote_ident(col) + (decl.empty() ? "" : " " + decl) +
                            (refs.empty() ? "" : " " + refs) + rest;
    out = create.substr(0, static_cast<std::size_t>(t[b].offset)) + def + " " +
          create.substr(static_cast<std::size_t>(t[e].offset));
  }
  return out;
}

}  // namespace

Type Translator::data_type(bool *serial, long *serial_start) {
  const Token &at = peek();
  const std::string n = ident();
  auto opt_len = [&](long dflt) {
    if (!accept_punct("(")) return dflt;
    const long v = integer();
    expect_punct(")");
    return v;
  };
  auto bad = [&]() -> void { throw Error(-201, {}, at.offset); };
  if (n == "char" || n == "character" || n == "nchar") {
    if (n != "nchar" && accept_kw("varying")) {
      const long m = opt_len(1);
      if (m < 1 || m > 255) bad();
      return Type{SQLVCHAR, static_cast<int32_t>(m)};
    }
    const long len = opt_len(1);
    if (len < 1 || len > 32767) bad();
    return Type{n == "nchar" ? int16_t{SQLNCHAR} : int16_t{SQLCHAR}, static_cast<int32_t>(len)};
  }
  if (n == "varchar" || n == "nvarchar") {
    expect_punct("(");
    const long m = integer();
    long r = 0;
    if (accept_punct(",")) r = integer();
    expect_punct(")");
    if (m < 1 || m > 255 || r > m) bad();
    return Type{n == "varchar" ? int16_t{SQLVCHAR} : int16_t{SQLNVCHAR},
                static_cast<int32_t>(r * 256 + m)};
  }
  if (n == "smallint") return Type{SQLSMINT, 2};
  if (n == "integer" || n == "int") return Type{SQLINT, 4};
  if (n == "serial") {
    if (!serial) bad();
    *serial = true;
    *serial_start = opt_len(1);
    if (*serial_start < 1) bad();
    return Type{SQLSERIAL, 4};
  }
  if (n == "float") {
    opt_len(8);
    return Type{SQLFLOAT, 8};
  }
  if (n == "double") {
    expect_kw("precision");
    return Type{SQLFLOAT, 8};
  }
  if (n == "smallfloat" || n == "real") return Type{SQLSMFLOAT, 4};
  if (n == "decimal" || n == "dec" || n == "numeric" || n == "money") {
    const bool money = n == "money";
    long p = 16, s = money ? 2 : 255;
    if (n == "numeric") s = 0;
    if (accept_punct("(")) {
      p = integer();
      if (accept_punct(",")) s = integer();
      expect_punct(")");
    }
    if (p < 1 || p > 32 || (s != 255 && s > p)) bad();
    return Type{money ? int16_t{SQLMONEY} : int16_t{SQLDECIMAL}, static_cast<int32_t>(p * 256 + s)};
  }
  if (n == "date") return Type{SQLDATE, 4};
  if (n == "datetime") return Type{SQLDTIME, qualifier(false)};
  if (n == "interval") return Type{SQLINTERVAL, qualifier(true)};
  if (n == "byte" || n == "text") {
    if (accept_kw("in")) {
      if (!accept_kw("table")) ident();
    }
    return Type{n == "byte" ? int16_t{SQLBYTES} : int16_t{SQLTEXT}, 56};
  }
  throw Error(-201, {}, at.offset);
}

std::string Translator::default_clause(Type t) {
  Scope none;
  Ex v = expr_unary(none);
  if (v.kind != Ex::K::Null) coerce(v, t);
  return " DEFAULT (" + v.sql + ")";
}

bool Translator::null_or_default(Type t, bool &not_null, std::string &dflt) {
  if (accept_kw("not")) {
    expect_kw("null");
    not_null = true;
  } else if (accept_kw("null")) {
  } else if (accept_kw("default")) {
    dflt = default_clause(t);
  } else {
    return false;
  }
  return true;
}

void Translator::record_table(const std::string &name, bool temp, bool view,
                              const std::vector<CatalogColumn> &cols, const std::string &serial_col,
                              long serial_start) {
  out_.changes_catalog = true;
  if (temp) {
    out_.sqlite.push_back(
        "CREATE TEMP TABLE IF NOT EXISTS zk_tcolumns (tabname TEXT, colno INT, colname TEXT, "
        "coltype INT, "
        "collength INT)");
    std::string ins = "INSERT INTO temp.zk_tcolumns VALUES ";
    for (std::size_t i = 0; i < cols.size(); ++i)
      ins += (i ? ", (" : "(") + quote_string(name) + ", " + std::to_string(i + 1) + ", " +
             quote_string(cols[i].name) + ", " + std::to_string(cols[i].coltype) + ", " +
             std::to_string(cols[i].collength) + ")";
    out_.sqlite.push_back(ins);
  } else {
    const std::string owner =
        last_owner_.empty() ? (settings_.user.empty() ? "informix" : settings_.user) : last_owner_;
    out_.sqlite.push_back(
        "INSERT INTO systables (tabname, owner, tabid, rowsize, ncols, nindexes, nrows, created, "
        "version, tabtype, "
        "locklevel) VALUES (" +
        quote_string(name) + ", " + quote_string(owner) +
        ", (SELECT max(100, coalesce(max(tabid), 0) + 1) FROM systables), 0, " +
        std::to_string(cols.size()) + ", 0, 0, ifx_today(), 1, " + (view ? "'V'" : "'T'") +
        ", 'P')");
    out_.sqlite.push_back(catalog_insert_columns(tabid_of(name), cols, 1));
  }
  if (!serial_col.empty()) {
    const std::string counter = temp ? "zk_tserial" : "zk_serial";
    if (temp)
      out_.sqlite.push_back(
          "CREATE TEMP TABLE IF NOT EXISTS zk_tserial (tabname TEXT PRIMARY KEY, counter INT NOT "
          "NULL)");
    out_.sqlite.push_back("INSERT OR REPLACE INTO " + std::string(temp ? "temp." : "main.") +
                          counter + " VALUES (" + quote_string(name) + ", " +
                          std::to_string(serial_start - 1) + ")");
    out_.sqlite.push_back(serial_trigger(name, serial_col, temp));
  }
}

void Translator::st_create() {
  expect_kw("create");
  if (accept_kw("database")) {
    out_.statement_type = SQ_CREADB;
    out_.action = Action::CreateDatabase;
    out_.database = ident();
    if (accept_kw("in")) ident();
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
  if (accept_kw("table")) return st_create_table(false);
  if (accept_kw("view")) return st_create_view();
  const bool unique = accept_kw("unique") || accept_kw("distinct");
  accept_kw("cluster");
  if (accept_kw("index")) return st_create_index(unique);
  syntax_error();
}

void Translator::st_create_table(bool temp) {
  out_.statement_type = temp ? SQ_CTEMP : SQ_CRETAB;
  const Token &at = peek();
  const std::string name = table_name();
  const std::string owner = last_owner_;
  if (catalog_.table(name)) throw Error(-310, name, at.offset);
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
  auto references = [&]() {
    const Token &rat = peek();
    const std::string ref = table_name();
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
        uniques.push_back({{}, col_list()});
      } else if (accept_kw("check")) {
        checks.push_back(skip_balanced());
      } else {
        expect_kw("foreign");
        expect_kw("key");
        std::string l;
        for (const auto &c : col_list()) l += (l.empty() ? "" : ", ") + quote_ident(c);
        table_cons.push_back("FOREIGN KEY (" + l + ")" + references());
      }
      std::string after = constraint_name();
      if (!uniques.empty() && uniques.back().first.empty())
        uniques.back().first = !cname.empty() ? cname : after;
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
        def += references();
      } else {
        break;
      }
      std::string after = constraint_name();
      if (!after.empty() && !uniques.empty() && uniques.back().first.empty())
        uniques.back().first = after;
    }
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
  const std::size_t resume = pos_;
  (void)end;
  CatalogTable self;
  self.name = name;
  self.columns = cols;
  Scope scope;
  scope.sources.push_back(Source{"", self, false});
  for (std::size_t p : checks) {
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
    for (std::size_t i = 0; i < names.size() && i < 16; ++i) {
      sql += ", part" + std::to_string(i + 1);
      for (std::size_t k = 0; k < cols.size(); ++k)
        if (cols[k].name == names[i]) vals += ", " + std::to_string(k + 1);
    }
    out_.sqlite.push_back(sql + ") VALUES (" + vals + ")");
  };
  if (!pk.empty()) index_row("p_" + name, pk, "U");
  for (auto &[uname, names] : uniques) {
    check_cols(names);
    if (uname.empty()) uname = "u_" + name + "_" + std::to_string(++ncons);
    if (catalog_.index_exists(uname)) throw Error(-316, uname, at.offset);
    std::string l;
    for (const auto &n : names) l += (l.empty() ? "" : ", ") + quote_ident(n);
    out_.sqlite.push_back("CREATE UNIQUE INDEX " + quote_ident(uname) + " ON " + quote_ident(name) +
                          " (" + l + ")");
    index_row(uname, names, "U");
  }
}

void Translator::st_create_index(bool unique) {
  out_.statement_type = SQ_CREIDX;
  out_.changes_catalog = true;
  const Token &iat = peek();
  const std::string idx = table_name();
  if (catalog_.index_exists(idx)) throw Error(-316, idx, iat.offset);
  expect_kw("on");
  std::string name;
  const CatalogTable tab = existing_table(name);
  expect_punct("(");
  std::string l;
  std::vector<int> parts;
  do {
    const Token &at = peek();
    const std::string c = ident();
    const CatalogColumn *cc = tab.find(c);
    if (!cc) throw Error(-217, c, at.offset);
    parts.push_back(static_cast<int>(cc - tab.columns.data()) + 1);
    l += (l.empty() ? "" : ", ") + quote_ident(c);
    if (accept_kw("desc"))
      l += " DESC";
    else
      accept_kw("asc");
  } while (accept_punct(","));
  expect_punct(")");
  while (accept_kw("using") || accept_kw("in") || accept_kw("fillfactor")) {
    if (peek().kind == Tok::Number)
      integer();
    else
      ident();
  }
  out_.sqlite.push_back("CREATE " + std::string(unique ? "UNIQUE " : "") + "INDEX " +
                        quote_ident(idx) + " ON " + quote_ident(name) + " (" + l + ")");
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

void Translator::st_create_view() {
  out_.statement_type = SQ_CREVIEW;
  const Token &at = peek();
  const std::string name = table_name();
  if (catalog_.table(name)) throw Error(-310, name, at.offset);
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
    const int16_t code = c.type.code >= 0 ? c.type.code : int16_t{SQLCHAR};
    cols.push_back({n, static_cast<int16_t>(c.nullable ? code : code | SQLNONULL),
                    c.type.code >= 0 ? c.type.len : 1, false});
    l += (l.empty() ? "" : ", ") + quote_ident(n);
  }
  out_.sqlite.push_back("CREATE VIEW " + quote_ident(name) + " (" + l + ") AS " + so.sql());
  record_table(name, false, true, cols, {}, 0);
}

void Translator::st_drop() {
  expect_kw("drop");
  out_.changes_catalog = true;
  if (accept_kw("database")) {
    out_.statement_type = SQ_DROPDB;
    out_.action = Action::DropDatabase;
    out_.database = ident();
    out_.changes_catalog = false;
    return;
  }
  if (accept_kw("index")) {
    out_.statement_type = SQ_DRPIDX;
    const Token &at = peek();
    const std::string idx = table_name();
    if (!catalog_.index_exists(idx)) throw Error(-319, idx, at.offset);
    out_.sqlite.push_back("DROP INDEX " + quote_ident(idx));
    out_.sqlite.push_back("DELETE FROM sysindexes WHERE idxname = " + quote_string(idx));
    return;
  }
  const bool view = accept_kw("view");
  if (!view) expect_kw("table");
  out_.statement_type = view ? SQ_DROPVIEW : SQ_DRPTAB;
  std::string name;
  const CatalogTable tab = existing_table(name);
  if (tab.view != view) throw Error(-206, name, peek().offset, -111);
  if (accept_kw("cascade") || accept_kw("restrict")) {
  }
  out_.sqlite.push_back(std::string(view ? "DROP VIEW " : "DROP TABLE ") + quote_ident(name));
  if (tab.temp) {
    out_.sqlite.push_back("DELETE FROM temp.zk_tcolumns WHERE tabname = " + quote_string(name));
    out_.sqlite.push_back("DELETE FROM temp.zk_tserial WHERE tabname = " + quote_string(name));
    // zk_tserial exists only after a temporary table with a SERIAL column
    out_.sqlite.back().insert(0, "");
    bool has_serial = false;
    for (const auto &c : tab.columns) has_serial = has_serial || (c.coltype & SQLTYPE) == SQLSERIAL;
    if (!has_serial) out_.sqlite.pop_back();
    return;
  }
  const std::string id = tabid_of(name);
  out_.sqlite.push_back("DELETE FROM syscolumns WHERE tabid = " + id);
  out_.sqlite.push_back("DELETE FROM sysindexes WHERE tabid = " + id);
  out_.sqlite.push_back("DELETE FROM zk_serial WHERE tabname = " + quote_string(name));
  out_.sqlite.push_back("DELETE FROM systables WHERE tabname = " + quote_string(name));
}

void Translator::st_alter() {
  expect_kw("alter");
  expect_kw("table");
  out_.statement_type = SQ_ALTER;
  out_.changes_catalog = true;
  std::string name;
  const CatalogTable tab = existing_table(name);
  const std::string id = tabid_of(name);
  std::vector<std::string> present;
  for (const auto &c : tab.columns) present.push_back(c.name);
  auto add_one = [&]() {
    const Token &at = peek();
    const std::string c = ident();
    for (const auto &p : present)
      if (p == c) throw Error(-328, c, at.offset);
    const Type t = data_type(nullptr, nullptr);
    std::string def = quote_ident(c) + (sqlite_decl(t).empty() ? "" : " " + sqlite_decl(t));
    bool not_null = false;
    for (;;) {
      if (accept_kw("not")) {
        expect_kw("null");
        not_null = true;
      } else if (accept_kw("default")) {
        def += default_clause(t);
      } else if (accept_kw("before")) {
        ident();  // SQLite appends new columns; the position is not kept
      } else {
        break;
      }
    }
    if (not_null) def += " NOT NULL";
    present.push_back(c);
    const int16_t code = static_cast<int16_t>(not_null ? (t.code | SQLNONULL) : t.code);
    out_.sqlite.push_back("ALTER TABLE " + quote_ident(name) + " ADD COLUMN " + def);
    if (tab.temp) {
      out_.sqlite.push_back("INSERT INTO temp.zk_tcolumns VALUES (" + quote_string(name) + ", " +
                            std::to_string(present.size()) + ", " + quote_string(c) + ", " +
                            std::to_string(code) + ", " + std::to_string(t.len) + ")");
    } else {
      out_.sqlite.push_back(
          "INSERT INTO syscolumns (colname, tabid, colno, coltype, collength) VALUES (" +
          quote_string(c) + ", " + id + ", " + std::to_string(present.size()) + ", " +
          std::to_string(code) + ", " + std::to_string(t.len) + ")");
    }
  };
  // MODIFY changes the declaration in SQLite's schema text in place (a
  // rebuilt table would lose its rows' rowids, and SQLite's rename of the
  // old table would repoint or cascade into the tables referencing it), then
  // rebuilds the table's indexes and converts the column's values into the
  // new type's storage form, every failure undoing the whole statement.
  std::string schema;  // the CREATE TABLE text being edited
  std::string sets;    // the conversions of the modified columns
  std::vector<std::string> modify_sql;
  std::vector<std::string> modified;
  auto modify_one = [&]() {
    const Token &at = peek();
    const std::string c = ident();
    const CatalogColumn *old = tab.find(c);
    bool there = false;
    for (const auto &p : present) there = there || p == c;
    if (!old || !there) throw Error(-217, c, at.offset);
    for (const auto &m : modified)
      if (m == c) throw Error(-201, {}, at.offset);
    modified.push_back(c);
    const Token &tat = peek();
    bool serial = false;
    long serial_start = 1;
    const Type t = data_type(&serial, &serial_start);
    const Type from{static_cast<int16_t>(old->coltype & SQLTYPE), old->collength};
    if (!convertible(from.code, t.code)) throw Error(kDtBadConversion, {}, tat.offset);
    bool not_null = serial;
    std::string dflt = serial ? " DEFAULT 0" : "";
    while (null_or_default(t, not_null, dflt)) {
    }
    if (schema.empty()) schema = catalog_.table_sql(name, tab.temp);
    bool in_key = false;
    std::string edited = replace_column(schema, c, sqlite_decl(t), "", in_key);
    if (edited.empty()) throw Error(-217, c, at.offset);
    not_null = not_null || in_key;
    schema = replace_column(schema, c, sqlite_decl(t),
                            std::string(not_null ? " NOT NULL" : "") + dflt, in_key);
    sets += (sets.empty() ? "" : ", ") + quote_ident(c) + " = ifx_convert(" + quote_ident(c) +
            ", " + std::to_string(from.code) + ", " + std::to_string(from.len) + ", " +
            std::to_string(t.code) + ", " + std::to_string(t.len) + ")";
    const int16_t code = static_cast<int16_t>(not_null ? (t.code | SQLNONULL) : t.code);
    modify_sql.push_back(tab.temp
                             ? "UPDATE temp.zk_tcolumns SET coltype = " + std::to_string(code) +
                                   ", collength = " + std::to_string(t.len) + " WHERE tabname = " +
                                   quote_string(name) + " AND colname = " + quote_string(c)
                             : "UPDATE syscolumns SET coltype = " + std::to_string(code) +
                                   ", collength = " + std::to_string(t.len) +
                                   " WHERE tabid = " + id + " AND colname = " + quote_string(c));
    // SERIAL given or taken away: its counter and trigger follow.  A new
    // counter starts past the largest value already there.
    std::string other_serial;
    for (const auto &col : tab.columns)
      if ((col.coltype & SQLTYPE) == SQLSERIAL && col.name != c) other_serial = col.name;
    const std::string counter = tab.temp ? "temp.zk_tserial" : "main.zk_serial";
    const bool was_serial = from.code == SQLSERIAL;
    if (serial && !other_serial.empty()) throw Error(-201, {}, tat.offset);
    if (serial) {
      if (tab.temp)
        modify_sql.push_back(
            "CREATE TEMP TABLE IF NOT EXISTS zk_tserial (tabname TEXT PRIMARY KEY, counter INT NOT "
            "NULL)");
      const std::string start = std::to_string(serial_start - 1);
      const std::string top =
          "(SELECT coalesce(max(" + quote_ident(c) + "), 0) FROM " + quote_ident(name) + ")";
      const std::string kept = was_serial ? "(SELECT counter FROM " + counter +
                                                " WHERE tabname = " + quote_string(name) + ")"
                                          : start;
      modify_sql.push_back("INSERT OR REPLACE INTO " + counter + " VALUES (" + quote_string(name) +
                           ", max(" + start + ", " + top + ", coalesce(" + kept + ", 0)))");
      if (!was_serial) modify_sql.push_back(serial_trigger(name, c, tab.temp));
    } else if (was_serial) {
      modify_sql.push_back("DROP TRIGGER IF EXISTS " + quote_ident("zk_serial_" + name));
      modify_sql.push_back("DELETE FROM " + counter + " WHERE tabname = " + quote_string(name));
    }
  };
  auto drop_one = [&]() {
    const Token &at = peek();
    const std::string c = ident();
    std::size_t no = 0;
    for (std::size_t i = 0; i < present.size(); ++i)
      if (present[i] == c) no = i + 1;
    if (!no) throw Error(-217, c, at.offset);
    present.erase(present.begin() + static_cast<long>(no - 1));
    out_.sqlite.push_back("ALTER TABLE " + quote_ident(name) + " DROP COLUMN " + quote_ident(c));
    const std::string cat = tab.temp ? "temp.zk_tcolumns" : "syscolumns";
    const std::string which = tab.temp ? "tabname = " + quote_string(name) : "tabid = " + id;
    out_.sqlite.push_back("DELETE FROM " + cat + " WHERE " + which +
                          " AND colname = " + quote_string(c));
    out_.sqlite.push_back("UPDATE " + cat + " SET colno = colno - 1 WHERE " + which +
                          " AND colno > " + std::to_string(no));
  };
  // Each clause names one column, or a parenthesised list of them.
  auto one_or_list = [&](auto &one) {
    if (accept_punct("(")) {
      do one();
      while (accept_punct(","));
      expect_punct(")");
    } else {
      one();
    }
  };
  do {
    if (accept_kw("add")) {
      one_or_list(add_one);
    } else if (accept_kw("drop")) {
      one_or_list(drop_one);
    } else if (accept_kw("modify")) {
      one_or_list(modify_one);
    } else {
      syntax_error();
    }
  } while (accept_punct(","));
  if (!modified.empty()) {
    // The modifications work on the schema text as it stands, so they run
    // before the ADD and DROP clauses that rewrite it.  The scratch table
    // marks the savepoint as one that changed the schema, so that a
    // rollback also drops the connection's parsed copy of the edited text.
    const std::string scratch = tab.temp ? "temp.zk_alter_mark" : "main.zk_alter_mark";
    std::vector<std::string> head = {
        "CREATE TABLE " + scratch + " (x)",
        "DROP TABLE " + scratch,
        "PRAGMA writable_schema = ON",
        std::string("UPDATE ") + (tab.temp ? "sqlite_temp_schema" : "sqlite_schema") +
            " SET sql = " + quote_string(schema) +
            " WHERE type = 'table' AND name = " + quote_string(name),
        "PRAGMA writable_schema = RESET",
        std::string("REINDEX ") + (tab.temp ? "temp." : "main.") + quote_ident(name),
        "UPDATE " + quote_ident(name) + " SET " + sets,
    };
    head.insert(head.end(), modify_sql.begin(), modify_sql.end());
    out_.sqlite.insert(out_.sqlite.begin(), head.begin(), head.end());
  }
  if (!tab.temp)
    out_.sqlite.push_back("UPDATE systables SET ncols = " + std::to_string(present.size()) +
                          " WHERE tabname = " + quote_string(name));
}

// RENAME TABLE and RENAME COLUMN.  SQLite's own renames carry the name into
// the indexes, views, triggers and foreign keys that use it; the catalog
// rows follow here.  The SERIAL trigger names its table in a text, so it is
// made anew for the new name.
void Translator::st_rename() {
  expect_kw("rename");
  out_.changes_catalog = true;
  if (accept_kw("table")) {
    out_.statement_type = SQ_RENTAB;
    std::string old;
    const CatalogTable tab = existing_table(old);
    // Views and the catalog's own tables keep their names.
    if (tab.view || (!tab.temp && tab.tabid < 100)) throw Error(-201, old, peek().offset);
    expect_kw("to");
    const Token &at = peek();
    const std::string neu = ident();
    if (catalog_.table(neu)) throw Error(-310, neu, at.offset);
    std::string serial_col;
    for (const auto &c : tab.columns)
      if ((c.coltype & SQLTYPE) == SQLSERIAL) serial_col = c.name;
    const std::string from = quote_string(old), to = quote_string(neu);
    if (!serial_col.empty())
      out_.sqlite.push_back("DROP TRIGGER " + quote_ident("zk_serial_" + old));
    out_.sqlite.push_back("ALTER TABLE " + quote_ident(old) + " RENAME TO " + quote_ident(neu));
    if (tab.temp) {
      out_.sqlite.push_back("UPDATE temp.zk_tcolumns SET tabname = " + to +
                            " WHERE tabname = " + from);
      if (!serial_col.empty())
        out_.sqlite.push_back("UPDATE temp.zk_tserial SET tabname = " + to +
                              " WHERE tabname = " + from);
    } else {
      out_.sqlite.push_back("UPDATE systables SET tabname = " + to + " WHERE tabname = " + from);
      out_.sqlite.push_back("UPDATE zk_serial SET tabname = " + to + " WHERE tabname = " + from);
    }
    if (!serial_col.empty()) out_.sqlite.push_back(serial_trigger(neu, serial_col, tab.temp));
    return;
  }
  expect_kw("column");
  out_.statement_type = SQ_RENCOL;
  // [owner.]table.column
  const Token &tat = peek();
  std::vector<std::string> parts{ident()};
  while (accept_punct(".")) parts.push_back(ident());
  if (parts.size() < 2 || parts.size() > 3) syntax_error_at(tat);
  const std::string name = parts[parts.size() - 2];
  const std::string col = parts.back();
  const CatalogTable *found = catalog_.table(name);
  if (!found) throw Error(-206, name, tat.offset, -111);
  const CatalogTable tab = *found;
  if (tab.view || (!tab.temp && tab.tabid < 100)) throw Error(-201, name, tat.offset);
  if (!tab.find(col)) throw Error(-217, col, tat.offset);
  expect_kw("to");
  const Token &at = peek();
  const std::string neu = ident();
  if (tab.find(neu)) throw Error(-328, neu, at.offset);
  out_.sqlite.push_back("ALTER TABLE " + quote_ident(name) + " RENAME COLUMN " + quote_ident(col) +
                        " TO " + quote_ident(neu));
  out_.sqlite.push_back(tab.temp ? "UPDATE temp.zk_tcolumns SET colname = " + quote_string(neu) +
                                       " WHERE tabname = " + quote_string(name) +
                                       " AND colname = " + quote_string(col)
                                 : "UPDATE syscolumns SET colname = " + quote_string(neu) +
                                       " WHERE tabid = " + tabid_of(name) +
                                       " AND colname = " + quote_string(col));
}

}  // namespace esql::sql
