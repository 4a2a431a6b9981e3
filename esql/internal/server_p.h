// server_p.h: internal to the runtime, not installed.
//
// Where a server's databases live.  A server name (a lower-case letter,
// then lower-case letters, digits, '_' or '.', at most 128 bytes) resolves
// to a directory:
//   1. when an sqlhosts file is configured (INFORMIXSQLHOSTS, else an
//      existing $INFORMIXDIR/etc/sqlhosts): its entry for the server, whose
//      connection type is "onsqlite" and whose fourth column (the service)
//      is the directory.  A server the file does not list, or a file that
//      cannot be read, is -25596; an entry of another connection type names
//      a network server this runtime cannot reach (-908).
//   2. with no sqlhosts file at all: the first directory entry of DBPATH
//      (entries "//server" skipped);
//   3. else the embedded default $XDG_DATA_HOME/zerk2/<server> ("default"
//      without INFORMIXSERVER), or ~/.local/share/zerk2/<server>, created on
//      first use.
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

// Resolves a server name (empty: INFORMIXSERVER).  Throws Error -25596 for a
// malformed name or one the sqlhosts file does not list, -25560 for no name
// while an sqlhosts file is configured, -908 when the server is listed but
// cannot be reached (another connection type, no or a missing directory).
// Nothing is read or created before the name is checked.
ServerLocation resolve_server(std::string_view server);

// Checks a server name as the client does; throws Error -25596 naming it.
void check_server_name(std::string_view name);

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
