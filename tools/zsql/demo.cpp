// The tour of the components on the demo shop.
#include <cmath>
#include <cstdio>
#include <string>

#include "connection/database.h"
#include "connection/ifx_exception.h"
#include "dataset/ifx_query.h"
#include "dataset/ifx_table.h"
#include "host/db/field.h"
#include "host/db/params.h"
#include "tools/zsql/demo.h"
#include "tools/zsql/session.h"

namespace zsql {

namespace {

void heading(Session &s, const std::string &title, const std::string &code) {
  s.out().write("\n== " + title + "\n" + code + "\n\n");
  s.out().flush();
}

// Opens the demo database, creating and filling it the first time.
void open_demo(Session &s) {
  zerk2::TIDatabase &db = s.database();
  // This first Open() stands outside the try, so its failure goes to the caller; only a failure to
  // open the demo database itself can lead to creating it.
  db.Open();
  db.DatabaseName = kDemoDatabase;
  try {
    db.Open();
    return;
  } catch (const zerk2::EIfxException &e) {
    if (e.SQLCODE != -329) throw;  // anything but "not there yet" is an error
  }
  s.note(std::string("Creating the demo database ") + kDemoDatabase + " ...");
  db.DatabaseName = "";
  // The log is needed because create_demo_data() works in a transaction. The new database is the
  // current one after this statement, so it is closed before Open() opens it by name.
  db.ExecSQL(std::string("create database ") + kDemoDatabase + " with log");
  db.ExecSQL("close database");
  db.DatabaseName = kDemoDatabase;
  db.Open();
  try {
    // On a failure this rolls back its own transaction, but the database was created before that
    // and would remain, which is why it is dropped below.
    create_demo_data(db);
  } catch (...) {
    // A half-built demo would be found and used next time.
    db.DatabaseName = "";
    db.ExecSQL(std::string("drop database ") + kDemoDatabase);
    throw;
  }
}

void tour_query(Session &s) {
  heading(s, "A query: the five best customers (TIQuery)",
          "  q->SQL->Text = \"select c.customer_num, c.lname, c.city, sum(i.total_price) ...\";\n"
          "  q->Open(); for (; !q->Eof; q->Next()) ...");
  // The numbers in group by and order by are positions in the select list, so 5 is the revenue; a
  // column added in front of it would shift them.
  s.print_query(
      "select first 5 c.customer_num, c.fname, c.lname, c.city, sum(i.total_price) revenue "
      "from customer c, orders o, items i "
      "where o.customer_num = c.customer_num and i.order_num = o.order_num "
      "group by 1, 2, 3, 4 order by 5 desc");
}

void tour_parameters(Session &s) {
  heading(s, "A parameterised query: orders of one city in one month (TIQuery, Params)",
          "  q->SQL->Text = \"... where c.city = :city and month(o.order_date) = :month\";\n"
          "  q->ParamByName(\"city\")->AsString = \"Palo Alto\";\n"
          "  q->ParamByName(\"month\")->AsInteger = 5;");
  // The lambda gives values to :city and :month; the names it uses must be the ones in the
  // statement.
  s.print_query(
      "select o.order_num, o.order_date, c.lname, count(*) items, sum(i.total_price) total "
      "from orders o, customer c, items i "
      "where c.customer_num = o.customer_num and i.order_num = o.order_num "
      "and c.city = :city and month(o.order_date) = :month "
      "group by 1, 2, 3 order by 2",
      [](zerk2::TIQuery &q) {
        q.ParamByName("city")->SetAsString("Palo Alto");
        q.ParamByName("month")->SetAsInteger(5);
      });
}

void tour_cached_updates(Session &s) {
  heading(
      s, "A table edited with cached updates, then applied (TITable)",
      "  t->TableName = \"stock\"; t->TableFilter = \"stock_num <= 3\"; t->TableFiltered = true;\n"
      "  t->CachedUpdates = true; t->Open();\n"
      "  t->Edit(); price->AsFloat = price->AsFloat * 1.1; t->Post();   // for each row\n"
      "  db->StartTransaction(); t->ApplyUpdates(); db->Commit(); t->CommitUpdates();");
  zerk2::TIDatabase &db = s.database();
  zerk2::TITable t(nullptr);
  t.DatabaseName = &db;
  t.TableName = "stock";
  t.TableFilter = "stock_num <= 3";
  t.TableFiltered = true;
  t.Sort = "stock_num";
  t.Sorted = true;
  t.CachedUpdates = true;
  t.Open();
  // The field follows the table's current row, so one lookup before the loop serves every row.
  host::TField *price = t.FieldByName("unit_price");
  for (t.First(); !t.GetEof(); t.Next()) {
    t.Edit();
    // Multiplying by 110 gives the raised price in cents, which llround() makes whole: 1.99
    // becomes 218.9, then 219, then 2.19.
    price->SetAsFloat(static_cast<double>(std::llround(price->GetAsFloat() * 110)) / 100);
    t.Post();
  }
  s.out().write(std::string("Changes in the cache, not yet on the server: ") +
                (t.UpdatesPending ? "yes" : "no") + "\n");
  // ApplyUpdates() sends the cached rows inside the transaction, so a row that fails takes the
  // others back with it. CommitUpdates() clears the cache only after Commit(), when the server has
  // the changes for good.
  db.StartTransaction();
  try {
    t.ApplyUpdates();
    db.Commit();
  } catch (...) {
    db.Rollback();
    throw;
  }
  t.CommitUpdates();
  t.Close();
  s.out().write(
      "Applied.  The rows on the server now (each run of the tour raises them "
      "again):\n");
  s.print_query(
      "select stock_num, description, unit_price from stock where stock_num <= 3 "
      "order by stock_num");
}

void tour_error(Session &s) {
  heading(s, "An error, as the library reports it (EIfxException)",
          "  try { q->SQL->Text = \"select * from no_such_table\"; q->Open(); }\n"
          "  catch (const EIfxException &e) { e.SQLCODE, e.ISAMCODE, e.what() }");
  zerk2::TIQuery q(nullptr);
  q.DatabaseName = &s.database();
  q.SQL.get()->SetTextStr("select * from no_such_table");
  // The failure is what this part wants to show, so it is caught here and does not end the tour;
  // an exception of another type still goes up to run_demo().
  try {
    q.Open();
    s.out().write("(the table exists after all)\n");
  } catch (const zerk2::EIfxException &e) {
    // Line breaks in the message become blanks to keep it on one output line.
    std::string what = e.what();
    for (char &c : what)
      if (c == '\r' || c == '\n') c = ' ';
    s.out().write("SQLCODE  " + std::to_string(e.SQLCODE) + "\nISAMCODE " +
                  std::to_string(e.ISAMCODE) + "\nmessage  " + what + "\n");
  }
  s.out().flush();
}

}  // namespace

// The steps share the session's database, so open_demo() must come first. An exception that leaves
// one step skips those after it.
bool run_demo(Session &S) {
  return S.guarded([&] {
    open_demo(S);
    S.out().write(std::string("The demo shop is the database ") + kDemoDatabase +
                  " on the embedded server; explore it with: zsql " + kDemoDatabase + "\n");
    tour_query(S);
    tour_parameters(S);
    tour_cached_updates(S);
    tour_error(S);
    S.out().flush();
  });
}

}  // namespace zsql
