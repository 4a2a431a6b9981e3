// The demo: a small shop database of the shell's own (customers, orders,
// items, stock; a few thousand rows), created the first time, and a short
// tour of the components on it.
#ifndef ZERK2_TOOLS_ZSQL_DEMO_H
#define ZERK2_TOOLS_ZSQL_DEMO_H

namespace zerk2 {
class TIDatabase;
}

namespace zsql {

class Session;

inline constexpr const char *kDemoDatabase = "shop_demo";

// Creates the demo tables and fills them, inside one transaction of Db,
// which must have a logged database open.  The rows are the same at every
// run (a fixed pseudo-random sequence).
void create_demo_data(zerk2::TIDatabase &Db);

// Opens the demo database (creating it first when it does not exist) and
// runs the tour; false when something failed.
bool run_demo(Session &S);

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_DEMO_H
