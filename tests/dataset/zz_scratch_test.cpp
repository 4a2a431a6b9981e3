/*
 * Opens a table, has another program update the row with id 3, then expects a posted edit not to
 * throw.
 */
#include <gtest/gtest.h>
#include "tests/dataset/table_fixture.h"
namespace zerk2::dataset_test {
namespace {
TEST_F(TableTest, ScratchOpenCursorThenOtherWritesThenWrite) {
  auto t = people_table();
  t->Open();   // only the first row fetched
  EXPECT_EQ(other_program("update people set city = 'z' where id = 3"), 0);
  t->Edit();
  t->FieldByName("name")->SetAsString("ana");
  EXPECT_NO_THROW(t->Post());
}
}
}
