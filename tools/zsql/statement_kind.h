// What kind of statement a text is, as far as the shell must know: whether
// it returns rows, whether it is one of the shell's own (LOAD, UNLOAD), or
// whether it opens, creates, closes or drops a database (the shell's database
// component must follow those).  Everything else goes to the server as it is.
//
// The words are read by a small scanner that knows quotes and comments, so
// a keyword inside a string or a comment never counts.
#ifndef ZERK2_TOOLS_ZSQL_STATEMENT_KIND_H
#define ZERK2_TOOLS_ZSQL_STATEMENT_KIND_H

#include <string>
#include <string_view>
#include <vector>

namespace zsql {

enum class StatementKind {
  Rows,            // SELECT (not INTO TEMP), EXECUTE PROCEDURE / FUNCTION
  Unload,          // UNLOAD TO 'file' [DELIMITER 'c'] SELECT ...
  Load,            // LOAD FROM 'file' [DELIMITER 'c'] INSERT INTO t [(cols)]
  CreateDatabase,  // CREATE DATABASE name ...
  Database,        // DATABASE name [EXCLUSIVE]
  CloseDatabase,   // CLOSE DATABASE
  DropDatabase,    // DROP DATABASE name
  Begin,           // BEGIN [WORK]
  Commit,          // COMMIT [WORK]
  Rollback,        // ROLLBACK [WORK]
  Other,
  Invalid,  // a LOAD or UNLOAD the shell cannot read; error says why
};

struct Statement {
  StatementKind kind = StatementKind::Other;
  std::string text;                  // the whole statement
  std::string verb;                  // its first word, in lower case
  std::string file;                  // LOAD, UNLOAD
  char delimiter = '|';              // LOAD, UNLOAD
  std::string body;                  // UNLOAD's SELECT, LOAD's INSERT
  std::string table;                 // LOAD: the table as written
  std::vector<std::string> columns;  // LOAD: the column list, empty for all
  std::string database;              // CREATE DATABASE, DATABASE, DROP DATABASE
  bool exclusive = false;            // DATABASE ... EXCLUSIVE
  std::string error;
};

// Delimiter is the default delimiter for LOAD and UNLOAD (DBDELIMITER).
Statement classify(std::string_view Text, char Delimiter = '|');

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_STATEMENT_KIND_H
