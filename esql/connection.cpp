// Connections and their registry: connect, set connection (dormant),
// disconnect, the current connection per process or per thread, and the
// databases a connection opens.
#include "esql/internal/connection_p.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "client/ifxApi.h"
#include "esql/internal/statement_p.h"
#include "esql/internal/status_p.h"

namespace esql {

namespace {

std::string setting(const char *name) {
  const char *v = ifx_getenv(name);
  return v ? std::string(v) : std::string();
}

// ZERK2_STMT_CACHE: how many translated texts a database keeps.
std::size_t cache_limit() {
  std::string v = setting("ZERK2_STMT_CACHE");
  if (v.empty()) return Database::kDefaultCacheLimit;
  char *end = nullptr;
  long long n = std::strtoll(v.c_str(), &end, 10);
  if (end == v.c_str() || n < 0) return Database::kDefaultCacheLimit;
  return static_cast<std::size_t>(n);
}

struct Registry {
  std::mutex mu;
  std::map<std::string, std::unique_ptr<Connection>> connections;
  Connection *process_current = nullptr;
  bool multithreaded = false;  // any connection made with the mt entry points
};

Registry &registry() {
  static Registry *r = new Registry;  // lives until exit; connections end in sqlexit
  return *r;
}

thread_local Connection *tls_current = nullptr;

Connection *current_locked(Registry &r) {
  return r.multithreaded ? tls_current : r.process_current;
}

void make_current_locked(Registry &r, Connection *c) {
  if (r.multithreaded) {
    if (tls_current && tls_current != c) {
      tls_current->active = false;
      tls_current->owner = {};
    }
    tls_current = c;
    if (c) {
      c->active = true;
      c->owner = std::this_thread::get_id();
    }
  } else {
    r.process_current = c;
  }
}

constexpr const char *kImplicitName = "_ifx_implicit";

}  // namespace

// ---- Connection ----------------------------------------------------------------

Connection::Connection(std::string name, ServerLocation server, bool multithreaded,
                       bool concurrent_tx, bool implicit)
    : name_(std::move(name)),
      server_(std::move(server)),
      multithreaded_(multithreaded),
      concurrent_tx_(concurrent_tx),
      implicit_(implicit) {}

Connection::~Connection() {
  cursors_.clear();
  statements_.clear();
  set_database(nullptr);
  scratch_catalog_.reset();
  if (scratch_) sqlite3_close_v2(scratch_);
}

std::shared_ptr<Prepared> Connection::translate_without_database(std::string_view text) {
  if (!scratch_) {
    if (sqlite3_open_v2(":memory:", &scratch_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      sqlite3_close_v2(scratch_);
      scratch_ = nullptr;
      throw Error(-1211);
    }
    scratch_catalog_ = std::make_unique<sql::CatalogReader>(scratch_);
  }
  auto p = std::make_shared<Prepared>();
  p->text = text;
  p->t = sql::translate(text, *scratch_catalog_, settings());
  // Only the statements that work without a database may run from here.
  if (p->t.action == sql::Action::Run || p->t.action == sql::Action::ExecuteProcedure)
    throw Error(-349);
  p->dead = true;  // nothing to compile: there is no database
  return p;
}

void Connection::set_database(std::unique_ptr<Database> db) {
  std::unique_ptr<Database> old;
  {
    std::lock_guard<std::mutex> lock(handle_mu_);
    old = std::move(db_);
    db_ = std::move(db);
  }
  // Closing the old handle happens outside the lock; its cursors were closed
  // by the caller.
  old.reset();
}

Database &Connection::database() {
  if (!db_) throw Error(-349);
  return *db_;
}

void Connection::request_begins() {
  // db_ changes only on this thread, so reading it here needs no lock.
  if (running_.fetch_add(1) == 0 && db_) db_->clear_break();
}

void Connection::interrupt() {
  // Only a running request is interrupted.  SQLite would otherwise keep the
  // interrupt for the next step of any statement still active on the
  // handle, so an idle sqlbreak would end a cursor the application merely
  // holds open.  (An sqlbreak that meets a request in its very last step may
  // still reach the next one: that race is the caller's, as with a server.)
  if (!request_running()) return;
  std::lock_guard<std::mutex> lock(handle_mu_);
  if (db_) {
    db_->request_break();  // a lock wait sees it within its next slice
    sqlite3_interrupt(db_->handle());
  }
}

sql::Settings Connection::settings() const {
  sql::Settings s;
  if (std::string v = setting("DBDATE"); !v.empty()) s.dbdate = v;
  if (std::string v = setting("DBCENTURY"); !v.empty()) s.dbcentury = v;
  s.delimident = ifx_getenv("DELIMIDENT") != nullptr;
  s.user = session().user;
  s.ansi = db_ && db_->ansi();
  return s;
}

sql::Session Connection::session() const {
  sql::Session s;
  const ifx_inetlogin_t *login = fninetlogin();
  std::string user(login->User, strnlen(login->User, sizeof login->User));
  if (user.empty()) user = setting("USER");
  if (user.empty()) user = setting("LOGNAME");
  s.user = user;
  s.dbservername = server_.name;
  if (std::string v = setting("DBDATE"); !v.empty()) s.dbdate = v;
  if (std::string v = setting("DBCENTURY"); !v.empty()) s.dbcentury = v;
  return s;
}

void Connection::report_database_flags() const {
  // What a server reports after opening a database: logging, ANSI, and that
  // it is an Informix server (the embedded engine presents itself as one).
  // It is never a secondary, and the locale is the client's.
  if (!db_) return;
  if (db_->logged()) set_warning(1);
  if (db_->ansi()) set_warning(2);
  set_warning(3);
}

void Connection::open_database(const std::string &dbname, bool exclusive) {
  check_database_name(dbname);
  std::string path = database_file(server_.directory, dbname);
  if (::access(path.c_str(), F_OK) != 0) {
    for (const std::string &dir : server_.search) {
      std::string other = database_file(dir, dbname);
      if (::access(other.c_str(), F_OK) == 0) {
        path = other;
        break;
      }
    }
  }
  // The new database is opened first, so a failed open leaves the one that
  // was open in place.
  auto db = esql::open_database(dbname, path, false, LogMode::None, exclusive, session());
  db->set_cache_limit(cache_limit());
  close_database();
  set_database(std::move(db));
  report_database_flags();
}

void Connection::create_database(const std::string &dbname, LogMode mode) {
  check_database_name(dbname);
  std::string path = database_file(server_.directory, dbname);
  auto db = esql::open_database(dbname, path, true, mode, false, session());
  db->set_cache_limit(cache_limit());
  close_database();
  set_database(std::move(db));
  report_database_flags();
}

void Connection::close_database() {
  if (!db_) return;
  for (auto &[n, c] : cursors_) c->close();
  // Statements prepared on it fail from now on (-410): their translations
  // are marked dead by the cache.
  set_database(nullptr);
}

void Connection::drop_database(const std::string &dbname) {
  check_database_name(dbname);
  std::string path = database_file(server_.directory, dbname);
  if (db_ && db_->path() == path) close_database();
  drop_database_file(path, dbname);
}

Statement &Connection::add_statement(const std::string &name) {
  // A second PREPARE of an id keeps the id (and its handle) for the new text.
  if (auto it = statements_.find(name); it != statements_.end()) return *it->second;
  auto s = std::make_unique<Statement>(*this, name);
  Statement &ref = *s;
  statements_.emplace(name, std::move(s));
  return ref;
}

Statement *Connection::find_statement(const std::string &name) {
  auto it = statements_.find(name);
  return it == statements_.end() ? nullptr : it->second.get();
}

Cursor &Connection::locate_cursor(const std::string &name) {
  auto it = cursors_.find(name);
  if (it != cursors_.end()) return *it->second;
  auto c = std::make_unique<Cursor>(*this, name);
  Cursor &ref = *c;
  cursors_.emplace(name, std::move(c));
  return ref;
}

Cursor *Connection::find_cursor(const std::string &name) {
  auto it = cursors_.find(name);
  return it == cursors_.end() ? nullptr : it->second.get();
}

void Connection::free_statement(const std::string &name) { statements_.erase(name); }
void Connection::free_cursor(const std::string &name) { cursors_.erase(name); }

void Connection::close_cursors_without_hold() {
  for (auto &[n, c] : cursors_)
    if (c->is_open() && !c->hold()) c->close();
}

int Connection::keep_rows_of_open_cursors() {
  int kept = 0;
  for (auto &[n, c] : cursors_)
    if (c->keep_remaining_rows()) ++kept;
  return kept;
}

// ---- Registry ------------------------------------------------------------------

void connect(const std::string &dbenv, const std::string &name, bool multithreaded,
             bool concurrent_tx) {
  std::string db, server;
  split_dbenv(dbenv, db, server);
  std::string conname = name.empty() ? dbenv : name;
  if (conname.empty()) conname = "_ifx_default";
  Registry &r = registry();
  std::unique_lock<std::mutex> lock(r.mu);
  if (r.connections.count(conname)) throw Error(-1802, 0, conname);
  if (multithreaded && !r.multithreaded) {
    // Switching to per-thread current connections: the process-wide one
    // becomes this thread's.
    r.multithreaded = true;
    tls_current = r.process_current;
    if (tls_current) {
      tls_current->active = true;
      tls_current->owner = std::this_thread::get_id();
    }
    r.process_current = nullptr;
  }
  lock.unlock();
  ServerLocation loc = resolve_server(server);
  auto c = std::make_unique<Connection>(conname, loc, multithreaded, concurrent_tx, false);
  if (!db.empty()) c->open_database(db, false);
  lock.lock();
  if (r.connections.count(conname)) throw Error(-1802, 0, conname);
  Connection *raw = c.get();
  r.connections.emplace(conname, std::move(c));
  make_current_locked(r, raw);
}

void set_connection(const std::string &name, bool dormant) {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  Connection *cur = current_locked(r);
  Connection *c = nullptr;
  if (name.empty() || name == "CURRENT" || name == "current") {
    c = cur;
  } else if (name == "DEFAULT" || name == "default") {
    auto it = r.connections.find(kImplicitName);
    if (it == r.connections.end()) it = r.connections.find("_ifx_default");
    if (it != r.connections.end()) c = it->second.get();
  } else {
    auto it = r.connections.find(name);
    if (it != r.connections.end()) c = it->second.get();
  }
  if (c == nullptr) throw Error(-1803, 0, name);
  if (dormant) {
    if (c != cur) throw Error(-1813, 0, name);
    // The connection keeps its open transaction while it is dormant: it
    // belongs to the connection, so another thread may pick both up.
    if (r.multithreaded) {
      c->active = false;
      c->owner = {};
      tls_current = nullptr;
    } else {
      r.process_current = nullptr;
    }
    return;
  }
  if (c == cur) return;
  if (r.multithreaded && c->active && c->owner != std::this_thread::get_id())
    throw Error(-1802, 0, name);  // active in another thread: retry later
  make_current_locked(r, c);
}

void disconnect(const std::string &name) {
  std::unique_ptr<Connection> gone;
  std::map<std::string, std::unique_ptr<Connection>> all;
  Registry &r = registry();
  {
    std::lock_guard<std::mutex> lock(r.mu);
    Connection *cur = current_locked(r);
    if (name == "ALL" || name == "all") {
      for (auto &[n, c] : r.connections)
        if (r.multithreaded && c->active && c->owner != std::this_thread::get_id())
          throw Error(-1802, 0, n);
      all.swap(r.connections);
      r.process_current = nullptr;
      tls_current = nullptr;
      return;  // `all` closes them outside the registry lock
    }
    Connection *c = nullptr;
    if (name.empty() || name == "CURRENT" || name == "current") {
      c = cur;
    } else {
      auto it = r.connections.find(name);
      if (it != r.connections.end()) c = it->second.get();
    }
    if (c == nullptr) throw Error(-1803, 0, name);
    if (r.multithreaded && c->active && c->owner != std::this_thread::get_id())
      throw Error(-1802, 0, name);
    if (c == r.process_current) r.process_current = nullptr;
    if (c == tls_current) tls_current = nullptr;
    auto it = r.connections.find(c->name());
    gone = std::move(it->second);
    r.connections.erase(it);
  }
  gone.reset();  // closes its database outside the registry lock
}

void disconnect_all() {
  Registry &r = registry();
  std::map<std::string, std::unique_ptr<Connection>> all;
  {
    std::lock_guard<std::mutex> lock(r.mu);
    // A connection another thread is working on cannot be ended under it:
    // its request is still running (-439), or, multithreaded, the other
    // thread holds it active (-1802).  Nothing is ended then.
    for (auto &[n, c] : r.connections) {
      if (c->request_running()) throw Error(-439, 0, n);
      if (r.multithreaded && c->active && c->owner != std::this_thread::get_id())
        throw Error(-1802, 0, n);
    }
    all.swap(r.connections);
    r.process_current = nullptr;
    tls_current = nullptr;
    r.multithreaded = false;  // no connection is left to be per thread
  }
}

void interrupt_requests() {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  if (Connection *c = current_locked(r)) {
    c->interrupt();
    return;
  }
  for (auto &[n, c] : r.connections)
    if (c->request_running()) c->interrupt();
}

Connection *current_connection() {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  return current_locked(r);
}

Connection &require_connection() {
  Connection *c = current_connection();
  if (c == nullptr) throw Error(-349);
  return *c;
}

Connection &connection_for_database() {
  Registry &r = registry();
  {
    std::lock_guard<std::mutex> lock(r.mu);
    if (Connection *c = current_locked(r)) return *c;
    bool explicit_exists = std::any_of(r.connections.begin(), r.connections.end(),
                                       [](const auto &kv) { return !kv.second->implicit(); });
    if (explicit_exists) throw Error(-1811);
    if (auto it = r.connections.find(kImplicitName); it != r.connections.end()) {
      make_current_locked(r, it->second.get());
      return *it->second;
    }
  }
  ServerLocation loc = resolve_server("");
  auto c = std::make_unique<Connection>(kImplicitName, loc, r.multithreaded, false, true);
  std::lock_guard<std::mutex> lock(r.mu);
  Connection *raw = c.get();
  r.connections.emplace(kImplicitName, std::move(c));
  make_current_locked(r, raw);
  return *raw;
}

const char *current_connection_name() {
  Connection *c = current_connection();
  return c ? c->name().c_str() : nullptr;
}

}  // namespace esql
