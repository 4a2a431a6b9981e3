// The meta commands of a session: listing and describing tables, the
// switches, connection information.
#include <unistd.h>

#include <cctype>

#include "connection/database.h"
#include "dataset/ifx_query.h"
#include "host/db/field.h"
#include "host/db/params.h"
#include "host/rtl/exception.h"
#include "tools/zsql/ddl.h"
#include "tools/zsql/session.h"

namespace zsql {

namespace {

// Catalog names are kept in lower case unless they were quoted.
std::string catalog_name(const std::string &name) {
  std::string out;
  // The cast matters for bytes above 127: a plain char may hold them as negative values, for which
  // tolower is undefined.
  for (char c : name) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const char *on_off(bool v) { return v ? "on" : "off"; }

}  // namespace

// A parse error is reported here directly. Everything after it runs inside guarded(), so a case
// signals failure by throwing, and one that returns normally counts as success.
bool Session::run_meta(const std::string &Line) {
  const MetaParse p = parse_meta(Line);
  if (!p.command) {
    error("zsql: " + p.error);
    return false;
  }
  // c refers into p and the lambda captures by reference, so p has to live until guarded()
  // returns.
  const MetaCommand &c = *p.command;
  return guarded([&] {
    switch (c.kind) {
      case MetaKind::Help:
        out_.write(meta_help());
        out_.flush();
        return;
      case MetaKind::Quit:
        quit_ = true;
        return;
      case MetaKind::Tables:
        list_tables();
        return;
      case MetaKind::Describe:
        describe(c.args[0]);
        return;
      case MetaKind::Info:
        info();
        return;
      case MetaKind::Timing: {
        // An empty result means the argument was not a valid switch; the throw then leaves timing_
        // as it was.
        const auto v = parse_switch(c.args, timing_);
        if (!v) throw host::Exception("\\timing takes on or off");
        timing_ = *v;
        note(std::string("Timing is ") + on_off(timing_) + ".");
        return;
      }
      case MetaKind::Explain: {
        const auto v = parse_switch(c.args, db_->Explain);
        if (!v) throw host::Exception("\\explain takes on or off");
        // Both tests come before the assignment, so a refused command leaves Explain unchanged.
        if (!db_->Connected) throw host::Exception("No database is open.");
        db_->Explain = *v;
        note(std::string("Explain is ") + on_off(*v) +
             (*v ? "; query plans go to sqexplain.out in the current directory." : "."));
        return;
      }
      case MetaKind::Format: {
        if (c.args.empty()) {
          note("Format is " + std::string(format_name(format_)) + ".");
          return;
        }
        const auto f = parse_format(c.args[0]);
        if (!f) throw host::Exception("unknown format " + c.args[0] + " (table, csv or json)");
        format_ = *f;
        return;
      }
      case MetaKind::Pager: {
        const auto v = parse_switch(c.args, out_.paging());
        if (!v) throw host::Exception("\\pager takes on or off");
        // Turning paging on needs a page height from the output's terminal (0 means there is none)
        // and a terminal on standard input, whose descriptor set_paging() receives. Turning it off
        // skips both conditions, so that works with redirected output too.
        const int lines = terminal_lines(out_.fd());
        if (*v && (lines == 0 || !::isatty(STDIN_FILENO)))
          throw host::Exception("paging needs a terminal");
        // A height of 0 switches paging off; on a 40-line terminal "on" passes 40.
        out_.set_paging(*v ? lines : 0, STDIN_FILENO);
        note(std::string("Paging is ") + on_off(*v) + ".");
        return;
      }
      case MetaKind::Edit:
        edit(c.args[0]);
        return;
      case MetaKind::Run:
        // The runner is tested first because calling an empty std::function throws; without one
        // the command fails like a file that stopped.
        if (!run_file_ || !run_file_(c.args[0]))
          throw host::Exception("\\run " + c.args[0] + " stopped at an error");
        return;
    }
  });
}

void Session::list_tables() {
  // Informix numbers user tables from tabid 100, so the filter hides the system catalog; 'T' and
  // 'V' keep tables and views and leave out synonyms.
  print_query(
      "select tabname, tabtype from systables where tabid >= 100 and tabtype in ('T', 'V') "
      "order by tabname");
}

// The name gives the tabid, which then selects the columns and the indexes. All of it is collected
// before anything is written, so a query that fails halfway leaves no partial DDL on the output.
void Session::describe(const std::string &Table) {
  const std::string name = catalog_name(Table);
  auto find = new_query("select tabid from systables where tabname = :name");
  find->ParamByName("name")->SetAsString(name);
  find->Open();
  if (find->GetEof()) throw host::Exception("Table " + name + " is not in the database.");
  const int tabid = find->GetFields()->GetField(0)->GetAsInteger();
  find->Close();

  std::vector<CatalogColumn> columns;
  auto cols = new_query(
      "select colname, coltype, collength from syscolumns where tabid = :tabid order by colno");
  cols->ParamByName("tabid")->SetAsInteger(tabid);
  cols->Open();
  for (; !cols->GetEof(); cols->Next()) {
    host::TFields *f = cols->GetFields();
    // Names may come back padded with blanks from CHAR columns; the padding must not reach the
    // DDL.
    std::string colname = f->GetField(0)->GetAsString();
    while (!colname.empty() && colname.back() == ' ') colname.pop_back();
    columns.push_back({colname, f->GetField(1)->GetAsInteger(), f->GetField(2)->GetAsInteger()});
  }
  cols->Close();

  std::vector<CatalogIndex> indexes;
  std::string parts;
  // Gives ", part1, part2" and so on up to part16. Behind idxname and idxtype these become result
  // fields 2 to 17, hence the 2 + i below.
  for (int i = 1; i <= 16; ++i) parts += ", part" + std::to_string(i);
  auto idx = new_query("select idxname, idxtype" + parts +
                       " from sysindexes where tabid = :tabid order by idxname");
  idx->ParamByName("tabid")->SetAsInteger(tabid);
  idx->Open();
  for (; !idx->GetEof(); idx->Next()) {
    host::TFields *f = idx->GetFields();
    CatalogIndex ix;
    ix.name = f->GetField(0)->GetAsString();
    while (!ix.name.empty() && ix.name.back() == ' ') ix.name.pop_back();
    // With start position 0, rfind can match only at the front, so this tests whether idxtype
    // begins with 'U'.
    ix.unique = f->GetField(1)->GetAsString().rfind('U', 0) == 0;
    for (int i = 0; i < 16; ++i) {
      host::TField *part = f->GetField(2 + i);
      // A part holds a column number, negative for a descending column, and 0 marks an unused
      // slot. The sign is kept: an index on column 1 and column 3 descending gives {1, -3}.
      if (!part->GetIsNull() && part->GetAsInteger() != 0) ix.parts.push_back(part->GetAsInteger());
    }
    indexes.push_back(ix);
  }
  idx->Close();

  out_.write(create_table_ddl(name, columns, indexes));
  out_.flush();
}

void Session::info() {
  zerk2::TIDatabase &db = *db_;
  std::string s;
  const auto line = [&](const char *key, const std::string &value) {
    // Pads the key to 22 columns: "server" gets 16 blanks. The subtraction is unsigned, so a key
    // must not be longer than 22 characters.
    s += std::string(key) + std::string(22 - std::string(key).size(), ' ') + value + "\n";
  };
  line("server", db.InformixServer.empty() ? "(INFORMIXSERVER, else the embedded default)"
                                           : db.InformixServer);
  line("connection", db.GetConnected() ? db.ConnectionName() : "(not connected)");
  line("database", db.Connected ? db.DatabaseName.get() : "(none open)");
  if (db.Connected) {
    // ANSI mode is tested first because such a database has transactions too and would otherwise
    // show as a plain "transaction log".
    line("logging", db.AnsiDatabase        ? "ANSI mode (every statement in a transaction)"
                    : db.KnowsTransactions ? "transaction log"
                                           : "none (no transactions)");
    line("transaction level", std::to_string(db.TransactionLevel));
    static const char *const kIsolation[] = {"dirty read", "repeatable read", "committed read"};
    line("isolation", kIsolation[db.IsolationLevel.get() <= 2 ? db.IsolationLevel.get() : 0]);
    line("lock mode",
         db.LockMode == 0 ? std::string("not wait") : "wait " + std::to_string(db.LockMode) + " s");
    line("explain", on_off(db.Explain));
  }
  line("format", std::string(format_name(format_)));
  line("timing", on_off(timing_));
  line("paging", on_off(out_.paging()));
  out_.write(s);
  out_.flush();
}

}  // namespace zsql
