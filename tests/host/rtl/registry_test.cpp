/*
 * Exercises TRegistry, which keeps keys and values in a text file, and the exception handling of
 * TApplication. The fixture gives each registry test a fresh temporary folder and points the
 * default file name there. That name is shared by the whole class, so it is set before a test
 * opens a key and reset afterwards. The damaged file tests write the file by hand and check that
 * it is reported and left untouched.
 */
#include "host/rtl/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/rtl/application.h"
#include "host/rtl/exception.h"
#include "host/rtl/strings.h"

namespace {

namespace fs = std::filesystem;
using namespace host;

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "zerk2-reg-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and tmpl holds the real path only after the call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // The folders sub and zerk2 do not exist yet, so the first write has to create them.
    file_ = (dir_ / "sub" / "zerk2" / "registry").string();
    TRegistry::SetDefaultFileName(file_);
  }
  void TearDown() override {
    TRegistry::SetDefaultFileName("");
    fs::remove_all(dir_);
  }
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the test goes on.
  void write_file(const std::string &text) {
    fs::create_directories(fs::path(file_).parent_path());
    std::ofstream(file_) << text;
  }
  fs::path dir_;
  std::string file_;
};

TEST_F(Registry, MissingKeyDoesNotOpenWithoutCreate) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("SOFTWARE\\INFORMIX\\ENVIRONMENT", false));
  EXPECT_FALSE(reg.KeyExists("SOFTWARE\\INFORMIX"));
  EXPECT_FALSE(fs::exists(file_)) << "a read created the file";
}

// The first object is gone before the second one opens the key, so the values have to come back
// from the file. Quotes, a backslash and a line break in one value test the escaping.
TEST_F(Registry, ValuesRoundTripThroughTheFile) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\INFORMIX\\ENVIRONMENT", true));
    reg.WriteString("DBDATE", "DMY4/");
    reg.WriteString("INFORMIXDIR", "/opt/\"ifx\"\\x\n");
    reg.WriteString("EMPTY", "");
    reg.WriteInteger("COUNT", -3);
    // Overwrites the first value. The name list below still starts with DBDATE, so the original
    // spelling and position are kept.
    reg.WriteString("dbdate", "MDY4/");  // same value, other case
    reg.CloseKey();
  }
  TRegistry reg;
  EXPECT_TRUE(reg.KeyExists("\\software\\informix"));
  ASSERT_TRUE(reg.OpenKey("software\\Informix\\environment", false));
  TStringList names;
  reg.GetValueNames(&names);
  EXPECT_EQ(names.CommaText, "DBDATE,INFORMIXDIR,EMPTY,COUNT");
  EXPECT_EQ(reg.ReadString("DBDATE"), "MDY4/");
  EXPECT_EQ(reg.ReadString("INFORMIXDIR"), "/opt/\"ifx\"\\x\n");
  EXPECT_EQ(reg.ReadString("EMPTY"), "");
  EXPECT_TRUE(reg.ValueExists("EMPTY"));
  // A missing string reads as empty, just like a stored empty one; only ValueExists tells them
  // apart.
  EXPECT_EQ(reg.ReadString("MISSING"), "");
  EXPECT_FALSE(reg.ValueExists("MISSING"));
  EXPECT_EQ(reg.ReadInteger("COUNT"), -3);
  // Types are not converted: reading a number as a string, or the reverse, raises.
  EXPECT_THROW(reg.ReadString("COUNT"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("DBDATE"), ERegistryException);
  EXPECT_TRUE(reg.DeleteValue("dbdate"));
  EXPECT_FALSE(reg.DeleteValue("dbdate"));
  EXPECT_FALSE(reg.ValueExists("DBDATE"));
}

TEST_F(Registry, RelativeKeysAndKeyDeletion) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("SOFTWARE", true));
  ASSERT_TRUE(reg.OpenKey("A\\B", true));  // relative to SOFTWARE
  EXPECT_EQ(reg.GetCurrentPath(), "SOFTWARE\\A\\B");
  reg.WriteString("x", "1");
  // A leading backslash starts from the root instead of the current key, which at this point is
  // SOFTWARE\\A\\B.
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE", false));
  TStringList keys;
  reg.GetKeyNames(&keys);
  EXPECT_EQ(keys.CommaText, "A");
  // Deleting a key takes its subkeys along, so B is gone too and a second delete finds nothing.
  EXPECT_TRUE(reg.DeleteKey("\\SOFTWARE\\A"));
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\A\\B"));
  EXPECT_FALSE(reg.DeleteKey("\\SOFTWARE\\A"));
}

TEST_F(Registry, ReadOnlyKeysAndOtherRootsRefuseWrites) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("K", true));
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("K"));
  EXPECT_THROW(reg.WriteString("a", "b"), ERegistryException);
  EXPECT_FALSE(reg.DeleteValue("a"));
  // Only the root key is changed here; under this one even a request to create the key is refused.
  reg.RootKey = HKEY_LOCAL_MACHINE;
  EXPECT_FALSE(reg.OpenKey("K", true));
}

TEST_F(Registry, FileAndFolderAreOwnerOnly) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", true));
  reg.WriteString("secret", "x");
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  // The mask keeps just the permission bits: 0600 lets the owner read and write, and 0700 on the
  // folder adds the right to enter it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(fs::path(file_).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // No temporary file is left behind.
  int entries = 0;
  // Counts whatever is neither the registry nor its lock file; each comparison adds 0 or 1.
  for (const auto &e : fs::directory_iterator(fs::path(file_).parent_path())) {
    entries += e.path().filename() != "registry" && e.path().filename() != "registry.lock";
  }
  EXPECT_EQ(entries, 0);
}

struct Damage {
  const char *name;
  const char *text;
  const char *where;
};

// Named in the test's title by its name; gtest would print the raw bytes.
void PrintTo(const Damage &c, std::ostream *os) { *os << c.name; }

class DamagedFile : public Registry, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, RaisesNamingFileAndLine) {
  write_file(GetParam().text);
  TRegistry reg;
  try {
    // The damage must surface when the key is opened, even though nothing is to be created.
    reg.OpenKey("K", false);
    FAIL() << "damaged file accepted";
  } catch (const ERegistryException &e) {
    std::string msg = e.what();
    EXPECT_NE(msg.find(file_), std::string::npos) << msg;
    EXPECT_NE(msg.find(GetParam().where), std::string::npos) << msg;
  }
  // A write must not replace the damaged file with an empty one either.
  EXPECT_THROW(reg.OpenKey("K", true), ERegistryException);
  std::ifstream in(file_);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedFile,
    ::testing::Values(Damage{"no_header", "[K]\n\"a\"=\"b\"\n", "line 1"},
                      Damage{"empty", "", "line 1"},
                      Damage{"garbage_line", "ZERK2 REGISTRY 1\n[K]\nthis is junk\n", "line 3"},
                      Damage{"unterminated_value", "ZERK2 REGISTRY 1\n[K]\n\"a\"=\"b\n", "line 3"},
                      Damage{"value_before_key", "ZERK2 REGISTRY 1\n\"a\"=\"b\"\n", "line 2"},
                      Damage{"bad_dword", "ZERK2 REGISTRY 1\n[K]\n\"a\"=dword:xyz\n", "line 3"},
                      Damage{"bad_escape", "ZERK2 REGISTRY 1\n[K]\n\"a\"=\"\\q\"\n", "line 3"},
                      Damage{"duplicate", "ZERK2 REGISTRY 1\n[K]\n\"a\"=\"1\"\n\"A\"=\"2\"\n",
                             "line 4"}),
    [](const auto &p) { return std::string(p.param.name); });

TEST_F(Registry, EnvironmentVariableChoosesTheFile) {
  // Drops the name set by the fixture, since the environment counts only when none was given. The
  // checks then go down the order: the registry's own variable first, then the configuration
  // folder.
  TRegistry::SetDefaultFileName("");
  std::string env_file = (dir_ / "env-registry").string();
  ::setenv("ZERK2_REGISTRY_FILE", env_file.c_str(), 1);
  EXPECT_EQ(TRegistry::DefaultFileName(), env_file);
  ::unsetenv("ZERK2_REGISTRY_FILE");
  const char *old_xdg = std::getenv("XDG_CONFIG_HOME");
  // Copied right away, because the pointer from getenv may no longer be valid after setenv.
  std::string saved = old_xdg ? old_xdg : "";
  ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  EXPECT_EQ(TRegistry::DefaultFileName(), (dir_ / "zerk2" / "registry").string());
  // An unset variable is not the same as an empty one, so it is removed again and not restored as
  // "".
  if (old_xdg) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

TEST(Application, HandleExceptionShowsOrDelegates) {
  TApplication app;
  std::ostringstream err;
  app.ErrorOutput = &err;
  app.HandleException(nullptr, EDatabaseError("No Record available !"));
  app.HandleException(nullptr, EAbort("silent"));
  try {
    throw std::runtime_error("boom");
  } catch (...) {
    // Without an exception argument the handler takes the one in flight, so this call works only
    // inside a catch block. The runtime_error gets the prefix "Exception: ", the database error is
    // shown as it is, and EAbort prints nothing.
    app.HandleException(nullptr);
  }
  EXPECT_EQ(err.str(), "No Record available !\nException: boom\n");

  TObject sender;
  TObject *seen = nullptr;
  std::string message;
  // Once set, the handler replaces the default output, so err must still hold only the two earlier
  // lines.
  app.OnException = [&](TObject *s, const std::exception &e) {
    seen = s;
    message = e.what();
  };
  app.HandleException(&sender, EConvertError("bad"));
  EXPECT_EQ(seen, &sender);
  EXPECT_EQ(message, "bad");
  EXPECT_EQ(err.str(), "No Record available !\nException: boom\n")
      << "handler and default both ran";
  EXPECT_EQ(&Application(), &Application());
}

}  // namespace
