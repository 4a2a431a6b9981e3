/*
 * Checks how components own one another, hear of each other's removal, and are named and
 * classified. Probe objects append to a log that belongs to the test, so the log is declared
 * before them and outlives them. Deleting a component sends an opRemove notice to components that
 * share its owner or have registered through FreeNotification, and a Probe reacts by dropping its
 * pointer to the lost one. The remaining tests use plain components to cover names, changes of
 * owner and class names.
 */
#include "host/rtl/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/rtl/exception.h"

namespace {

using host::TComponent;

// Records what happens to it in a log shared by a test.
class Probe : public TComponent {
 public:
  Probe(TComponent *owner, std::string tag, std::vector<std::string> *log)
      : TComponent(owner), tag_(std::move(tag)), log_(log) {}
  // Destroying is called before the log entry is written, so the entry can show csDestroying. This
  // body finishes before the base destructor starts, which puts an owner's line ahead of those of
  // the components it owns.
  ~Probe() override {
    Destroying();
    log_->push_back("destroy " + tag_ +
                    (ComponentState->contains(host::csDestroying) ? " [destroying]" : ""));
  }
  // A pointer without ownership; the tag is kept beside it because the watched object can't be
  // asked for its own once the notice arrives.
  TComponent *watched = nullptr;
  std::string watched_tag;

 protected:
  // Compares addresses and does not look into c. Resetting the pointer keeps it from dangling
  // after the removal.
  void Notification(TComponent *c, host::TOperation op) override {
    TComponent::Notification(c, op);
    if (op == host::opRemove && c == watched) {
      // c is already past its own destructor body: use what we knew of it.
      log_->push_back(tag_ + " lost " + watched_tag);
      watched = nullptr;
    }
  }

 private:
  std::string tag_;
  std::vector<std::string> *log_;
};

// The form logs first, then its children in reverse order of creation: b at index 1 goes before a
// at index 0.
TEST(Component, OwnerFreesOwnedComponentsLastFirst) {
  std::vector<std::string> log;
  auto *form = new Probe(nullptr, "form", &log);
  auto *a = new Probe(form, "a", &log);
  auto *b = new Probe(form, "b", &log);
  EXPECT_EQ(form->ComponentCount, 2);
  EXPECT_EQ(form->Components[0].get(), a);
  EXPECT_EQ(b->Owner.get(), form);
  EXPECT_EQ(b->ComponentIndex, 1);
  delete form;
  EXPECT_EQ(log, (std::vector<std::string>{"destroy form [destroying]", "destroy b [destroying]",
                                           "destroy a [destroying]"}));
}

// The second Probe is not stored in a variable because the form owns it. Once a is deleted, b
// moves from index 1 to 0, and index 1 is out of range.
TEST(Component, DeletingAnOwnedComponentRemovesItFromItsOwner) {
  std::vector<std::string> log;
  Probe form(nullptr, "form", &log);
  auto *a = new Probe(&form, "a", &log);
  new Probe(&form, "b", &log);
  delete a;
  ASSERT_EQ(form.ComponentCount, 1);
  EXPECT_EQ(form.Components[0]->ComponentIndex, 0);
  EXPECT_THROW(form.GetComponent(1), host::EListError);
}

// The two probes have different owners, so no common owner can pass the notice on; the explicit
// registration is what links them.
TEST(Component, FreeNotificationReachesComponentsOfOtherOwners) {
  std::vector<std::string> log;
  Probe form1(nullptr, "form1", &log);
  Probe form2(nullptr, "form2", &log);
  auto *db = new Probe(&form1, "db", &log);
  auto *query = new Probe(&form2, "query", &log);
  query->watched = db;
  query->watched_tag = "db";
  query->FreeNotification(db);
  EXPECT_TRUE(query->ComponentState->contains(host::csFreeNotification));
  delete db;
  ASSERT_NE(std::find(log.begin(), log.end(), "query lost db"), log.end());
  EXPECT_EQ(query->watched, nullptr);
}

// FreeNotification is not called here: sharing an owner is enough.
TEST(Component, SiblingsHearOfRemovalThroughTheOwner) {
  std::vector<std::string> log;
  Probe form(nullptr, "form", &log);
  auto *db = new Probe(&form, "db", &log);
  auto *query = new Probe(&form, "query", &log);
  query->watched = db;
  delete db;
  EXPECT_EQ(query->watched, nullptr);
}

// Neither probe has an owner, which leaves the registration as the only route for a notice. With
// it withdrawn, the watched pointer keeps its old value.
TEST(Component, RemovedFreeNotificationIsNotSent) {
  std::vector<std::string> log;
  auto *db = new Probe(nullptr, "db", &log);
  Probe query(nullptr, "query", &log);
  query.watched = db;
  query.FreeNotification(db);
  query.RemoveFreeNotification(db);
  delete db;
  EXPECT_EQ(query.watched, db) << "notification arrived after RemoveFreeNotification";
}

// Lookup and the uniqueness check both ignore case. A rejected name leaves the old one in place,
// so b is still unnamed after the first failure.
TEST(Component, NamesAreIdentifiersUniqueWithinTheOwner) {
  TComponent form(nullptr);
  auto *a = new TComponent(&form);
  auto *b = new TComponent(&form);
  a->Name = "Database1";
  EXPECT_EQ(form.FindComponent("DATABASE1"), a);
  EXPECT_THROW(b->Name = "database1", host::EComponentError);
  EXPECT_EQ(b->GetName(), "");
  EXPECT_THROW(b->Name = "1abc", host::EComponentError);
  EXPECT_THROW(b->Name = "a b", host::EComponentError);
  b->Name = "Query_1";
  EXPECT_EQ(b->Name, "Query_1");
  a->Name = "DATABASE1";  // renaming to a case variant of itself is allowed
  EXPECT_EQ(form.FindComponent("database1"), a);
}

// Inserting into form2 takes the component out of form1 without a separate removal. After
// RemoveComponent it has no owner that would free it, so the holder takes it over.
TEST(Component, InsertComponentMovesOwnership) {
  TComponent form1(nullptr), form2(nullptr);
  auto *c = new TComponent(&form1);
  form2.InsertComponent(c);
  EXPECT_EQ(form1.ComponentCount, 0);
  EXPECT_EQ(form2.ComponentCount, 1);
  EXPECT_EQ(c->Owner.get(), &form2);
  form2.RemoveComponent(c);
  EXPECT_EQ(c->Owner.get(), nullptr);
  host::OwnedComponent<TComponent> holder(c);
  EXPECT_EQ(form2.ComponentCount, 0);
}

TEST(Component, ClassNameComesFromThePublishedDescription) {
  TComponent c(nullptr);
  EXPECT_EQ(c.ClassName(), "TComponent");
  std::vector<std::string> log;
  Probe p(nullptr, "p", &log);
  EXPECT_EQ(p.ClassName(), "Probe");  // no description of its own: the C++ name
  // Ancestry is still found for a class without its own description, through the base it derives
  // from.
  EXPECT_TRUE(p.InheritsFrom("TComponent"));
  EXPECT_FALSE(c.InheritsFrom("Probe"));
}

}  // namespace
