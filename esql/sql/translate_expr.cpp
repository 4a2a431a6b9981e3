// Expressions: types, DESCRIBE labels, implicit conversions of literals to
// the storage form of the column they meet, operators, literals and column
// references.  Function calls are in translate_call.cpp.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/ifxApi.h"
#include "esql/sql/internal/expr_p.h"
#include "esql/sql/internal/translate_p.h"
#include "esql/value/value.h"

namespace esql::sql {

namespace {

// SQLite reads a flat chain into a tree as deep as the chain is long and
// refuses trees deeper than a thousand: join_grouped writes a longer chain
// in parenthesized groups of kGroup terms, and groups of groups, so its
// depth stays a few hundred.
constexpr std::size_t kGroup = 100;

std::string join_flat(const std::vector<std::string> &terms, std::size_t from, std::size_t to,
                      std::string_view sep) {
  std::size_t size = 0;
  for (std::size_t i = from; i < to; ++i) size += terms[i].size() + sep.size();
  std::string out;
  out.reserve(size + 2);
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += sep;
    out += terms[i];
  }
  return out;
}

}  // namespace

std::string join_grouped(std::vector<std::string> terms, std::string_view sep) {
  while (terms.size() > kGroup) {
    std::vector<std::string> groups;
    groups.reserve(terms.size() / kGroup + 1);
    for (std::size_t i = 0; i < terms.size(); i += kGroup)
      groups.push_back("(" + join_flat(terms, i, std::min(terms.size(), i + kGroup), sep) + ")");
    terms = std::move(groups);
  }
  return join_flat(terms, 0, terms.size(), sep);
}

namespace {

// Whether e's text binds at least as tightly as p, so it needs no
// parentheses as an operand of an operator of precedence p.
bool binds_at_least(const Ex &e, Ex::Prec p) {
  switch (e.kind) {
    case Ex::K::Column:
    case Ex::K::String:
    case Ex::K::Number:
    case Ex::K::Param:
    case Ex::K::Null:
    case Ex::K::Const:
      return true;
    default:
      return e.prec >= p;
  }
}

// A sum written left to right holds exactly what the server computes; one
// of DECIMAL values is a nest of calls, which SQLite takes only a few dozen
// deep, and a very long one is deeper than SQLite's expression trees go.
// Those are summed as a balanced tree: exact for integers and decimals (a
// FLOAT sum of more than kLongSum terms may differ in its last bits).
constexpr std::size_t kLongSum = 500;
constexpr std::size_t kNestedSum = 8;

bool sum_as_tree(const std::vector<Ex> &terms) {
  if (terms.size() <= kNestedSum) return false;
  bool nested = false;
  for (const Ex &e : terms) {
    const int16_t c = e.type.code;
    if (c == SQLDATE || c == SQLDTIME || c == SQLINTERVAL) return false;  // not associative
    if (!(is_integer_type(c) || c == SQLFLOAT || c == SQLSMFLOAT)) nested = true;
  }
  return nested || terms.size() > kLongSum;
}

}  // namespace

Translator::Nest::Nest(Translator &t) : t_(t) {
  if (++t_.depth_ > kMaxNesting) {
    --t_.depth_;  // no destructor runs for a constructor that throws
    throw Error(kTooComplex, "nested deeper than " + std::to_string(kMaxNesting) + " levels",
                t_.peek().offset);
  }
}

std::string padded(const Ex &e) {
  if (e.char_pad <= 0) return e.sql;
  return "ifx_pad(" + e.sql + ", " + std::to_string(e.char_pad) + ")";
}

ClientSettings Translator::client_settings() const {
  ClientSettings c;
  c.dbdate = parse_dbdate(settings_.dbdate);
  c.dbcentury = parse_dbcentury(settings_.dbcentury);
  return c;
}

std::size_t Translator::skip_balanced() {
  const std::size_t open = pos_;
  expect_punct("(");
  int depth = 1;
  while (depth > 0) {
    if (peek().kind == Tok::End) syntax_error();
    if (is_punct("(")) ++depth;
    if (is_punct(")")) --depth;
    next();
  }
  return open;
}

std::string Translator::raw_between_parens() {
  const std::size_t open = skip_balanced();
  const int from = toks_[open].offset + 1;
  const int to = toks_[pos_ - 1].offset;
  return text_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

void Translator::type_param(const Ex &e, Type t, const std::string &name) {
  if (e.kind != Ex::K::Param || t.code < 0) return;
  ColumnDesc &d = out_.params[static_cast<std::size_t>(e.param - 1)];
  if (d.sqltype >= 0) return;
  d.sqltype = t.code;
  d.sqllen = describe_len(t);
  d.name = name;
}

void Translator::coerce(Ex &e, Type target) {
  if (e.kind == Ex::K::Param) {
    type_param(e, target);
    return;
  }
  if (e.kind != Ex::K::String && e.kind != Ex::K::Number) return;
  const int16_t c = target.code;
  int rc = 0;
  if (c == SQLDATE && e.kind == Ex::K::String) {
    int32_t day = 0;
    rc = date_parse(e.str, client_settings(), date_today(), day);
    if (rc == 0) e.sql = std::to_string(day);
  } else if (c == SQLDTIME && e.kind == Ex::K::String) {
    dtime_t dt{};
    dt.dt_qual = static_cast<int16_t>(target.len);
    rc = dt_from_ansi(e.str, dt);
    std::string text;
    if (rc == 0) rc = dt_to_ansi(dt, text);
    if (rc == 0) e.sql = quote_string(text);
  } else if (c == SQLINTERVAL && e.kind == Ex::K::String) {
    intrvl_t iv{};
    iv.in_qual = static_cast<int16_t>(target.len);
    rc = iv_from_ansi(e.str, iv);
    int64_t count = 0;
    if (rc == 0) rc = iv_to_count(iv, count);
    if (rc == 0) e.sql = std::to_string(count);
  } else if ((c == SQLCHAR || c == SQLNCHAR) && e.kind == Ex::K::String) {
    // CHAR values are stored without their trailing blanks.
    std::string v = e.str;
    while (!v.empty() && v.back() == ' ') v.pop_back();
    e.sql = quote_string(v);
  } else if (is_numeric(c)) {
    dec_t d{};
    rc = dec_from_text(e.str, d);
    if (rc == 0 && (c == SQLDECIMAL || c == SQLMONEY)) {
      dec_t fitted{};
      rc = dec_fit_word(d, target.len, fitted);
      if (rc == 0) {
        const std::string text = dec_to_text(fitted);
        e.sql = dec_significant_digits(fitted) <= 15 ? text : quote_string(text);
      }
    } else if (rc == 0 && is_integer_type(c)) {
      int64_t v = 0;
      rc = dec_to_int64(d, v);
      if (rc == 0 && c == SQLSMINT && (v < -32767 || v > 32767)) rc = kSmallintRange;
      if (rc == 0 && c != SQLSMINT && (v < -2147483647 || v > 2147483647)) rc = kIntegerRange;
      if (rc != 0) rc = c == SQLSMINT ? kSmallintRange : kIntegerRange;
      if (rc == 0 && dec_scale(d) == 0) e.sql = std::to_string(v);
    } else if (rc == 0) {
      e.sql = dec_to_text(d);
    }
  }
  if (rc != 0) throw Error(rc);
}

Ex Translator::compare(Ex a, const std::string &op, Ex b) {
  if (a.kind != Ex::K::String && a.kind != Ex::K::Number && a.kind != Ex::K::Param)
    coerce(b, a.type);
  if (b.kind != Ex::K::String && b.kind != Ex::K::Number && b.kind != Ex::K::Param)
    coerce(a, b.type);
  if (a.kind == Ex::K::Param) type_param(a, b.type);
  if (b.kind == Ex::K::Param) type_param(b, a.type);
  std::string sop = op == "==" ? "=" : op == "!=" ? "<>" : op;
  // Character columns carry the RTRIM collation; other character values
  // (a concatenation, a substring, a function result, a parameter) get it
  // here, so that trailing blanks never decide a comparison.
  std::string left = a.sql, right = b.sql;
  if ((is_char(a.type.code) || is_char(b.type.code)) && a.kind != Ex::K::Column &&
      b.kind != Ex::K::Column)
    left = "(" + left + ") COLLATE RTRIM";
  if (wide_decimal(a.type) || wide_decimal(b.type)) {
    // Wide decimals are REAL or TEXT, and SQLite orders every number before
    // every text: order through the decimal key.  Equality with a literal
    // or a parameter, which arrives in the column's own canonical storage
    // form, stays a plain comparison that an index can serve.
    const auto given = [](const Ex &e) {
      return e.kind == Ex::K::String || e.kind == Ex::K::Number || e.kind == Ex::K::Param;
    };
    if (!((sop == "=" || sop == "<>") && (given(a) || given(b)))) {
      left = "ifx_deckey(" + a.sql + ")";
      right = "ifx_deckey(" + b.sql + ")";
    }
  }
  Ex r = make(left + " " + sop + " " + right, kInt);
  merge_sources(r, a);
  merge_sources(r, b);
  return r;
}

Ex Translator::arith(Ex a, const std::string &op, Ex b) {
  if (a.kind == Ex::K::Param) type_param(a, b.type.code == SQLDATE ? kInt : b.type);
  if (b.kind == Ex::K::Param) type_param(b, a.type.code == SQLDATE ? kInt : a.type);
  const int16_t ta = a.type.code, tb = b.type.code;
  Ex r;
  const auto par = [](const Ex &e) { return "(" + e.sql + ")"; };
  if (ta == SQLDTIME && tb == SQLDTIME && op == "-") {
    const int16_t q = dt_difference_qualifier(static_cast<int16_t>(a.type.len));
    r = make("ifx_dt_sub(" + a.sql + ", " + std::to_string(a.type.len) + ", " + b.sql + ", " +
                 std::to_string(b.type.len) + ", " + std::to_string(q) + ")",
             Type{SQLINTERVAL, q});
  } else if ((ta == SQLDTIME || ta == SQLDATE) && tb == SQLINTERVAL && (op == "+" || op == "-")) {
    std::string dt = a.sql;
    int32_t q = a.type.len;
    if (ta == SQLDATE) {
      const int last = qual_last_field(static_cast<int16_t>(b.type.len));
      q = dt_qual(TU_YEAR,
                  last < TU_DAY
                      ? TU_DAY
                      : (last == TU_FRAC ? TU_END(static_cast<int16_t>(b.type.len)) : last));
      dt = "ifx_extend(" + a.sql + ", " + std::to_string(SQLDATE) + ", 0, " + std::to_string(q) +
           ")";
    }
    r = make("ifx_dt_add(" + dt + ", " + std::to_string(q) + ", " + b.sql + ", " +
                 std::to_string(b.type.len) + ", " + (op == "+" ? "1" : "-1") + ")",
             Type{SQLDTIME, q});
  } else if (ta == SQLINTERVAL && tb == SQLDTIME && op == "+") {
    return arith(std::move(b), op, std::move(a));
  } else if (ta == SQLINTERVAL && tb == SQLINTERVAL && (op == "+" || op == "-")) {
    if (qual_class(static_cast<int16_t>(a.type.len)) !=
        qual_class(static_cast<int16_t>(b.type.len)))
      throw Error(kDtIncompatible);
    r = make(par(a) + " " + op + " " + par(b), a.type);
  } else if (ta == SQLINTERVAL && is_numeric(tb) && (op == "*" || op == "/")) {
    r = make(op == "*" ? "CAST(" + par(a) + " * " + par(b) + " AS INTEGER)"
                       : "CAST(ifx_div(" + a.sql + ", " + b.sql + ") AS INTEGER)",
             a.type);
  } else if (ta == SQLDATE && tb == SQLDATE && op == "-") {
    r = make(par(a) + " - " + par(b), kInt);
  } else if (ta == SQLDATE && (is_numeric(tb) || tb < 0) && (op == "+" || op == "-")) {
    r = make("CAST(" + par(a) + " " + op + " " + par(b) + " AS INTEGER)", kDate);
  } else if (tb == SQLDATE && (is_numeric(ta) || ta < 0) && op == "+") {
    r = make("CAST(" + par(a) + " + " + par(b) + " AS INTEGER)", kDate);
  } else {
    Type t;
    if (ta == SQLFLOAT || ta == SQLSMFLOAT || tb == SQLFLOAT || tb == SQLSMFLOAT) {
      t = kFloat;
    } else if (is_integer_type(ta) && is_integer_type(tb) && op != "/") {
      t = kInt;
    } else if (ta == SQLMONEY || tb == SQLMONEY) {
      t = Type{SQLMONEY, 32 * 256 + 255};
    } else {
      t = kFloatingDecimal;
    }
    const bool exact = (is_exact(ta) || ta < 0) && (is_exact(tb) || tb < 0);
    if (exact && t.code != SQLINT) {
      // DECIMAL and MONEY (and the quotient of integers) in dec_t
      // arithmetic: a double would make 0.1 + 0.2 differ from 0.3.
      r = make("ifx_decarith(" + a.sql + ", '" + op + "', " + b.sql + ")", t);
      r.prec = Ex::kAtom;
    } else if (op == "/") {
      r = make("ifx_div(" + a.sql + ", " + b.sql + ")", t);
      r.prec = Ex::kAtom;
    } else {
      // Written flat, left to right as SQLite reads it: the left operand
      // keeps its text (no copy, no parentheses) unless it binds looser.
      const Ex::Prec p = op == "*" ? Ex::kMultiplicative : Ex::kAdditive;
      std::string sql = binds_at_least(a, p) ? std::move(a.sql) : par(a);
      sql += ' ';
      sql += op;
      sql += ' ';
      if (binds_at_least(b, static_cast<Ex::Prec>(p + 1))) {
        sql += b.sql;
      } else {
        sql += '(';
        sql += b.sql;
        sql += ')';
      }
      r = make(std::move(sql), t);
      r.prec = p;
    }
  }
  merge_sources(r, a);
  merge_sources(r, b);
  return r;
}

Ex Translator::expr(Scope &s) {
  Nest nest(*this);
  return expr_or(s);
}

Ex Translator::logical_chain(Scope &s, std::string_view kw, Ex (Translator::*term)(Scope &),
                             std::string_view sep, bool parenthesize) {
  Ex a = (this->*term)(s);
  if (!is_kw(kw)) return a;
  Ex r = make({}, kInt);
  std::vector<std::string> terms;
  merge_sources(r, a);
  terms.push_back(std::move(a.sql));
  while (accept_kw(kw)) {
    Ex b = (this->*term)(s);
    merge_sources(r, b);
    terms.push_back(std::move(b.sql));
  }
  r.sql = join_grouped(std::move(terms), sep);
  if (parenthesize) {
    r.sql = "(" + r.sql + ")";
    r.prec = Ex::kAtom;
  }
  return r;
}

// An OR chain is parenthesized whole: it may become an operand of AND.
Ex Translator::expr_or(Scope &s) {
  return logical_chain(s, "or", &Translator::expr_and, " OR ", true);
}

Ex Translator::expr_and(Scope &s) {
  return logical_chain(s, "and", &Translator::expr_not, " AND ", false);
}

Ex Translator::expr_not(Scope &s) {
  if (accept_kw("not")) {
    Nest nest(*this);
    Ex a = expr_not(s);
    a.sql = "NOT (" + a.sql + ")";
    a.kind = Ex::K::Expr;
    a.prec = Ex::kUnknown;
    return a;
  }
  return expr_pred(s);
}

Ex Translator::expr_pred(Scope &s) {
  if (is_kw("exists")) return exists_pred(s);
  Ex a = expr_concat(s);
  for (;;) {
    const Token &t = peek();
    bool neg = false;
    if (is_kw("not") &&
        (is_kw("between", 1) || is_kw("in", 1) || is_kw("like", 1) || is_kw("matches", 1))) {
      next();
      neg = true;
    }
    // Each test is read by a function of its own, so that this one, on the
    // path of every nested expression, keeps a small frame.
    if (accept_kw("between")) {
      between_pred(s, a, neg);
    } else if (accept_kw("in")) {
      in_pred(s, a, neg);
    } else if (is_kw("like") || is_kw("matches")) {
      match_pred(s, a, neg);
    } else if (accept_kw("is")) {
      const bool is_not = accept_kw("not");
      expect_kw("null");
      Ex r = make(a.sql + (is_not ? " IS NOT NULL" : " IS NULL"), kInt);
      merge_sources(r, a);
      a = std::move(r);
    } else if (t.kind == Tok::Punct &&
               (t.text == "=" || t.text == "==" || t.text == "<>" || t.text == "!=" ||
                t.text == "<" || t.text == "<=" || t.text == ">" || t.text == ">=")) {
      comparison_pred(s, a);
    } else {
      if (neg) syntax_error();
      return a;
    }
  }
}

Ex Translator::exists_pred(Scope &s) {
  next();
  if (!is_punct("(") || !is_kw("select", 1)) syntax_error();
  Ex q = subquery(&s);
  Ex r = make("EXISTS " + q.sql, kInt);
  merge_sources(r, q);
  return r;
}

void Translator::between_pred(Scope &s, Ex &a, bool neg) {
  Ex lo = expr_concat(s);
  expect_kw("and");
  Ex hi = expr_concat(s);
  coerce(lo, a.type);
  coerce(hi, a.type);
  const bool key = wide_decimal(a.type) || wide_decimal(lo.type) || wide_decimal(hi.type);
  const auto k = [key](const Ex &e) { return key ? "ifx_deckey(" + e.sql + ")" : e.sql; };
  Ex r = make(k(a) + (neg ? " NOT" : "") + " BETWEEN " + k(lo) + " AND " + k(hi), kInt);
  merge_sources(r, a);
  merge_sources(r, lo);
  merge_sources(r, hi);
  a = std::move(r);
}

void Translator::in_pred(Scope &s, Ex &a, bool neg) {
  std::string list;
  Ex r = make("", kInt);
  if (is_punct("(") && is_kw("select", 1)) {
    Ex q = subquery(&s);
    list = q.sql;
    merge_sources(r, q);
  } else {
    expect_punct("(");
    do {
      Ex item = expr_concat(s);
      coerce(item, a.type);
      if (item.kind == Ex::K::Param) type_param(item, a.type);
      list += list.empty() ? item.sql : ", " + item.sql;
      merge_sources(r, item);
    } while (accept_punct(","));
    expect_punct(")");
    list = "(" + list + ")";
  }
  r.sql = a.sql + (neg ? " NOT IN " : " IN ") + list;
  merge_sources(r, a);
  a = std::move(r);
}

void Translator::match_pred(Scope &s, Ex &a, bool neg) {
  const bool matches = next().text == "matches";
  Ex pat = expr_concat(s);
  type_param(pat, Type{SQLCHAR, 256});
  std::string esc;
  if (accept_kw("escape")) {
    Ex e = expr_primary(s);
    esc = ", " + e.sql;
  }
  // A stored CHAR value is matched as the server holds it, blank-padded;
  // ifx_cmatches/ifx_clike also accept a match of the value without
  // its padding, so 'abc' still matches a CHAR(5) holding abc.
  const std::string fn =
      std::string("ifx_") + (a.char_pad > 0 ? "c" : "") + (matches ? "matches(" : "like(");
  const std::string subject = a.char_pad > 0 ? a.sql + ", " + std::to_string(a.char_pad) : a.sql;
  Ex r = make(std::string(neg ? "NOT " : "") + fn + subject + ", " + padded(pat) + esc + ")", kInt);
  merge_sources(r, a);
  merge_sources(r, pat);
  a = std::move(r);
}

void Translator::comparison_pred(Scope &s, Ex &a) {
  const std::string op = next().text;
  if (!(is_kw("any") || is_kw("some") || is_kw("all"))) {
    Ex b = expr_concat(s);
    a = compare(std::move(a), op, std::move(b));
    return;
  }
  quantified_pred(s, a, op);
}

void Translator::quantified_pred(Scope &s, Ex &a, const std::string &op) {
  const std::string quant = next().text;
  // SQLite has no quantified comparison: ANY becomes EXISTS with the
  // comparison inside, ALL the absence of a row for which it fails.
  if (!is_punct("(") || !is_kw("select", 1)) syntax_error();
  Ex q = subquery(&s);
  const std::string sop = op == "==" ? "=" : op == "!=" ? "<>" : op;
  const std::string inner = q.sql.substr(1, q.sql.size() - 2);
  const std::string cmp = a.sql + " " + sop + " zk_q.zk_v";
  Ex r = make(quant == "all" ? "NOT EXISTS (WITH zk_q(zk_v) AS (" + inner +
                                   ") SELECT 1 FROM zk_q WHERE NOT coalesce(" + cmp + ", 0))"
                             : "EXISTS (WITH zk_q(zk_v) AS (" + inner +
                                   ") SELECT 1 FROM zk_q WHERE " + cmp + ")",
              kInt);
  merge_sources(r, a);
  merge_sources(r, q);
  a = std::move(r);
}

Ex Translator::expr_concat(Scope &s) {
  Ex a = expr_add(s);
  if (!is_punct("||")) return a;
  // SQLite's || binds tighter than any other operator, the server's looser
  // than arithmetic: an operand that is not a single term is parenthesized.
  const auto term = [](const Ex &e) {
    return e.char_pad > 0 || binds_at_least(e, Ex::kAtom) ? padded(e) : "(" + e.sql + ")";
  };
  Ex r = make({}, kInt);
  std::vector<std::string> terms;
  type_param(a, Type{SQLVCHAR, 255});
  int len = describe_len(a.type);
  merge_sources(r, a);
  terms.push_back(term(a));
  while (accept_punct("||")) {
    Ex b = expr_add(s);
    type_param(b, Type{SQLVCHAR, 255});
    len = std::min(255, len + describe_len(b.type));
    merge_sources(r, b);
    terms.push_back(term(b));
  }
  r.sql = join_grouped(std::move(terms), " || ");
  r.type = Type{SQLVCHAR, len};
  return r;
}

Ex Translator::expr_add(Scope &s) {
  Ex a = expr_mul(s);
  if (!is_punct("+") && !is_punct("-")) return a;
  std::vector<Ex> terms;
  std::vector<std::string> ops;
  terms.push_back(std::move(a));
  ops.emplace_back("+");
  while (is_punct("+") || is_punct("-")) {
    ops.push_back(next().text);
    terms.push_back(expr_mul(s));
  }
  if (sum_as_tree(terms)) return sum_balanced(terms, ops, 0, terms.size(), false);
  Ex acc = std::move(terms[0]);
  for (std::size_t i = 1; i < terms.size(); ++i)
    acc = arith(std::move(acc), ops[i], std::move(terms[i]));
  return acc;
}

Ex Translator::sum_balanced(std::vector<Ex> &terms, const std::vector<std::string> &ops,
                            std::size_t lo, std::size_t hi, bool flip) {
  if (hi - lo == 1) return std::move(terms[lo]);
  const std::size_t mid = lo + (hi - lo) / 2;
  Ex left = sum_balanced(terms, ops, lo, mid, flip);
  std::string op = ops[mid];
  if (flip) op = op == "+" ? "-" : "+";
  // a - (b + c) is a - b - c: the right half's own operators turn over
  // when it is subtracted.
  Ex right = sum_balanced(terms, ops, mid, hi, flip != (op == "-"));
  return arith(std::move(left), op, std::move(right));
}

Ex Translator::expr_mul(Scope &s) {
  Ex a = expr_unary(s);
  while (is_punct("*") || is_punct("/")) {
    const std::string op = next().text;
    Ex b = expr_unary(s);
    a = arith(std::move(a), op, std::move(b));
  }
  return a;
}

Ex Translator::expr_unary(Scope &s) {
  if (is_punct("-") || is_punct("+")) {
    Nest nest(*this);
    const std::string op = next().text;
    Ex a = expr_unary(s);
    if (a.kind == Ex::K::Number) {
      if (op == "-") {
        a.str = a.str[0] == '-' ? a.str.substr(1) : "-" + a.str;
        a.sql = a.str;
      }
      return a;
    }
    if (op == "-") negate(a);
    a.kind = Ex::K::Expr;
    a.prec = Ex::kUnknown;
    a.label = "(expression)";
    return a;
  }
  return expr_postfix(s, expr_primary(s));
}

void Translator::cast_postfix(Ex &e) { e = cast_to(std::move(e), data_type(nullptr, nullptr)); }

// Kept out of the recursive descent's own functions, so that their frames
// stay small on a thread with a small stack.
void Translator::negate(Ex &a) {
  // A wide decimal may be stored as text, which SQLite would negate as a
  // double.
  a.sql = wide_decimal(a.type) ? "ifx_decarith(0, '-', " + a.sql + ")" : "-(" + a.sql + ")";
}

Ex Translator::value_subquery(Scope &s) {
  // A subquery as a value gives one row or none (NULL); a second row is the
  // server's -284, never a silent pick of the first.
  Ex q = subquery(&s);
  const std::string inner = q.sql.substr(1, q.sql.size() - 2);
  q.sql = "(WITH zk_one(zk_v) AS (" + inner +
          ") SELECT CASE WHEN count(*) > 1 THEN ifx_error(-284) ELSE max(zk_v) END "
          "FROM (SELECT zk_v FROM zk_one LIMIT 2))";
  return q;
}

Ex Translator::expr_postfix(Scope &s, Ex e) {
  (void)s;
  for (;;) {
    if (is_punct("[")) {
      next();
      const long first = integer();
      long last = first;
      if (accept_punct(",")) last = integer();
      expect_punct("]");
      if (first < 1 || last < first) throw Error(-201, {}, peek().offset);
      Ex r = make(
          "substr(" + e.sql + ", " + std::to_string(first) + ", " +
              std::to_string(last - first + 1) + ")",
          Type{e.type.code == SQLVCHAR || e.type.code == SQLNVCHAR ? e.type.code : int16_t{SQLCHAR},
               static_cast<int32_t>(last - first + 1)});
      // Bytes past the stored text of a CHAR are blanks on a server: the
      // substring of a stored CHAR is itself one, padded to its length.
      if (e.char_pad > 0) r.char_pad = static_cast<int32_t>(last - first + 1);
      r.label = e.label;
      merge_sources(r, e);
      e = std::move(r);
    } else if (accept_punct("::")) {
      cast_postfix(e);
    } else if (is_kw("units")) {
      next();
      const int u = unit();
      const int field = qual_field(u);
      Type t{SQLINTERVAL, iv_qual(9, field, field == TU_FRAC ? TU_F5 : field)};
      const int64_t per = iv_unit_count(field);
      Ex r = make("CAST((" + e.sql + ") * " + std::to_string(per) + " AS INTEGER)", t);
      merge_sources(r, e);
      e = std::move(r);
    } else {
      return e;
    }
  }
}

int Translator::unit() {
  const Token &t = peek();
  static const std::pair<const char *, int> units[] = {
      {"year", TU_YEAR},     {"month", TU_MONTH},   {"day", TU_DAY},    {"hour", TU_HOUR},
      {"minute", TU_MINUTE}, {"second", TU_SECOND}, {"fraction", TU_F3}};
  if (t.kind == Tok::Ident)
    for (const auto &[name, code] : units)
      if (t.text == name) {
        next();
        return code;
      }
  syntax_error();
}

int32_t Translator::qualifier(bool interval, int *digits) {
  const int start = peek().offset;
  unit();
  if (is_punct("(")) skip_balanced();
  if (accept_kw("to")) {
    unit();
    if (is_punct("(")) skip_balanced();
  }
  const int end = peek().offset;
  int16_t q = 0;
  std::string words =
      text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  if (qual_from_text(words, interval, q) != 0) throw Error(-201, {}, start);
  if (digits) *digits = TU_FLEN(q);
  return q;
}

Ex Translator::datetime_literal(bool interval, const Token &at) {
  const std::string body = raw_between_parens();
  const int32_t q = qualifier(interval);
  int rc = 0;
  Ex e;
  if (interval) {
    intrvl_t iv{};
    iv.in_qual = static_cast<int16_t>(q);
    rc = iv_from_ansi(body, iv);
    int64_t count = 0;
    if (rc == 0) rc = iv_to_count(iv, count);
    e = make(std::to_string(count), Type{SQLINTERVAL, q}, "(constant)");
  } else {
    dtime_t dt{};
    dt.dt_qual = static_cast<int16_t>(q);
    rc = dt_from_ansi(body, dt);
    std::string text;
    if (rc == 0) rc = dt_to_ansi(dt, text);
    e = make(quote_string(text), Type{SQLDTIME, q}, "(constant)");
  }
  if (rc != 0) throw Error(rc, {}, at.offset);
  e.kind = Ex::K::Const;
  return e;
}

Ex Translator::column_ref(Scope &s, const std::vector<std::string> &parts, const Token &at) {
  const std::string &col = parts.back();
  const std::string qual = parts.size() >= 2 ? parts[parts.size() - 2] : std::string{};
  // A qualifier names an alias first, in this query or any enclosing one,
  // and only then a table by its name: `t.x` in a subquery over `t t2`
  // is the outer t's column.
  bool by_alias = !qual.empty();
  for (Scope *sc = &s; by_alias; sc = sc->parent) {
    if (!sc) {
      by_alias = false;
      break;
    }
    bool found = false;
    for (const auto &src : sc->sources) found = found || src.alias == qual;
    if (found) break;
  }
  for (Scope *sc = &s; sc; sc = sc->parent) {
    const Source *hit = nullptr;
    const CatalogColumn *hitcol = nullptr;
    for (const auto &src : sc->sources) {
      if (!qual.empty() && src.alias != qual && (by_alias || src.table.name != qual)) continue;
      // A view's rows have no address of their own (a grouped view's rows
      // are no rows of any table): the server's -205.
      if (col == "rowid" && src.table.view && !src.table.find(col))
        throw Error(-205, src.table.name, at.offset);
      if (col == "rowid" && !src.table.view) {
        if (hit) throw Error(-324, col, at.offset);
        hit = &src;
        continue;
      }
      if (const CatalogColumn *c = src.table.find(col)) {
        if (hit) throw Error(-324, col, at.offset);
        hit = &src;
        hitcol = c;
      }
    }
    if (!hit) continue;
    Ex e;
    e.kind = Ex::K::Column;
    e.label = col;
    const std::string prefix = hit->alias.empty() ? std::string{} : quote_ident(hit->alias) + ".";
    if (!hitcol) {
      e.sql = prefix + "rowid";
      e.type = kInt;
      e.nullable = false;
    } else {
      e.sql = prefix + quote_ident(col);
      e.type = Type{static_cast<int16_t>(hitcol->coltype & SQLTYPE), hitcol->collength};
      e.nullable = (hitcol->coltype & SQLNONULL) == 0;
      if (e.type.code == SQLCHAR || e.type.code == SQLNCHAR) e.char_pad = e.type.len;
    }
    e.sources.insert(hit->alias);
    return e;
  }
  throw Error(-217, col, at.offset);
}

// A number or string literal, typed as a server types it.
Ex Translator::literal() {
  const Token &t = peek();
  if (t.kind == Tok::String) {
    next();
    Ex e;
    e.kind = Ex::K::String;
    e.label = "(constant)";
    e.str = t.text;
    e.sql = quote_string(t.text);
    e.type = Type{SQLCHAR, static_cast<int32_t>(std::max<std::size_t>(1, t.text.size()))};
    e.nullable = false;
    return e;
  }
  next();
  Ex e;
  e.kind = Ex::K::Number;
  e.label = "(constant)";
  e.str = t.text;
  e.sql = t.text;
  if (t.text.find_first_of("eE") != std::string::npos) {
    e.type = kFloat;
  } else if (t.text.find('.') != std::string::npos) {
    const auto dot = t.text.find('.');
    const int scale = static_cast<int>(t.text.size() - dot - 1);
    const int prec = std::max(1, static_cast<int>(t.text.size()) - 1);
    e.type = Type{SQLDECIMAL, prec * 256 + scale};
  } else if (t.text.size() <= 9 || (t.text.size() == 10 && t.text <= "2147483647")) {
    e.type = kInt;
  } else {
    e.type = Type{SQLDECIMAL, static_cast<int32_t>(std::min<std::size_t>(32, t.text.size())) * 256};
  }
  e.nullable = false;
  return e;
}

// CASE [subject] WHEN ... THEN ... [ELSE ...] END, described with a type
// that holds every branch.
Ex Translator::case_expr(Scope &s) {
  next();
  std::string sql = "CASE";
  Ex r = make("", Type{});
  if (!is_kw("when")) {
    Ex subject = expr(s);
    sql += " " + subject.sql;
    merge_sources(r, subject);
  }
  while (accept_kw("when")) {
    Ex w = expr(s);
    expect_kw("then");
    Ex v = expr(s);
    r.type = common_type(r.type, v.type);
    sql += " WHEN " + w.sql + " THEN " + v.sql;
    merge_sources(r, w);
    merge_sources(r, v);
  }
  if (accept_kw("else")) {
    Ex v = expr(s);
    r.type = common_type(r.type, v.type);
    sql += " ELSE " + v.sql;
    merge_sources(r, v);
  }
  expect_kw("end");
  r.sql = sql + " END";
  return r;
}

Ex Translator::expr_primary(Scope &s) {
  const Token &t = peek();
  switch (t.kind) {
    case Tok::Number:
    case Tok::String:
      return literal();
    case Tok::Param: {
      next();
      Ex e;
      e.kind = Ex::K::Param;
      e.param = t.param;
      e.sql = "?" + std::to_string(t.param);
      return e;
    }
    case Tok::Punct: {
      if (t.text != "(") syntax_error();
      if (is_kw("select", 1)) return value_subquery(s);
      next();
      Ex e = expr(s);
      expect_punct(")");
      e.sql = "(" + e.sql + ")";
      e.prec = Ex::kAtom;
      if (e.kind == Ex::K::Column) e.kind = Ex::K::Expr;
      return e;
    }
    case Tok::Ident:
    case Tok::QuotedIdent:
      break;
    default:
      syntax_error();
  }
  const Token &start = t;
  const bool bare = t.kind == Tok::Ident;
  const std::string name = t.text;
  if (bare && (name == "datetime" || name == "interval") && is_punct("(", 1)) {
    next();
    return datetime_literal(name == "interval", start);
  }
  if (bare && is_punct("(", 1) && name != "rowid") {
    next();
    return function_call(s, name, start);
  }
  if (bare) {
    if (name == "null") {
      next();
      Ex e = make("NULL", Type{});
      e.kind = Ex::K::Null;
      e.label = "(constant)";
      return e;
    }
    if (name == "today") {
      next();
      Ex e = make("ifx_today()", kDate, "(today)");
      e.nullable = false;
      return e;
    }
    if (name == "current") {
      next();
      int32_t q = TU_CURRQUAL();
      if (is_kw("year") || is_kw("month") || is_kw("day") || is_kw("hour") || is_kw("minute") ||
          is_kw("second") || is_kw("fraction"))
        q = qualifier(false);
      Ex e = make("ifx_current(" + std::to_string(q) + ")", Type{SQLDTIME, q}, "(current)");
      e.nullable = false;
      return e;
    }
    if (name == "user") {
      next();
      return make("ifx_user()", Type{SQLCHAR, 32}, "(user)");
    }
    if (name == "dbservername" || name == "sitename") {
      next();
      return make("ifx_dbservername()", Type{SQLCHAR, 128}, "(" + name + ")");
    }
    if ((name == "datetime" || name == "interval") && is_punct("(", 1)) {
      next();
      return datetime_literal(name == "interval", start);
    }
    if (name == "case") return case_expr(s);
  }
  // A column: [[owner.]table.]column
  std::vector<std::string> parts;
  parts.push_back(ident());
  while (is_punct(".") && (peek(1).kind == Tok::Ident || peek(1).kind == Tok::QuotedIdent)) {
    next();
    parts.push_back(ident());
  }
  if (parts.size() > 3) syntax_error_at(start);
  return column_ref(s, parts, start);
}

}  // namespace esql::sql
