// translate_p.h: the translating parser.
//
// One recursive-descent pass over the token list that checks names against
// the catalog, works out the Informix type and DESCRIBE label of every
// expression and writes the SQLite text at the same time.  A SELECT list is
// read after its FROM clause (found by skipping balanced tokens) so that its
// columns resolve; '?' markers are written as ?N with their ordinal in the
// Informix text, so the order in which clauses are written does not matter.
#ifndef ZERK2_ESQL_SQL_INTERNAL_TRANSLATE_P_H
#define ZERK2_ESQL_SQL_INTERNAL_TRANSLATE_P_H

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "esql/sql/internal/tokenizer.h"
#include "esql/sql/translator.h"
#include "esql/value/settings.h"

namespace esql::sql {

struct Type {
  int16_t code = -1;  // 0..16, -1 unknown
  int32_t len = 0;    // collength form
  bool operator==(const Type &) const = default;
};

// The DESCRIBE length of a type (VARCHAR: its maximum).
int32_t describe_len(Type t);
// SQLite column declaration (affinity and collation) for a type.
std::string sqlite_decl(Type t);
bool is_char(int16_t code);
bool is_exact(int16_t code);  // SMALLINT, INTEGER, SERIAL, DECIMAL, MONEY
bool is_numeric(int16_t code);
// Qualifier from unit codes (TU_*), and the qualifier of a DATETIME or
// INTERVAL field list.
int32_t dt_qual(int start, int end);
int32_t iv_qual(int digits, int start, int end);
std::string quote_ident(std::string_view name);
std::string quote_string(std::string_view text);

struct Ex {
  enum class K { Expr, Column, String, Number, Param, Null, Agg, Const };
  std::string sql;
  Type type;
  std::string label = "(expression)";
  K kind = K::Expr;
  std::string str;  // unquoted text of a string literal
  int param = 0;    // ordinal of a '?'
  bool nullable = true;
  bool aggregate = false;
  std::set<std::string> sources;  // aliases of the tables referenced
  // A CHAR value as stored, without its trailing blanks, whose value on a
  // server is blank-padded to this many bytes (0: the SQL yields the value
  // as it is).  Comparisons ignore trailing blanks and need no padding;
  // concatenation, MATCHES/LIKE and substrings do (padded()).
  int32_t char_pad = 0;
  bool aliased = false;  // a select item labelled with AS or a display label
  // How tightly the top operator of sql binds, so that an operand gets
  // parentheses only where precedence needs them: kAtom for a name, a
  // literal, a call or a parenthesized group; kUnknown (the default) for
  // SQL whose shape is not tracked, which is always parenthesized.
  enum Prec : uint8_t { kUnknown = 0, kAdditive = 7, kMultiplicative = 8, kAtom = 11 };
  Prec prec = kUnknown;
};

// The terms of an associative chain (AND, OR, ||) joined by sep, in
// parenthesized groups when the chain is too long for SQLite to read flat.
std::string join_grouped(std::vector<std::string> terms, std::string_view sep);

// The SQL of an expression with a stored CHAR value blank-padded to its
// declared length, as a server holds it.
std::string padded(const Ex &e);
// DECIMAL/MONEY of more than 15 digits: its values may be stored as TEXT
// (canonical decimal) next to REAL ones, so comparisons, ordering and
// MIN/MAX go through the order-preserving key of ifx_deckey().
bool wide_decimal(Type t);

struct Source {
  std::string alias;
  CatalogTable table;
  bool outer = false;
};

struct Scope {
  std::vector<Source> sources;
  Scope *parent = nullptr;
};

class Translator {
 public:
  Translator(std::string_view text, CatalogReader &catalog, const Settings &settings);
  Translation run();

 private:
  // token access
  const Token &peek(int ahead = 0) const;
  const Token &next();
  bool is_kw(std::string_view kw, int ahead = 0) const;
  bool accept_kw(std::string_view kw);
  void expect_kw(std::string_view kw);
  bool is_punct(std::string_view p, int ahead = 0) const;
  bool accept_punct(std::string_view p);
  void expect_punct(std::string_view p);
  [[noreturn]] void syntax_error() const;
  [[noreturn]] void syntax_error_at(const Token &t) const;
  std::string ident();       // a name (identifier or delimited identifier)
  std::string table_name();  // [owner.]table, owner dropped
  std::string last_owner_;   // the owner the last table_name() named
  const CatalogTable &existing_table(std::string &name);  // -206 when absent
  // The table an INSERT, UPDATE or DELETE writes to: -206 when absent, -201
  // for a view; becomes the statement's table.
  CatalogTable target_table(std::string &name);
  std::string assign_value(Ex v, const CatalogColumn &col);
  std::string substring_assignment(Scope &scope, const CatalogColumn &col);
  std::string where_or_current(Scope &scope, int &type, int plain, int all, int current);
  long integer();
  void end_of_statement();

  // statements (translate_*.cpp)
  void statement();
  void st_select();
  void st_insert();
  void st_update();
  void st_update_statistics();
  void st_delete();
  void st_create();
  void st_create_table(bool temp);
  void st_create_index(bool unique);
  void st_create_view();
  // IF NOT EXISTS / IF EXISTS after CREATE or DROP of a table, view or index.
  bool if_exists_clause(bool negated);
  // A statement with nothing to do (the object of an IF [NOT] EXISTS is, or
  // is not, there): the rest of the text is skipped.
  void nothing_to_do();
  // A CREATE of an object that exists: with IF NOT EXISTS nothing is done
  // (true), else the server's error `code` naming it.
  bool present(bool exists, bool if_not_exists, int code, const std::string &name, const Token &at);
  // Unique indexes hold one NULL at most, as a server's do: a partial
  // unique index over the rows with a NULL key column keeps a second out.
  std::string one_null_index(const std::string &idx, const std::string &table,
                             const std::vector<std::string> &columns);
  void st_drop();
  void st_alter();
  void st_rename();
  void st_set();
  void st_database_actions();

  // queries
  struct SelectOut {
    std::string head;  // SELECT [DISTINCT] list
    std::string tail;  // FROM ... ORDER BY ... LIMIT
    std::vector<Ex> columns;
    std::string first_alias;  // the first table of the FROM clause
    std::string first_table;
    bool ordered = false;  // read an ORDER BY of its own
    std::string sql() const { return head + tail; }
  };
  // One item of a FROM clause: a table (or an ANSI join chain), or an
  // Informix OUTER group `outer (b, outer c)` of items of its own.
  struct FromItem {
    std::string sql;
    std::string alias;
    std::string table;
    bool outer = false;
    std::vector<FromItem> group;
    std::set<std::string> aliases;  // every alias inside the item
    std::string on;                 // an OUTER item's join condition
  };
  // order_here: the select reads its own ORDER BY (not a member of a
  // UNION after the first, whose ORDER BY belongs to the whole union).
  SelectOut select_core(Scope *parent, bool order_here = true);
  std::string union_order_by(SelectOut &u);
  std::string nulls_order();
  static void check_grouping(const std::vector<Ex> &columns, const std::vector<Ex> &grouped);
  SelectOut select_union(Scope *parent, bool top);
  void from_clause(Scope &scope, std::vector<FromItem> &items);
  // WHERE conditions split at top-level AND, parenthesised AND groups too.
  void where_conjuncts(Scope &scope, std::vector<Ex> &out);
  std::string from_sql(const std::vector<FromItem> &items, const Token &at);
  static void outer_items(std::vector<FromItem> &items, int depth,
                          std::vector<std::pair<FromItem *, int>> &out);
  FromItem table_ref(Scope &scope, bool outer);
  Ex subquery(Scope *parent);
  static ColumnDesc describe(const Ex &e);

  // One more level of nesting (a parenthesized expression, a call's
  // arguments, a query, a prefix operator) for as long as it lives; throws
  // kTooComplex past kMaxNesting.
  class Nest {
   public:
    explicit Nest(Translator &t);
    ~Nest() { --t_.depth_; }
    Nest(const Nest &) = delete;
    Nest &operator=(const Nest &) = delete;

   private:
    Translator &t_;
  };

  // expressions (translate_expr.cpp)
  Ex expr(Scope &s);
  // term (kw term)...: one associative operator's chain, written flat in
  // groups (join_grouped), parenthesized whole when asked.
  Ex logical_chain(Scope &s, std::string_view kw, Ex (Translator::*term)(Scope &),
                   std::string_view sep, bool parenthesize);
  Ex expr_or(Scope &s);
  Ex expr_and(Scope &s);
  Ex expr_not(Scope &s);
  Ex expr_pred(Scope &s);
  Ex expr_concat(Scope &s);
  Ex expr_add(Scope &s);
  Ex expr_mul(Scope &s);
  Ex expr_unary(Scope &s);
  Ex expr_primary(Scope &s);
  Ex expr_postfix(Scope &s, Ex e);
  Ex function_call(Scope &s, const std::string &name, const Token &at);
  Ex column_ref(Scope &s, const std::vector<std::string> &parts, const Token &at);
  Ex datetime_literal(bool interval, const Token &at);
  int unit();  // a qualifier unit keyword, TU_* code
  int32_t qualifier(bool interval, int *digits = nullptr);
  Ex compare(Ex a, const std::string &op, Ex b);
  void coerce(Ex &e, Type target);
  void type_param(const Ex &e, Type t, const std::string &name = {});
  Ex arith(Ex a, const std::string &op, Ex b);
  // A chain of + and - over terms[lo, hi), ops[i] the operator before
  // terms[i] (flipped when `flip`), folded as a balanced tree.
  Ex sum_balanced(std::vector<Ex> &terms, const std::vector<std::string> &ops, std::size_t lo,
                  std::size_t hi, bool flip);
  // CAST(e AS type) and e::type: the value converted as a column of that
  // type would store it.
  Ex cast_to(Ex e, Type t);
  void cast_postfix(Ex &e);  // after '::'
  void negate(Ex &a);
  Ex value_subquery(Scope &s);
  Ex exists_pred(Scope &s);
  Ex case_expr(Scope &s);
  Ex literal();
  void between_pred(Scope &s, Ex &a, bool neg);
  void in_pred(Scope &s, Ex &a, bool neg);
  void match_pred(Scope &s, Ex &a, bool neg);
  void comparison_pred(Scope &s, Ex &a);
  void quantified_pred(Scope &s, Ex &a, const std::string &op);

  // DDL helpers (translate_ddl.cpp)
  Type data_type(bool *serial, long *serial_start);
  // The value after a column's DEFAULT, in the column's storage form, as
  // " DEFAULT (value)" for the SQLite declaration.
  std::string default_clause(Type t);
  // Reads one NOT NULL, NULL or DEFAULT clause of a column definition into
  // not_null / dflt; false (nothing read) when the next words are none of them.
  bool null_or_default(Type t, bool &not_null, std::string &dflt);
  void record_table(const std::string &name, bool temp, bool view,
                    const std::vector<CatalogColumn> &cols, const std::string &serial_col,
                    long serial_start);

  std::string raw_between_parens();  // raw text of a ( ... ) group, consumed
  std::size_t skip_balanced();       // skips a ( ... ) group, returns the index of its '('
  ClientSettings client_settings() const;

  std::string text_;
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  CatalogReader &catalog_;
  const Settings &settings_;
  Translation out_;
  int nparams_ = 0;
  int depth_ = 0;
  bool logged_ = false;
};

}  // namespace esql::sql

#endif
