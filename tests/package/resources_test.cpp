// The palette bitmaps and the main icon, read back as a designer reads
// them: by name, then through their own headers.
#include "package/resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using zerk2::FindPackageResource;
using zerk2::TPackageResource;
using zerk2::TResourceKind;

// Reads four bytes, lowest first; at + 3 must lie inside d. The top byte is cast before its shift
// because a byte is promoted to signed int, where 0x80 or more shifted by 24 would reach the sign
// bit.
std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}
// The two-byte counterpart, also lowest byte first: 04 00 reads as 4.
std::uint16_t u16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

// A 4-bit DIB starting at `at`: its palette index of pixel (x, y), y
// counted from the top as a viewer shows it.
struct Dib {
  // A view only: the resource bytes must outlive the Dib.
  std::span<const std::uint8_t> d;
  std::size_t at;
  int width() const { return static_cast<int>(u32(d, at + 4)); }
  // The height is passed in and not read from the header, because an icon's header states twice
  // the visible height.
  int pixel(int x, int y, int height) const {
    // Rows are padded to a multiple of four bytes: 24 pixels are 96 bits and take 12 bytes, 32
    // pixels take 16.
    const std::size_t stride = (static_cast<std::size_t>(width()) * 4 + 31) / 32 * 4;
    // Rows are stored from the bottom up, so with a height of 24 the top line, y = 0, is stored
    // row 23.
    const std::size_t row = static_cast<std::size_t>(height - 1 - y);
    // Skips the 40-byte header and the palette of 16 entries of 4 bytes. Two pixels share a byte,
    // the left one in the high half: x = 5 is the low half of byte 2.
    std::uint8_t b = d[at + 40 + 64 + row * stride + static_cast<std::size_t>(x) / 2];
    return x % 2 == 0 ? b >> 4 : b & 0x0F;
  }
  // Blue, green, red of palette entry i.
  std::vector<int> colour(int i) const {
    // An entry takes four bytes, and the last one carries no colour and is left out.
    std::size_t p = at + 40 + static_cast<std::size_t>(i) * 4;
    return {d[p], d[p + 1], d[p + 2]};
  }
};

// These are palette indexes, not colours; the bitmap test checks that the palette really holds the
// matching colours there.
constexpr int kBackground = 13;  // fuchsia
constexpr int kBlack = 0;

class PaletteBitmaps : public ::testing::TestWithParam<const char *> {};

TEST_P(PaletteBitmaps, Are24By24SixteenColourBitmapsWithATransparentCorner) {
  const TPackageResource *r = FindPackageResource(GetParam());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Kind, TResourceKind::rkBitmap);
  auto d = r->Data;
  // 392 bytes in all. Checked with an assertion, so the fixed offsets read below are known to
  // exist.
  ASSERT_EQ(d.size(), 40u + 64u + 24u * 12u);
  EXPECT_EQ(u32(d, 0), 40u) << "info header size";
  EXPECT_EQ(u32(d, 4), 24u);
  EXPECT_EQ(u32(d, 8), 24u) << "positive height: rows stored bottom-up";
  EXPECT_EQ(u16(d, 12), 1u);
  EXPECT_EQ(u16(d, 14), 4u) << "bits per pixel";
  EXPECT_EQ(u32(d, 16), 0u) << "uncompressed";
  EXPECT_EQ(u32(d, 20), 24u * 12u);
  EXPECT_EQ(u32(d, 32), 16u) << "colours used";
  Dib dib{d, 0};
  EXPECT_EQ(dib.colour(kBlack), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(dib.colour(kBackground), (std::vector<int>{255, 0, 255}));
  EXPECT_EQ(dib.colour(15), (std::vector<int>{255, 255, 255}));
  // The bottom-left corner, which is the first pixel stored.
  EXPECT_EQ(dib.pixel(0, 23, 24), kBackground) << "the designer's transparent colour";
  std::set<int> used;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) used.insert(dib.pixel(x, y, 24));
  EXPECT_GE(used.size(), 4u) << "an empty picture";
}

INSTANTIATE_TEST_SUITE_P(Components, PaletteBitmaps,
                         ::testing::Values("TIDATABASE", "TIQUERY", "TITABLE", "TIUPDATESQL"));

TEST(PackageResources, AreFoundByNameInAnyCaseAndDifferFromEachOther) {
  EXPECT_EQ(FindPackageResource("tidatabase"), FindPackageResource("TIDATABASE"));
  EXPECT_EQ(FindPackageResource("TIDataset"), nullptr) << "only the registered classes";
  EXPECT_EQ(FindPackageResource(""), nullptr);
  // A set drops equal pictures, so it is as large as the resource list only if no two are alike.
  std::set<std::vector<std::uint8_t>> pictures;
  for (const TPackageResource &r : zerk2::PackageResources())
    pictures.insert(std::vector<std::uint8_t>(r.Data.begin(), r.Data.end()));
  EXPECT_EQ(pictures.size(), zerk2::PackageResources().size());
  // Four component bitmaps and the main icon. It stops the test before the list is indexed if the
  // count is off.
  ASSERT_EQ(zerk2::PackageResources().size(), 5u);
  EXPECT_EQ(zerk2::PackageResources()[0].Name, "TIDATABASE");
  EXPECT_EQ(zerk2::PackageResources()[3].Name, "TIUPDATESQL");
}

TEST(PackageResources, PicturesAreStoredTopRowLast) {
  // The table's grid starts with a black border on row 3 and leaves rows 0
  // to 2 empty; read upside down, the border would be on row 20.
  Dib dib{FindPackageResource("TITABLE")->Data, 0};
  EXPECT_EQ(dib.pixel(0, 2, 24), kBackground);
  EXPECT_EQ(dib.pixel(0, 3, 24), kBlack);
  EXPECT_EQ(dib.pixel(1, 4, 24), 4) << "navy header cell";
  EXPECT_EQ(dib.pixel(1, 22, 24), kBackground);
}

TEST(PackageResources, MainIconIsA32By32SixteenColourIconFile) {
  const TPackageResource *r = FindPackageResource("MAINICON");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Kind, TResourceKind::rkIcon);
  auto d = r->Data;
  // The file begins with a 6-byte directory header and one 16-byte entry, so the image can't start
  // before byte 22.
  ASSERT_GE(d.size(), 22u);
  EXPECT_EQ(u16(d, 0), 0u);
  EXPECT_EQ(u16(d, 2), 1u) << "an icon";
  EXPECT_EQ(u16(d, 4), 1u) << "one image";
  EXPECT_EQ(d[6], 32);
  EXPECT_EQ(d[7], 32);
  EXPECT_EQ(d[8], 16) << "colours";
  EXPECT_EQ(u16(d, 12), 4u) << "bits per pixel";
  const std::uint32_t bytes = u32(d, 14), offset = u32(d, 18);
  EXPECT_EQ(offset, 22u);
  ASSERT_EQ(offset + bytes, d.size());
  // The mask follows the header, the palette and 32 colour rows of 16 bytes each.
  const std::size_t mask_at = offset + 40 + 64 + 32 * 16;
  ASSERT_EQ(bytes, 40u + 64u + 32u * 16u + 32u * 4u) << "colour image and mask";
  // The 64 rows are 32 of the colour image and 32 of the mask.
  EXPECT_EQ(u32(d, offset + 8), 64u) << "an icon image states twice its height";
  // The mask has one bit per pixel, rows of 4 bytes stored from the bottom up, and the leftmost
  // pixel in the highest bit. For x = 10 that is byte 1 of the row and bit 0x20; a set bit means
  // transparent.
  auto transparent = [&](int x, int y) {
    std::uint8_t b =
        d[mask_at + static_cast<std::size_t>(31 - y) * 4 + static_cast<std::size_t>(x) / 8];
    return (b & (0x80 >> (x % 8))) != 0;
  };
  Dib dib{d, offset};
  EXPECT_TRUE(transparent(0, 0));
  EXPECT_TRUE(transparent(31, 31));
  EXPECT_EQ(dib.pixel(0, 0, 32), kBlack) << "transparent pixels are black under the mask";
  EXPECT_FALSE(transparent(16, 14));
  EXPECT_EQ(dib.pixel(16, 14, 32), 11) << "the yellow Z";
  // Pixels 10 and 9 of this row lie in the same mask byte on either side of the drawing's edge, so
  // a shifted or mirrored bit order would show up here.
  EXPECT_FALSE(transparent(10, 2)) << "the top of the database";
  EXPECT_TRUE(transparent(9, 2));
}

}  // namespace
