// server_p.h: internal to the runtime, not installed.
//
// Where a server's databases live.  A server name resolves to a directory:
//   1. an entry of the sqlhosts file (INFORMIXSQLHOSTS, else
//      $INFORMIXDIR/etc/sqlhosts) whose connection type is "onsqlite"; its
//      fourth column (the service) is the directory.  An entry of any other
//      connection type names a network server this runtime cannot reach.
//   2. else the first directory entry of DBPATH (entries "//server" skipped);
//   3. else the per-user default $XDG_DATA_HOME/zerk2/<server>, or
//      $HOME/.local/share/zerk2/<server>, created on first use.
// A database is the file <directory>/<name in lower case>.db.
#ifndef ZERK2_ESQL_INTERNAL_SERVER_P_H
#define ZERK2_ESQL_INTERNAL_SERVER_P_H

#include <string>
#include <string_view>
#include <vector>

namespace esql {

inline constexpr const char *kEmbeddedNettype = "onsqlite";

struct ServerLocation {
  std::string name;                 // the server name as resolved (INFORMIXSERVER when none given)
  std::string directory;            // where its databases live
  std::vector<std::string> search;  // further directories searched for existing databases
};

// Resolves a server name (empty: INFORMIXSERVER).  Throws Error -908 when the
// name is known but cannot be reached, or its directory does not exist.
ServerLocation resolve_server(std::string_view server);

// Checks a database name: a plain identifier (letter or underscore, then
// letters, digits, underscores, '$'), at most 128 bytes.  Anything else,
// a path separator or ".." above all, throws Error -354 naming it.
void check_database_name(std::string_view name);

// The file of database `name` in `dir`.
std::string database_file(const std::string &dir, std::string_view name);

// Splits "db@server" (either part may be empty).
void split_dbenv(std::string_view dbenv, std::string &db, std::string &server);

}  // namespace esql

#endif
