// connection_p.h: internal to the runtime, not installed.
//
// Named connections and the registry that knows them.  A connection is a
// server (a directory), at most one open database, and the statements and
// cursors declared on it.  The registry keeps one current connection per
// process; once any connection was made with the multithreaded entry points
// the current connection is per thread, and a connection active in one thread
// cannot be made current in another until that thread makes it dormant
// (-1802, which the caller retries).
//
// Lifetime: connections are owned by the registry (unique_ptr) from connect
// to disconnect; the statements and cursors of a connection are owned by it
// and freed with it.
// Threading: the registry is guarded by one mutex; a connection itself is
// used by the one thread that holds it current, except for interrupt(),
// which any thread may call.
#ifndef ZERK2_ESQL_INTERNAL_CONNECTION_P_H
#define ZERK2_ESQL_INTERNAL_CONNECTION_P_H

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "esql/internal/database_p.h"
#include "esql/internal/server_p.h"

namespace esql {

class Statement;
class Cursor;

class Connection {
 public:
  Connection(std::string name, ServerLocation server, bool multithreaded, bool concurrent_tx,
             bool implicit);
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;
  ~Connection();

  const std::string &name() const { return name_; }
  const ServerLocation &server() const { return server_; }
  bool multithreaded() const { return multithreaded_; }
  // Made WITH CONCURRENT TRANSACTION.  Recorded for the dormant-switch rule,
  // which the runtime does not enforce (see README: a dormant connection keeps
  // its open transaction).
  bool concurrent_transaction() const { return concurrent_tx_; }
  bool implicit() const { return implicit_; }

  // The open database, or throws -349.
  Database &database();
  Database *database_or_null() { return db_.get(); }

  // DATABASE / CREATE DATABASE / CLOSE DATABASE / DROP DATABASE.  Opening
  // closes the database that was open.  Leaves the sqlwarn flags of the
  // opened database in the status record.
  void open_database(const std::string &name, bool exclusive);
  void create_database(const std::string &name, LogMode mode);
  void close_database();
  void drop_database(const std::string &name);

  // Translates a text when no database is open (CREATE DATABASE, DATABASE):
  // against an empty catalog of a private in-memory handle.
  std::shared_ptr<Prepared> translate_without_database(std::string_view text);

  // The settings translations depend on, read from the client environment.
  sql::Settings settings() const;
  sql::Session session() const;

  // Statements and cursors by name.  Adding a statement whose name exists
  // returns that one, to be prepared anew, as a second PREPARE of an id does.
  Statement &add_statement(const std::string &name);
  Statement *find_statement(const std::string &name);
  Cursor &locate_cursor(const std::string &name);
  Cursor *find_cursor(const std::string &name);
  void free_statement(const std::string &name);
  void free_cursor(const std::string &name);
  // COMMIT and ROLLBACK close the cursors not declared WITH HOLD.
  void close_cursors_without_hold();
  // Every open cursor still reading from SQLite keeps the rest of its rows
  // and lets go of its statement (Cursor::keep_remaining_rows); how many did.
  int keep_rows_of_open_cursors();

  // A request is running (sqldone) and can be interrupted from another
  // thread (sqlbreak).  Requests nest (a fetch inside a statement's lock
  // wait); an sqlbreak left from before the outermost one is forgotten.
  void request_begins();
  void request_ends() { running_.fetch_sub(1); }
  bool request_running() const { return running_.load() > 0; }
  // Interrupts the running request; nothing when none runs.
  void interrupt();

  // Registry bookkeeping (guarded by the registry's mutex).
  std::thread::id owner;  // multithreaded: the thread holding it active
  bool active = false;    // multithreaded: current in some thread

 private:
  void set_database(std::unique_ptr<Database> db);
  void report_database_flags() const;

  std::string name_;
  ServerLocation server_;
  bool multithreaded_;
  bool concurrent_tx_;
  bool implicit_;
  std::mutex handle_mu_;  // guards db_ against interrupt() from other threads
  std::unique_ptr<Database> db_;
  std::atomic<int> running_{0};
  std::map<std::string, std::unique_ptr<Statement>> statements_;
  std::map<std::string, std::unique_ptr<Cursor>> cursors_;
  sqlite3 *scratch_ = nullptr;
  std::unique_ptr<sql::CatalogReader> scratch_catalog_;
};

// Marks a request as running for its lifetime.
class RequestScope {
 public:
  explicit RequestScope(Connection &c) : c_(c) { c_.request_begins(); }
  ~RequestScope() { c_.request_ends(); }
  RequestScope(const RequestScope &) = delete;
  RequestScope &operator=(const RequestScope &) = delete;

 private:
  Connection &c_;
};

// ---- Registry ----------------------------------------------------------------

// CONNECT: dbenv "db@server", "@server" or "db"; name empty means the dbenv
// text is the name.  The new connection becomes current.
void connect(const std::string &dbenv, const std::string &name, bool multithreaded,
             bool concurrent_tx);
// SET CONNECTION name [DORMANT].
void set_connection(const std::string &name, bool dormant);
// DISCONNECT name ("CURRENT" or empty: the current one; "ALL").
void disconnect(const std::string &name);
// The caller's current connection, or nullptr.
Connection *current_connection();
// The current connection, or throws -349 (no database selected).
Connection &require_connection();
// The current connection, making an implicit one when none exists
// (DATABASE / CREATE DATABASE as the first statement).  -1811 after an
// explicit connect that is no longer current.
Connection &connection_for_database();
// The current connection's name, or nullptr (pointer valid while it lives).
const char *current_connection_name();
// Interrupts the caller's current connection, or every connection with a
// running request when the caller has none (sqlbreak from a watchdog).
void interrupt_requests();
// Ends every connection (sqlexit).  -439 while a request runs on one of
// them, -1802 when another thread holds one active: then none is ended.
void disconnect_all();

}  // namespace esql

#endif
