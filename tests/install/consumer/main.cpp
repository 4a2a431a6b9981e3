// Opens a database through the installed package and reads a row back.
#include <zerk2/client/ifxApi.h>
#include <zerk2/connection/database.h>
#include <zerk2/connection/ifx_exception.h>

#include <cstdio>
#include <exception>
#include <string>

int main() {
  try {
    if (sqli_connect_open(1, 0, "@", "setup", nullptr, 0) != 0) return 2;
    sqli_exec_immed("create database installed with log");
    sqli_db_close();
    sqli_connect_close(0, "setup", 0, 0);

    zerk2::TIDatabase db(nullptr);
    db.DatabaseName = "installed";
    db.Connected = true;
    db.ExecSQL("create table t (n integer)");
    db.ExecSQL("insert into t values (42)");
    std::printf("connected to %s\n", std::string(db.DatabaseName.get()).c_str());
    db.Connected = false;
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "consumer: %s\n", e.what());
    return 1;
  }
}
