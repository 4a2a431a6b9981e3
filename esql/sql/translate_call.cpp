// Function calls: aggregates and the SQL functions that carry Informix
// semantics into SQLite, with their result types.
#include <algorithm>
#include <cstdint>
#include <string>

#include "client/ifxApi.h"
#include "esql/sql/internal/expr_p.h"
#include "esql/sql/internal/functions_p.h"
#include "esql/sql/internal/translate_p.h"
#include "esql/value/value.h"

namespace esql::sql {

namespace {

// Translates one SQL function call into SQLite expression text, paired with the Informix type that
// describes its result. Calls with keywords inside their parentheses (aggregates, CAST, TRIM,
// SUBSTRING, EXTEND) read their own tokens; the others share one comma-separated argument list,
// after which a chain of name tests picks the text to generate. Behaviour that SQLite lacks is
// delegated to functions prefixed ifx_, which are often passed the type code and length next to
// the value. The type helpers feed common_type, which NVL and DECODE use to describe several
// values by one type. A name that matches no branch ends in error -674.
int numeric_rank(int16_t c) {
  switch (c) {
    case SQLSMINT:
      return 1;
    case SQLINT:
    case SQLSERIAL:
      return 2;
    case SQLDECIMAL:
    case SQLMONEY:
      return 3;
    case SQLSMFLOAT:
    case SQLFLOAT:
      return 4;
    default:
      return 0;
  }
}

// The decimal precision word of an exact type: integers as DECIMAL(5) and
// DECIMAL(10).
int32_t decimal_word(Type t) {
  // Precision sits above the low byte and scale in it, so ten digits without decimals is 10 * 256
  // = 2560. common_type takes the two apart again with >> 8 and & 255.
  if (t.code == SQLSMINT) return 5 * 256;
  if (t.code == SQLINT || t.code == SQLSERIAL) return 10 * 256;
  return t.len;
}

}  // namespace

// The length is also raised to at least 1: 0 gives VARCHAR(1), 20 gives VARCHAR(20) and 300 gives
// CHAR(300).
Type text_of_length(int32_t len, bool national) {
  // A VARCHAR holds 255 bytes at most; a longer value is described as the
  // CHAR that holds it.
  if (len > 255) return Type{national ? int16_t{SQLNCHAR} : int16_t{SQLCHAR}, len};
  return Type{national ? int16_t{SQLNVCHAR} : int16_t{SQLVCHAR}, std::max(1, len)};
}

// Folds two types into one that describes both values. A negative code means the type is unknown,
// and the other side is then taken as it is. Character pairs are settled first, numbers by rank
// after that, and the exact numbers last by their precision and scale.
Type common_type(Type a, Type b) {
  if (a.code < 0) return b;
  if (b.code < 0 || a == b) return a;
  if (is_char(a.code) && is_char(b.code)) {
    const int32_t len = std::max(describe_len(a), describe_len(b));
    const bool national =
        a.code == SQLNCHAR || a.code == SQLNVCHAR || b.code == SQLNCHAR || b.code == SQLNVCHAR;
    // One varying side makes the result varying, so CHAR(10) with VARCHAR(20) gives VARCHAR(20).
    // Two fixed types stay fixed at the longer length.
    if (a.code == SQLVCHAR || a.code == SQLNVCHAR || b.code == SQLVCHAR || b.code == SQLNVCHAR)
      return text_of_length(len, national);
    return Type{national ? int16_t{SQLNCHAR} : int16_t{SQLCHAR}, len};
  }
  const int ra = numeric_rank(a.code), rb = numeric_rank(b.code);
  // Rank 0 covers whatever is not a number here, such as dates or text. No shared type is sought
  // for such a mix: the first type wins, so the order of the arguments matters.
  if (ra == 0 || rb == 0) return a;
  if (ra == 4 || rb == 4) return Type{SQLFLOAT, 8};
  // Both are integers, and the wider one wins: SMALLINT with INTEGER gives INTEGER. On equal rank,
  // as with INTEGER and SERIAL, the first is kept.
  if (ra < 3 && rb < 3) return ra >= rb ? a : b;
  // DECIMAL or MONEY: room for the larger integer part and the larger scale.
  const int32_t wa = decimal_word(a), wb = decimal_word(b);
  const int16_t code =
      a.code == SQLMONEY || b.code == SQLMONEY ? int16_t{SQLMONEY} : int16_t{SQLDECIMAL};
  const int sa = wa & 255, sb = wb & 255;
  // A scale byte of 255 marks a floating decimal, which has no fixed number of decimals. The
  // subtraction below would be meaningless for it, so only the larger precision is kept and the
  // result stays floating.
  if (sa == 255 || sb == 255) return Type{code, std::max(wa >> 8, wb >> 8) * 256 + 255};
  const int scale = std::max(sa, sb);
  // DECIMAL(10,2) with DECIMAL(8,4) needs max(8, 4) = 8 whole digits and 4 decimals, giving
  // DECIMAL(12,4). Precision is capped at 32 and the scale is kept, so when the cap applies it is
  // the whole digits that lose room.
  const int whole = std::max((wa >> 8) - sa, (wb >> 8) - sb);
  return Type{code, std::min(32, whole + scale) * 256 + scale};
}

// Wraps the value in ifx_convert, which receives the source and target types as plain numbers. A
// parameter is offered the target type before its own type is read, and a NULL literal only
// changes its type because there is nothing to convert.
Ex Translator::cast_to(Ex e, Type t) {
  if (e.kind == Ex::K::Param) type_param(e, t);
  if (e.kind == Ex::K::Null) {
    e.type = t;
    return e;
  }
  // A value of unknown type is treated as VARCHAR(255), so that both the convertibility test and
  // the generated call have a source type to work with.
  const Type from = e.type.code >= 0 ? e.type : Type{SQLVCHAR, 255};
  if (!convertible(from.code, t.code)) throw Error(kDtBadConversion);
  Ex r = make("ifx_convert(" + e.sql + ", " + std::to_string(from.code) + ", " +
                  std::to_string(from.len) + ", " + std::to_string(t.code) + ", " +
                  std::to_string(t.len) + ", 1)",
              t);
  r.nullable = e.nullable;
  if (t.code == SQLCHAR || t.code == SQLNCHAR) r.char_pad = t.len;
  merge_sources(r, e);
  return r;
}

// The name must already be consumed and in lower case, because the tests compare it with
// lower-case literals; the next token has to be the opening parenthesis. The token passed as at
// supplies the position for errors. A function with keywords among its arguments must be handled
// before the shared list is read, since that list accepts only expressions and commas.
Ex Translator::function_call(Scope &s, const std::string &name, const Token &at) {
  expect_punct("(");
  // An empty pair of parentheses is accepted and leaves args empty; the count checks in the
  // branches then reject it.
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
    // The star is no expression, so this form is finished before the general path tries to parse
    // one. COUNT gives 0 over no rows, hence the result is not nullable.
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
    // SUM and AVG add numbers; a character column is no number.
    if ((name == "sum" || name == "avg") && (is_char(a.type.code) || a.type.code == SQLTEXT))
      throw Error(kDtBadConversion, name, at.offset);
    Type t = a.type;
    std::string fn = name;
    if (name == "count") {
      t = kCount;
    } else if (name == "sum" || name == "avg") {
      // Floating input gives FLOAT and MONEY stays MONEY, with 32 digits and a floating scale.
      // Other types, integers included, are described as a floating DECIMAL.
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
    // Over no rows the other aggregates yield NULL, even when their argument can't be NULL.
    r.nullable = name != "count";
    return r;
  }
  if (name == "cast") {
    Ex a = expr(s);
    expect_kw("as");
    const Type t = data_type(nullptr, nullptr);
    expect_punct(")");
    return cast_to(std::move(a), t);
  }
  if (name == "trim") {
    // TRIM([[LEADING | TRAILING | BOTH] [chars] FROM] s)
    std::string mode = "both";
    if (is_kw("leading") || is_kw("trailing") || is_kw("both")) mode = next().text;
    std::string chars = "' '";
    Ex subject;
    Ex r = make("", Type{});
    // A FROM right here, as in TRIM(TRAILING FROM s), means no characters were given and the blank
    // stays. Otherwise the first expression may be the characters or the subject, and only a FROM
    // after it tells which.
    if (accept_kw("from")) {
      subject = expr(s);
    } else {
      subject = expr(s);
      if (accept_kw("from")) {
        type_param(subject, Type{SQLCHAR, 1});
        chars = subject.sql;
        // The sources have to be merged now, because subject is overwritten by the next
        // expression.
        merge_sources(r, subject);
        subject = expr(s);
      }
    }
    expect_punct(")");
    const char *fn = mode == "leading" ? "ltrim" : mode == "trailing" ? "rtrim" : "trim";
    // Trailing blanks of a CHAR are part of its value: LEADING keeps them.
    const std::string value = mode == "leading" ? padded(subject) : subject.sql;
    r.sql = std::string(fn) + "(" + value + ", " + chars + ")";
    r.type = text_of_length(describe_len(subject.type));
    merge_sources(r, subject);
    return r;
  }
  if (name == "substring") {
    // SUBSTRING(s FROM a [FOR b]) has the type of s.
    Ex str = expr(s);
    expect_kw("from");
    Ex from = expr(s);
    type_param(from, kInt);
    std::string len;
    if (accept_kw("for")) {
      Ex n = expr(s);
      type_param(n, kInt);
      len = ", " + n.sql;
    }
    expect_punct(")");
    // The subject is padded so that positions in the trailing blanks of a CHAR can still be
    // reached.
    Ex r = make("substr(" + padded(str) + ", " + from.sql + len + ")",
                str.type.code >= 0 ? str.type : Type{SQLVCHAR, 255});
    merge_sources(r, str);
    return r;
  }
  if (name == "extend") {
    Ex a = expr(s);
    // A DATETIME keeps its own qualifier and any other type gets YEAR TO DAY, unless a second
    // argument names one.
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
    // A string literal is coerced during translation and its text used directly; other arguments
    // go through ifx_date when the statement runs.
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
    Ex r = make("coalesce(" + join(args) + ")", common_type(args[0].type, args[1].type));
    if (r.type.code == SQLCHAR || r.type.code == SQLNCHAR) r.char_pad = r.type.len;
    return finish(std::move(r), args);
  }
  if (name == "nullif") {
    need(args, 2, 2);
    coerce(args[1], args[0].type);
    type_param(args[1], args[0].type);
    Ex r = make("nullif(" + join(args) + ")", args[0].type);
    r.char_pad = args[0].char_pad;
    return finish(std::move(r), args);
  }
  if (name == "decode") {
    if (args.size() < 3) throw Error(-674, name, at.offset);
    std::string sql = "CASE";
    std::size_t i = 1;
    Type t;
    // args[0] is the value tested and pairs start at index 1. With six arguments the loop takes 1
    // and 3, then leaves i at 5, which becomes the ELSE. With five, i also ends at 5 but nothing
    // is left, so an unmatched value gives NULL.
    for (; i + 1 < args.size(); i += 2) {
      coerce(args[i], args[0].type);
      Ex cond = compare(args[0], "=", args[i]);
      sql += " WHEN " + cond.sql + " THEN " + args[i + 1].sql;
      t = common_type(t, args[i + 1].type);
    }
    if (i < args.size()) {
      sql += " ELSE " + args[i].sql;
      t = common_type(t, args[i].type);
    }
    return finish(make(sql + " END", t), args);
  }
  if (name == "length" || name == "len") {
    need(args, 1, 1);
    return finish(make("ifx_length(" + args[0].sql + ")", kInt), args);
  }
  if (name == "char_length" || name == "character_length" || name == "octet_length") {
    // Unlike LENGTH these count every character of the value, the padding
    // of a CHAR included; OCTET_LENGTH counts bytes.
    need(args, 1, 1);
    const std::string v = padded(args[0]);
    // SQLite's length() counts characters in text but bytes in a BLOB, which is why the byte count
    // needs the cast.
    return finish(
        make(name == "octet_length" ? "length(CAST(" + v + " AS BLOB))" : "length(" + v + ")",
             kInt),
        args);
  }
  if (name == "lpad" || name == "rpad") {
    need(args, 2, 3);
    type_param(args[1], kInt);
    if (args.size() > 2) type_param(args[2], Type{SQLVCHAR, 255});
    int32_t len = 255;
    // Only a literal length is known during translation: 20 describes VARCHAR(20), 0 is raised to
    // 1 and 300 cut to 255. Anything else keeps the full 255.
    if (args[1].kind == Ex::K::Number && args[1].type.code == SQLINT)
      len = std::clamp(std::stoi(args[1].str), 1, 255);
    return finish(make("ifx_" + name + "(" + padded(args[0]) + ", " + args[1].sql + ", " +
                           (args.size() > 2 ? args[2].sql : "' '") + ")",
                       Type{SQLVCHAR, len}),
                  args);
  }
  if (name == "initcap") {
    need(args, 1, 1);
    Ex r = make("ifx_initcap(" + args[0].sql + ")", args[0].type);
    r.char_pad = args[0].char_pad;
    return finish(std::move(r), args);
  }
  if (name == "hex") {
    need(args, 1, 1);
    type_param(args[0], kInt);
    return finish(make("ifx_hex(" + args[0].sql + ")", Type{SQLCHAR, 10}), args);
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
    // DECIMAL and MONEY round in decimal arithmetic, exactly.
    const bool decimal = args[0].type.code == SQLDECIMAL || args[0].type.code == SQLMONEY;
    return finish(make((decimal ? "ifx_dec" : "ifx_") + name + "(" + args[0].sql + ", " +
                           (args.size() > 1 ? args[1].sql : "0") + ")",
                       t),
                  args);
  }
  if (name == "mod") {
    need(args, 2, 2);
    return finish(make("ifx_mod(" + join(args) + ")", kInt), args);
  }
  if (name == "abs") {
    need(args, 1, 1);
    // SQLite's abs() would turn text into a double. Instead, a decimal key below '1' is taken as
    // negative and the value subtracted from 0, so -2.5 becomes 0 - (-2.5) = 2.5.
    const std::string v = args[0].sql;
    // A wide decimal stored as text keeps its digits.
    return finish(make(wide_decimal(args[0].type)
                           ? "(CASE WHEN ifx_deckey(" + v + ") < '1' THEN ifx_decarith(0, '-', " +
                                 v + ") ELSE " + v + " END)"
                           : "abs(" + v + ")",
                       args[0].type),
                  args);
  }
  if (name == "substr") {
    // A start of 0 is the first character, as a server counts.
    need(args, 2, 3);
    type_param(args[1], kInt);
    if (args.size() > 2) type_param(args[2], kInt);
    // SQLite treats position 0 as lying before the first character, so substr('abcd', 0, 2) would
    // return only 'a'. The CASE moves 0 to 1 at run time; for a literal the choice is made here
    // and no CASE is generated.
    std::string start = "(CASE WHEN " + args[1].sql + " = 0 THEN 1 ELSE " + args[1].sql + " END)";
    if (args[1].kind == Ex::K::Number) start = args[1].str == "0" ? "1" : args[1].sql;
    return finish(make("substr(" + padded(args[0]) + ", " + start +
                           (args.size() > 2 ? ", " + args[2].sql : "") + ")",
                       text_of_length(describe_len(args[0].type))),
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
