// Registration: the palette page and a stored form that names the four
// components, read back, connected and working.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "package/IfxDB.h"
#include "tests/dataset/fixture.h"

namespace zerk2 {
namespace {

// Compares the whole page as a list, so a duplicate entry from the second Register() or a
// different order would fail as surely as a missing component.
TEST(Registration, PutsTheFourComponentsOnThePalettePageInTheirOrder) {
  Register();
  Register();  // once more changes nothing
  const std::vector<const host::TClassInfo *> page = host::GetPaletteComponents("Quorvex");
  std::vector<std::string> names;
  for (const host::TClassInfo *info : page) names.push_back(info->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"TIDatabase", "TIQuery", "TITable", "TIUpdateSQL"}));
  const std::vector<std::string> pages = host::GetPalettePages();
  EXPECT_NE(std::find(pages.begin(), pages.end(), "Quorvex"), pages.end());
  // The classes the components build on must stay out of the class registry, so looking them up by
  // name finds nothing.
  for (const char *base : {"TIDataset", "TIfxConnection", "TCustomConnection", "TDataSet"})
    EXPECT_EQ(host::GetClass(base), nullptr) << base << " is registered";
  // Each component has its palette bitmap, named after the class.
  for (const std::string &name : names) {
    // Resource names are the class names in capitals: TITable has its bitmap under TITABLE.
    const TPackageResource *bitmap = FindPackageResource(host::UpperCase(name));
    ASSERT_NE(bitmap, nullptr) << name;
    EXPECT_EQ(bitmap->Kind, TResourceKind::rkBitmap);
  }
}

// Adds a small table and the registered classes to the database fixture, so that a form text can
// name both.
class StoredForm : public dataset_test::DatasetTest {
 protected:
  void SetUp() override {
    // Has to come first, since the statements below run against what the base fixture prepares.
    DatasetTest::SetUp();
    Register();
    run("create table people (id serial, name char(20), city varchar(20))");
    // The serial column numbers the rows in this order: ann is 1, bob 2 and cy 3. The queries by
    // id below depend on it.
    for (const char *name : {"ann", "bob", "cy"})
      run(std::string("insert into people (name, city) values ('") + name + "', 'c')");
  }
};

// The table stands before the database and the update object it names, and it asks to be active at
// once. Loading therefore has to resolve names and open datasets only after the later objects have
// been read. An unquoted DatabaseName is a reference to a component, a quoted one is the name of a
// database.
constexpr const char *kForm =
    "object DataModule1: TComponent\n"
    "  object ITable1: TITable\n"
    "    DatabaseName = IDatabase1\n"
    "    CachedUpdates = True\n"
    "    UpdateObject = IUpdateSQL1\n"
    "    TableName = 'people'\n"
    "    Sort = 'name desc'\n"
    "    Sorted = True\n"
    "    Active = True\n"
    "  end\n"
    "  object IDatabase1: TIDatabase\n"
    "    InformixServer = 'dssrv'\n"
    "    DatabaseName = 'dsdb'\n"
    "    Connected = True\n"
    "  end\n"
    "  object IUpdateSQL1: TIUpdateSQL\n"
    "    ModifySQL.Strings = (\n"
    "      'update people set name = :name where id = :OLD_id')\n"
    "  end\n"
    "  object IQuery1: TIQuery\n"
    "    DatabaseName = IDatabase1\n"
    "    SQL.Strings = (\n"
    "      'select name from people where id = 1')\n"
    "    Active = True\n"
    "  end\n"
    "end\n";

TEST_F(StoredForm, NamingTheComponentsLoadsConnectsAndWorks) {
  host::TComponent module(nullptr);
  host::ReadComponentFromText(kForm, &module);
  // The cast gives null both for a missing component and for one of another class, so the single
  // assertion below covers both.
  auto *db = dynamic_cast<TIDatabase *>(module.FindComponent("IDatabase1"));
  auto *table = dynamic_cast<TITable *>(module.FindComponent("ITable1"));
  auto *query = dynamic_cast<TIQuery *>(module.FindComponent("IQuery1"));
  auto *update = dynamic_cast<TIUpdateSQL *>(module.FindComponent("IUpdateSQL1"));
  ASSERT_TRUE(db && table && query && update);
  EXPECT_TRUE(db->Connected);
  EXPECT_EQ(table->DatabaseName.get(), db);
  EXPECT_EQ(table->UpdateObject.get(), update);
  // The form sets just the table's UpdateObject; the way back from the update object must follow
  // from it.
  EXPECT_EQ(update->DataSet.get(), table) << "the link is made on both sides";
  ASSERT_TRUE(table->Active);
  // The descending sort puts cy first, so the edit below changes the row with id 3. The column is
  // char(20), yet the text comes back without padding.
  EXPECT_EQ(table->FieldByName("name")->GetAsString(), "cy") << "sorted descending";
  ASSERT_TRUE(query->Active);
  EXPECT_EQ(query->FieldByName("name")->GetAsString(), "ann");

  // The cached edit goes out through the update object.
  db->GetConnected();
  table->Edit();
  table->FieldByName("name")->SetAsString("cyd");
  // With cached updates Post keeps the change in the table. ApplyUpdates sends it by running
  // ModifySQL, with :name as "cyd" and :OLD_id as 3.
  table->Post();
  table->ApplyUpdates();
  // Reads the row through a separate query, so the result comes from the database and not from the
  // table's cache. The query is closed while its SQL is replaced.
  query->Close();
  query->SQL->Clear();
  query->SQL->Add("select name from people where id = 3");
  query->Open();
  EXPECT_EQ(query->FieldByName("name")->GetAsString(), "cyd");

  // Written out again, the references are names.
  const std::string text = host::WriteComponentToText(&module);
  // The missing quotes are the point: a plain string value would be written as 'IDatabase1'.
  EXPECT_NE(text.find("    DatabaseName = IDatabase1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    UpdateObject = IUpdateSQL1\n"), std::string::npos) << text;
  query->Close();
  table->Close();
}

}  // namespace
}  // namespace zerk2
