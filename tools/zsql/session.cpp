#include "tools/zsql/session.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>

#include "connection/database.h"
#include "connection/ifx_exception.h"
#include "dataset/ifx_query.h"
#include "host/rtl/exception.h"
#include "tools/zsql/interrupt.h"
#include "tools/zsql/query_rows.h"

namespace zsql {

namespace {

// The library's messages carry line breaks before the operation's label;
// on a terminal one line reads best.
std::string one_line(const std::string &text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The names the shell itself puts into CREATE and DROP DATABASE: plain
// identifiers, so that no name can reach outside the server's directory or
// carry SQL of its own.
void check_database_name(const std::string &name) {
  bool ok = !name.empty() && name.size() <= 128 &&
            (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$') ok = false;
  if (!ok)
    throw host::Exception(name +
                          " is not a database name: names are plain identifiers (a letter or _, "
                          "then letters, digits, _ or $)");
}

std::string rows_text(long long n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

}  // namespace

Session::Session(Output &Out, Format F, const std::string &Server, bool Interactive)
    : out_(Out), format_(F), interactive_(Interactive) {
  db_ = std::make_unique<zerk2::TIDatabase>(nullptr);
  db_->InformixServer = Server;
}

Session::~Session() = default;

void Session::note(const std::string &Text) {
  if (format_ == Format::Table) {
    out_.write(Text + "\n");
    out_.flush();
  } else {
    out_.flush();
    std::fprintf(stderr, "%s\n", Text.c_str());
  }
}

void Session::error(const std::string &Text) {
  out_.flush();
  std::fprintf(stderr, "%s\n", Text.c_str());
  std::fflush(stderr);
}

bool Session::guarded(const std::function<void()> &Work) {
  try {
    Work();
    return true;
  } catch (const std::exception &e) {
    error(one_line(e.what()));
  }
  return false;
}

bool Session::open(const std::string &Name, bool Create) {
  return guarded([&] {
    db_->Open();  // the server connection (DatabaseName is still empty)
    if (Create) {
      check_database_name(Name);
      db_->ExecSQL("create database " + Name + " with log");
      db_->ExecSQL("close database");
    }
    if (!Name.empty()) {
      db_->DatabaseName = Name;
      db_->Open();
    }
  });
}

bool Session::drop(const std::string &Name) {
  return guarded([&] {
    check_database_name(Name);
    db_->Open();
    db_->ExecSQL("drop database " + Name);
    note("Database " + Name + " dropped.");
  });
}

std::unique_ptr<zerk2::TIQuery> Session::new_query(const std::string &Sql) {
  auto q = std::make_unique<zerk2::TIQuery>(nullptr);
  q->DatabaseName = db_.get();
  q->SQL.get()->SetTextStr(Sql);
  return q;
}

void Session::print_query(const std::string &Sql,
                          const std::function<void(zerk2::TIQuery &)> &Params) {
  auto q = new_query(Sql);
  // A scroll cursor keeps no rows: a result of any length prints with the
  // same memory.
  q->CursorType = zerk2::ctScrollWithHold;
  if (Params) Params(*q);
  q->Open();
  QueryRows rows(*q);
  auto writer = make_writer(format_, out_);
  out_.begin_result();
  writer->begin(rows.columns());
  RowText row;
  while (!out_.stopped() && !interrupted() && rows.next(row)) writer->row(row);
  if (!out_.stopped()) writer->end();
  out_.flush();
  q->Close();
  if (take_interrupt()) note("(interrupted)");
}

bool Session::run_statement(const std::string &Text) {
  take_interrupt();  // a Ctrl-C before the statement is no part of it
  const auto start = std::chrono::steady_clock::now();
  const Statement st = classify(Text);
  const bool ok = guarded([&] { execute(st); });
  if (timing_) {
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Time: %.3f ms", took.count());
    note(buf);
  }
  return ok;
}

void Session::execute(const Statement &St) {
  zerk2::TIDatabase &db = *db_;
  switch (St.kind) {
    case StatementKind::Invalid:
      throw host::Exception(St.error);
    case StatementKind::Rows:
      print_query(St.text);
      return;
    case StatementKind::Unload:
      unload(St);
      return;
    case StatementKind::Load:
      load(St);
      return;
    case StatementKind::CreateDatabase:
    case StatementKind::Database:
    case StatementKind::CloseDatabase:
    case StatementKind::DropDatabase:
      switch_database(St);
      return;
    // The database component counts the transaction, so that LOAD can
    // join it; where it would not reach the server (no transaction open to
    // end, or one already open, or a database without a log) the statement
    // goes there as written and the server answers.
    case StatementKind::Begin:
      if (db.Connected && db.KnowsTransactions && db.TransactionLevel == 0) {
        db.StartTransaction();
        if (interactive_) note("Started transaction.");
        return;
      }
      break;
    case StatementKind::Commit:
      if (db.Connected && db.TransactionLevel > 0) {
        while (db.TransactionLevel > 0) db.Commit();
        if (interactive_) note("Committed.");
        return;
      }
      break;
    case StatementKind::Rollback:
      if (db.Connected && db.TransactionLevel > 0) {
        db.Rollback();
        if (interactive_) note("Rolled back.");
        return;
      }
      break;
    case StatementKind::Other:
      break;
  }
  db.ExecSQL(St.text);
  const int rows = db.db_rows();
  if (St.verb == "insert")
    note(rows_text(rows) + " inserted.");
  else if (St.verb == "update")
    note(rows_text(rows) + " updated.");
  else if (St.verb == "delete")
    note(rows_text(rows) + " deleted.");
  else if (interactive_)
    note("Done.");
}

void Session::switch_database(const Statement &St) {
  zerk2::TIDatabase &db = *db_;
  const std::string previous = db.DatabaseName.get();
  // The component follows what the statement does to the connection's
  // database; setting its name to empty closes the open one and keeps the
  // server connection.
  db.Open();
  switch (St.kind) {
    case StatementKind::CreateDatabase:
      db.DatabaseName = "";
      db.ExecSQL(St.text);
      db.ExecSQL("close database");
      db.DatabaseName = St.database;
      db.Open();
      note("Database " + St.database + " created.");
      return;
    case StatementKind::Database:
      try {
        db.DatabaseName = "";
        db.Exclusive = St.exclusive;
        db.DatabaseName = St.database;
        db.Open();
      } catch (...) {
        // A failed DATABASE leaves the database that was open, as a
        // server does.
        if (!previous.empty()) {
          db.Exclusive = false;
          db.DatabaseName = previous;
          try {
            db.Open();
          } catch (const std::exception &) {
            db.DatabaseName = "";
          }
        }
        throw;
      }
      if (interactive_) note("Database " + St.database + " opened.");
      return;
    case StatementKind::CloseDatabase:
      if (!db.Connected) throw host::Exception("No database is open.");
      db.DatabaseName = "";
      if (interactive_) note("Database closed.");
      return;
    case StatementKind::DropDatabase:
      if (!previous.empty() && lower(previous) == lower(St.database)) db.DatabaseName = "";
      try {
        db.ExecSQL(St.text);
      } catch (...) {
        if (!previous.empty() && db.DatabaseName.get().empty()) {
          db.DatabaseName = previous;
          db.Open();
        }
        throw;
      }
      note("Database " + St.database + " dropped.");
      return;
    default:
      return;
  }
}

}  // namespace zsql
