// Session: one user's work with the shell: the database component, the
// settings a user switches (format, timing, paging), and the statements and
// meta commands run in it.
//
// Statements go to the server through the components only: TIDatabase for
// statements without rows and for the database itself, TIQuery for results,
// TITable for the edit mode.  A failed statement prints the library's error
// (its SQL and ISAM codes and its message) on standard error and changes
// nothing: the server undoes a failed statement, LOAD runs in one
// transaction.
//
// Lifetime: owns its components (a TIDatabase and what hangs on it); the
// Output objects are the caller's and must outlive it.  One thread.
#ifndef ZERK2_TOOLS_ZSQL_SESSION_H
#define ZERK2_TOOLS_ZSQL_SESSION_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/zsql/meta_command.h"
#include "tools/zsql/output.h"
#include "tools/zsql/result_writer.h"
#include "tools/zsql/statement_kind.h"

namespace zerk2 {
class TIDatabase;
class TIQuery;
}  // namespace zerk2

namespace zsql {

class LineSource;

class Session {
 public:
  Session(Output &Out, Format F, const std::string &Server, bool Interactive);
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  ~Session();

  // Connects to the server and opens Name (creates it first, with a
  // transaction log, when Create is set); an empty Name connects only.
  bool open(const std::string &Name, bool Create);
  // Drops database Name.
  bool drop(const std::string &Name);

  // One statement (without its ';'); false when it failed.
  bool run_statement(const std::string &Text);
  // One meta command line; false when it failed.
  bool run_meta(const std::string &Line);

  bool quit_requested() const { return quit_; }
  bool interactive() const { return interactive_; }
  // Where \edit reads its commands; set by whoever runs the session.
  void set_line_source(LineSource *Source) { lines_ = Source; }
  LineSource *line_source() const { return lines_; }
  // Runs the statements of a file (\run); set by whoever runs the session.
  void set_file_runner(std::function<bool(const std::string &)> Runner) {
    run_file_ = std::move(Runner);
  }

  zerk2::TIDatabase &database() { return *db_; }
  Output &out() { return out_; }
  Format format() const { return format_; }

  // Runs Work; an exception becomes an error report and false.
  bool guarded(const std::function<void()> &Work);
  // A message about the work (rows affected, timing): stdout for tables,
  // stderr for CSV and JSON, so machine-readable output stays clean.
  void note(const std::string &Text);
  // An error in the library's words, on standard error.
  void error(const std::string &Text);

  // Prints the rows of a select through a fresh query; Params binds its
  // parameters (may be empty).
  void print_query(const std::string &Sql,
                   const std::function<void(zerk2::TIQuery &)> &Params = nullptr);

 private:
  void execute(const Statement &St);
  void switch_database(const Statement &St);
  void unload(const Statement &St);
  void load(const Statement &St);
  void list_tables();
  void describe(const std::string &Table);
  void info();
  void edit(const std::string &Table);
  // A new query on the session's database, owned by the caller.
  std::unique_ptr<zerk2::TIQuery> new_query(const std::string &Sql);

  Output &out_;
  Format format_;
  bool interactive_;
  bool timing_ = false;
  bool quit_ = false;
  LineSource *lines_ = nullptr;
  std::function<bool(const std::string &)> run_file_;
  std::unique_ptr<zerk2::TIDatabase> db_;
};

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_SESSION_H
