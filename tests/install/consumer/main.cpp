// A program outside the tree that includes nothing but the package's one
// header: it opens a database, edits a table with cached updates through an
// update object, reads the rows back with a query and finds the palette.
#include <zerk2/package/IfxDB.h>

#include <cstdio>
#include <exception>
#include <string>

int main() {
  try {
    if (sqli_connect_open(1, 0, "@", "setup", nullptr, 0) != 0) return 2;
    sqli_exec_immed("create database installed with log");
    sqli_db_close();
    sqli_connect_close(0, "setup", 0, 0);

    zerk2::Register();
    if (host::GetPaletteComponents(zerk2::kPalettePage).size() != 4) return 3;
    if (zerk2::FindPackageResource("TITABLE") == nullptr) return 4;

    zerk2::TIDatabase db(nullptr);
    db.DatabaseName = "installed";
    db.Connected = true;
    db.ExecSQL("create table t (id serial, n integer)");
    db.ExecSQL("insert into t (n) values (41)");

    zerk2::TIUpdateSQL update(nullptr);
    update.ModifySQL->Add("update t set n = :n where id = :OLD_id");
    zerk2::TITable table(nullptr);
    table.DatabaseName = &db;
    table.TableName = "t";
    table.CachedUpdates = true;
    table.UpdateObject = &update;
    table.Open();
    table.Edit();
    table.FieldByName("n")->SetAsInteger(42);
    table.Post();
    table.ApplyUpdates();
    table.Close();

    zerk2::TIQuery query(nullptr);
    query.DatabaseName = &db;
    query.SQL->Add("select n from t");
    query.Open();
    const int n = query.FieldByName("n")->GetAsInteger();
    query.Close();
    std::printf("connected to %s, n = %d\n", std::string(db.DatabaseName.get()).c_str(), n);
    db.Connected = false;
    return n == 42 ? 0 : 5;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "consumer: %s\n", e.what());
    return 1;
  }
}
