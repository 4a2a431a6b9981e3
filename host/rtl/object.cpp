/*
 * Finds an object's class name at run time, from its class info or else from the C++ type name,
 * and uses it for ancestry tests and for the errors of a failed Assign.
 */
#include "host/rtl/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "host/rtl/exception.h"
#include "host/rtl/typinfo.h"

namespace host {

TObject::~TObject() = default;

std::string TObject::ClassName() const {
  // ClassInfo may be inherited from an ancestor, so it is used only if it describes this exact
  // class.
  if (const TClassInfo *info = ClassInfo(); info != nullptr && info->IsClass(typeid(*this))) {
    return info->Name;
  }
  int status = 0;
  const char *mangled = typeid(*this).name();
  // The demangler allocates the buffer with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void *)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
  if (auto pos = name.rfind("::"); pos != std::string::npos) name.erase(0, pos + 2);
  return name;
}

bool TObject::InheritsFrom(const std::string &Name) const {
  for (const TClassInfo *info = ClassInfo(); info != nullptr; info = info->Parent) {
    if (SameText(info->Name, Name)) return true;
  }
  // Covers a class without info of its own, which the Parent chain does not contain.
  return SameText(ClassName(), Name);
}

void TPersistent::Assign(const TPersistent *Source) {
  if (Source != nullptr) {
    Source->AssignTo(this);
    return;
  }
  throw EConvertError("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent *Dest) const {
  throw EConvertError("Cannot assign a " + ClassName() + " to a " + Dest->ClassName());
}

}  // namespace host
