// INSERT, UPDATE, DELETE: values converted to the storage form of their
// column, SERIAL reporting, WHERE CURRENT OF by the cursor's rowid.
#include "client/ifxApi.h"
#include "esql/sql/internal/translate_p.h"

namespace esql::sql {

const CatalogTable &Translator::existing_table(std::string &name) {
  const Token &at = peek();
  name = table_name();
  const CatalogTable *t = catalog_.table(name);
  if (!t) throw Error(-206, name, at.offset, -111);
  return *t;
}

CatalogTable Translator::target_table(std::string &name) {
  CatalogTable tab = existing_table(name);
  if (tab.view) throw Error(-201, name, peek().offset);
  out_.table = name;
  return tab;
}

namespace {

// The bytes a character column holds (VARCHAR: its maximum).
std::size_t char_room(Type t) {
  return static_cast<std::size_t>(t.code == SQLCHAR || t.code == SQLNCHAR ? t.len : t.len & 255);
}

// Whether a value of type `from` is stored in a column of type `to` as it
// is: a character value that always fits, a number of the same type.
bool stored_as_is(Type from, Type to) {
  if (is_char(to.code))
    return is_char(from.code) && static_cast<std::size_t>(describe_len(from)) <= char_room(to);
  return from == to;
}

}  // namespace

std::string Translator::assign_value(Ex v, const CatalogColumn &col) {
  const Type t{static_cast<int16_t>(col.coltype & SQLTYPE), col.collength};
  const bool fixed = t.code == SQLCHAR || t.code == SQLNCHAR;
  if (v.kind == Ex::K::Param) {
    // Bound values are converted, cut or refused by the core as they are bound.
    type_param(v, t, col.name);
    out_.params[static_cast<std::size_t>(v.param - 1)].nullable = (col.coltype & SQLNONULL) == 0;
    return fixed ? "rtrim(" + v.sql + ", ' ')" : v.sql;
  }
  coerce(v, t);
  if (v.kind == Ex::K::Null) return v.sql;
  if (is_char(t.code) && v.kind == Ex::K::String) {
    // A text longer than its column is cut to it, or refused in an ANSI
    // database; CHAR values are stored without trailing blanks.
    std::string text = v.str;
    if (fixed)
      while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.size() > char_room(t)) {
      if (settings_.ansi) throw Error(-1279, col.name);
      text.resize(char_room(t));
      if (fixed)
        while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    return quote_string(text);
  }
  const bool decimal = t.code == SQLDECIMAL || t.code == SQLMONEY;
  if ((is_char(t.code) || (decimal && v.kind != Ex::K::Number)) && !stored_as_is(v.type, t)) {
    // Anything else goes through the conversion a column's data gets: the
    // server's text of a number or date, a decimal fitted to the column's
    // precision and scale.
    const Type from = v.type.code >= 0 ? v.type : Type{SQLVCHAR, 255};
    return "ifx_convert(" + v.sql + ", " + std::to_string(from.code) + ", " +
           std::to_string(from.len) + ", " + std::to_string(t.code) + ", " + std::to_string(t.len) +
           ", " + (settings_.ansi ? "0" : "1") + ")";
  }
  if (fixed) return "rtrim(" + v.sql + ", ' ')";
  return v.sql;
}

void Translator::st_insert() {
  expect_kw("insert");
  expect_kw("into");
  std::string name;
  const CatalogTable tab = target_table(name);
  out_.statement_type = SQ_INSERT;
  std::vector<const CatalogColumn *> cols;
  if (accept_punct("(")) {
    do {
      const Token &at = peek();
      const std::string c = ident();
      const CatalogColumn *cc = tab.find(c);
      if (!cc) throw Error(-217, c, at.offset);
      cols.push_back(cc);
    } while (accept_punct(","));
    expect_punct(")");
  } else {
    for (const auto &c : tab.columns) cols.push_back(&c);
  }
  std::string names;
  for (const auto *c : cols) names += (names.empty() ? "" : ", ") + quote_ident(c->name);
  std::string sql = "INSERT INTO " + quote_ident(name) + " (" + names + ") ";
  if (accept_kw("values")) {
    expect_punct("(");
    Scope scope;
    std::vector<std::string> vals;
    do {
      const Token &at = peek();
      Ex v = expr(scope);
      if (vals.size() >= cols.size()) throw Error(-236, {}, at.offset);
      vals.push_back(assign_value(std::move(v), *cols[vals.size()]));
    } while (accept_punct(","));
    if (vals.size() != cols.size()) throw Error(-236, {}, peek().offset);
    expect_punct(")");
    std::string list;
    for (const auto &v : vals) list += (list.empty() ? "" : ", ") + v;
    sql += "VALUES (" + list + ")";
  } else if (is_kw("select")) {
    const Token &at = peek();
    SelectOut so = select_union(nullptr, false);
    if (so.columns.size() != cols.size()) throw Error(-236, {}, at.offset);
    // Each selected value is stored as an assigned one is (cut, converted,
    // fitted): the select is read through a common table expression whose
    // columns the assignments name.
    std::string cte_cols, values;
    bool converted = false;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const std::string n = "zk_c" + std::to_string(i + 1);
      Ex c = so.columns[i];
      c.sql = n;
      c.kind = Ex::K::Column;
      const std::string v = assign_value(c, *cols[i]);
      converted = converted || v != n;
      cte_cols += (i ? ", " : "") + n;
      values += (i ? ", " : "") + v;
    }
    sql += converted
               ? "WITH zk_s(" + cte_cols + ") AS (" + so.sql() + ") SELECT " + values + " FROM zk_s"
               : so.sql();
  } else {
    syntax_error();
  }
  for (const auto &c : tab.columns)
    if ((c.coltype & SQLTYPE) == SQLSERIAL) {
      out_.serial_column = c.name;
      out_.serial_query =
          "SELECT " + quote_ident(c.name) + " FROM " + quote_ident(name) + " WHERE rowid = ?1";
    }
  out_.sqlite.push_back(sql);
}

std::string Translator::where_or_current(Scope &scope, int &type, int plain, int all, int current) {
  if (!accept_kw("where")) {
    type = all;
    return {};
  }
  if (is_kw("current") && is_kw("of", 1)) {
    next();
    next();
    out_.current_of = ident();
    type = current;
    return " WHERE rowid = ?" + std::to_string(nparams_ + 1);
  }
  type = plain;
  return " WHERE " + expr(scope).sql;
}

void Translator::st_update() {
  expect_kw("update");
  std::string name;
  const CatalogTable tab = target_table(name);
  // The target is named by its table name, so that a correlated subquery
  // reaches the row being changed rather than a column of its own.
  Scope scope;
  scope.sources.push_back(Source{name, tab, false});
  expect_kw("set");
  std::string sets;
  auto add = [&](const CatalogColumn &c, Ex v) {
    sets +=
        (sets.empty() ? "" : ", ") + quote_ident(c.name) + " = " + assign_value(std::move(v), c);
  };
  auto column = [&]() -> const CatalogColumn & {
    const Token &at = peek();
    std::string c = ident();
    if (accept_punct(".")) c = ident();  // table.column
    const CatalogColumn *cc = tab.find(c);
    if (!cc) throw Error(-217, c, at.offset);
    return *cc;
  };
  if (is_punct("(") || is_punct("*")) {
    // SET (a, b) = (x, y) and SET * = (x, y)
    std::vector<const CatalogColumn *> targets;
    if (accept_punct("*")) {
      for (const auto &c : tab.columns) targets.push_back(&c);
    } else {
      expect_punct("(");
      do targets.push_back(&column());
      while (accept_punct(","));
      expect_punct(")");
    }
    expect_punct("=");
    expect_punct("(");
    std::size_t i = 0;
    do {
      const Token &at = peek();
      Ex v = expr(scope);
      if (i >= targets.size()) throw Error(-236, {}, at.offset);
      add(*targets[i++], std::move(v));
    } while (accept_punct(","));
    if (i != targets.size()) throw Error(-236, {}, peek().offset);
    expect_punct(")");
  } else {
    do {
      const CatalogColumn &c = column();
      if (is_punct("[")) {
        sets += (sets.empty() ? "" : ", ") + quote_ident(c.name) + " = " +
                substring_assignment(scope, c);
        continue;
      }
      expect_punct("=");
      add(c, expr(scope));
    } while (accept_punct(","));
  }
  int type = 0;
  const std::string where = where_or_current(scope, type, SQ_UPDATE, SQ_UPDALL, SQ_UPDCURR);
  out_.statement_type = type;
  out_.sqlite.push_back("UPDATE " + quote_ident(name) + " SET " + sets + where);
}

// SET c[first, last] = v (or c[n]): the characters first..last of the
// column's value, blank-padded as a server holds it, replaced by v cut or
// padded to their number; the rest of the value stays.
std::string Translator::substring_assignment(Scope &scope, const CatalogColumn &col) {
  const Token &at = peek();
  expect_punct("[");
  const long first = integer();
  long last = first;
  if (accept_punct(",")) last = integer();
  expect_punct("]");
  const Type t{static_cast<int16_t>(col.coltype & SQLTYPE), col.collength};
  if (!is_char(t.code) || first < 1 || last < first ||
      static_cast<std::size_t>(last) > char_room(t))
    throw Error(-201, {}, at.offset);
  expect_punct("=");
  Ex v = expr(scope);
  type_param(v, Type{SQLCHAR, static_cast<int32_t>(last - first + 1)}, col.name);
  const std::string width = std::to_string(last - first + 1);
  const std::string whole =
      "ifx_pad(coalesce(" + quote_ident(col.name) + ", ''), " + std::to_string(last) + ")";
  Ex r;
  r.kind = Ex::K::Expr;
  r.type = t;
  r.sql = "substr(" + whole + ", 1, " + std::to_string(first - 1) + ") || substr(ifx_pad(" + v.sql +
          ", " + width + "), 1, " + width + ") || substr(" + whole + ", " +
          std::to_string(last + 1) + ")";
  return assign_value(std::move(r), col);
}

void Translator::st_delete() {
  expect_kw("delete");
  accept_kw("from");
  std::string name;
  const CatalogTable tab = target_table(name);
  Scope scope;
  scope.sources.push_back(Source{name, tab, false});
  int type = 0;
  const std::string where = where_or_current(scope, type, SQ_DELETE, SQ_DELALL, SQ_DELCURR);
  out_.statement_type = type;
  out_.sqlite.push_back("DELETE FROM " + quote_ident(name) + where);
}

}  // namespace esql::sql
