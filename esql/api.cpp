// The C entry points of client/ifxApi.h (all but the value functions): each
// clears the status record, does its work through the runtime's objects and
// leaves the outcome in sqlca.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "client/ifxApi.h"
#include "esql/internal/connection_p.h"
#include "esql/internal/exec_p.h"
#include "esql/internal/procedure_p.h"
#include "esql/internal/statement_p.h"
#include "esql/internal/status_p.h"

using namespace esql;

namespace {

// Turns the C calls into work on connections, statements and cursors, with nearly every body run
// inside guard. A dynamic statement goes through sqli_prep and, where its columns matter,
// sqli_describe_stmt; then sqli_exec runs it, or a cursor is declared on it, opened, fetched from
// and closed. sqli_prep and sqli_curs_locate return handles that later calls resolve with
// statement_of and cursor_of, so those calls work on the handle's own connection. Calls without a
// handle mostly use the current connection.
std::string str(const char *s) { return s ? std::string(s) : std::string(); }

// Copies the end-of-data result into sqlcode, so a caller sees it in sqlca as well as in the
// return value. Other results pass through and leave sqlca alone.
int result_of(int rc) {
  if (rc == SQLNOTFOUND) sqlca().sqlcode = SQLNOTFOUND;
  return rc;
}

// Database names may come as "db@server"; the server must be the
// connection's own.
std::string database_part(Connection &c, const char *dbname) {
  std::string db, server;
  split_dbenv(str(dbname), db, server);
  // A name without a server part is accepted as it is. On a connection to srv1, "stock@srv1" gives
  // "stock", while "stock@srv2" throws -1811.
  if (!server.empty() && server != c.server().name) throw Error(-1811);
  return db;
}

// A descriptor the application built: sqld entries must be there to read.
const ifx_sqlda_t *checked(const ifx_sqlda_t *da) {
  // A null descriptor passes, and so does one with sqld 0 and no entries. A negative count, or a
  // positive one without an array, throws -254.
  if (da && (da->sqld < 0 || (da->sqld > 0 && da->sqlvar == nullptr))) throw Error(-254);
  return da;
}

int open_db(const char *dbname, int exclusive) {
  return guard([&] {
    // With no connection at all, this creates the implicit one, so a program may open a database
    // without connecting first.
    Connection &c = connection_for_database();
    c.open_database(database_part(c, dbname), exclusive != 0);
    return 0;
  });
}

// The descriptor block describe hands out: the area, its sqlvar entries and
// their names in one allocation, released by ifx_free_sqlda.
ifx_sqlda_t *make_descriptor(const std::vector<sql::ColumnDesc> &cols) {
  std::size_t names = 0;
  // The extra byte is the terminator: columns "id" and "name" need 3 + 5 = 8 bytes.
  for (const auto &c : cols) names += c.name.size() + 1;
  std::size_t size = sizeof(ifx_sqlda_t) + cols.size() * sizeof(ifx_sqlvar_t) + names;
  // calloc zeroes the block, so entry fields not set below start out as zero or null.
  auto *block = static_cast<char *>(std::calloc(1, size));
  if (block == nullptr) throw Error(-1211);
  auto *da = reinterpret_cast<ifx_sqlda_t *>(block);
  auto *vars = reinterpret_cast<ifx_sqlvar_t *>(block + sizeof(ifx_sqlda_t));
  char *name = block + sizeof(ifx_sqlda_t) + cols.size() * sizeof(ifx_sqlvar_t);
  da->sqld = static_cast<int16_t>(cols.size());
  da->sqlvar = vars;
  da->desc_occ = static_cast<int16_t>(sizeof(ifx_sqlda_t));
  // This object is allocated apart from the block, so ifx_free_sqlda has to delete it as well. The
  // nothrow form lets a failure free the block before the error is thrown.
  da->reserved = new (std::nothrow) LocatorBuffers;
  if (da->reserved == nullptr) {
    std::free(block);
    throw Error(-1211);
  }
  for (std::size_t i = 0; i < cols.size(); ++i) {
    // A negative type is described as SQLCHAR; otherwise the mask drops the bits outside SQLTYPE.
    vars[i].sqltype =
        static_cast<int16_t>(cols[i].sqltype < 0 ? SQLCHAR : (cols[i].sqltype & SQLTYPE));
    vars[i].sqllen = cols[i].sqllen;
    std::memcpy(name, cols[i].name.c_str(), cols[i].name.size() + 1);
    vars[i].sqlname = name;
    name += cols[i].name.size() + 1;
  }
  return da;
}

}  // namespace

// ---- Connections -----------------------------------------------------------------

extern "C" int sqli_connect_open(int, int, const char *dbenv, const char *conname, void *,
                                 int concurrent_tx) {
  return guard([&] {
    connect(str(dbenv), str(conname), false, concurrent_tx != 0);
    return 0;
  });
}

// The first call of this kind switches the registry from one current connection per process to one
// per thread, and the calling thread inherits the process's current one. The switch lasts until
// sqlexit succeeds.
extern "C" int sqli_mt_connect(int, int, const char *dbenv, const char *conname, void *,
                               int concurrent_tx) {
  return guard([&] {
    connect(str(dbenv), str(conname), true, concurrent_tx != 0);
    return 0;
  });
}

extern "C" int sqli_connect_set(int, const char *conname, int dormant) {
  return guard([&] {
    set_connection(str(conname), dormant != 0);
    // Going dormant has just left no current connection, so only the other direction has a
    // database to report.
    if (!dormant) {
      // Making a connection current reports its database as an open does.
      if (Connection *c = current_connection(); c && c->database_or_null()) {
        Database &db = c->database();
        if (db.logged()) set_warning(1);
        if (db.ansi()) set_warning(2);
        set_warning(3);
      }
    }
    return 0;
  });
}

// Ending a connection destroys its cursors and statements, so handles obtained from it must not be
// used afterwards. A null or empty name means the current connection.
extern "C" int sqli_connect_close(int, const char *conname, int, int) {
  return guard([&] {
    disconnect(str(conname));
    return 0;
  });
}

extern "C" int sqli_mt_disconnect(int, const char *conname) {
  return guard([&] {
    disconnect(str(conname));
    return 0;
  });
}

// Runs outside guard and returns null when there is no current connection.
extern "C" const char *ifx_getcur_conn_name(void) { return current_connection_name(); }

// ---- Databases and transactions ------------------------------------------------------

extern "C" int sqli_db_open(const char *dbname, int exclusive) {
  return open_db(dbname, exclusive);
}
extern "C" int sqli_mt_database(const char *dbname, int exclusive) {
  return open_db(dbname, exclusive);
}

extern "C" int sqli_db_close(void) {
  return guard([] {
    Connection &c = require_connection();
    // Called only for its check: it throws -349 when no database is open, where close_database
    // would return silently.
    c.database();
    c.close_database();
    return 0;
  });
}

extern "C" int sqli_trans_begin(void) {
  return guard([] {
    require_connection().database().begin_work();
    return 0;
  });
}

extern "C" int sqli_trans_commit(void) {
  return guard([] {
    Connection &c = require_connection();
    // The commit comes first: if it throws, the cursors are not closed here. Cursors declared with
    // hold stay open after a successful commit.
    c.database().commit_work();
    c.close_cursors_without_hold();
    return 0;
  });
}

extern "C" int sqli_trans_rollback(void) {
  return guard([] {
    Connection &c = require_connection();
    c.database().rollback_work();
    c.close_cursors_without_hold();
    return 0;
  });
}

extern "C" int sqli_exec_immed(const char *text) {
  return guard([&] {
    if (text == nullptr) throw Error(-201);
    Connection *cur = current_connection();
    // A text may come before any connection exists, so the implicit connection serves as the
    // fallback.
    Connection &c = cur ? *cur : connection_for_database();
    std::shared_ptr<Prepared> p = translate_on(c, text);
    LocatorBuffers locs;
    return result_of(execute(c, *p, nullptr, nullptr, locs));
  });
}

// ---- Statements ------------------------------------------------------------------------

extern "C" ifx_cursor_t *sqli_prep(int, const char *stmt_name, const char *text, void *, void *,
                                   int, int, int) {
  // Stays null if the body throws before the last assignment, which is how the caller sees a
  // failed prepare.
  ifx_cursor_t *handle = nullptr;
  guard([&] {
    if (text == nullptr) throw Error(-201);
    Connection *cur = current_connection();
    Connection &c = cur ? *cur : connection_for_database();
    std::shared_ptr<Prepared> p = translate_on(c, text);
    if (p->t.action == sql::Action::ExecuteProcedure) describe_procedure(*p);
    std::string name = str(stmt_name);
    if (name.empty()) {
      // Each unnamed prepare is a statement of its own, even for a text
      // already prepared (whose translation the cache shares).
      static std::atomic<uint64_t> unnamed{0};
      name = "_stmt" + std::to_string(++unnamed);
    }
    // The statement is looked up only after translation has succeeded, so a faulty text leaves a
    // statement already prepared under this name as it was.
    Statement &s = c.add_statement(name);
    Database *db = c.database_or_null();
    // Read before the move below, which leaves p empty; the warning check still needs the type.
    int type = p->t.statement_type;
    s.set_prepared(std::move(p), db ? db->epoch() : 0);
    handle = s.handle();
    // A prepared UPDATE or DELETE without a WHERE clause touches every row:
    // the server warns in sqlwarn4.
    if (type == SQ_UPDALL || type == SQ_DELALL) set_warning(4);
    return 0;
  });
  return handle;
}

extern "C" int sqli_describe_stmt(int, ifx_cursor_t *stmt, ifx_sqlda_t **out, int) {
  return guard([&] {
    Statement &s = statement_of(stmt);
    Prepared &p = s.prepared();
    // A statement without result columns yields a null descriptor. Any other belongs to the
    // caller, who releases it with ifx_free_sqlda.
    if (out) *out = p.t.columns.empty() ? nullptr : make_descriptor(p.t.columns);
    // After DESCRIBE, sqlcode holds the statement type.
    sqlca().sqlcode = p.t.statement_type;
    return p.t.statement_type;
  });
}

extern "C" int sqli_exec(int, ifx_cursor_t *stmt, ifx_sqlda_t *in, void *, void *, ifx_sqlda_t *out,
                         void *, void *, int) {
  return guard([&] {
    Statement &s = statement_of(stmt);
    checked(in);
    checked(out);
    Prepared &p = s.prepared();
    std::shared_ptr<Prepared> keep = s.shared_prepared();  // the statement may replace itself
    return result_of(execute(s.connection(), p, in, out, s.locators()));
  });
}

// Takes only descriptors made by make_descriptor, with reserved unchanged: it is deleted as
// LocatorBuffers, and then the single free releases the entries and names too.
extern "C" void ifx_free_sqlda(ifx_sqlda_t *sqlda) {
  if (sqlda == nullptr) return;
  delete static_cast<LocatorBuffers *>(sqlda->reserved);
  std::free(sqlda);
}

// ---- Cursors ---------------------------------------------------------------------------------

extern "C" ifx_cursor_t *sqli_curs_locate(int, const char *cursor_name, int) {
  ifx_cursor_t *handle = nullptr;
  guard([&] {
    if (cursor_name == nullptr || *cursor_name == '\0') throw Error(-354, 0, "");
    // locate_cursor creates the cursor if the name is new, so an unknown name is not an error
    // here.
    handle = require_connection().locate_cursor(cursor_name).handle();
    return 0;
  });
  return handle;
}

extern "C" int sqli_curs_decl_dynm(int, ifx_cursor_t *cursor, const char *cursor_name,
                                   ifx_cursor_t *stmt, int flags, int) {
  return guard([&] {
    Statement &s = statement_of(stmt);
    // A cursor handle takes precedence over the name. Without one, the name is looked up, or
    // created, on the statement's connection, which need not be the current one.
    Cursor &k = cursor ? cursor_of(cursor) : s.connection().locate_cursor(str(cursor_name));
    k.declare(s, flags);
    return 0;
  });
}

extern "C" int sqli_curs_open(int, ifx_cursor_t *cursor, ifx_sqlda_t *in, void *, void *, int,
                              int) {
  return guard([&] {
    cursor_of(cursor).open(checked(in));
    return 0;
  });
}

extern "C" int sqli_curs_fetch(int, ifx_cursor_t *cursor, void *, ifx_sqlda_t *out, void *,
                               ifx_fetch_spec_t *spec) {
  return guard([&] {
    checked(out);
    return result_of(cursor_of(cursor).fetch(out, spec));
  });
}

extern "C" int sqli_curs_close(int, ifx_cursor_t *cursor) {
  return guard([&] {
    cursor_of(cursor).close();
    return 0;
  });
}

extern "C" int sqli_curs_free(int, ifx_cursor_t *handle) {
  return guard([&] {
    // Statements and cursors share one handle type, so the kind stored with the handle decides
    // which to free.
    if (handle_kind(handle) == kKindStatement) {
      Statement &s = statement_of(handle);
      // Copied because freeing destroys the statement that owns the name, while the erase still
      // works with the key it was given.
      std::string name = s.name();
      s.connection().free_statement(name);
    } else {
      Cursor &k = cursor_of(handle);
      std::string name = k.name();
      k.connection().free_cursor(name);
    }
    return 0;
  });
}

extern "C" int sqli_mt_free(const char *name) {
  return guard([&] {
    Connection &c = require_connection();
    std::string n = str(name);
    // Cursors are searched first: if a cursor and a statement share the name, this call frees the
    // cursor and a second one frees the statement.
    if (c.find_cursor(n)) {
      c.free_cursor(n);
    } else if (c.find_statement(n)) {
      c.free_statement(n);
    } else {
      throw Error(-404, 0, n);
    }
    return 0;
  });
}

// ---- Requests
// ------------------------------------------------------------------------------------

extern "C" int sqldone(void) {
  Connection *c = current_connection();
  return c && c->request_running() ? -439 : 0;
}

// Interrupts the current connection's request or, when the caller has no current connection, the
// running request of each connection. An idle connection is left alone, and the result is 0 either
// way.
extern "C" int sqlbreak(void) {
  interrupt_requests();
  return 0;
}

extern "C" int sqlexit(void) {
  return guard([] {
    disconnect_all();
    return 0;
  });
}
