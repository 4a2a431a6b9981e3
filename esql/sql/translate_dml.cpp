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

std::string Translator::assign_value(Ex v, const CatalogColumn &col) {
  const Type t{static_cast<int16_t>(col.coltype & SQLTYPE), col.collength};
  if (v.kind == Ex::K::Param) {
    type_param(v, t, col.name);
    out_.params[static_cast<std::size_t>(v.param - 1)].nullable = (col.coltype & SQLNONULL) == 0;
  }
  coerce(v, t);
  if ((t.code == SQLCHAR || t.code == SQLNCHAR) && v.kind != Ex::K::String && v.kind != Ex::K::Null)
    return "rtrim(" + v.sql + ", ' ')";  // CHAR values are stored without trailing blanks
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
    sql += so.sql();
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
  Scope scope;
  scope.sources.push_back(Source{"", tab, false});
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
      expect_punct("=");
      add(c, expr(scope));
    } while (accept_punct(","));
  }
  int type = 0;
  const std::string where = where_or_current(scope, type, SQ_UPDATE, SQ_UPDALL, SQ_UPDCURR);
  out_.statement_type = type;
  out_.sqlite.push_back("UPDATE " + quote_ident(name) + " SET " + sets + where);
}

void Translator::st_delete() {
  expect_kw("delete");
  accept_kw("from");
  std::string name;
  const CatalogTable tab = target_table(name);
  Scope scope;
  scope.sources.push_back(Source{"", tab, false});
  int type = 0;
  const std::string where = where_or_current(scope, type, SQ_DELETE, SQ_DELALL, SQ_DELCURR);
  out_.statement_type = type;
  out_.sqlite.push_back("DELETE FROM " + quote_ident(name) + where);
}

}  // namespace esql::sql
