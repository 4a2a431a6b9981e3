// ALTER TABLE (ADD, DROP, MODIFY columns and constraints) and RENAME TABLE
// and COLUMN.
#include "client/ifxApi.h"
#include "esql/sql/internal/catalog_p.h"
#include "esql/sql/internal/ddl_p.h"
#include "esql/sql/internal/functions_p.h"
#include "esql/sql/internal/translate_p.h"
#include "esql/value/errors.h"

namespace esql::sql {

namespace {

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
