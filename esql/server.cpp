// Server resolution: server names to directories, database names to files.
#include "esql/internal/server_p.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "client/ifxApi.h"
#include "esql/internal/status_p.h"

namespace esql {

namespace {

std::string setting(const char *name) {
  const char *v = ifx_getenv(name);
  return v ? std::string(v) : std::string();
}

bool is_directory(const std::string &path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p; returns whether the directory exists afterwards.
bool make_directories(const std::string &path) {
  std::string partial;
  std::istringstream parts(path);
  std::string part;
  if (!path.empty() && path[0] == '/') partial = "/";
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    partial += part;
    ::mkdir(partial.c_str(), 0700);
    partial += '/';
  }
  return is_directory(path);
}

struct HostsEntry {
  std::string nettype, host, service;
};

bool find_in_sqlhosts(const std::string &server, HostsEntry &out) {
  std::string file = setting("INFORMIXSQLHOSTS");
  if (file.empty()) {
    std::string dir = setting("INFORMIXDIR");
    if (dir.empty()) return false;
    file = dir + "/etc/sqlhosts";
  }
  std::ifstream in(file);
  if (!in && resource_errno(errno)) throw resource_error(errno);  // not a missing file
  std::string line;
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::string name;
    HostsEntry e;
    if (!(fields >> name >> e.nettype >> e.host >> e.service)) continue;
    if (name == server) {  // the first line of a name wins
      out = e;
      return true;
    }
  }
  return false;
}

std::vector<std::string> dbpath_directories() {
  std::vector<std::string> dirs;
  std::istringstream parts(setting("DBPATH"));
  std::string part;
  while (std::getline(parts, part, ':'))
    if (!part.empty() && part.rfind("//", 0) != 0) dirs.push_back(part);
  return dirs;
}

}  // namespace

ServerLocation resolve_server(std::string_view server) {
  ServerLocation loc;
  loc.name = server.empty() ? setting("INFORMIXSERVER") : std::string(server);
  HostsEntry entry;
  if (!loc.name.empty() && find_in_sqlhosts(loc.name, entry)) {
    if (entry.nettype != kEmbeddedNettype) throw Error(-908, -2, loc.name);
    if (!is_directory(entry.service)) throw Error(-908, -2, loc.name);
    loc.directory = entry.service;
    loc.search = dbpath_directories();
    return loc;
  }
  std::vector<std::string> dbpath = dbpath_directories();
  if (!dbpath.empty()) {
    loc.directory = dbpath.front();
    loc.search.assign(dbpath.begin() + 1, dbpath.end());
    if (!is_directory(loc.directory)) throw Error(-908, -2, loc.name);
    return loc;
  }
  std::string base = setting("XDG_DATA_HOME");
  if (base.empty()) {
    std::string home = setting("HOME");
    if (home.empty()) throw Error(-908, -2, loc.name);
    base = home + "/.local/share";
  }
  loc.directory = base + "/zerk2/" + (loc.name.empty() ? std::string("default") : loc.name);
  if (!make_directories(loc.directory)) throw Error(-908, -13, loc.name);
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
