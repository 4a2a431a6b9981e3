// Fixture of the cursor tests: a database with a table of numbered rows, and
// cursors over it, with the runtime's cursor calls counted.
#ifndef ZERK2_TESTS_STATEMENT_CURSOR_FIXTURE_H
#define ZERK2_TESTS_STATEMENT_CURSOR_FIXTURE_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "statement/cursor.h"
#include "statement/statement.h"
#include "tests/statement/fixture.h"
#include "tests/statement/runtime_calls.h"

namespace zerk2::statement_test {

class CursorTest : public ServerTest {
 protected:
  void run(const std::string &sql) {
    TIfxStatement st(database_.get());
    st.SetSQL(sql);
    st.Execute(true);
  }
  // Table nums: row k (from 1) has id k, name "row k" and qty 10 k.
  void make_rows(int count) {
    open_database();
    run("create table nums (id serial, name char(10), qty integer)");
    for (int k = 1; k <= count; ++k)
      run("insert into nums (name, qty) values ('row " + std::to_string(k) + "', " +
          std::to_string(10 * k) + ")");
  }
  std::unique_ptr<TIfxCursor> cursor(const std::string &sql,
                                     TIfxCursorType type = ctNormalWithHold) {
    auto c = std::make_unique<TIfxCursor>(database_.get());
    c->SetCursorType(type);
    c->SetSQL(sql);
    return c;
  }
  std::unique_ptr<TIfxCursor> open_nums(TIfxCursorType type = ctNormalWithHold) {
    auto c = cursor("select id, name, qty from nums order by id", type);
    c->Open();
    return c;
  }
  static std::int32_t int_at(const ifx_sqlvar_t *row, int entry) {
    std::int32_t v;
    std::memcpy(&v, row[entry].sqldata, sizeof v);
    return v;
  }
  static void set_int(ifx_sqlvar_t *row, int entry, std::int32_t v) {
    std::memcpy(row[entry].sqldata, &v, sizeof v);
  }
  // The id of record RecNo of the cursor's shown rows.
  static std::int32_t id_of(const TIfxCursor &c, int RecNo) {
    return int_at(c.GetRecordPointer(RecNo), 0);
  }

  CallCounter calls_;
};

}  // namespace zerk2::statement_test

#endif  // ZERK2_TESTS_STATEMENT_CURSOR_FIXTURE_H
