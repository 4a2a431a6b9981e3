// registration.h: how the package announces its components.
//
// Register puts the four components on the palette page "Quorvex", in the
// order TIDatabase, TIQuery, TITable, TIUpdateSQL, through the host
// runtime's palette, which registers them as classes too, so that a stored
// form naming them can be read.  Registering again changes nothing.  The
// base classes (TIDataset, TIfxConnection, TCustomConnection) are not
// registered.
//
// Nothing else happens when the library is loaded: no connection is made,
// no registry key is read and the client runtime is not touched until a
// component asks for it.  The palette bitmaps and the main icon are in
// package/resources.h.
#ifndef ZERK2_PACKAGE_REGISTRATION_H
#define ZERK2_PACKAGE_REGISTRATION_H

namespace zerk2 {

inline constexpr const char *kPalettePage = "Quorvex";

void Register();

}  // namespace zerk2

#endif  // ZERK2_PACKAGE_REGISTRATION_H
