// TObject and TPersistent: the roots of the class tree.
//
// TObject gives every framework object a virtual destructor and its class
// name; TPersistent adds Assign, the deep copy between framework objects.
#ifndef ZERK2_HOST_RTL_OBJECT_H
#define ZERK2_HOST_RTL_OBJECT_H

#include <functional>
#include <string>

namespace host {

class TObject;
class TClassInfo;

// Event with only the sender, as the framework's notify events are.
using TNotifyEvent = std::function<void(TObject *Sender)>;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject &) = delete;
  TObject &operator=(const TObject &) = delete;
  virtual ~TObject();

  // The class's published name: the registered class info's name when the
  // class has one, otherwise its C++ name without namespaces.
  virtual std::string ClassName() const;
  // Published description of the most derived class that declared one, or
  // nullptr.  Classes with published properties override it (see typinfo.h).
  virtual const TClassInfo *ClassInfo() const { return nullptr; }
  // true when this object's class is, or derives from, the class named Name.
  bool InheritsFrom(const std::string &Name) const;
};

class TPersistent : public TObject {
 public:
  // Copies Source's content into this object.  The base asks Source to do it
  // (AssignTo) and raises EConvertError "Cannot assign a X to a Y" when no
  // side knows how.
  virtual void Assign(const TPersistent *Source);

 protected:
  virtual void AssignTo(TPersistent *Dest) const;
};

}  // namespace host

#endif  // ZERK2_HOST_RTL_OBJECT_H
