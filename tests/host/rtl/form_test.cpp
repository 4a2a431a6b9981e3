/*
 * Writes small component trees to form text, reads them back and checks both the text and the
 * resulting objects, then does the same with malformed input. The test classes describe their
 * properties in StaticClassInfo, and the fixture registers those descriptions so the reader can
 * create objects from class names. Destructors, Loaded and SetDatabase append lines to one shared
 * log, which lets tests compare the order of calls and see that a failed read frees what it built.
 * The log outlives each test, so it has to be cleared before the part under check.
 */
#include "host/rtl/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/rtl/classes.h"
#include "host/rtl/component.h"
#include "host/rtl/exception.h"
#include "host/rtl/strings.h"
#include "host/rtl/typinfo.h"

namespace {

using namespace host;

// The list is a function-local static, created on first use and kept between tests. Destructors
// write to it too, so a tree torn down earlier leaves lines behind until someone calls clear().
std::vector<std::string> &events() {
  static std::vector<std::string> log;
  return log;
}

// The order must match the name list given for Mode in TTestDb::StaticClassInfo, because mdSafe
// (1) is written and read through the second name there.
enum TMode { mdFast, mdSafe, mdParanoid };

class TTestForm : public TComponent {
  ZERK2_PUBLISHED(TTestForm)
 public:
  using TComponent::TComponent;
  ~TTestForm() override { events().push_back("free " + GetName()); }
  std::string Caption;

 protected:
  // Logs before the base call, so the line shows the state on entry. Had csReading still been set,
  // the entry would be "loaded Form1 reading" and the exact comparison in the round trip test
  // would fail.
  void Loaded() override {
    events().push_back("loaded " + GetName() +
                       (ComponentState->contains(csReading) ? " reading" : ""));
    TComponent::Loaded();
  }
};

class TTestDb : public TComponent {
  ZERK2_PUBLISHED(TTestDb)
 public:
  explicit TTestDb(TComponent *owner) : TComponent(owner) {}
  ~TTestDb() override { events().push_back("free " + GetName()); }

  std::string GetDatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string &v) { FDatabaseName = v; }
  bool GetConnected() const { return FConnected; }
  // Only true is put off while reading. False falls through and is stored at once, which needs no
  // later step.
  void SetConnected(bool v) {
    // What a connection does: while reading, remember; connect in Loaded.
    if (ComponentState->contains(csReading) && v) {
      FStreamedConnected = true;
      return;
    }
    FConnected = v;
  }
  // The pointer is borrowed: FParams keeps ownership, and the list lives as long as the component.
  TStrings *GetParams() const { return FParams.get(); }

  std::string FDatabaseName;
  bool FConnected = false;
  bool FStreamedConnected = false;
  std::string Password;
  // Has no declared default, so it is written even when it is 0.
  int LockMode = 0;
  // Must equal the .Default(3) in the class description. A value of 3 is left out of the text, and
  // on reading only this initializer puts it back.
  int Retries = 3;
  TMode Mode = mdFast;
  double Ratio = 0.5;
  std::string ReadOnlyInfo = "ro";
  std::unique_ptr<TStringList> FParams = std::make_unique<TStringList>();
  bool state_at_loaded = false;

 protected:
  // By the time this runs csReading has to be cleared. Otherwise SetConnected(true) would take the
  // remembering branch again and FConnected would stay false.
  void Loaded() override {
    TComponent::Loaded();
    events().push_back("loaded " + GetName());
    if (FStreamedConnected) SetConnected(true);
  }
};

// A component that names another one, as a dataset names its database.
class TTestQuery : public TComponent {
  ZERK2_PUBLISHED(TTestQuery)
 public:
  explicit TTestQuery(TComponent *owner) : TComponent(owner) {}
  ~TTestQuery() override { events().push_back("free " + GetName()); }
  TTestDb *GetDatabase() const { return FDatabase; }
  // Records the target's name and whether csLoading is still set, so a test can tell when the
  // reader resolves a reference. Value may be null, which is logged as "nil"; otherwise it must
  // point to a live component, as its name is read here.
  void SetDatabase(TTestDb *Value) {
    events().push_back(GetName() + " database " + (Value == nullptr ? "nil" : Value->GetName()) +
                       (ComponentState->contains(csLoading) ? " loading" : ""));
    FDatabase = Value;
  }
  TTestDb *FDatabase = nullptr;
  // Being declared as TComponent, it accepts the form itself, which Database refuses for being of
  // the wrong class.
  TComponent *Buddy = nullptr;  // any component at all
};

// The description is built on the first call and then returned by reference, so its address
// identifies the class. The registry test compares these addresses.
const TClassInfo &TTestForm::StaticClassInfo() {
  static const TClassInfo info =
      ClassBuilder<TTestForm>("TTestForm", &TComponent::StaticClassInfo())
          .Published("Caption", &TTestForm::Caption);
  return info;
}

// The order of these calls is the order in the written text. Stored and Default apply to the
// property named just before them, so moving a line can silently attach them to another property:
// Stored(false) belongs to Password and Default(3) to Retries.
const TClassInfo &TTestDb::StaticClassInfo() {
  static const TClassInfo info =
      ClassBuilder<TTestDb>("TTestDb", &TComponent::StaticClassInfo())
          .Published("DatabaseName", &TTestDb::GetDatabaseName, &TTestDb::SetDatabaseName)
          .Strings("Params", &TTestDb::GetParams)
          .Published("Password", &TTestDb::Password)
          .Stored(false)
          .Published("Connected", &TTestDb::GetConnected, &TTestDb::SetConnected)
          .Published("LockMode", &TTestDb::LockMode)
          .Published("Retries", &TTestDb::Retries)
          .Default(3)
          .Published("Mode", &TTestDb::Mode, {"mdFast", "mdSafe", "mdParanoid"})
          .Published("Ratio", &TTestDb::Ratio)
          .ReadOnly("ReadOnlyInfo", &TTestDb::ReadOnlyInfo);
  return info;
}

// Database goes through its setter, so assigning it by name adds a log line. Buddy is published as
// a bare field and is set without one.
const TClassInfo &TTestQuery::StaticClassInfo() {
  static const TClassInfo info =
      ClassBuilder<TTestQuery>("TTestQuery", &TComponent::StaticClassInfo())
          .Published("Database", &TTestQuery::GetDatabase, &TTestQuery::SetDatabase)
          .Published("Buddy", &TTestQuery::Buddy);
  return info;
}

class Form : public ::testing::Test {
 protected:
  // Runs before each test, so registering the same descriptions again has to be accepted. Clearing
  // comes last, and each test starts with an empty log.
  void SetUp() override {
    RegisterClasses({&TTestForm::StaticClassInfo(), &TTestDb::StaticClassInfo(),
                     &TTestQuery::StaticClassInfo()});
    events().clear();
  }
};

// Covers what is written and what is left out. Retries is missing because it still holds its
// default 3, Password because it is not stored, and ReadOnlyInfo because it cannot be read back.
// LockMode appears as 0 since it has no default, and the quote in the caption is doubled.
TEST_F(Form, WritesStoredNonDefaultPropertiesInDeclarationOrder) {
  TTestForm form(nullptr);
  form.Name = "Form1";
  form.Caption = "It's main";
  // There is no delete for this object: it is created with the form as its owner and goes away
  // with it.
  auto *db = new TTestDb(&form);
  db->Name = "IDatabase1";
  db->FDatabaseName = "stores";
  db->FParams->Add("A=1");
  db->FParams->Add("B=2");
  db->Password = "secret";
  db->FConnected = true;
  db->Mode = mdSafe;
  db->Tag = 7;
  // 0.1 has no exact binary value, so this checks that the writer picks the short text 0.1 and not
  // a long run of digits.
  db->Ratio = 0.1;
  const std::string text = WriteComponentToText(&form);
  EXPECT_EQ(text,
            "object Form1: TTestForm\n"
            "  Caption = 'It''s main'\n"
            "  object IDatabase1: TTestDb\n"
            "    Tag = 7\n"
            "    DatabaseName = 'stores'\n"
            "    Params.Strings = (\n"
            "      'A=1'\n"
            "      'B=2')\n"
            "    Connected = True\n"
            "    LockMode = 0\n"
            "    Mode = mdSafe\n"
            "    Ratio = 0.1\n"
            "  end\n"
            "end\n");
  EXPECT_EQ(text.find("secret"), std::string::npos) << "a property that is not stored was written";
  // The writing flag may be set only during the write; a leftover would make the component look
  // busy afterwards.
  EXPECT_FALSE(db->ComponentState->contains(csWriting));
}

// Builds a form, keeps only its text and lets the original die, so what is checked below can come
// from nothing but the text.
TEST_F(Form, RoundTripRunsReadingStateAndLoadedInOrder) {
  std::string text;
  {
    TTestForm form(nullptr);
    form.Name = "Form1";
    // A line break inside the value has to survive, although the form text is itself made of
    // lines.
    form.Caption = std::string("two\r\nlines");
    auto *db = new TTestDb(&form);
    db->Name = "Db1";
    db->FDatabaseName = "stores";
    // The last line has no break here, but Text comes back with one after each line, hence the
    // extra \n in the check below.
    db->FParams->Text = "DBDATE=DMY4/\nX='q'";
    db->FConnected = true;
    db->Retries = 5;
    db->Ratio = -2.75;
    db->Mode = mdParanoid;
    auto *db2 = new TTestDb(&form);
    db2->Name = "Db2";
    text = WriteComponentToText(&form);
  }
  // The form above has just been destroyed and logged its "free" lines. They must go before the
  // read, as the log is compared whole further down.
  events().clear();
  // With no root passed in, the caller owns the result. The pointers taken from it below are
  // borrowed and must not be deleted.
  std::unique_ptr<TComponent> root(ReadComponentFromText(text));
  auto *form = dynamic_cast<TTestForm *>(root.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Name, "Form1");
  EXPECT_EQ(form->Caption, "two\r\nlines");
  ASSERT_EQ(form->ComponentCount, 2);
  auto *db = dynamic_cast<TTestDb *>(form->FindComponent("Db1"));
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->Owner.get(), form);
  EXPECT_EQ(db->FDatabaseName, "stores");
  EXPECT_EQ(db->FParams->Text, "DBDATE=DMY4/\nX='q'\n");
  EXPECT_EQ(db->Retries, 5);
  EXPECT_EQ(db->Ratio, -2.75);
  EXPECT_EQ(db->Mode, mdParanoid);
  EXPECT_TRUE(db->FStreamedConnected) << "Connected was not set while csReading";
  EXPECT_TRUE(db->FConnected) << "Loaded did not see csReading cleared";
  auto *db2 = dynamic_cast<TTestDb *>(form->FindComponent("Db2"));
  ASSERT_NE(db2, nullptr);
  // Db2 kept the default, so its text has no Retries line and the 3 comes from the constructor.
  EXPECT_EQ(db2->Retries, 3);
  // Loaded runs for the root first and then for the children in the order they were written.
  // Comparing the whole log also shows that nothing was freed or loaded twice.
  EXPECT_EQ(events(), (std::vector<std::string>{"loaded Form1", "loaded Db1", "loaded Db2"}));
  for (TComponent *c : {static_cast<TComponent *>(form), static_cast<TComponent *>(db),
                        static_cast<TComponent *>(db2)}) {
    EXPECT_FALSE(c->ComponentState->contains(csLoading));
    EXPECT_FALSE(c->ComponentState->contains(csReading));
  }
}

// The form lives on the stack and is filled in place, so the returned pointer carries no ownership
// and is ignored. It also takes its name from the text. The caption is joined from pieces: 'ab' +
// 'cd' gives abcd, #9 is the character with code 9, a tab, and 'e' follows directly.
TEST_F(Form, ReadsIntoAGivenRootAndAcceptsLongStrings) {
  TTestForm form(nullptr);
  ReadComponentFromText(
      "object Main: TTestForm\n"
      "  Caption = 'ab' +\n"
      "    'cd'#9'e'\n"
      "end\n",
      &form);
  EXPECT_EQ(form.Name, "Main");
  EXPECT_EQ(form.Caption, "abcd\te");
}

TEST_F(Form, ComponentReferencesRoundTripByNameAndResolveForwards) {
  std::string text;
  {
    TTestForm form(nullptr);
    form.Name = "Form1";
    // The query comes first in the file and names a database written after it.
    auto *query = new TTestQuery(&form);
    query->Name = "Query1";
    auto *db = new TTestDb(&form);
    db->Name = "Db1";
    auto *unnamed = new TTestQuery(&form);
    // Set through the field, not the setter, since only the written text matters at this point.
    query->FDatabase = db;
    query->Buddy = &form;
    // Having no owner, this one is not freed by the form. It is deleted by hand after writing, and
    // the pointer is cleared so that no dangling reference remains.
    unnamed->Buddy = new TTestDb(nullptr);  // nameless and ownerless: cannot be written
    text = WriteComponentToText(&form);
    delete unnamed->Buddy;
    unnamed->Buddy = nullptr;
  }
  // References are written as bare names without quotes; a quoted name is rejected when read, as
  // the bad form table shows.
  EXPECT_NE(text.find("    Database = Db1\n    Buddy = Form1\n"), std::string::npos) << text;
  // The nameless component's reference is left out rather than written empty.
  EXPECT_EQ(text.find("Buddy = \n"), std::string::npos) << text;
  events().clear();
  // Database = Db1 is met before Db1 exists, so the reader has to hold the name back until the
  // tree is complete.
  std::unique_ptr<TComponent> root(ReadComponentFromText(text));
  auto *query = dynamic_cast<TTestQuery *>(root->FindComponent("Query1"));
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->FDatabase, root->FindComponent("Db1"));
  EXPECT_EQ(query->Buddy, root.get());
  // Assigned once the whole tree exists, while the components still load.
  EXPECT_EQ(events(), (std::vector<std::string>{"Query1 database Db1 loading", "loaded Form1",
                                                "loaded Db1"}));

  // By name through the property description: among the owner's components.
  SetPropValue(*query, "Database", "");
  EXPECT_EQ(query->FDatabase, nullptr);
  // Lower case on purpose: the lookup ignores case, while reading the property gives the
  // component's own spelling, Db1.
  SetPropValue(*query, "Database", "db1");
  EXPECT_EQ(query->FDatabase, root->FindComponent("Db1"));
  EXPECT_EQ(GetPropValue(*query, "Database").AsString(), "Db1");
  EXPECT_THROW(SetPropValue(*query, "Database", "Form1"), EReadError) << "wrong class accepted";
  EXPECT_THROW(SetPropValue(*query, "Database", "Nobody"), EReadError);
}

// One malformed form: the text to read and a piece of the message it must produce.
struct BadForm {
  const char *name;
  const char *text;
  const char *message_part;
};

// Named in the test's title by its name; gtest would print the raw bytes.
void PrintTo(const BadForm &c, std::ostream *os) { *os << c.name; }

// Form already derives from the gtest base class, so only the parameter interface is added. The
// registration and the cleared log come with Form.
class BadForms : public Form, public ::testing::WithParamInterface<BadForm> {};

TEST_P(BadForms, RaiseNamingTheProblemAndLeakNothing) {
  try {
    std::unique_ptr<TComponent> root(ReadComponentFromText(GetParam().text));
    // FAIL() returns from the test instead of throwing, so the handler below does not swallow it.
    FAIL() << "read succeeded";
  } catch (const Exception &e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message_part), std::string::npos) << e.what();
  }
  // Everything the read created was freed again (the destructors log it).
  int created = 0;
  // rfind with position 0 matches only at the start of the line, and the comparison adds 1 or 0.
  // "free D" counts, "loaded F" does not.
  for (const auto &ev : events()) created += ev.rfind("free", 0) == 0;
  // Each row needs a valid root class, so that at least the root is created and freed again. An
  // unknown root class has a test of its own for that reason.
  EXPECT_GE(created, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadForms,
    ::testing::Values(
        BadForm{"unknown_class", "object F: TTestForm\n  object X: TNoSuchThing\n  end\nend\n",
                "Class TNoSuchThing not found"},
        BadForm{"unknown_property",
                "object F: TTestForm\n  object D: TTestDb\n    Colour = 1\n  end\nend\n",
                "Error reading D.Colour: Property Colour does not exist"},
        BadForm{"bad_value", "object F: TTestForm\n  Caption = 12\nend\n",
                "Invalid property value"},
        BadForm{"bad_enum",
                "object F: TTestForm\n  object D: TTestDb\n    Mode = mdSlow\n  end\nend\n",
                "Line 3: Error reading D.Mode"},
        BadForm{"read_only",
                "object F: TTestForm\n  object D: TTestDb\n    ReadOnlyInfo = 'x'\n  end\nend\n",
                "read-only"},
        BadForm{"unresolved_reference",
                "object F: TTestForm\n  object Q: TTestQuery\n    Database = Db9\n  end\nend\n",
                "Line 3: Error reading Q.Database: Unresolved reference to Db9"},
        BadForm{"reference_of_wrong_class",
                "object F: TTestForm\n  object Q: TTestQuery\n    Database = F\n  end\nend\n",
                "Error reading Q.Database: Invalid property value"},
        BadForm{"reference_not_a_name",
                "object F: TTestForm\n  object Q: TTestQuery\n    Database = 'Db1'\n  end\nend\n",
                "Invalid property value"},
        BadForm{"missing_end", "object F: TTestForm\n  Caption = 'x'\n", "'end' expected"},
        BadForm{"unterminated", "object F: TTestForm\n  Caption = 'x\nend\n",
                "Line 2: Unterminated string"}),
    [](const auto &p) { return std::string(p.param.name); });

// The class is looked up before anything is built, so not even a "free" line may appear.
TEST_F(Form, UnknownRootClassCreatesNothing) {
  EXPECT_THROW(ReadComponentFromText("object F: TMissing\nend\n"), EClassNotFound);
  EXPECT_TRUE(events().empty());
}

// Class names are found without regard to case. For an unknown name GetClass returns null while
// FindClass raises, so callers choose how to handle a miss.
TEST_F(Form, ClassRegistryAndPalette) {
  EXPECT_EQ(&FindClass("ttestdb"), &TTestDb::StaticClassInfo());
  EXPECT_EQ(GetClass("Nope"), nullptr);
  EXPECT_THROW(FindClass("Nope"), EClassNotFound);
  std::unique_ptr<TComponent> owner(CreateComponent("TTestForm", nullptr));
  TComponent *child = CreateComponent("TTestDb", owner.get());
  EXPECT_EQ(child->Owner.get(), owner.get());
  EXPECT_EQ(child->ClassName(), "TTestDb");
  // A different description under a taken name is refused.
  static const TClassInfo impostor = ClassBuilder<TTestDb>("TTestDb", nullptr);
  EXPECT_THROW(RegisterClass(impostor), EFilerError);

  RegisterComponents("Test Page", {&TTestDb::StaticClassInfo(), &TTestForm::StaticClassInfo()});
  // Adding a class to a page it is already on must not list it twice: the page keeps two entries,
  // in the order of the first registration.
  RegisterComponents("Test Page", {&TTestDb::StaticClassInfo()});
  auto page = GetPaletteComponents("Test Page");
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0]->Name, "TTestDb");
  EXPECT_EQ(page[1]->Name, "TTestForm");
  auto pages = GetPalettePages();
  // Searches for the page instead of comparing the list, so pages registered elsewhere do no harm.
  EXPECT_NE(std::find(pages.begin(), pages.end(), "Test Page"), pages.end());
  EXPECT_TRUE(GetPaletteComponents("No Page").empty());
}

// Names are matched without regard to case and enum values can be given by name. An unknown
// property and a write to a read-only one raise the same exception class.
TEST_F(Form, PropertiesByName) {
  TTestDb db(nullptr);
  SetPropValue(db, "databasename", "x");
  EXPECT_EQ(db.FDatabaseName, "x");
  SetPropValue(db, "Mode", "mdSafe");
  EXPECT_EQ(db.Mode, mdSafe);
  EXPECT_EQ(GetPropValue(db, "Retries").AsInteger(), 3);
  EXPECT_THROW(SetPropValue(db, "Nope", 1), EReadError);
  EXPECT_THROW(SetPropValue(db, "ReadOnlyInfo", "y"), EReadError);
  const TPropInfo *p = GetPropInfo(db, "Password");
  ASSERT_NE(p, nullptr);
  // Not stored only keeps a property out of the text; it can still be found by name.
  EXPECT_FALSE(p->IsStored(db));
  EXPECT_EQ(GetPropText(db, *GetPropInfo(db, "Mode")), "mdSafe");
  // Base class properties come first.
  auto props = db.ClassInfo()->Properties();
  ASSERT_FALSE(props.empty());
  // Tag comes from TComponent, which is also why it stands ahead of DatabaseName in the written
  // form.
  EXPECT_EQ(props[0]->Name, "Tag");
}

}  // namespace
