// database: the database component at work.
//
// A TIDatabase opens the database "inventory" on the default embedded server
// (created here first if it is missing), reports what the server says about
// it, runs statements inside nested transactions, shows an error both as an
// exception and through OnError, and prints the component as a stored form
// would keep it (the password is never written out).
#include <cstdio>
#include <exception>
#include <string>

#include "client/ifxApi.h"
#include "connection/database.h"
#include "connection/ifx_exception.h"
#include "connection/transaction.h"
#include "host/rtl/form.h"

namespace {

// The component opens existing databases; a new one is made through the
// client library on a short connection of its own.
void ensure_database(const char *name) {
  if (sqli_connect_open(1, 0, "@", "setup", nullptr, 0) != 0) return;
  const std::string sql = std::string("create database ") + name + " with log";
  sqli_exec_immed(sql.c_str());  // -330 when it exists already: fine
  sqli_db_close();
  sqli_connect_close(0, "setup", 0, 0);
}

int run() {
  ensure_database("inventory");

  zerk2::TIDatabase db(nullptr);
  db.Name = "InventoryDB";
  db.DatabaseName = "inventory";
  db.Connected = true;
  std::printf("connected: logged %s, ANSI %s\n", db.KnowsTransactions ? "yes" : "no",
              db.AnsiDatabase ? "yes" : "no");

  // A failure is an EIfxException with the server's codes and message, and
  // says what kind of failure it is.
  try {
    db.ExecSQL("drop table part");
  } catch (const zerk2::EIfxException &e) {
    if (!e.IsNotFound()) throw;
    std::printf("first run, no table yet: SQL %d, ISAM %d\n", e.SQLCODE, e.ISAMCODE);
  }
  db.ExecSQL("create table part (part_num serial, name varchar(30) not null, qty integer)");

  try {
    db.StartTransaction();  // level 1: BEGIN WORK reaches the server
    db.ExecSQL("insert into part (name, qty) values ('bolt', 100)");
    db.StartTransaction();  // level 2: counted, nothing sent
    db.ExecSQL("insert into part (name, qty) values ('nut', 250)");
    std::printf("transaction level %d\n", db.TransactionLevel.get());
    db.Commit();  // back to level 1
    db.Commit();  // COMMIT WORK
    std::printf("transaction level %d after commit\n", db.TransactionLevel.get());
  } catch (const std::exception &e) {
    std::printf("failed: %s\n", e.what());
    return 1;
  }

  // An error handler decides whether the caller goes on; an open transaction
  // is rolled back either way.
  db.OnError = [](host::TObject *, int sqlcode, int isamcode, const std::string &message,
                  bool &Continue) {
    std::printf("OnError: SQL %d, ISAM %d: %s", sqlcode, isamcode, message.c_str());
    Continue = true;
  };
  db.ExecSQL("insert into part (name, qty) values (NULL, 1)");  // name is NOT NULL

  // A transaction for the length of a scope: rolled back unless committed.
  {
    zerk2::Transaction tx(db);
    db.ExecSQL("update part set qty = qty - 10 where name = 'bolt'");
    tx.Commit();
  }
  // A property reads as its value; `auto` needs get().
  auto name = db.DatabaseName.get();
  std::printf("\ndatabase %s\n", name.c_str());

  std::printf("\nstored form:\n%s", host::WriteComponentToText(&db).c_str());
  db.Connected = false;
  return 0;
}

}  // namespace

// Any failure (no database directory, a read-only home, a bad DBPATH) is
// reported with the library's message, and the program ends with status 1.
int main() {
  try {
    return run();
  } catch (const zerk2::EIfxException &e) {
    std::fprintf(stderr, "example_database: %s\n", e.what());
  } catch (const std::exception &e) {
    std::fprintf(stderr, "example_database: %s\n", e.what());
  }
  return 1;
}
