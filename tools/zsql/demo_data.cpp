// The demo shop's tables and rows, written through TIDatabase.ExecSQL.
#include <cstdint>
#include <cstdio>
#include <string>

#include "connection/database.h"
#include "tools/zsql/demo.h"

namespace zsql {

namespace {

// A small linear congruential generator: the same shop at every run.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : state_(seed) {}
  // Gives 0 to n - 1; n must be above 0. The unsigned product wraps at 32 bits, and the shift
  // drops the lowest bits, which repeat after few steps in such a generator. Each call moves the
  // state on, so one roll more or less changes the rows after it.
  int roll(int n) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(n));
  }

 private:
  std::uint32_t state_;
};

// With 1 to 4 items in each, 1500 orders give about 3750 items.
constexpr int kCustomers = 500;
constexpr int kStock = 120;
constexpr int kOrders = 1500;

const char *const kFirst[] = {"Ludwig",  "Carole", "Philip", "Anthony", "Raymond",  "George",
                              "Charles", "Donald", "Jane",   "Frances", "Margaret", "Lana",
                              "Frank",   "Alfred", "Roy",    "Fred",    "Arnold",   "Dick"};
const char *const kLast[] = {"Pauli",  "Sadler",    "Currie", "Higgins",  "Vector", "Watson",
                             "Ream",   "Quinn",     "Miller", "Jaeger",   "Keyes",  "Lawson",
                             "Beatty", "Albertson", "Grant",  "Parmelee", "Sipes",  "Baxter"};
const char *const kCities[] = {"Sunnyvale", "San Francisco", "Palo Alto",  "Redwood City",
                               "Los Altos", "Mountain View", "Menlo Park", "Oakland",
                               "Cupertino", "Bartlesville",  "Phoenix",    "Wilmington"};
const char *const kThings[] = {"baseball gloves", "tennis racquet", "volleyball",   "tennis ball",
                               "running shoes",   "bicycle helmet", "soccer ball",  "ski poles",
                               "swim goggles",    "golf clubs",     "hiking boots", "yoga mat"};
const char *const kKinds[] = {"junior", "pro",    "classic", "sport",   "deluxe",
                              "team",   "travel", "indoor",  "outdoor", "light"};

// Doubles each quote inside the text, as SQL needs: O'Hara becomes 'O''Hara'.
std::string quoted(const std::string &s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// 1205 gives 12.05, where %02d keeps the zero. Cents must not be negative, as the sign would also
// land behind the point.
std::string money(int cents) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d.%02d", cents / 100, cents % 100);
  return buf;
}

// A date in 2025 and 2026 as the server reads a quoted date by default
// (DBDATE MDY4/).
std::string date(int day_of_two_years) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Day 0 is '01/01/2025', 31 is '02/01/2025' and 729 is '12/31/2026'. Neither year is a leap
  // year, so one table of month lengths serves both. The result already has its quotes and must
  // not go through quoted().
  int year = 2025, d = day_of_two_years % 730;
  if (d >= 365) {
    year = 2026;
    d -= 365;
  }
  int month = 0;
  while (d >= kDays[month]) d -= kDays[month++];
  char buf[48];
  std::snprintf(buf, sizeof buf, "'%02d/%02d/%04d'", month + 1, d + 1, year);
  return buf;
}

template <typename T, std::size_t N>
const char *pick(Dice &dice, const T (&list)[N]) {
  return list[dice.roll(static_cast<int>(N))];
}

}  // namespace

void create_demo_data(zerk2::TIDatabase &Db) {
  Dice dice(20260518u);
  Db.StartTransaction();
  try {
    // A table must exist before another can reference it: customer comes before orders, and orders
    // and stock before items.
    Db.ExecSQL(
        "create table customer (customer_num serial primary key, fname char(15), "
        "lname char(15) not null, city varchar(30), phone char(12), since date)");
    Db.ExecSQL(
        "create table stock (stock_num serial primary key, description varchar(40) not null, "
        "unit_price money(8,2) not null, on_hand integer not null)");
    Db.ExecSQL(
        "create table orders (order_num serial primary key, order_date date not null, "
        "customer_num integer not null references customer, paid char(1))");
    Db.ExecSQL(
        "create table items (item_num smallint not null, order_num integer not null "
        "references orders, stock_num integer not null references stock, "
        "quantity smallint not null, total_price money(8,2) not null, "
        "primary key (order_num, item_num))");
    Db.ExecSQL("create index ix_orders_customer on orders (customer_num)");

    for (int i = 1; i <= kCustomers; ++i) {
      char phone[32];
      // 100 + roll(900) has three digits in every case, so the number has 12 characters, just what
      // char(12) holds.
      std::snprintf(phone, sizeof phone, "408-%03d-%04d", 100 + dice.roll(900), dice.roll(10000));
      // The 0 makes the server assign the next serial, so in this new table the customers get 1 to
      // 500. The orders below count on that.
      Db.ExecSQL("insert into customer values (0, " + quoted(pick(dice, kFirst)) + ", " +
                 quoted(pick(dice, kLast)) + ", " + quoted(pick(dice, kCities)) + ", " +
                 quoted(phone) + ", " + date(dice.roll(730)) + ")");
    }
    // Keeps each price in cents under its stock number, so that the item totals can be worked out
    // without a query; slot 0 is not used.
    int prices[kStock + 1] = {};
    for (int i = 1; i <= kStock; ++i) {
      prices[i] = 199 + dice.roll(30000);
      // 12 things times 10 kinds make 120 different names: number 1 is "junior baseball gloves",
      // 13 is "pro baseball gloves".
      Db.ExecSQL("insert into stock values (0, " +
                 quoted(std::string(kKinds[(i - 1) / 12 % 10]) + " " + kThings[(i - 1) % 12]) +
                 ", " + money(prices[i]) + ", " + std::to_string(dice.roll(200)) + ")");
    }
    for (int o = 1; o <= kOrders; ++o) {
      Db.ExecSQL("insert into orders values (0, " + date(dice.roll(730)) + ", " +
                 std::to_string(1 + dice.roll(kCustomers)) + ", " +
                 (dice.roll(4) == 0 ? "'n'" : "'y'") + ")");
      const int lines = 1 + dice.roll(4);
      for (int item = 1; item <= lines; ++item) {
        const int stock = 1 + dice.roll(kStock);
        const int quantity = 1 + dice.roll(5);
        // o serves as the order number because the serials of the new orders table run along with
        // this loop. The dearest line is 5 * 301.98 = 1509.90, well within money(8,2).
        Db.ExecSQL("insert into items values (" + std::to_string(item) + ", " + std::to_string(o) +
                   ", " + std::to_string(stock) + ", " + std::to_string(quantity) + ", " +
                   money(prices[stock] * quantity) + ")");
      }
    }
    Db.Commit();
  } catch (...) {
    // The exception goes on after the rollback, so that open_demo() can drop the database.
    Db.Rollback();
    throw;
  }
}

}  // namespace zsql
