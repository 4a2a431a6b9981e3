// The client environment: loading from the registry, writing back, and the
// lines handed to the client library before a connect.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/IfxConst.h"
#include "connection/ifx_connection.h"
#include "host/rtl/registry.h"
#include "tests/connection/fixture.h"

namespace zerk2 {
namespace {

using test_support::kServer;

// Drives TIfxConnection's DBEnvironment list and compares it with what the registry and the client
// library really hold. The helpers reach the environment key directly, without going through the
// connection, so a fault in the connection cannot hide itself. Creating a connection already loads
// the key, so a test that wants registry values at the start writes them before constructing one.
// The registry file is fresh for each test, while variables handed to the library by a connect
// belong to the process and outlast both Close and the list they came from.
class EnvironmentTest : public test_support::ServerTest {
 protected:
  // The registry's values under the environment key, as name=value lines in
  // the registry's order; empty when the key does not exist.
  static std::vector<std::string> registry_lines() {
    host::TRegistry registry;
    registry.RootKey = host::HKEY_CURRENT_USER;
    std::vector<std::string> lines;
    // Opening with false does not create the key, so looking at the registry leaves a missing key
    // missing.
    if (!registry.OpenKey(kRegistryEnvironmentKey, false)) return lines;
    host::TStringList names;
    registry.GetValueNames(&names);
    for (int i = 0; i < names.Count; ++i)
      lines.push_back(names[i] + "=" + registry.ReadString(names[i]));
    registry.CloseKey();
    return lines;
  }

  // The ASSERT needs a void function and on failure leaves only this helper; the calling test
  // carries on. Opening with true creates the key, which a fresh registry file does not have yet.
  static void write_registry(const std::string &name, const std::string &value) {
    host::TRegistry registry;
    registry.RootKey = host::HKEY_CURRENT_USER;
    ASSERT_TRUE(registry.OpenKey(kRegistryEnvironmentKey, true));
    registry.WriteString(name, value);
    registry.CloseKey();
  }

  static std::vector<std::string> lines_of(host::TStrings *list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list->Count; ++i) lines.push_back((*list)[i]);
    return lines;
  }
};

TEST_F(EnvironmentTest, WithoutARegistryKeyTheEnvironmentIsEmpty) {
  TIfxConnection conn(nullptr);
  EXPECT_EQ(conn.DBEnvironment->Count, 0);
  // The constructor found no key; an explicit reload must cope with that too and leave the list
  // empty.
  conn.GetRegistryDBEnvironment();
  EXPECT_EQ(conn.DBEnvironment->Count, 0);
}

TEST_F(EnvironmentTest, RegistryValuesLoadAsNameValueLines) {
  write_registry("DBDATE", "DMY4/");
  write_registry("DBMONEY", "$.");
  TIfxConnection conn(nullptr);
  std::vector<std::string> lines = lines_of(conn.DBEnvironment);
  // Compared before sorting, because this check also covers the order of the lines, which the sort
  // then discards.
  EXPECT_EQ(lines, registry_lines());
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"DBDATE=DMY4/", "DBMONEY=$."}));
}

TEST_F(EnvironmentTest, WritingBackSplitsUpperCasesAndDeletes) {
  write_registry("DBDATE", "MDY4/");
  write_registry("KEEP", "untouched");
  TIfxConnection conn(nullptr);
  // The constructor loaded DBDATE and KEEP. Clearing the list drops them from memory only, so KEEP
  // is in the registry but in no line when the list is written back.
  conn.DBEnvironment->Clear();
  const std::vector<std::string> written = {
      "a=b=c",       // value keeps its further '='
      "dbMoney=$,",  // name upper-cased for the registry only
      "DBDATE=",     // empty value: deleted
      "no equals",   // no name: never reaches the registry
      "",
  };
  for (const std::string &line : written) conn.DBEnvironment->Add(line);
  conn.SetRegistryDBEnvironment();
  std::vector<std::string> stored = registry_lines();
  std::sort(stored.begin(), stored.end());
  // "a=b=c" is stored as value "b=c" under A, and "DBDATE=" removes the MDY4/ stored above. KEEP
  // survives because writing back does not delete names that the list lacks.
  EXPECT_EQ(stored, (std::vector<std::string>{"A=b=c", "DBMONEY=$,", "KEEP=untouched"}));
  EXPECT_EQ(lines_of(conn.DBEnvironment), written);  // the list itself is unchanged

  TIfxConnection reloaded(nullptr);
  EXPECT_EQ(lines_of(reloaded.DBEnvironment), registry_lines());
}

TEST_F(EnvironmentTest, SplitDBEnvLineCutsAtTheFirstEqualsSign) {
  struct Case {
    const char *line, *name, *value;
  };
  // A line without '=' yields no name at all, so "plain" gives two empty strings, whereas "=value"
  // loses only the name.
  const Case cases[] = {{"A=1", "A", "1"},       {"a=b=c", "a", "b=c"}, {"DBDATE=", "DBDATE", ""},
                        {"=value", "", "value"}, {"plain", "", ""},     {"", "", ""}};
  for (const Case &c : cases) {
    // Starting from "stale" makes a case fail if the split leaves an output untouched where an
    // empty string is expected.
    std::string name = "stale", value = "stale";
    SplitDBEnvLine(c.line, name, value);
    EXPECT_EQ(name, c.name) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }
}

TEST_F(EnvironmentTest, SetDBEnvValueWithAnEmptyNameWritesNothing) {
  TIfxConnection conn(nullptr);
  conn.SetDBEnvValue("", "x");
  EXPECT_TRUE(registry_lines().empty());
  conn.SetDBEnvValue("zk_Mixed", "1");
  EXPECT_EQ(registry_lines(), std::vector<std::string>{"ZK_MIXED=1"});
  // Deletes the value stored through "zk_Mixed", since both spellings end up as ZK_MIXED.
  conn.SetDBEnvValue("ZK_MIXED", "");
  EXPECT_TRUE(registry_lines().empty());
}

TEST_F(EnvironmentTest, ConnectHandsEveryLineUnchangedToTheLibrary) {
  TIfxConnection conn(nullptr);
  conn.InformixServer = kServer;
  conn.DBEnvironment->Add("ZK_PLAIN=x=y");
  conn.DBEnvironment->Add("zk_lower=kept as written");
  conn.DBEnvironment->Add("ZK_EMPTY=");
  conn.Open();
  ASSERT_TRUE(conn.GetConnected());
  ASSERT_NE(ifx_getenv("ZK_PLAIN"), nullptr);
  EXPECT_STREQ(ifx_getenv("ZK_PLAIN"), "x=y");
  ASSERT_NE(ifx_getenv("zk_lower"), nullptr);
  EXPECT_STREQ(ifx_getenv("zk_lower"), "kept as written");
  // The library may report an empty setting as unset or as an empty string; both are accepted.
  const char *empty = ifx_getenv("ZK_EMPTY");
  EXPECT_TRUE(empty == nullptr || std::string(empty).empty());

  // A line that disappears from the list stays in effect in the process.
  conn.Close();
  conn.DBEnvironment->Clear();
  conn.Open();
  ASSERT_NE(ifx_getenv("ZK_PLAIN"), nullptr);
  EXPECT_STREQ(ifx_getenv("ZK_PLAIN"), "x=y");
}

TEST_F(EnvironmentTest, AssigningTheEnvironmentCopiesTheLinesInOneUpdate) {
  TIfxConnection conn(nullptr);
  // OnChange is reached through the concrete list class. The counter also relies on the assignment
  // filling this same list object; a replaced one would leave it at 0.
  auto *list = dynamic_cast<host::TStringList *>(conn.DBEnvironment.get());
  ASSERT_NE(list, nullptr);
  int changes = 0;
  list->OnChange = [&](host::TObject *) { ++changes; };
  host::TStringList source;
  source.Add("DBDATE=Y4MD-");
  source.Add("DBCENTURY=C");
  conn.DBEnvironment = &source;
  // Clearing and adding two lines one by one would notify more than once.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(lines_of(conn.DBEnvironment), lines_of(&source));
  EXPECT_NE(conn.DBEnvironment.get(), &source);  // a copy, not the caller's list

  // A copy that cleared the target before reading the source would end up empty here.
  conn.DBEnvironment = conn.DBEnvironment.get();  // assigning the list to itself keeps it
  EXPECT_EQ(lines_of(conn.DBEnvironment), lines_of(&source));
}

}  // namespace
}  // namespace zerk2
