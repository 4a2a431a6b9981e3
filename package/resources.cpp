/*
 * Turns character drawings into the bytes of four bitmaps and one icon while compiling, then
 * serves them through a small read-only table. Each drawing passes through make_bitmap or
 * make_icon into a constant of its own, and the table's entries hold views of those constants. The
 * two functions at the end expose the whole table or search it by name. Nothing here changes at
 * run time, so calls need no order, and pointers and views handed out stay valid as long as the
 * library is loaded.
 */
#include "package/resources.h"

#include <array>

#include "host/rtl/sysutils.h"
#include "package/internal/pixel_art_p.h"

namespace zerk2 {

namespace {

using internal::make_bitmap;
using internal::make_icon;

// Drawing key: # black, m maroon, G green, o olive, n navy, p purple,
// t teal, s silver, g gray, r red, l lime, y yellow, b blue, a aqua,
// w white, . background.

// A database: a cylinder of three layers.
constexpr const char *kDatabasePicture[24] = {
    "........................", ".......##########.......", ".....##aaaaaaaaaa##.....",
    "....#aaaaaaaaaaaaaa#....", "....#aaaaaaaaaaaaaa#....", "....##aaaaaaaaaaaa##....",
    "....#b##aaaaaaaa##b#....", "....#bbb########bbb#....", "....#bbbbbbbbbbbbbb#....",
    "....#bbbbbbbbbbbbbb#....", "....#nbbbbbbbbbbbbn#....", "....##nbbbbbbbbbbn##....",
    "....#b##nnnnnnnn##b#....", "....#bbb########bbb#....", "....#bbbbbbbbbbbbbb#....",
    "....#bbbbbbbbbbbbbb#....", "....#nbbbbbbbbbbbbn#....", "....##nbbbbbbbbbbn##....",
    "....#b##nnnnnnnn##b#....", "....#bbb########bbb#....", "....#nbbbbbbbbbbbbn#....",
    ".....##nnnnnnnnnn##.....", ".......##########.......", "........................",
};

// A query: a magnifying glass with a question mark over a small database.
constexpr const char *kQueryPicture[24] = {
    "........................", ".............######.....", "............#wwwwww#....",
    "...........#wwrrrrww#...", "...........#wrrwwrrw#...", "...........#wwwwwrrw#...",
    "...........#wwwwrrww#...", "...........#wwwrrwww#...", "...........#wwwwwwww#...",
    "...........#wwwrrwww#...", "............#wwwwww#o...", "...########..######ooo..",
    ".##aaaaaaaa##.......ooo.", "#aaaaaaaaaaaa#.......ooo", "##aaaaaaaaaa##........oo",
    "#b##########b#..........", "#bbbbbbbbbbbb#..........", "#nbbbbbbbbbbn#..........",
    "##nnnnnnnnnn##..........", "#b##########b#..........", "#bbbbbbbbbbbb#..........",
    "#nbbbbbbbbbbn#..........", ".##nnnnnnnn##...........", "...########.............",
};

// A table: a grid with a header row and one selected row.
constexpr const char *kTablePicture[24] = {
    "........................", "........................", "........................",
    "#######################.", "#nnnnnnn#nnnnnnn#nnnnn#.", "#nnnnnnn#nnnnnnn#nnnnn#.",
    "#######################.", "#wwwwwwwgwwwwwwwgwwwww#.", "#wwwwwwwgwwwwwwwgwwwww#.",
    "#ggggggggggggggggggggg#.", "#aaaaaaagaaaaaaagaaaaa#.", "#aaaaaaagaaaaaaagaaaaa#.",
    "#ggggggggggggggggggggg#.", "#wwwwwwwgwwwwwwwgwwwww#.", "#wwwwwwwgwwwwwwwgwwwww#.",
    "#ggggggggggggggggggggg#.", "#wwwwwwwgwwwwwwwgwwwww#.", "#wwwwwwwgwwwwwwwgwwwww#.",
    "#ggggggggggggggggggggg#.", "#wwwwwwwgwwwwwwwgwwwww#.", "#wwwwwwwgwwwwwwwgwwwww#.",
    "#######################.", "........................", "........................",
};

// Update statements: a sheet of SQL lines and a pencil writing on it.
constexpr const char *kUpdateSQLPicture[24] = {
    "........................", "..############..........", "..#wwwwwwwwwws#.........",
    "..#wwwwwwwwwwss#........", "..#wwwwwwwwww####.......", "..#wwwwwwwwwwwww#.......",
    "..#wnnnnnnnnnnnw#.......", "..#wwwwwwwwwwwww#...##..", "..#wnnnnnnnnnnnn#..#yyo#",
    "..#wwwwwwwwwwwww#.#yyo#.", "..#wnnnnnnnnnwww##yyo#..", "..#wwwwwwwwwwwww#yyo#...",
    "..#wnnnnnnnnnnn#yyo#....", "..#wwwwwwwwwww#yyo#.....", "..#wnnnnnnnnw#yyo#......",
    "..#wwwwwwwww#yyo#.......", "..#wnnnnnnn#yyo##.......", "..#wwwwwww#yyo#w#.......",
    "..#wnnnnn#rr#www#.......", "..#wwwww#r#wwwww#.......", "..#wnnnn#nnnnwww#.......",
    "..#wwwwwwwwwwwww#.......", "..###############.......", "........................",
};

// The package: a Z on a database.
constexpr const char *kMainIconPicture[32] = {
    "................................", "................................",
    "..........############..........", ".......###aaaaaaaaaaaa###.......",
    ".....##aaaaaaaaaaaaaaaaaa##.....", "....#aaaaaaaaaaaaaaaaaaaaaa#....",
    "....#aaaaaaaaaaaaaaaaaaaaaa#....", "....##aaaaaaaaaaaaaaaaaaaa##....",
    "....#b###aaaaaaaaaaaaaa###b#....", "....#bbbb##############bbbb#....",
    "....#nbbbbbbbbbbbbbbbbbbbbn#....", "....#nbbbbbbbbbbbbbbbbbbbbn#....",
    "....#nbbb##############bbbn#....", "....#nbbb#yyyyyyyyyyyy#bbbn#....",
    "....#nbbb#yyyyyyyyyyyy#bbbn#....", "....#nbbb#######yyyyy##bbbn#....",
    "....#nbbbbbbbbb#yyyy#bbbbbn#....", "....#nbbbbbbbb#yyyy#bbbbbbn#....",
    "....#nbbbbbbb#yyyy#bbbbbbbn#....", "....#nbbbbbb#yyyy#bbbbbbbbn#....",
    "....#nbbbbb#yyyy#bbbbbbbbbn#....", "....#nbbb##yyyyy#######bbbn#....",
    "....#nbbb#yyyyyyyyyyyy#bbbn#....", "....#nbbb#yyyyyyyyyyyy#bbbn#....",
    "....#nbbb##############bbbn#....", "....#nbbbbbbbbbbbbbbbbbbbbn#....",
    "....#nbbbbbbbbbbbbbbbbbbbbn#....", ".....##nnbbbbbbbbbbbbbbnn##.....",
    ".......###nnnnnnnnnnnn###.......", "..........############..........",
    "................................", "................................",
};

// The sizes must agree with the drawing, here 24 strings of 24 characters. Too many strings fail
// to compile, but a missing one would only leave a null pointer at the end of the array. At two
// pixels a byte a row takes 12 bytes, already a multiple of four and so without padding: 40 bytes
// of header, 64 of palette and 24 * 12 = 288 of pixels make 392.
constexpr auto kDatabaseBitmap = make_bitmap<24, 24>(kDatabasePicture);
constexpr auto kQueryBitmap = make_bitmap<24, 24>(kQueryPicture);
constexpr auto kTableBitmap = make_bitmap<24, 24>(kTablePicture);
// As in the other three bitmaps, the last string starts with '.', and that corner pixel makes the
// background transparent. Drawing over it would make the colour used there transparent instead.
constexpr auto kUpdateSQLBitmap = make_bitmap<24, 24>(kUpdateSQLPicture);
// Unlike the bitmaps, these bytes begin with an icon file's directory, so a reader has to look at
// Kind before parsing Data.
constexpr auto kMainIcon = make_icon<32, 32>(kMainIconPicture);

// Data only views the constants above, which therefore need static storage; a temporary passed
// here would leave a dangling view. The order is visible to callers of PackageResources: bitmaps
// at 0 to 3, the icon at 4.
constexpr std::array<TPackageResource, 5> kResources = {{
    {"TIDATABASE", TResourceKind::rkBitmap, kDatabaseBitmap},
    {"TIQUERY", TResourceKind::rkBitmap, kQueryBitmap},
    {"TITABLE", TResourceKind::rkBitmap, kTableBitmap},
    {"TIUPDATESQL", TResourceKind::rkBitmap, kUpdateSQLBitmap},
    {"MAINICON", TResourceKind::rkIcon, kMainIcon},
}};

}  // namespace

std::span<const TPackageResource> PackageResources() { return kResources; }

// Compares the name with each entry in turn and stops at the first match: "tiquery" fails on
// TIDATABASE, then matches the second entry and yields its address. The result points into the
// table, so the caller must not free it.
const TPackageResource *FindPackageResource(std::string_view Name) {
  // The loop variable has to be a reference, because its address is returned; a copy would be gone
  // after the return.
  for (const TPackageResource &r : kResources)
    if (host::SameText(r.Name, Name)) return &r;
  // Reached for an unknown name and also for an empty one, since no entry has an empty name.
  return nullptr;
}

}  // namespace zerk2
