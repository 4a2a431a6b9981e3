/*
 * Keeps one process-wide table of class descriptions and, beside it, palette pages that list some
 * of them. Public functions take the mutex and leave the searching and adding to the _locked
 * helpers, so a class registered directly and one registered through a page obey the same name
 * rule. Creation looks the description up first and then calls its creator.
 */
#include "host/rtl/classes.h"

#include <algorithm>
#include <mutex>

#include "host/rtl/component.h"
#include "host/rtl/format.h"

namespace host {

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<const TClassInfo *> classes;
  std::vector<std::pair<std::string, std::vector<const TClassInfo *>>> pages;
};

// Constructed on first use, so registration from static initialisers of
// other translation units is safe.
Registry &registry() {
  static Registry r;
  return r;
}

// The caller must hold r.mutex. Calling GetClass from such a place instead would lock the same
// non-recursive mutex twice.
const TClassInfo *find_locked(Registry &r, const std::string &name) {
  for (const TClassInfo *c : r.classes) {
    if (SameText(c->Name, name)) return c;
  }
  return nullptr;
}

void register_locked(Registry &r, const TClassInfo &info) {
  if (const TClassInfo *existing = find_locked(r, info.Name)) {
    // Sameness is decided by address: the same object again is harmless, while a second object
    // with an equal name, even in other case, is a conflict.
    if (existing == &info) return;
    throw EFilerError(Format("A class named %s already exists", {info.Name}));
  }
  r.classes.push_back(&info);
}

}  // namespace

void RegisterClass(const TClassInfo &Info) {
  Registry &r = registry();
  std::lock_guard lock(r.mutex);
  register_locked(r, Info);
}

void RegisterClasses(std::initializer_list<const TClassInfo *> Infos) {
  // The lock is taken anew for each class, so when one raises, those before it stay registered.
  for (const TClassInfo *info : Infos) RegisterClass(*info);
}

void UnRegisterClass(const TClassInfo &Info) {
  Registry &r = registry();
  std::lock_guard lock(r.mutex);
  std::erase(r.classes, &Info);
  // Only the entries go; a page left empty keeps its place in GetPalettePages.
  for (auto &page : r.pages) std::erase(page.second, &Info);
}

const TClassInfo *GetClass(const std::string &ClassName) {
  Registry &r = registry();
  std::lock_guard lock(r.mutex);
  return find_locked(r, ClassName);
}

const TClassInfo &FindClass(const std::string &ClassName) {
  const TClassInfo *info = GetClass(ClassName);
  if (info == nullptr) throw EClassNotFound(Format("Class %s not found", {ClassName}));
  return *info;
}

TComponent *CreateComponent(const std::string &ClassName, TComponent *Owner) {
  const TClassInfo &info = FindClass(ClassName);
  if (!info.Create) throw EInvalidOperation(Format("Cannot create an instance of %s", {info.Name}));
  // The lock was released when the lookup returned, so a creator may itself register or look up
  // classes.
  return info.Create(Owner);
}

void RegisterComponents(const std::string &Page,
                        std::initializer_list<const TClassInfo *> Classes) {
  Registry &r = registry();
  std::lock_guard lock(r.mutex);
  // Registering comes before the page is touched: a name conflict raises here and leaves the pages
  // as they were, though earlier classes of the list stay registered.
  for (const TClassInfo *info : Classes) register_locked(r, *info);
  auto it =
      std::find_if(r.pages.begin(), r.pages.end(), [&](const auto &p) { return p.first == Page; });
  if (it == r.pages.end()) {
    r.pages.emplace_back(Page, std::vector<const TClassInfo *>{});
    // Growing the vector can move its elements, so the iterator is taken again.
    it = r.pages.end() - 1;
  }
  for (const TClassInfo *info : Classes) {
    if (std::find(it->second.begin(), it->second.end(), info) == it->second.end())
      it->second.push_back(info);
  }
}

std::vector<std::string> GetPalettePages() {
  Registry &r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> pages;
  for (const auto &p : r.pages) pages.push_back(p.first);
  return pages;
}

std::vector<const TClassInfo *> GetPaletteComponents(const std::string &Page) {
  Registry &r = registry();
  std::lock_guard lock(r.mutex);
  for (const auto &p : r.pages) {
    if (p.first == Page) return p.second;
  }
  return {};
}

}  // namespace host
