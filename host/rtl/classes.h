// The class registry (create a component by class name) and the palette
// registration a designer reads.
//
// Both are process-wide, as the platform's are: a class is registered once,
// typically from a package's Register function or a static initialiser, and
// looked up by name (case-insensitive) while forms are read.  Registration
// and lookup are synchronised; the registered TClassInfo objects must live
// for the rest of the process (they are the classes' static descriptions).
#ifndef ZERK2_HOST_RTL_CLASSES_H
#define ZERK2_HOST_RTL_CLASSES_H

#include <initializer_list>
#include <string>
#include <vector>

#include "host/rtl/typinfo.h"

namespace host {

class TComponent;

// Registering the same description again does nothing; another description
// under a registered name raises EFilerError "A class named %s already exists".
void RegisterClass(const TClassInfo &Info);
void RegisterClasses(std::initializer_list<const TClassInfo *> Infos);
void UnRegisterClass(const TClassInfo &Info);
template <class T>
void RegisterClass() {
  RegisterClass(T::StaticClassInfo());
}

// nullptr when no class of that name is registered.
const TClassInfo *GetClass(const std::string &ClassName);
// EClassNotFound "Class %s not found".
const TClassInfo &FindClass(const std::string &ClassName);
// Creates a registered class by name with the given owner; EClassNotFound
// when unknown, EInvalidOperation "Cannot create an instance of %s" for a
// class that has no creator.
TComponent *CreateComponent(const std::string &ClassName, TComponent *Owner);

// Puts the classes on a palette page, in the order given (registering them
// as classes too).  Registering a class on the same page again keeps one entry.
void RegisterComponents(const std::string &Page, std::initializer_list<const TClassInfo *> Classes);
// Pages in the order they were first named.
std::vector<std::string> GetPalettePages();
// The classes of a page in registration order; empty for an unknown page.
std::vector<const TClassInfo *> GetPaletteComponents(const std::string &Page);

}  // namespace host

#endif  // ZERK2_HOST_RTL_CLASSES_H
