// Server resolution: server names to directories, database names to files.
#include "esql/internal/server_p.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "client/ifxApi.h"
#include "esql/internal/status_p.h"

namespace esql {

namespace {

std::string setting(const char *name) {
  const char *v = ifx_getenv(name);
  return v ? std::string(v) : std::string();
}

bool is_directory(const std::string &path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

struct HostsEntry {
  std::string nettype, host, service;
};

// The sqlhosts file the client settings name: INFORMIXSQLHOSTS, else
// $INFORMIXDIR/etc/sqlhosts when that file is there.  Empty when none is
// configured, the one case in which servers are made implicitly.
std::string sqlhosts_file() {
  std::string file = setting("INFORMIXSQLHOSTS");
  if (!file.empty()) return file;
  std::string dir = setting("INFORMIXDIR");
  if (dir.empty()) return {};
  file = dir + "/etc/sqlhosts";
  std::error_code ec;
  return std::filesystem::exists(file, ec) ? file : std::string();
}

// The entry of `server` in `file` (the first line naming it wins).  A file
// that cannot be read, or that does not list the server, is the client's
// "not listed" error naming both.
HostsEntry find_in_sqlhosts(const std::string &server, const std::string &file) {
  std::ifstream in;
  if (!std::filesystem::is_directory(file)) in.open(file);
  if (!in.is_open() && resource_errno(errno)) throw resource_error(errno);  // not a missing file
  if (!in.is_open()) throw Error(-25596, -2, server + ": " + file + " cannot be read");
  std::string line;
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::string name;
    if (!(fields >> name) || name != server) continue;
    HostsEntry e;
    fields >> e.nettype >> e.host >> e.service;
    return e;
  }
  throw Error(-25596, -111, server + " not in " + file);
}

std::vector<std::string> dbpath_directories() {
  std::vector<std::string> dirs;
  std::istringstream parts(setting("DBPATH"));
  std::string part;
  while (std::getline(parts, part, ':'))
    if (!part.empty() && part.rfind("//", 0) != 0) dirs.push_back(part);
  return dirs;
}

// The per-user data home: $XDG_DATA_HOME when it is an absolute path (the
// XDG rules ignore a relative one), else ~/.local/share.  Empty when
// neither is known.
std::string data_home() {
  std::string base = setting("XDG_DATA_HOME");
  if (!base.empty() && base[0] == '/') return base;
  std::string home = setting("HOME");
  return home.empty() ? std::string() : home + "/.local/share";
}

}  // namespace

void check_server_name(std::string_view name) {
  bool ok = !name.empty() && name.size() <= 128 && name[0] >= 'a' && name[0] <= 'z';
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.')) ok = false;
  if (!ok) throw Error(-25596, 0, std::string(name.substr(0, 40)) + ": not a valid server name");
}

ServerLocation resolve_server(std::string_view server) {
  ServerLocation loc;
  loc.name = server.empty() ? setting("INFORMIXSERVER") : std::string(server);
  if (!loc.name.empty()) check_server_name(loc.name);
  const std::string hosts = sqlhosts_file();
  if (!hosts.empty()) {
    if (loc.name.empty()) throw Error(-25560, 0, hosts);
    HostsEntry entry = find_in_sqlhosts(loc.name, hosts);
    if (entry.nettype != kEmbeddedNettype) throw Error(-908, -2, loc.name);
    if (entry.service.empty()) throw Error(-908, -2, loc.name + ": no directory in " + hosts);
    if (!is_directory(entry.service)) throw Error(-908, -2, loc.name + ": " + entry.service);
    loc.directory = entry.service;
    loc.search = dbpath_directories();
    return loc;
  }
  std::vector<std::string> dbpath = dbpath_directories();
  if (!dbpath.empty()) {
    loc.directory = dbpath.front();
    loc.search.assign(dbpath.begin() + 1, dbpath.end());
    if (!is_directory(loc.directory))
      throw Error(-908, -2, (loc.name.empty() ? "" : loc.name + ": ") + loc.directory);
    return loc;
  }
  // The embedded default: a directory of its own under the data home.
  const std::string base = data_home();
  if (base.empty()) throw Error(-908, -2, "no HOME for the default server");
  loc.directory = base + "/zerk2/" + (loc.name.empty() ? std::string("default") : loc.name);
  std::error_code ec;
  if (std::filesystem::create_directories(loc.directory, ec))
    std::filesystem::permissions(loc.directory, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
  if (!is_directory(loc.directory))
    throw Error(-908, -13, loc.name.empty() ? loc.directory : loc.name);
  return loc;
}

void check_database_name(std::string_view name) {
  bool ok = !name.empty() && name.size() <= 128 &&
            (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$')) ok = false;
  if (!ok) throw Error(-354, 0, std::string(name.substr(0, 64)));
}

std::string database_file(const std::string &dir, std::string_view name) {
  std::string file = dir;
  if (file.empty() || file.back() != '/') file += '/';
  for (char c : name) file += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return file + ".db";
}

void split_dbenv(std::string_view dbenv, std::string &db, std::string &server) {
  auto at = dbenv.find('@');
  if (at == std::string_view::npos) {
    db = dbenv;
    server.clear();
  } else {
    db = dbenv.substr(0, at);
    server = dbenv.substr(at + 1);
  }
}

}  // namespace esql
