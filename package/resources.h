// resources.h: the resources built into the library, as a designer finds
// them in a package.
//
// One palette bitmap per registered component, named after the class in
// upper case (TIDATABASE, TIQUERY, TITABLE, TIUPDATESQL): a 24 x 24 pixel,
// 16-colour (4 bits per pixel) device-independent bitmap, stored as a
// resource holds one: the info header, the 16-entry palette and the pixel
// rows bottom-up (a .bmp file is the same bytes behind a 14-byte file
// header).  Its bottom-left pixel has the colour the designer draws as
// transparent.  And the package's main icon, MAINICON: a 32 x 32, 16-colour
// icon as the bytes of an .ico file with one image.
//
// The bytes are constant data of the library, made at compile time; a
// lookup allocates nothing and may run from any thread.
#ifndef ZERK2_PACKAGE_RESOURCES_H
#define ZERK2_PACKAGE_RESOURCES_H

#include <cstdint>
#include <span>
#include <string_view>

namespace zerk2 {

enum class TResourceKind : std::uint8_t { rkBitmap, rkIcon };

struct TPackageResource {
  std::string_view Name;
  TResourceKind Kind;
  std::span<const std::uint8_t> Data;
};

// Every resource of the package, the four bitmaps in palette order first.
std::span<const TPackageResource> PackageResources();
// The resource of that name (case-insensitive), or nullptr.
const TPackageResource *FindPackageResource(std::string_view Name);

}  // namespace zerk2

#endif  // ZERK2_PACKAGE_RESOURCES_H
