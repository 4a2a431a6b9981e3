// The text form format: a tree of components with their published
// properties, as a designer stores a form.
//
//   object Form1: TForm
//     Caption = 'Main'
//     object IDatabase1: TIDatabase
//       DatabaseName = 'stores'
//       Params.Strings = (
//         'A=1'
//         'B=2')
//       Connected = True
//     end
//   end
//
// Writing: the root, then every component the root owns, each with its
// writable published properties in declaration order, leaving out those
// whose `stored` answer is false and those equal to their declared default;
// string lists are written as their lines and left out when empty; a
// property that references another component is written as that
// component's name (Root.Name for a component of another named root) and
// left out when it references none.
//
// Reading: every component read gets csLoading and csReading; properties
// are assigned in file order; children are created by class name from the
// class registry, owned by the root.  A component's csReading ends when its
// own part of the file has been read; once the whole tree is read, Loaded
// runs on each component (root first, then in file order) and csLoading is
// cleared.  Component references are assigned after the whole tree is read
// and before Loaded, so a component may name one that comes later in the
// file; a name that matches no component of the tree raises EReadError
// "Unresolved reference to ...".  Unknown classes raise EClassNotFound,
// unknown properties and bad values EReadError, syntax errors EParserError,
// each naming the line; the components created by a failed read are freed
// again.
#ifndef ZERK2_HOST_RTL_FORM_H
#define ZERK2_HOST_RTL_FORM_H

#include <string>

namespace host {

class TComponent;
class TStream;

std::string WriteComponentToText(TComponent *Root);
void WriteComponent(TStream &Stream, TComponent *Root);

// With Root given, the file's root properties go into Root (whose class name
// must match) and its children are created owned by Root; otherwise the root
// is created by class name, owned by Owner.  Returns the root.
TComponent *ReadComponentFromText(const std::string &Text, TComponent *Root = nullptr,
                                  TComponent *Owner = nullptr);
TComponent *ReadComponent(TStream &Stream, TComponent *Root = nullptr, TComponent *Owner = nullptr);

}  // namespace host

#endif  // ZERK2_HOST_RTL_FORM_H
