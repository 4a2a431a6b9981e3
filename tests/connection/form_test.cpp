// A form that stores a database component and loads it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/IfxConst.h"
#include "connection/database.h"
#include "host/rtl/classes.h"
#include "host/rtl/form.h"
#include "host/rtl/registry.h"
#include "host/rtl/typinfo.h"
#include "tests/connection/fixture.h"

namespace zerk2 {
namespace {

using test_support::kServer;

// Writes a TIDatabase to form text and reads it back, checking which properties are stored, in
// what order, and what loading them causes. The order matters because properties take effect as
// they are read: Connected can open the database only once the login values and database name are
// there, and settings sent to the server need it open. The loading tests build the first form in
// an inner scope, so it is destroyed before the text is read into a second one. SetUp supplies the
// registered class and the "stores" database they depend on.
class FormTest : public test_support::ServerTest {
 protected:
  // The base SetUp comes first, since create_database connects through the sqlhosts file written
  // there. Registering the class lets the reader create a TIDatabase from the class name in the
  // text.
  void SetUp() override {
    ServerTest::SetUp();
    host::RegisterClass<TIDatabase>();
    create_database("stores");
  }

  // Position of "Name = " in the text, npos when it is not written.
  static size_t position(const std::string &text, const std::string &name) {
    // The two leading spaces and the " = " make the whole name match, so a longer name that merely
    // ends in this one is not found. Deeper indentation still matches, as only the last two spaces
    // count.
    return text.find("  " + name + " = ");
  }
};

TEST_F(FormTest, StoredFormLeavesOutThePasswordAndWritesConnectedBetweenTheSettings) {
  host::TComponent form(nullptr);
  form.Name = "Form1";
  // The form owns the component and frees it, so there is no delete; ownership is also what puts
  // it into the form's text.
  auto *db = new TIDatabase(&form);
  db->Name = "IDatabase1";
  db->InformixServer = kServer;
  db->User = "alice";
  db->Password = "secret";
  db->DatabaseName = "stores";
  db->IsolationLevel = ilCommittedRead;
  db->LockMode = 30;
  db->Explain = true;
  // Opens the database at once, so the server and database name have to be set by now.
  db->Connected = true;

  const std::string text = host::WriteComponentToText(&form);
  // Looks for the value as well as the name, which would also catch the password stored under some
  // other property.
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  EXPECT_EQ(position(text, "Password"), std::string::npos) << text;
  for (const char *read_only : {"TransactionLevel", "AnsiDatabase", "KnowsTransactions",
                                "UsesTurboBackend", "SecondaryMode", "DatabaseLocaleDifferent"})
    EXPECT_EQ(position(text, read_only), std::string::npos) << read_only << "\n" << text;

  // Login values and the database first, then Connected, then the settings
  // that act on the open database.
  const char *order[] = {"KeepConnection", "InformixServer", "User",      "Exclusive",
                         "DatabaseName",   "IsolationLevel", "Connected", "LockMode",
                         "Explain",        "Optimize"};
  // Each position must be strictly greater than the one before. Starting at 0 suits the first
  // property because the object's header line precedes it. KeepConnection, Exclusive and Optimize
  // are expected in the text although this test never sets them.
  size_t last = 0;
  for (const char *name : order) {
    const size_t at = position(text, name);
    ASSERT_NE(at, std::string::npos) << name << "\n" << text;
    EXPECT_GT(at, last) << name << "\n" << text;
    last = at;
  }
  EXPECT_NE(text.find("Connected = True"), std::string::npos) << text;
  EXPECT_NE(text.find("IsolationLevel = ilCommittedRead"), std::string::npos) << text;
}

TEST_F(FormTest, EventsArePublishedInTheirPlaceButNeverStored) {
  TIDatabase db(nullptr);
  std::vector<std::string> names;
  for (const host::TPropInfo *p : db.ClassInfo()->Properties()) names.push_back(p->Name);
  // Gives the index in publishing order, or names.size() when the name is absent, which is why the
  // presence of OnError is asserted before positions are compared.
  auto at = [&](const char *name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  ASSERT_LT(at("OnError"), static_cast<std::ptrdiff_t>(names.size()));
  EXPECT_EQ(at("OnLogin"), at("ConcurrentTransaction") + 1);
  EXPECT_EQ(at("OnError"), at("OnLogin") + 1);
  EXPECT_LT(at("OnError"), at("SecondaryMode"))
      << "the connection's events come before TIDatabase's";
  EXPECT_EQ(db.ClassInfo()->FindProperty("OnError")->Kind, host::tkMethod);

  db.Name = "IDatabase1";
  // Both handlers are assigned, so their absence from the text cannot be put down to empty events.
  db.OnError = [](host::TObject *, int, int, std::string, bool &) {};
  db.OnLogin = [](host::TObject *, std::string &, std::string &, TIfxAskPassword &) {};
  const std::string text = host::WriteComponentToText(&db);
  EXPECT_EQ(text.find("OnError"), std::string::npos) << text;
  EXPECT_EQ(text.find("OnLogin"), std::string::npos) << text;
  TIDatabase loaded(nullptr);
  // A handler name in the text is refused with an exception, not skipped.
  EXPECT_THROW(host::ReadComponentFromText(
                   "object IDatabase1: TIDatabase\n  OnError = HandleError\nend\n", &loaded),
               host::Exception);
}

TEST_F(FormTest, LoadingAConnectedFormOpensTheDatabaseAndAppliesTheLaterSettings) {
  std::string text;
  {
    host::TComponent form(nullptr);
    form.Name = "Form1";
    auto *db = new TIDatabase(&form);
    db->Name = "IDatabase1";
    db->InformixServer = kServer;
    db->DatabaseName = "stores";
    db->LockMode = 12;
    db->Optimize = true;
    db->Explain = true;
    db->Connected = true;
    text = host::WriteComponentToText(&form);
  }
  // A password stored by hand in the form is read.
  const std::string anchor = "    User = ";
  const size_t at = text.find(anchor);
  ASSERT_NE(at, std::string::npos) << text;
  // Goes in front of the User line, so the password is read before Connected opens the database.
  // Four spaces is the indentation of a component nested in the form.
  text.insert(at, "    Password = 'pw'\n");

  host::TComponent form(nullptr);
  host::ReadComponentFromText(text, &form);
  auto *db = dynamic_cast<TIDatabase *>(form.FindComponent("IDatabase1"));
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(db->Connected);
  EXPECT_EQ(db->DatabaseName, "stores");
  EXPECT_EQ(db->Password, "pw");
  EXPECT_EQ(db->LockMode, 12);
  EXPECT_TRUE(db->Optimize);
  EXPECT_EQ(db->TransactionLevel, 0);
  // The loading state has to be gone once reading ends, even though the database was opened in the
  // middle of it.
  EXPECT_FALSE(db->GetComponentState().contains(host::csLoading));
  // The database is really open, and Explain, read after Connected, was
  // sent to it.
  db->ExecSQL("create table loaded (a integer)");
  // The table is empty and no row is changed; the statement is there to make the server write a
  // query plan, which plans_written then looks for.
  db->ExecSQL("update loaded set a = 1 where a = 2");
  EXPECT_TRUE(plans_written());
}

TEST_F(FormTest, StoredEnvironmentReplacesTheRegistrysOnLoading) {
  std::string text;
  {
    host::TComponent form(nullptr);
    auto *db = new TIDatabase(&form);
    db->Name = "IDatabase1";
    // No registry key exists yet, so the stored list consists of just these two lines.
    db->DBEnvironment->Add("DBDATE=Y4MD-");
    db->DBEnvironment->Add("DBCENTURY=C");
    text = host::WriteComponentToText(&form);
  }
  // Created after the form was stored, the registry setting is loaded by
  // the constructor and then replaced by the stored lines.
  {
    host::TRegistry registry;
    registry.RootKey = host::HKEY_CURRENT_USER;
    ASSERT_TRUE(registry.OpenKey(kRegistryEnvironmentKey, true));
    registry.WriteString("DBDATE", "DMY4/");
    registry.CloseKey();
  }
  host::TComponent form(nullptr);
  host::ReadComponentFromText(text, &form);
  auto *db = dynamic_cast<TIDatabase *>(form.FindComponent("IDatabase1"));
  ASSERT_NE(db, nullptr);
  // Two lines show replacement: had the stored lines been added to the registry's, DBDATE=DMY4/
  // would make a third.
  ASSERT_EQ(db->DBEnvironment->Count, 2) << text;
  EXPECT_EQ((*db->DBEnvironment)[0], "DBDATE=Y4MD-");
  EXPECT_EQ((*db->DBEnvironment)[1], "DBCENTURY=C");
}

TEST_F(FormTest, LoadingAFormThatWasNotConnectedConnectsNothing) {
  std::string text;
  {
    host::TComponent form(nullptr);
    auto *db = new TIDatabase(&form);
    db->Name = "IDatabase1";
    db->InformixServer = kServer;
    db->DatabaseName = "stores";
    // Set without a connection, so it is only remembered; it must still survive the round trip
    // below.
    db->Explain = true;
    text = host::WriteComponentToText(&form);
  }
  host::TComponent form(nullptr);
  host::ReadComponentFromText(text, &form);
  auto *db = dynamic_cast<TIDatabase *>(form.FindComponent("IDatabase1"));
  ASSERT_NE(db, nullptr);
  EXPECT_FALSE(db->Connected);
  EXPECT_FALSE(db->GetConnected());
  EXPECT_TRUE(db->Explain);
  // Opening by hand shows that the server and database name were restored, although loading did
  // not use them.
  db->Open();
  EXPECT_TRUE(db->Connected);
}

}  // namespace
}  // namespace zerk2
