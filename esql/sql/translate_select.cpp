// SELECT: projection extras (SKIP, FIRST, UNIQUE), the FROM clause with ANSI
// and Informix OUTER joins, subqueries, UNION, and the statement-level
// clauses (INTO TEMP, FOR UPDATE, FOR READ ONLY).
#include <algorithm>
#include <map>

#include "client/ifxApi.h"
#include "esql/sql/internal/catalog_p.h"
#include "esql/sql/internal/translate_p.h"

namespace esql::sql {

ColumnDesc Translator::describe(const Ex &e) {
  ColumnDesc d;
  d.sqltype = e.type.code >= 0 ? e.type.code : int16_t{SQLCHAR};
  d.sqllen = e.type.code >= 0 ? describe_len(e.type) : 1;
  d.name = e.label;
  d.nullable = e.nullable;
  return d;
}

Ex Translator::subquery(Scope *parent) {
  expect_punct("(");
  SelectOut so = select_union(parent, false);
  expect_punct(")");
  Ex e;
  e.sql = "(" + so.sql() + ")";
  if (!so.columns.empty()) e.type = so.columns.front().type;
  return e;
}

Translator::FromItem Translator::table_ref(Scope &scope, bool outer) {
  FromItem item;
  item.outer = outer;
  Source src;
  src.outer = outer;
  if (is_punct("(") && is_kw("select", 1)) {
    expect_punct("(");
    SelectOut so = select_union(scope.parent, false);
    expect_punct(")");
    accept_kw("as");
    src.alias = ident();
    src.table.name = src.alias;
    src.table.view = true;
    std::string names;
    for (std::size_t i = 0; i < so.columns.size(); ++i) {
      const Ex &c = so.columns[i];
      src.table.columns.push_back(
          {c.label, static_cast<int16_t>(c.type.code < 0 ? 0 : c.type.code), c.type.len, false});
      names += (i ? ", " : "") + quote_ident(c.label);
    }
    item.sql = "(WITH zk_d(" + names + ") AS (" + so.sql() + ") SELECT * FROM zk_d) AS " +
               quote_ident(src.alias);
  } else {
    const Token &at = peek();
    const std::string name = table_name();
    const CatalogTable *t = catalog_.table(name);
    if (!t) throw Error(-206, name, at.offset, -111);
    src.table = *t;
    src.alias = name;
    static const char *const stop[] = {"where", "group", "having", "order",  "union", "into",
                                       "for",   "on",    "join",   "inner",  "left",  "right",
                                       "cross", "full",  "outer",  "natural"};
    if (accept_kw("as")) {
      src.alias = ident();
    } else if (peek().kind == Tok::Ident) {
      bool is_stop = false;
      for (const char *k : stop) is_stop = is_stop || is_kw(k);
      if (!is_stop) src.alias = ident();
    }
    item.sql = quote_ident(name) + (src.alias != name ? " AS " + quote_ident(src.alias) : "");
  }
  for (const auto &other : scope.sources)
    if (other.alias == src.alias) throw Error(-201, {}, peek().offset);
  item.alias = src.alias;
  item.table = src.table.name;
  scope.sources.push_back(std::move(src));
  // ANSI joins bind to the item they follow.
  for (;;) {
    std::string kind;
    if (accept_kw("inner")) {
      kind = "JOIN";
    } else if (accept_kw("left")) {
      accept_kw("outer");
      kind = "LEFT JOIN";
    } else if (accept_kw("cross")) {
      kind = "CROSS JOIN";
    } else if (is_kw("join")) {
      kind = "JOIN";
    } else {
      break;
    }
    expect_kw("join");
    FromItem right = table_ref(scope, false);
    item.sql += " " + kind + " " + right.sql;
    if (kind != "CROSS JOIN") {
      expect_kw("on");
      Ex cond = expr(scope);
      item.sql += " ON " + cond.sql;
    }
  }
  return item;
}

void Translator::from_clause(Scope &scope, std::vector<FromItem> &items) {
  do {
    FromItem item;
    if (accept_kw("outer")) {
      if (accept_punct("(")) {
        // An OUTER group: its items join each other and, together, are
        // subservient to the items before it; OUTER nests inside.
        Nest nest(*this);
        from_clause(scope, item.group);
        expect_punct(")");
        if (item.group.front().outer) throw Error(-201, {}, peek().offset);
        for (const auto &g : item.group) item.aliases.insert(g.aliases.begin(), g.aliases.end());
        item.alias = item.group.front().alias;
        item.table = item.group.front().table;
      } else {
        item = table_ref(scope, true);
        item.aliases.insert(item.alias);
      }
      item.outer = true;
    } else {
      item = table_ref(scope, false);
      item.aliases.insert(item.alias);
    }
    items.push_back(std::move(item));
  } while (accept_punct(","));
}

// The OUTER items of a FROM clause, the nested ones after their group,
// each with its nesting depth.
void Translator::outer_items(std::vector<FromItem> &items, int depth,
                             std::vector<std::pair<FromItem *, int>> &out) {
  for (auto &i : items) {
    if (i.outer) out.emplace_back(&i, depth);
    outer_items(i.group, depth + 1, out);
  }
}

// The items as SQLite joins them: the dominant items side by side, each
// OUTER item (or group, in parentheses) a LEFT JOIN on its condition.
std::string Translator::from_sql(const std::vector<FromItem> &items, const Token &at) {
  std::string from;
  for (const auto &i : items)
    if (!i.outer) from += (from.empty() ? "" : ", ") + i.sql;
  for (const auto &i : items) {
    if (!i.outer) continue;
    if (from.empty()) throw Error(-201, {}, at.offset);
    const std::string joined = i.group.empty() ? i.sql : "(" + from_sql(i.group, at) + ")";
    from += " LEFT JOIN " + joined + " ON " + (i.on.empty() ? "1" : i.on);
  }
  return from;
}

void Translator::where_conjuncts(Scope &scope, std::vector<Ex> &out) {
  do {
    // A parenthesised group of conditions joined by AND is split as well,
    // so that a filter on the dominant table stays a filter of the query.
    if (is_punct("(") && !is_kw("select", 1)) {
      const std::size_t save = pos_;
      const std::size_t before = out.size();
      next();
      Nest nest(*this);
      where_conjuncts(scope, out);
      if (accept_punct(")") && !is_kw("or") &&
          (is_kw("and") || peek().kind == Tok::End || is_punct(";") || is_punct(")") ||
           is_kw("group") || is_kw("having") || is_kw("order") || is_kw("union") || is_kw("into") ||
           is_kw("for")))
        continue;
      out.resize(before);
      pos_ = save;
    }
    out.push_back(expr_not(scope));
  } while (accept_kw("and"));
}

// A grouped select (GROUP BY, or an aggregate in the list) shows only
// grouped columns and aggregates: any other column is the server's -294.
void Translator::check_grouping(const std::vector<Ex> &columns, const std::vector<Ex> &grouped) {
  bool aggregated = !grouped.empty();
  for (const auto &c : columns) aggregated = aggregated || c.aggregate;
  if (!aggregated) return;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Ex &c = columns[i];
    if (c.kind != Ex::K::Column) continue;
    bool in_group = false;
    for (const auto &g : grouped)
      in_group =
          in_group || g.sql == c.sql || (g.kind == Ex::K::Number && g.str == std::to_string(i + 1));
    if (!in_group) throw Error(-294, c.label);
  }
}

// NULLS FIRST | NULLS LAST after an ORDER BY term.  Without it NULL sorts
// as the smallest value, as on a server.
std::string Translator::nulls_order() {
  if (!is_kw("nulls")) return {};
  next();
  if (accept_kw("first")) return " NULLS FIRST";
  expect_kw("last");
  return " NULLS LAST";
}

namespace {

// An ORDER BY term in the order of the value: wide decimals through their key.
std::string order_term(const Ex &e) {
  return wide_decimal(e.type) ? "ifx_deckey(" + e.sql + ")" : e.sql;
}

}  // namespace

Translator::SelectOut Translator::select_core(Scope *parent, bool order_here) {
  expect_kw("select");
  SelectOut out;
  std::string limit, offset;
  for (;;) {
    if (is_kw("skip") && peek(1).kind == Tok::Number) {
      next();
      offset = std::to_string(integer());
    } else if ((is_kw("first") || is_kw("limit")) && peek(1).kind == Tok::Number) {
      next();
      limit = std::to_string(integer());
    } else if ((is_kw("skip") || is_kw("first") || is_kw("limit")) && peek(1).kind == Tok::Param) {
      next();
      const Token &p = next();
      out_.params[static_cast<std::size_t>(p.param - 1)] = ColumnDesc{SQLINT, 4, {}, true};
      (is_kw("skip") ? offset : limit) = "?" + std::to_string(p.param);
    } else {
      break;
    }
  }
  std::string distinct;
  if (accept_kw("distinct") || accept_kw("unique"))
    distinct = "DISTINCT ";
  else
    accept_kw("all");

  // Read the FROM clause first so that the select list can resolve names.
  const std::size_t list_start = pos_;
  int depth = 0;
  std::size_t from_pos = 0;
  for (std::size_t i = pos_; i < toks_.size(); ++i) {
    const Token &t = toks_[i];
    if (t.kind == Tok::End) break;
    if (t.kind == Tok::Punct && t.text == "(") ++depth;
    if (t.kind == Tok::Punct && t.text == ")") {
      if (depth == 0) break;
      --depth;
    }
    if (depth == 0 && t.kind == Tok::Ident &&
        (t.text == "union" || t.text == "order" || t.text == "into" || t.text == "for"))
      break;
    if (depth == 0 && t.kind == Tok::Ident && t.text == "from") {
      from_pos = i;
      break;
    }
  }
  Scope scope;
  scope.parent = parent;
  std::vector<FromItem> items;
  std::string where, group, having;
  std::vector<Ex> grouped;  // the GROUP BY terms
  std::size_t after = 0;
  if (from_pos) {
    pos_ = from_pos + 1;
    from_clause(scope, items);
    std::vector<Ex> conjuncts;
    if (accept_kw("where")) {
      // Top-level conjuncts are kept apart: those that name a table of an
      // Informix OUTER join are that join's condition.
      where_conjuncts(scope, conjuncts);
      if (is_kw("or")) {
        Ex all = conjuncts.front();
        std::vector<std::string> ands;
        for (Ex &c : conjuncts) {
          all.sources.insert(c.sources.begin(), c.sources.end());
          ands.push_back(std::move(c.sql));
        }
        std::vector<std::string> ors{join_grouped(std::move(ands), " AND ")};
        while (accept_kw("or")) {
          Ex b = expr_and(scope);
          ors.push_back(std::move(b.sql));
          all.sources.insert(b.sources.begin(), b.sources.end());
        }
        all.sql = "(" + join_grouped(std::move(ors), " OR ") + ")";
        conjuncts = {all};
      }
    }
    // A condition that names a subservient table joins it (the most deeply
    // nested one it names): it only nulls that table's columns, while the
    // rows of the dominant tables all appear.  Any other condition filters.
    std::vector<std::pair<FromItem *, int>> outers;
    outer_items(items, 0, outers);
    std::map<FromItem *, std::vector<std::string>> on_terms;
    std::vector<std::string> where_terms;
    for (auto &c : conjuncts) {
      FromItem *target = nullptr;
      int deepest = -1;
      std::vector<const FromItem *> named_items;
      for (const auto &[item, d] : outers) {
        bool named = false;
        for (const auto &a : item->aliases) named = named || c.sources.count(a) > 0;
        if (!named) continue;
        // Two subservient items joined to each other, neither inside the
        // other: an outer join written from both sides.
        for (const FromItem *o : named_items) {
          const auto inside = [](const FromItem *x, const FromItem *y) {
            return std::includes(x->aliases.begin(), x->aliases.end(), y->aliases.begin(),
                                 y->aliases.end());
          };
          if (!inside(o, item) && !inside(item, o)) throw Error(-201, {}, toks_[from_pos].offset);
        }
        named_items.push_back(item);
        if (d >= deepest) {
          target = item;
          deepest = d;
        }
      }
      (target ? on_terms[target] : where_terms).push_back(std::move(c.sql));
    }
    for (auto &[item, terms] : on_terms) item->on = join_grouped(std::move(terms), " AND ");
    where = join_grouped(std::move(where_terms), " AND ");
    out.tail = " FROM " + from_sql(items, toks_[from_pos]);
    if (!where.empty()) out.tail += " WHERE " + where;
    if (accept_kw("group")) {
      expect_kw("by");
      do {
        Ex g = expr(scope);
        group += (group.empty() ? "" : ", ") + g.sql;
        grouped.push_back(std::move(g));
      } while (accept_punct(","));
      out.tail += " GROUP BY " + group;
    }
    if (accept_kw("having")) {
      having = expr(scope).sql;
      out.tail += " HAVING " + having;
    }
    after = pos_;
    pos_ = list_start;
  }
  if (!items.empty()) {
    out.first_alias = items.front().alias;
    out.first_table = items.front().table;
  }

  // The select list.
  std::string list;
  do {
    if (is_punct("*") || (peek().kind == Tok::Ident && is_punct(".", 1) && is_punct("*", 2))) {
      std::string only;
      const Token &at = peek();
      if (!is_punct("*")) {
        only = next().text;
        next();
      }
      next();
      bool any = false;
      for (const auto &src : scope.sources) {
        if (!only.empty() && src.alias != only && src.table.name != only) continue;
        any = true;
        for (const auto &c : src.table.columns) {
          Ex e = column_ref(scope, {src.alias, c.name}, at);
          list += (list.empty() ? "" : ", ") + e.sql;
          out.columns.push_back(std::move(e));
        }
      }
      if (!any && only.empty()) syntax_error();  // '*' without a FROM clause
      if (!any) throw Error(-206, only, at.offset);
      continue;
    }
    Ex e = expr(scope);
    std::string item = e.sql;  // e.sql stays the bare expression, for ORDER BY
    if (accept_kw("as")) {
      e.label = ident();
      e.aliased = true;
      item += " AS " + quote_ident(e.label);
    } else if ((peek().kind == Tok::Ident && !is_kw("from")) || peek().kind == Tok::QuotedIdent) {
      if (!(from_pos && pos_ == from_pos)) {
        e.label = ident();
        e.aliased = true;
        item += " AS " + quote_ident(e.label);
      }
    }
    list += (list.empty() ? "" : ", ") + item;
    out.columns.push_back(std::move(e));
  } while (accept_punct(","));
  if (from_pos) {
    if (pos_ != from_pos) syntax_error();
    pos_ = after;
  }
  check_grouping(out.columns, grouped);
  out.head = "SELECT " + distinct + list;

  if (order_here && is_kw("order") && is_kw("by", 1)) {
    next();
    next();
    std::string order;
    do {
      std::string term;
      if (peek().kind == Tok::Number) {
        const Token &at = peek();
        const long n = integer();
        if (n < 1 || n > static_cast<long>(out.columns.size())) throw Error(-201, {}, at.offset);
        const Ex &c = out.columns[static_cast<std::size_t>(n - 1)];
        term = wide_decimal(c.type) ? order_term(c) : std::to_string(n);
      } else {
        const std::size_t save = pos_;
        bool alias = false;
        if (peek().kind == Tok::Ident &&
            (is_punct(",", 1) || is_kw("asc", 1) || is_kw("desc", 1) || is_kw("nulls", 1) ||
             peek(1).kind == Tok::End || is_punct(";", 1) || is_kw("for", 1) || is_kw("into", 1) ||
             is_kw("limit", 1))) {
          for (std::size_t i = 0; i < out.columns.size(); ++i)
            if (out.columns[i].label == peek().text &&
                (out.columns[i].kind != Ex::K::Column || out.columns[i].aliased)) {
              term = wide_decimal(out.columns[i].type) ? order_term(out.columns[i])
                                                       : std::to_string(i + 1);
              alias = true;
            }
        }
        if (alias) {
          next();
        } else {
          pos_ = save;
          const Token &at = peek();
          Ex e = expr(scope);
          // DISTINCT rows are ordered by what they show.
          bool shown = distinct.empty();
          for (const auto &c : out.columns) shown = shown || c.sql == e.sql;
          if (!shown) throw Error(-309, e.label, at.offset);
          term = order_term(e);
        }
      }
      if (accept_kw("desc"))
        term += " DESC";
      else
        accept_kw("asc");
      term += nulls_order();
      order += (order.empty() ? "" : ", ") + term;
    } while (accept_punct(","));
    out.tail += " ORDER BY " + order;
    out.ordered = true;
  }
  if (order_here && is_kw("limit") && peek(1).kind == Tok::Number) {
    next();
    limit = std::to_string(integer());
  }
  if (!limit.empty() || !offset.empty()) {
    out.tail += " LIMIT " + (limit.empty() ? std::string("-1") : limit);
    if (!offset.empty()) out.tail += " OFFSET " + offset;
  }
  return out;
}

Translator::SelectOut Translator::select_union(Scope *parent, bool top) {
  (void)top;
  Nest nest(*this);
  SelectOut first = select_core(parent);
  bool any = false;
  while (is_kw("union")) {
    // ORDER BY closes a union; one before UNION is out of place.
    if (first.ordered) syntax_error();
    next();
    any = true;
    const bool all = accept_kw("all");
    const Token &at = peek();
    SelectOut more = select_core(parent, false);
    if (more.columns.size() != first.columns.size()) throw Error(-201, {}, at.offset);
    first.tail += std::string(all ? " UNION ALL " : " UNION ") + more.sql();
  }
  if (any && is_kw("order") && is_kw("by", 1)) {
    const std::string order = union_order_by(first);
    first.tail += order;
  }
  return first;
}

// The ORDER BY of a union names result columns: by position, or by the
// alias or column name the first select gives them.  A wide decimal orders
// through its key, which a compound select cannot take as a term, so the
// union is then read through a common table expression.
std::string Translator::union_order_by(SelectOut &u) {
  next();
  next();
  struct Term {
    std::size_t col;
    bool desc;
    std::string nulls;
  };
  std::vector<Term> terms;
  do {
    const Token &at = peek();
    std::size_t col = 0;
    if (at.kind == Tok::Number) {
      const long n = integer();
      if (n < 1 || n > static_cast<long>(u.columns.size())) throw Error(-201, {}, at.offset);
      col = static_cast<std::size_t>(n);
    } else if (at.kind == Tok::Ident || at.kind == Tok::QuotedIdent) {
      std::string name = ident();
      while (accept_punct(".")) name = ident();  // table.column: the column's name
      // A label given with AS (or a display label): a column's own name is
      // no name of the union's result, as a server sees it.
      for (std::size_t i = u.columns.size(); i-- > 0;)
        if (u.columns[i].label == name && u.columns[i].aliased) col = i + 1;
      if (!col) throw Error(-309, name, at.offset);
    } else {
      throw Error(-309, {}, at.offset);
    }
    bool desc = false;
    if (accept_kw("desc"))
      desc = true;
    else
      accept_kw("asc");
    const std::string nulls = nulls_order();
    // Anything more makes the term an expression, which a union cannot
    // order by.
    if (!is_punct(",") && !is_punct(";") && !is_punct(")") && peek().kind != Tok::End &&
        !is_kw("for") && !is_kw("into"))
      throw Error(-309, {}, at.offset);
    terms.push_back({col, desc, nulls});
  } while (accept_punct(","));
  bool keyed = false;
  for (const auto &[col, desc, nulls] : terms)
    keyed = keyed || wide_decimal(u.columns[col - 1].type);
  std::string order;
  for (const auto &[col, desc, nulls] : terms) {
    std::string term = std::to_string(col);
    if (keyed) {
      term = "zk_u" + std::to_string(col);
      if (wide_decimal(u.columns[col - 1].type)) term = "ifx_deckey(" + term + ")";
    }
    order += (order.empty() ? "" : ", ") + term + (desc ? " DESC" : "") + nulls;
  }
  if (keyed) {
    std::string names;
    for (std::size_t i = 0; i < u.columns.size(); ++i)
      names += (i ? ", zk_u" : "zk_u") + std::to_string(i + 1);
    u.head = "WITH zk_union(" + names + ") AS (" + u.head + u.tail + ") SELECT *";
    u.tail = " FROM zk_union";
  }
  return " ORDER BY " + order;
}

void Translator::st_select() {
  SelectOut so = select_union(nullptr, true);
  for (const auto &c : so.columns) out_.columns.push_back(describe(c));
  std::string into;
  if (is_kw("into") && is_kw("temp", 1)) {
    next();
    next();
    const Token &at = peek();
    into = ident();
    if (catalog_.table(into)) throw Error(-310, into, at.offset);
    if (accept_kw("with")) {
      expect_kw("no");
      expect_kw("log");
    }
  }
  if (accept_kw("for")) {
    if (accept_kw("update")) {
      out_.for_update = true;
      if (accept_kw("of")) {
        do ident();
        while (accept_punct(","));
      }
    } else {
      expect_kw("read");
      expect_kw("only");
      out_.read_only = true;
    }
  }
  if (!into.empty()) {
    // The temporary table gets the described types of the result.
    out_.statement_type = SQ_SELINTO;
    out_.into_temp = into;
    out_.changes_catalog = true;
    std::string cols;
    std::vector<CatalogColumn> cat;
    for (std::size_t i = 0; i < so.columns.size(); ++i) {
      const Ex &c = so.columns[i];
      const Type t = c.type.code >= 0 ? c.type : Type{SQLCHAR, 1};
      std::string name = c.label;
      if (name.empty() || name[0] == '(') name = "expr" + std::to_string(i + 1);
      cols += (i ? ", " : "") + quote_ident(name) + " " + sqlite_decl(t);
      cat.push_back({name, t.code, t.len, false});
    }
    out_.sqlite.push_back("CREATE TEMP TABLE " + quote_ident(into) + " (" + cols + ")");
    out_.main = 1;
    out_.sqlite.push_back("INSERT INTO " + quote_ident(into) + " " + so.sql());
    record_table(into, true, false, cat, {}, 0);
    out_.columns.clear();
    return;
  }
  if (out_.for_update) {
    if (so.first_alias.empty()) syntax_error();
    out_.for_update_table = so.first_table;
    for (const auto &src : std::vector<std::string>{so.first_alias})
      so.head += ", " + quote_ident(src) + ".rowid";
  }
  out_.sqlite.push_back(so.sql());
}

}  // namespace esql::sql
