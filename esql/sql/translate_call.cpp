// Function calls: aggregates and the SQL functions that carry Informix
// semantics into SQLite, with their result types.
#include <cstdint>
#include <string>

#include "client/ifxApi.h"
#include "esql/sql/internal/expr_p.h"
#include "esql/sql/internal/translate_p.h"
#include "esql/value/value.h"

namespace esql::sql {

Ex Translator::function_call(Scope &s, const std::string &name, const Token &at) {
  expect_punct("(");
  auto args_until_close = [&](std::vector<Ex> &args) {
    if (!is_punct(")")) {
      do args.push_back(expr(s));
      while (accept_punct(","));
    }
    expect_punct(")");
  };
  auto finish = [](Ex r, const std::vector<Ex> &args) {
    for (const auto &a : args) merge_sources(r, a);
    return r;
  };
  auto join = [](const std::vector<Ex> &args, std::size_t from = 0) {
    std::string r;
    for (std::size_t i = from; i < args.size(); ++i) r += (i > from ? ", " : "") + args[i].sql;
    return r;
  };
  auto need = [&](const std::vector<Ex> &args, std::size_t lo, std::size_t hi) {
    if (args.size() < lo || args.size() > hi) throw Error(-674, name, at.offset);
  };

  // Aggregates
  if (name == "count" || name == "sum" || name == "avg" || name == "min" || name == "max") {
    std::string distinct;
    if (name == "count" && accept_punct("*")) {
      expect_punct(")");
      Ex r = make("count(*)", kCount, "(count(*))");
      r.aggregate = true;
      r.kind = Ex::K::Agg;
      r.nullable = false;
      return r;
    }
    if (accept_kw("distinct") || accept_kw("unique"))
      distinct = "DISTINCT ";
    else
      accept_kw("all");
    Ex a = expr(s);
    expect_punct(")");
    Type t = a.type;
    std::string fn = name;
    if (name == "count") {
      t = kCount;
    } else if (name == "sum" || name == "avg") {
      t = (a.type.code == SQLFLOAT || a.type.code == SQLSMFLOAT) ? kFloat
          : a.type.code == SQLMONEY                              ? Type{SQLMONEY, 32 * 256 + 255}
                                                                 : kFloatingDecimal;
      // Exact arithmetic for DECIMAL and MONEY (and for the average of
      // integers, a DECIMAL on a server); SQLite's own would add doubles.
      if (a.type.code == SQLDECIMAL || a.type.code == SQLMONEY ||
          (name == "avg" && is_exact(a.type.code)))
        fn = "ifx_dec" + name;
    } else if (wide_decimal(a.type)) {
      fn = "ifx_dec" + name;  // min, max by the decimal key
    }
    Ex r = make(fn + "(" + distinct + a.sql + ")", t, "(" + name + ")");
    merge_sources(r, a);
    r.aggregate = true;
    r.kind = Ex::K::Agg;
    r.nullable = name != "count";
    return r;
  }
  if (name == "trim") {
    std::string mode = "both";
    if (is_kw("leading") || is_kw("trailing") || is_kw("both")) mode = next().text;
    std::vector<Ex> args;
    Ex first = expr(s);
    std::string chars = "' '";
    Ex subject = first;
    if (accept_kw("from")) {
      chars = first.sql;
      subject = expr(s);
    } else if (mode != "both" || !is_punct(")")) {
      // TRIM(LEADING FROM s) has no character list
    }
    expect_punct(")");
    const char *fn = mode == "leading" ? "ltrim" : mode == "trailing" ? "rtrim" : "trim";
    Ex r = make(std::string(fn) + "(" + subject.sql + ", " + chars + ")",
                Type{SQLVCHAR, describe_len(subject.type)});
    merge_sources(r, subject);
    merge_sources(r, first);
    return r;
  }
  if (name == "substring") {
    Ex str = expr(s);
    expect_kw("from");
    Ex from = expr(s);
    std::string len;
    if (accept_kw("for")) len = ", " + expr(s).sql;
    expect_punct(")");
    Ex r = make("substr(" + padded(str) + ", " + from.sql + len + ")",
                Type{SQLVCHAR, describe_len(str.type)});
    merge_sources(r, str);
    return r;
  }
  if (name == "extend") {
    Ex a = expr(s);
    int32_t q = a.type.code == SQLDTIME ? a.type.len : dt_qual(TU_YEAR, TU_DAY);
    if (accept_punct(",")) q = qualifier(false);
    expect_punct(")");
    Ex r = make("ifx_extend(" + a.sql + ", " + std::to_string(a.type.code) + ", " +
                    std::to_string(a.type.len) + ", " + std::to_string(q) + ")",
                Type{SQLDTIME, q});
    merge_sources(r, a);
    return r;
  }

  std::vector<Ex> args;
  args_until_close(args);
  if (name == "mdy") {
    need(args, 3, 3);
    for (auto &a : args) type_param(a, kSmallint);
    return finish(make("ifx_mdy(" + join(args) + ")", kDate), args);
  }
  if (name == "day" || name == "month" || name == "year" || name == "weekday") {
    need(args, 1, 1);
    type_param(args[0], kDate);
    return finish(
        make("ifx_" + name + "(" + args[0].sql + ", " + std::to_string(args[0].type.code) + ", " +
                 std::to_string(args[0].type.len) + ")",
             kSmallint),
        args);
  }
  if (name == "date") {
    need(args, 1, 1);
    if (args[0].kind == Ex::K::String) {
      coerce(args[0], kDate);
      return finish(make(args[0].sql, kDate), args);
    }
    return finish(make("ifx_date(" + args[0].sql + ", " + std::to_string(args[0].type.code) + ", " +
                           std::to_string(args[0].type.len) + ")",
                       kDate),
                  args);
  }
  if (name == "nvl") {
    need(args, 2, 2);
    coerce(args[1], args[0].type);
    Type t = args[0].type.code >= 0 ? args[0].type : args[1].type;
    Ex r = make("coalesce(" + join(args) + ")", t);
    r.char_pad = args[0].char_pad;
    return finish(std::move(r), args);
  }
  if (name == "decode") {
    if (args.size() < 3) throw Error(-674, name, at.offset);
    std::string sql = "CASE";
    std::size_t i = 1;
    for (; i + 1 < args.size(); i += 2) {
      coerce(args[i], args[0].type);
      sql += " WHEN " + args[0].sql + " = " + args[i].sql + " THEN " + args[i + 1].sql;
    }
    if (i < args.size()) sql += " ELSE " + args[i].sql;
    return finish(make(sql + " END", args[2].type), args);
  }
  if (name == "length" || name == "len" || name == "char_length" || name == "octet_length") {
    need(args, 1, 1);
    return finish(make("ifx_length(" + args[0].sql + ")", kInt), args);
  }
  if (name == "upper" || name == "lower") {
    need(args, 1, 1);
    Ex r = make(name + "(" + args[0].sql + ")", args[0].type);
    r.char_pad = args[0].char_pad;
    return finish(std::move(r), args);
  }
  if (name == "round" || name == "trunc") {
    need(args, 1, 2);
    const Type t = args[0].type.code == SQLFLOAT || args[0].type.code == SQLSMFLOAT
                       ? kFloat
                       : kFloatingDecimal;
    return finish(
        make("ifx_" + name + "(" + args[0].sql + ", " + (args.size() > 1 ? args[1].sql : "0") + ")",
             t),
        args);
  }
  if (name == "mod") {
    need(args, 2, 2);
    return finish(make("ifx_mod(" + join(args) + ")", kInt), args);
  }
  if (name == "abs") {
    need(args, 1, 1);
    return finish(make("abs(" + args[0].sql + ")", args[0].type), args);
  }
  if (name == "substr") {
    need(args, 2, 3);
    return finish(make("substr(" + padded(args[0]) + ", " + join(args, 1) + ")",
                       Type{SQLVCHAR, describe_len(args[0].type)}),
                  args);
  }
  if (name == "sqrt" || name == "exp" || name == "log10" || name == "logn" || name == "pow" ||
      name == "power") {
    const std::string fn = name == "logn" ? "ln" : name == "power" ? "pow" : name;
    need(args, 1, fn == "pow" ? 2 : 1);
    return finish(make(fn + "(" + join(args) + ")", kFloat), args);
  }
  if (name == "replace") {
    need(args, 2, 3);
    return finish(make("replace(" + args[0].sql + ", " + args[1].sql + ", " +
                           (args.size() > 2 ? args[2].sql : "''") + ")",
                       Type{SQLVCHAR, 255}),
                  args);
  }
  throw Error(-674, name, at.offset);
}

}  // namespace esql::sql
