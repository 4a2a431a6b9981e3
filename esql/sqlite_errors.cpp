// Every SQLite failure mapped to the code an Informix server gives for it,
// with the ISAM code in sqlerrd[1]; SQLite's own codes never reach a caller.
#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "esql/internal/database_p.h"
#include "esql/internal/sqlite_stmt_p.h"
#include "esql/internal/status_p.h"

namespace esql {

namespace {

// The text after "...: " in messages like "UNIQUE constraint failed: t.a".
std::string subject(const char *msg) {
  std::string m = msg ? msg : "";
  auto colon = m.find(": ");
  return colon == std::string::npos ? std::string() : m.substr(colon + 2);
}

// SQL functions and triggers of the dialect report the server's code at the
// head of their message: "-1205", "-1205: text" or "-271/-100: text".
bool coded_message(const char *msg, Error &out) {
  if (msg == nullptr || msg[0] != '-' || !std::isdigit(static_cast<unsigned char>(msg[1])))
    return false;
  char *end = nullptr;
  long code = std::strtol(msg, &end, 10);
  long isam = 0;
  if (*end == '/' && end[1] == '-') isam = std::strtol(end + 1, &end, 10);
  std::string errm;
  if (*end == ':') {
    ++end;
    while (*end == ' ') ++end;
    errm = end;
  } else if (*end != '\0') {
    return false;
  }
  out = Error(static_cast<int>(code), static_cast<int>(isam), errm);
  return true;
}

// Whether any table's foreign keys point at table, and whether table's own
// do: an UPDATE that breaks a constraint broke the parent's side when the
// table only has children.
bool fk_query(sqlite3 *db, const char *sql_text, const std::string &table) {
  StmtHandle st = prepare_stmt(db, sql_text);
  if (!st) return false;
  sqlite3_bind_text(st.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
  return sqlite3_step(st.get()) == SQLITE_ROW;
}

[[noreturn]] void throw_foreign_key(sqlite3 *db, Op op, const std::string &table) {
  bool parent_side = op == Op::Delete;
  if (op == Op::Update && db && !table.empty()) {
    bool has_children = fk_query(db,
                                 "SELECT 1 FROM sqlite_master m, pragma_foreign_key_list(m.name) f "
                                 "WHERE m.type = 'table' AND f.\"table\" = ?1 LIMIT 1",
                                 table);
    bool has_parents = fk_query(db, "SELECT 1 FROM pragma_foreign_key_list(?1) LIMIT 1", table);
    parent_side = has_children && !has_parents;
  }
  // A missing parent row is the ISAM "no record found"; a parent still
  // referenced carries no ISAM code.
  if (parent_side) throw Error(-692, 0, table);
  throw Error(-691, -111, table);
}

// What the operating system said about the handle's last failure.
int system_errno(sqlite3 *db, int rc) {
  if ((rc & 0xff) == SQLITE_NOMEM) return ENOMEM;
  return db ? sqlite3_system_errno(db) : 0;
}

}  // namespace

int system_isam(int err) { return err > 0 && err < 100 ? -err : -5; }

Error open_failure(sqlite3 *db, int rc, int sqlcode, const std::string &name) {
  int err = system_errno(db, rc);
  if (resource_errno(err)) return resource_error(err);
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Error(sqlcode, -113, name);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Error(sqlcode, -105, name);
    case SQLITE_FULL:
      return Error(sqlcode, -131, name);
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return Error(sqlcode, err ? system_isam(err) : -EACCES, name);
    default:
      return Error(sqlcode, system_isam(err), name);
  }
}

int lock_code(Op op) {
  switch (op) {
    case Op::Read:
      return -244;
    case Op::Insert:
      return -271;
    case Op::Update:
      return -346;
    case Op::Delete:
      return -240;
    case Op::Other:
      break;
  }
  return -243;
}

namespace {

[[noreturn]] void throw_mapped(sqlite3 *db, int rc, Op op, const Database *database,
                               std::string_view table) {
  bool logged = database && database->logged();
  const char *msg = db ? sqlite3_errmsg(db) : "";
  int ext = rc;
  if (db && (rc & 0xff) == (sqlite3_extended_errcode(db) & 0xff))
    ext = sqlite3_extended_errcode(db);
  Error coded(0);
  if (coded_message(msg, coded)) throw coded;
  std::string tab(table);
  switch (ext) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
      throw Error(logged ? -268 : -239, -100, subject(msg));
    case SQLITE_CONSTRAINT_NOTNULL:
      throw Error(-391, 0, subject(msg));
    case SQLITE_CONSTRAINT_CHECK:
      throw Error(-530, 0, subject(msg));
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      throw_foreign_key(db, op, tab);
    default:
      break;
  }
  switch (ext & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      if (database && database->break_requested()) throw Error(-213);  // sqlbreak ended the wait
      if (ext == SQLITE_BUSY_SNAPSHOT)
        throw StaleSnapshot(lock_code(op), database && database->lock_wait() != 0 ? -154 : -107,
                            tab);
      // A connection that waited and still met the lock reports the
      // timeout; one that does not wait reports the lock itself.
      throw Error(lock_code(op), database && database->lock_wait() != 0 ? -154 : -107, tab);
    case SQLITE_INTERRUPT:
      throw Error(-213);
    case SQLITE_NOMEM:
      throw resource_error(ENOMEM);
    case SQLITE_FULL:
      throw Error(lock_code(op) == -244 ? -244 : -271, -131, tab);
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: {
      // A journal or temporary file that could not be opened or written:
      // the operating system's errno says why (-27 the file-size limit,
      // -24 no descriptor left).
      int err = system_errno(db, ext);
      if (resource_errno(err)) throw resource_error(err);
      throw Error(lock_code(op), system_isam(err), tab);
    }
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      throw Error(lock_code(op), -105, tab);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: {
      int err = system_errno(db, ext);
      throw Error(lock_code(op), err ? system_isam(err) : -EACCES, tab);
    }
    case SQLITE_TOOBIG:
      throw Error(-1279);
    case SQLITE_MISMATCH:
      throw Error(-1213);
    case SQLITE_RANGE:
    case SQLITE_MISUSE:
      throw Error(-254);
    case SQLITE_CONSTRAINT:
      throw Error(-530, 0, subject(msg));
    default:
      break;
  }
  std::string m = msg ? msg : "";
  if (m.rfind("no such table: ", 0) == 0) throw Error(-206, -111, m.substr(15));
  if (m.rfind("no such column: ", 0) == 0) throw Error(-217, 0, m.substr(16));
  if (m.find("more than one row") != std::string::npos) throw Error(-284);
  // Nesting SQLite's own parser or expression trees cannot take.
  if (m == "parser stack overflow" || m.rfind("Expression tree is too large", 0) == 0)
    throw Error(sql::kTooComplex, 0, m);
  if (m.find("integer overflow") != std::string::npos) throw Error(-1215);
  throw Error(-201, 0, m);
}

}  // namespace

void throw_sqlite(sqlite3 *db, int rc, Op op, const Database *database, std::string_view table) {
  try {
    throw_mapped(db, rc, op, database, table);
  } catch (const Error &e) {
    // SQLite rolls a whole transaction back on its own after some failures
    // (a full disk, an I/O error, an interrupted write): the statement's
    // error alone would let the application go on as if its earlier work
    // were still pending.
    if (e.sqlcode() != -213 && database && database->tx_lost())
      throw Error(-458, e.isam(), e.errm());
    throw;
  }
}

}  // namespace esql
