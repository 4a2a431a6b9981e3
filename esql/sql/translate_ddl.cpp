// DDL shared by the table statements: column types, NULL/DEFAULT clauses,
// the catalog rows that record the Informix types (a SERIAL column gets its
// counter and the trigger that hands out values), and DROP.
#include "client/ifxApi.h"
#include "esql/sql/internal/catalog_p.h"
#include "esql/sql/internal/ddl_p.h"
#include "esql/sql/internal/functions_p.h"
#include "esql/sql/internal/translate_p.h"
#include "esql/value/errors.h"

namespace esql::sql {

// Turns column types, NULL and DEFAULT clauses, and DROP statements into SQLite SQL plus the
// catalog rows that keep the Informix types SQLite itself does not hold. The parsing methods
// consume tokens at the shared position, and the emitting ones append statements to out_.sqlite,
// where order matters because later statements look up rows written or still kept by earlier ones.
// Permanent tables are recorded in systables, syscolumns and zk_serial, temporary ones in
// zk_tcolumns and zk_tserial. A table's serial counter and trigger are created together, and
// st_drop removes the rows that record_table wrote.
std::string tabid_of(const std::string &name) {
  return "(SELECT tabid FROM systables WHERE tabname = " + quote_string(name) + ")";
}

// The counter is updated first, because the second UPDATE copies it into the new row. NEW keeps
// the inserted value throughout, so its = 0 test still holds after the counter has moved. With the
// counter at 4, inserting 0 stores 5, inserting 10 keeps 10 and raises the counter to 10, and
// inserting 7 after that leaves the counter alone.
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

Type Translator::data_type(bool *serial, long *serial_start) {
  const Token &at = peek();
  const std::string n = ident();
  // Without a parenthesis nothing is consumed and the default is returned, so a bare CHAR has
  // length 1.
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
    // Both sizes share one word, reserve above maximum: VARCHAR(20, 5) gives 5 * 256 + 20 = 1300,
    // and the low byte yields the maximum again. This is why neither may exceed 255.
    return Type{n == "varchar" ? int16_t{SQLVCHAR} : int16_t{SQLNVCHAR},
                static_cast<int32_t>(r * 256 + m)};
  }
  if (n == "smallint") return Type{SQLSMINT, 2};
  if (n == "integer" || n == "int") return Type{SQLINT, 4};
  if (n == "serial") {
    // A caller that passes null, as a cast does, has no column to number, so SERIAL is refused
    // there.
    if (!serial) bad();
    *serial = true;
    *serial_start = opt_len(1);
    if (*serial_start < 1) bad();
    return Type{SQLSERIAL, 4};
  }
  if (n == "float") {
    // A precision after FLOAT is read and dropped; the type stays an 8-byte float.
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
    // Scale 255 marks a floating decimal with no fixed scale. DECIMAL(10) becomes 10 * 256 + 255 =
    // 2815, while DECIMAL(8, 2) becomes 2050.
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
  // For DATETIME and INTERVAL the length word holds the packed qualifier, not a byte count.
  if (n == "datetime") return Type{SQLDTIME, qualifier(false)};
  if (n == "interval") return Type{SQLINTERVAL, qualifier(true)};
  if (n == "byte" || n == "text") {
    // The storage place, TABLE or a name, is parsed but leaves no trace in the type.
    if (accept_kw("in")) {
      if (!accept_kw("table")) ident();
    }
    return Type{n == "byte" ? int16_t{SQLBYTES} : int16_t{SQLTEXT}, 56};
  }
  throw Error(-201, {}, at.offset);
}

// The empty scope makes any column reference fail with -217. A literal is rewritten to the
// column's storage form, so a date string becomes its day number, and one that does not convert
// throws. SQLite needs the parentheses when the default is an expression such as a function call.
std::string Translator::default_clause(Type t) {
  Scope none;
  Ex v = expr_unary(none);
  if (v.kind != Ex::K::Null) coerce(v, t);
  return " DEFAULT (" + v.sql + ")";
}

// Reads at most one clause and returns false with nothing consumed, so a caller can repeat it to
// take clauses in either order. A bare NULL is accepted without clearing not_null.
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

// With a SERIAL column, the table itself must exist by the time these statements run, since SQLite
// refuses a trigger on a missing table.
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
    // An owner written in the statement wins over the session's user, and "informix" stands in
    // when both are empty.
    const std::string owner =
        last_owner_.empty() ? (settings_.user.empty() ? "informix" : settings_.user) : last_owner_;
    // The tabid is chosen as the statement runs: the first is at least 100, and a highest tabid of
    // 104 gives 105.
    out_.sqlite.push_back(
        "INSERT INTO systables (tabname, owner, tabid, rowsize, ncols, nindexes, nrows, created, "
        "version, tabtype, "
        "locklevel) VALUES (" +
        quote_string(name) + ", " + quote_string(owner) +
        ", (SELECT max(100, coalesce(max(tabid), 0) + 1) FROM systables), 0, " +
        std::to_string(cols.size()) + ", 0, 0, ifx_today(), 1, " + (view ? "'V'" : "'T'") +
        ", 'P')");
    // Must follow the systables row, because tabid_of finds the new tabid by a subquery on it.
    out_.sqlite.push_back(catalog_insert_columns(tabid_of(name), cols, 1));
  }
  if (!serial_col.empty()) {
    const std::string counter = temp ? "zk_tserial" : "zk_serial";
    if (temp)
      out_.sqlite.push_back(
          "CREATE TEMP TABLE IF NOT EXISTS zk_tserial (tabname TEXT PRIMARY KEY, counter INT NOT "
          "NULL)");
    // The counter holds the last value handed out, so SERIAL(100) stores 99 and the first inserted
    // 0 becomes 100. REPLACE overwrites any row left under the same name.
    out_.sqlite.push_back("INSERT OR REPLACE INTO " + std::string(temp ? "temp." : "main.") +
                          counter + " VALUES (" + quote_string(name) + ", " +
                          std::to_string(serial_start - 1) + ")");
    out_.sqlite.push_back(serial_trigger(name, serial_col, temp));
  }
}

void Translator::st_drop() {
  expect_kw("drop");
  out_.changes_catalog = true;
  if (accept_kw("database")) {
    out_.statement_type = SQ_DROPDB;
    // Dropping a database produces no SQL here, only an action and a name for the caller.
    out_.action = Action::DropDatabase;
    out_.database = ident();
    out_.changes_catalog = false;
    return;
  }
  if (accept_kw("index")) {
    out_.statement_type = SQ_DRPIDX;
    const bool if_exists = if_exists_clause(false);
    const Token &at = peek();
    const std::string idx = table_name();
    if (!catalog_.index_exists(idx)) {
      if (if_exists) return nothing_to_do();
      throw Error(-319, idx, at.offset);
    }
    out_.sqlite.push_back("DROP INDEX " + quote_ident(idx));
    // An index may have a companion under the prefixed name; IF EXISTS lets the drop pass when it
    // has none.
    out_.sqlite.push_back("DROP INDEX IF EXISTS " + quote_ident(kOneNullPrefix + idx));
    out_.sqlite.push_back("DELETE FROM sysindexes WHERE idxname = " + quote_string(idx));
    out_.sqlite.push_back("DELETE FROM sysconstraints WHERE idxname = " + quote_string(idx));
    return;
  }
  const bool view = accept_kw("view");
  if (!view) expect_kw("table");
  out_.statement_type = view ? SQ_DROPVIEW : SQ_DRPTAB;
  const bool if_exists = if_exists_clause(false);
  if (if_exists) {
    // The name is read ahead only to probe the catalog, then the position is restored so that
    // existing_table can read it again. With IF EXISTS, a table found where a view was named, or
    // the reverse, counts as absent.
    const std::size_t at = pos_;
    const std::string probe = table_name();
    const CatalogTable *t = catalog_.table(probe);
    if (!t || t->view != view) return nothing_to_do();
    pos_ = at;
  }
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
    // The mask strips flags such as NOT NULL from the type, which would otherwise hide a SERIAL
    // column.
    for (const auto &c : tab.columns) has_serial = has_serial || (c.coltype & SQLTYPE) == SQLSERIAL;
    // Takes back the zk_tserial delete, which is still the last statement; SQLite would fail on it
    // if that table had never been created.
    if (!has_serial) out_.sqlite.pop_back();
    return;
  }
  // This is a subquery evaluated by each DELETE, so the systables row has to go last; removed
  // earlier, it would yield NULL and the other deletes would match nothing.
  const std::string id = tabid_of(name);
  out_.sqlite.push_back("DELETE FROM syscolumns WHERE tabid = " + id);
  out_.sqlite.push_back("DELETE FROM sysindexes WHERE tabid = " + id);
  out_.sqlite.push_back("DELETE FROM sysconstraints WHERE tabid = " + id);
  out_.sqlite.push_back("DELETE FROM zk_serial WHERE tabname = " + quote_string(name));
  out_.sqlite.push_back("DELETE FROM systables WHERE tabname = " + quote_string(name));
}

}  // namespace esql::sql
