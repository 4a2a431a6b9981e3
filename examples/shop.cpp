// shop: a small shop database, written and read through the client
// library's entry points the way an ESQL/C program would.
//
// It connects to the default embedded server (INFORMIXSERVER, else the
// per-user default directory) and opens its own database
// "zerk2_example_shop".  On the first run it creates that database with a
// transaction log and fills customers, stock, orders and items with
// prepared statements and parameters inside one transaction; later runs
// reuse it.  It never drops or overwrites a database: a file of that name
// that is not the example's makes it stop with the runtime's error.  Then it
// prints the order totals per customer through a cursor.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/ifxApi.h"

namespace {

// Stops the program with the runtime's message when the last call failed.
void check(const char *what) {
  const ifx_sqlca_t *ca = fnsqlca();
  if (ca->sqlcode >= 0) return;
  char format[2048] = {};
  if (rgetmsg(ca->sqlcode, format, sizeof format) != 0)
    std::snprintf(format, sizeof format, "%%s\n");
  std::string errm(ca->sqlerrm, strnlen(ca->sqlerrm, sizeof ca->sqlerrm));
  std::fprintf(stderr, "%s: SQL %d, ISAM %d: ", what, ca->sqlcode, ca->sqlerrd[1]);
  std::fprintf(stderr, format, errm.c_str());
  std::exit(1);
}

void run(const char *sql) {
  sqli_exec_immed(sql);
  check(sql);
}

// One parameter value of an input descriptor, as text: the runtime converts
// it to the column's type the way a server does (a DATE by DBDATE, a MONEY
// rounded to its scale).
struct TextParams {
  std::vector<std::string> values;
  std::vector<ifx_sqlvar_t> vars;
  ifx_sqlda_t sqlda{};

  explicit TextParams(std::vector<std::string> v) : values(std::move(v)), vars(values.size()) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      vars[i].sqltype = SQLCHAR;
      vars[i].sqllen = static_cast<int32_t>(values[i].size() + 1);
      vars[i].sqldata = values[i].data();
    }
    sqlda.sqld = static_cast<int16_t>(vars.size());
    sqlda.sqlvar = vars.data();
  }
};

void insert_rows(const char *sql, const std::vector<std::vector<std::string>> &rows) {
  ifx_cursor_t *stmt = sqli_prep(1, "ins", sql, nullptr, nullptr, -1, 1, 0);
  check(sql);
  for (const auto &row : rows) {
    TextParams params(row);
    sqli_exec(1, stmt, &params.sqlda, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    check(sql);
  }
  sqli_curs_free(1, stmt);
  check("free");
}

// Output storage for a described row: one zero-filled block per column.
struct Row {
  std::vector<std::vector<char>> blocks;
  explicit Row(ifx_sqlda_t *out) {
    for (int i = 0; i < out->sqld; ++i) {
      ifx_sqlvar_t &v = out->sqlvar[i];
      blocks.emplace_back(static_cast<std::size_t>(rtypmsize(v.sqltype, v.sqllen)) + 1);
      v.sqldata = blocks.back().data();
    }
  }
};

std::string as_text(const ifx_sqlvar_t &v) {
  if (risnull(v.sqltype, v.sqldata)) return "";
  char buf[256] = {};
  switch (v.sqltype & SQLTYPE) {
    case SQLSMINT:
      return std::to_string(*reinterpret_cast<int16_t *>(v.sqldata));
    case SQLINT:
    case SQLSERIAL:
      return std::to_string(*reinterpret_cast<int32_t *>(v.sqldata));
    case SQLDATE:
      if (rfmtdate(*reinterpret_cast<int32_t *>(v.sqldata), "yyyy-mm-dd", buf) < 0) return "?";
      return buf;
    case SQLDECIMAL:
    case SQLMONEY:
      if (dectoasc(reinterpret_cast<dec_t *>(v.sqldata), buf, sizeof buf - 1, 2) < 0) return "?";
      break;
    default:
      return std::string(v.sqldata);
  }
  std::string s(buf);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void report(const char *sql) {
  ifx_cursor_t *stmt = sqli_prep(1, "report", sql, nullptr, nullptr, -1, 1, 0);
  check(sql);
  ifx_sqlda_t *out = nullptr;
  sqli_describe_stmt(1, stmt, &out, 0);
  check("describe");
  Row row(out);
  ifx_cursor_t *cursor = sqli_curs_locate(1, "report_cursor", 0);
  sqli_curs_decl_dynm(1, cursor, "report_cursor", stmt, 0, 0);
  check("declare");
  sqli_curs_open(1, cursor, nullptr, nullptr, nullptr, 0, 0);
  check("open");

  const int widths[] = {-16, -16, 9, -12, 12};
  for (int i = 0; i < out->sqld; ++i) std::printf("%*s ", widths[i], out->sqlvar[i].sqlname);
  std::printf("\n");
  ifx_fetch_spec_t next{0, fdNext, 0};
  int rows = 0;
  while (sqli_curs_fetch(1, cursor, nullptr, out, nullptr, &next) != SQLNOTFOUND) {
    check("fetch");
    for (int i = 0; i < out->sqld; ++i)
      std::printf("%*s ", widths[i], as_text(out->sqlvar[i]).c_str());
    std::printf("\n");
    ++rows;
  }
  std::printf("(%d rows)\n", rows);
  sqli_curs_close(1, cursor);
  sqli_curs_free(1, cursor);
  sqli_curs_free(1, stmt);
  ifx_free_sqlda(out);
}

// The example's own database, a name no user database is likely to have.
constexpr const char *kDatabase = "zerk2_example_shop";

void create_and_fill() {
  run((std::string("create database ") + kDatabase + " with log").c_str());
  // One transaction, so an interrupted first run leaves an empty database
  // rather than half a shop.
  run("begin work");
  run("create table customer (customer_num serial primary key, fname char(15), "
      "lname char(15) not null, city varchar(30))");
  run("create table stock (stock_num serial primary key, description char(20) not null, "
      "unit_price money(8,2))");
  run("create table orders (order_num serial primary key, order_date date not null, "
      "customer_num integer references customer)");
  run("create table items (item_num smallint, order_num integer references orders, "
      "stock_num integer references stock, quantity smallint, total_price money(8,2))");
  insert_rows("insert into customer (customer_num, fname, lname, city) values (0, ?, ?, ?)",
              {{"Ludwig", "Pauli", "Sunnyvale"},
               {"Carole", "Sadler", "San Francisco"},
               {"Philip", "Currie", "Palo Alto"}});
  insert_rows(
      "insert into stock (stock_num, description, unit_price) values (0, ?, ?)",
      {{"baseball gloves", "250.00"}, {"tennis racquet", "19.80"}, {"volleyball", "39.999"}});
  insert_rows("insert into orders (order_num, order_date, customer_num) values (0, ?, ?)",
              {{"05/20/2026", "1"}, {"05/21/2026", "2"}, {"06/02/2026", "1"}});
  insert_rows(
      "insert into items (item_num, order_num, stock_num, quantity, total_price) "
      "values (?, ?, ?, ?, ?)",
      {{"1", "1", "1", "1", "250.00"},
       {"2", "1", "3", "2", "80.00"},
       {"1", "2", "2", "5", "99.00"},
       {"1", "3", "3", "1", "40.00"}});
  run("commit work");
}

}  // namespace

int main() {
  sqli_connect_open(1, 0, "@", "shop", nullptr, 0);
  check("connect");

  // Reused when an earlier run made it; made only when no file of the name
  // exists (CREATE DATABASE refuses any existing file, a foreign one too).
  if (sqli_db_open(kDatabase, 0) == 0) {
    std::printf("using database %s of an earlier run\n", kDatabase);
  } else {
    const ifx_sqlca_t *ca = fnsqlca();
    if (ca->sqlcode != -329) check("database");
    create_and_fill();
    std::printf("created database %s\n", kDatabase);
  }

  report(
      "select c.lname, c.city, o.order_num, o.order_date, sum(i.total_price) total "
      "from customer c, orders o, items i "
      "where o.customer_num = c.customer_num and i.order_num = o.order_num "
      "group by 1, 2, 3, 4 order by 3");

  run("close database");
  sqli_connect_close(0, "shop", 0, 0);
  check("disconnect");
  return 0;
}
