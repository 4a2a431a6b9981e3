// What EIfxException tells a caller to do, from its codes and from the
// errors the embedded server really raises.
#include "connection/ifx_exception.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/connection/fixture.h"

namespace zerk2 {
namespace {

struct Codes {
  int sqlcode;
  int isam;
  bool lock;
  bool constraint;
  bool not_found;
};

TEST(IfxExceptionKinds, FollowTheSqlAndIsamCodes) {
  const Codes cases[] = {
      {-244, -107, true, false, false},  // fetch of a locked row
      {-346, -154, true, false, false},  // update waited for a lock and gave up
      {-289, -107, true, false, false},  // LOCK TABLE refused
      {-263, 0, true, false, false},     // row lock for update
      {-329, -113, true, false, false},  // database held exclusively elsewhere
      {-239, -100, false, true, false},  // duplicate in a unique index
      {-268, -100, false, true, false},  // unique constraint
      {-346, -100, false, true, false},  // update made a duplicate key
      {-391, 0, false, true, false},     // NULL into a NOT NULL column
      {-530, 0, false, true, false},     // check constraint
      {-691, -111, false, true, false},  // missing parent row (ISAM no record found)
      {-329, -111, false, false, true},  // no such database
      {-692, 0, false, true, false},     // parent still referenced
      {-206, -111, false, false, true},  // no such table
      {-217, 0, false, false, true},     // no such column
      {-319, 0, false, false, true},     // no such index
      {-201, 0, false, false, false},    // syntax error: none of them
      {-1213, 0, false, false, false},   // conversion
  };
  for (const Codes &c : cases) {
    const EIfxException e("SQL %d", {c.sqlcode}, c.sqlcode, c.isam, 0);
    const std::string what = std::to_string(c.sqlcode) + "/" + std::to_string(c.isam);
    EXPECT_EQ(e.IsLockConflict(), c.lock) << what;
    EXPECT_EQ(e.IsConstraintViolation(), c.constraint) << what;
    EXPECT_EQ(e.IsNotFound(), c.not_found) << what;
  }
  const EIfxException own("the package's own message");
  EXPECT_FALSE(own.IsLockConflict() || own.IsConstraintViolation() || own.IsNotFound());
}

class IfxExceptionFromServer : public test_support::ServerTest {};

TEST_F(IfxExceptionFromServer, RaisedErrorsAreClassified) {
  create_database("shop");
  auto db = make_database("shop");
  db->Open();
  db->ExecSQL("create table t (a integer not null, unique (a))");
  db->ExecSQL("insert into t values (1)");
  auto raised = [&](const char *sql) -> EIfxException {
    try {
      db->ExecSQL(sql);
    } catch (const EIfxException &e) {
      return e;
    }
    ADD_FAILURE() << sql << " raised nothing";
    return EIfxException("nothing");
  };
  EXPECT_TRUE(raised("insert into t values (1)").IsConstraintViolation());
  EXPECT_TRUE(raised("insert into t values (NULL)").IsConstraintViolation());
  EXPECT_TRUE(raised("drop table nosuchtable").IsNotFound());
  EXPECT_FALSE(raised("selec nothing").IsNotFound());
}

}  // namespace
}  // namespace zerk2
