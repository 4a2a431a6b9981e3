// The dispatcher of the translating parser, its token helpers, and the
// statements that become actions of the runtime core (databases,
// transactions, settings, table locks, procedures).
#include "client/ifxApi.h"
#include "esql/sql/internal/translate_p.h"

namespace esql::sql {

// Markers are numbered from 1 in text order, so the ordinal of the last one is also their count.
// The parameter list gets its full size before parsing starts, because clauses may be read out of
// text order. The catalog and settings are held by reference and must outlive the translator.
Translator::Translator(std::string_view text, CatalogReader &catalog, const Settings &settings)
    : text_(text),
      toks_(tokenize(text, settings.delimident)),
      catalog_(catalog),
      settings_(settings) {
  for (const auto &t : toks_)
    if (t.kind == Tok::Param) nparams_ = t.param;
  out_.params.resize(static_cast<std::size_t>(nparams_));
}

// Looking past the end gives the End token, so callers can test several tokens ahead without a
// bounds check.
const Token &Translator::peek(int ahead) const {
  const std::size_t i = pos_ + static_cast<std::size_t>(ahead);
  return i < toks_.size() ? toks_[i] : toks_.back();
}

// The position never moves beyond End; reading there again returns End again.
const Token &Translator::next() {
  const Token &t = peek();
  if (pos_ + 1 < toks_.size()) ++pos_;
  return t;
}

// Plain names arrive lower-cased, so kw must be given in lower case. A delimited identifier or a
// string never matches a keyword, whatever its text.
bool Translator::is_kw(std::string_view kw, int ahead) const {
  const Token &t = peek(ahead);
  return t.kind == Tok::Ident && t.text == kw;
}

bool Translator::accept_kw(std::string_view kw) {
  if (!is_kw(kw)) return false;
  next();
  return true;
}

void Translator::expect_kw(std::string_view kw) {
  if (!accept_kw(kw)) syntax_error();
}

bool Translator::is_punct(std::string_view p, int ahead) const {
  const Token &t = peek(ahead);
  return t.kind == Tok::Punct && t.text == p;
}

bool Translator::accept_punct(std::string_view p) {
  if (!is_punct(p)) return false;
  next();
  return true;
}

void Translator::expect_punct(std::string_view p) {
  if (!accept_punct(p)) syntax_error();
}

void Translator::syntax_error() const { syntax_error_at(peek()); }
void Translator::syntax_error_at(const Token &t) const { throw Error(-201, {}, t.offset); }

// Keywords have no token kind of their own, so a word such as set or table is accepted here as a
// name.
std::string Translator::ident() {
  const Token &t = peek();
  if (t.kind != Tok::Ident && t.kind != Tok::QuotedIdent) syntax_error();
  next();
  return t.text;
}

// For stores@srv:joe.items, stores is read first and srv dropped, the colon replaces the name with
// joe, and the dot moves joe to last_owner_ and returns items.
std::string Translator::table_name() {
  // [database[@server]:][owner. | "owner".]table.  The owner is accepted and
  // not kept: tables live in one name space per database, as in a database
  // that is not ANSI.
  std::string name;
  last_owner_.clear();
  const Token &first = peek();
  // Without DELIMIDENT a quoted owner is a String token, which ident() would refuse, so it is
  // taken here. With DELIMIDENT it is a QuotedIdent and follows the ordinary path below.
  if (first.kind == Tok::String && first.dquoted && is_punct(".", 1)) {
    last_owner_ = first.text;
    next();
    next();
    return ident();
  }
  name = ident();
  if (accept_punct("@")) ident();
  if (is_punct(":")) {
    next();
    name = ident();
  }
  if (is_punct(".")) {
    // The dot is consumed only when a name follows it; otherwise it stays for the caller to read.
    const Token &after = peek(1);
    if (after.kind == Tok::Ident || after.kind == Tok::QuotedIdent) {
      next();
      last_owner_ = name;
      name = ident();
    }
  }
  return name;
}

// Takes unsigned whole numbers of at most nine digits. The largest, 999999999, fits a 32-bit long,
// so stol cannot overflow; 1.5 and 1e3 are syntax errors.
long Translator::integer() {
  const Token &t = peek();
  if (t.kind != Tok::Number || t.text.find_first_not_of("0123456789") != std::string::npos ||
      t.text.size() > 9)
    syntax_error();
  next();
  return std::stol(t.text);
}

// One trailing semicolon is allowed, and any token after it is an error, so a text holds a single
// statement.
void Translator::end_of_statement() {
  accept_punct(";");
  if (peek().kind != Tok::End) syntax_error();
}

// The result is moved out of the translator, so an instance serves for one run.
Translation Translator::run() {
  statement();
  end_of_statement();
  if (out_.current_of.empty()) {
    // every marker must have been read by the statement
  }
  return std::move(out_);
}

// The first word is only looked at here, and each handler consumes it itself. A word not listed
// goes to st_database_actions(), which also rejects unknown ones.
void Translator::statement() {
  const Token &t = peek();
  if (t.kind != Tok::Ident) syntax_error();
  const std::string &k = t.text;
  if (k == "select") return st_select();
  if (k == "insert") return st_insert();
  if (k == "update") {
    if (is_kw("statistics", 1)) return st_update_statistics();
    return st_update();
  }
  if (k == "delete") return st_delete();
  if (k == "create") return st_create();
  if (k == "drop") return st_drop();
  if (k == "alter") return st_alter();
  if (k == "rename") return st_rename();
  if (k == "set") return st_set();
  st_database_actions();
}

// UPDATE STATISTICS [LOW | MEDIUM | HIGH] [FOR TABLE [t [(columns)]] ...]:
// systables.nrows of the tables named (all when none is) is counted anew.
// SQLite's planner keeps statistics of its own; the distributions a server
// would build have no counterpart.
void Translator::st_update_statistics() {
  next();
  next();
  out_.statement_type = SQ_STATS;
  // The short circuit accepts at most one of the three levels, and the choice is not recorded.
  accept_kw("low") || accept_kw("medium") || accept_kw("high");
  std::string only;
  bool routines = false;
  if (accept_kw("for")) {
    if (accept_kw("table")) {
      if (peek().kind == Tok::Ident || peek().kind == Tok::QuotedIdent) {
        // The word distributions is not read as a table name, so only stays empty and the count
        // covers all tables.
        if (!is_kw("distributions")) {
          std::string name;
          const CatalogTable &tab = existing_table(name);
          if (tab.view || tab.temp) throw Error(-206, name, peek().offset, -111);
          only = name;
        }
      }
    } else {
      routines = true;  // FOR PROCEDURE / FUNCTION / ROUTINE: nothing to count
    }
  }
  while (peek().kind != Tok::End && !(is_punct(";") && peek(1).kind == Tok::End)) next();
  // The routine forms still need a statement to run, so they get a query that returns no row and
  // leaves the catalog untouched.
  if (routines) {
    out_.sqlite.push_back("SELECT 1 WHERE 0");
    return;
  }
  out_.changes_catalog = true;
  out_.sqlite.push_back("UPDATE systables SET nrows = ifx_rowcount(tabname) WHERE tabtype = 'T'" +
                        (only.empty() ? std::string() : " AND tabname = " + quote_string(only)));
}

void Translator::st_database_actions() {
  const std::string k = peek().text;
  next();
  if (k == "database") {
    out_.statement_type = SQ_DATABASE;
    out_.action = Action::Database;
    out_.database = ident();
    out_.exclusive = accept_kw("exclusive");
  } else if (k == "close") {
    expect_kw("database");
    out_.statement_type = SQ_CLSDB;
    out_.action = Action::CloseDatabase;
  } else if (k == "begin") {
    accept_kw("work");
    out_.statement_type = SQ_BEGWORK;
    out_.action = Action::Begin;
  } else if (k == "commit") {
    accept_kw("work");
    out_.statement_type = SQ_COMMIT;
    out_.action = Action::Commit;
  } else if (k == "rollback") {
    accept_kw("work");
    out_.statement_type = SQ_ROLLBACK;
    out_.action = Action::Rollback;
  } else if (k == "lock") {
    expect_kw("table");
    out_.statement_type = SQ_LOCK;
    out_.action = Action::LockTable;
    // The token is kept before table_name() moves on, so the error offset points at the start of a
    // qualified name.
    const Token &at = peek();
    out_.table = table_name();
    if (!catalog_.table(out_.table)) throw Error(-206, out_.table, at.offset, -111);
    expect_kw("in");
    if (accept_kw("exclusive")) {
      out_.lock_exclusive = true;
    } else {
      expect_kw("share");
    }
    expect_kw("mode");
  } else if (k == "unlock") {
    expect_kw("table");
    out_.statement_type = SQ_UNLOCK;
    out_.action = Action::UnlockTable;
    const Token &at = peek();
    out_.table = table_name();
    if (!catalog_.table(out_.table)) throw Error(-206, out_.table, at.offset, -111);
  } else if (k == "execute") {
    if (!accept_kw("procedure")) expect_kw("function");
    out_.statement_type = SQ_EXECPROC;
    out_.action = Action::ExecuteProcedure;
    out_.procedure = ident();
    std::string args;
    expect_punct("(");
    // The arguments are read against a scope without tables or a parent, so no column is in reach
    // for them.
    Scope scope;
    if (!is_punct(")")) {
      do {
        Ex e = expr(scope);
        args += args.empty() ? e.sql : ", " + e.sql;
      } while (accept_punct(","));
    }
    expect_punct(")");
    // One entry is pushed in either case: an empty text without arguments, or a single SELECT
    // whose columns are the arguments in order.
    out_.sqlite.push_back(args.empty() ? std::string{} : "SELECT " + args);
  } else {
    // The word was already consumed, so the position steps back to make the error point at it and
    // not at its successor.
    pos_ = pos_ > 0 ? pos_ - 1 : 0;
    syntax_error();
  }
}

void Translator::st_set() {
  next();  // set
  if (accept_kw("isolation")) {
    accept_kw("to");
    out_.statement_type = SQ_ISOLATE;
    out_.action = Action::SetIsolation;
    if (accept_kw("dirty")) {
      expect_kw("read");
      out_.isolation = Isolation::DirtyRead;
      // The optional words of the isolation levels (WITH WARNING, LAST COMMITTED, RETAIN UPDATE
      // LOCKS) are checked for syntax but leave no trace in the result.
      if (accept_kw("with")) expect_kw("warning");
    } else if (accept_kw("committed")) {
      expect_kw("read");
      out_.isolation = Isolation::CommittedRead;
      if (accept_kw("last")) expect_kw("committed");
    } else if (accept_kw("cursor")) {
      expect_kw("stability");
      out_.isolation = Isolation::CursorStability;
    } else {
      expect_kw("repeatable");
      expect_kw("read");
      out_.isolation = Isolation::RepeatableRead;
      if (accept_kw("retain")) {
        expect_kw("update");
        expect_kw("locks");
      }
    }
  } else if (accept_kw("lock")) {
    expect_kw("mode");
    expect_kw("to");
    out_.statement_type = SQ_WAITFOR;
    out_.action = Action::SetLockMode;
    // lock_wait is 0 for NOT WAIT, -1 for WAIT without a number, and otherwise the number given:
    // WAIT 10 stores 10, and WAIT 0 ends up the same as NOT WAIT.
    if (accept_kw("not")) {
      expect_kw("wait");
      out_.lock_wait = 0;
    } else {
      expect_kw("wait");
      out_.lock_wait = peek().kind == Tok::Number ? static_cast<int>(integer()) : -1;
    }
  } else if (accept_kw("explain")) {
    out_.statement_type = SQ_EXPLAIN;
    out_.action = Action::SetExplain;
    if (accept_kw("on")) {
      out_.explain = true;
    } else if (accept_kw("file")) {
      // SET EXPLAIN FILE TO 'path': plans go to that file, explain on.
      expect_kw("to");
      const Token &f = peek();
      // The path must be a non-empty string token. In double quotes it passes only while
      // DELIMIDENT is off, since otherwise it is an identifier.
      if (f.kind != Tok::String || f.text.empty()) syntax_error();
      next();
      out_.explain = true;
      out_.explain_file = f.text;
    } else {
      expect_kw("off");
      out_.explain = false;
    }
  } else if (accept_kw("optimization")) {
    out_.statement_type = SQ_OPTIM;
    out_.action = Action::SetOptimization;
    if (accept_kw("high")) {
      out_.optimize_high = true;
    } else {
      expect_kw("low");
      out_.optimize_high = false;
    }
  } else {
    syntax_error();
  }
}

// Each call builds a new translator, so no parsing state carries over between statements. Errors
// from tokenizing and parsing alike reach the caller as exceptions.
Translation translate(std::string_view text, CatalogReader &catalog, const Settings &settings) {
  Translator t(text, catalog, settings);
  return t.run();
}

}  // namespace esql::sql
