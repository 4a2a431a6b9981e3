// pixel_art_p.h (internal): turns pictures drawn as rows of characters into
// the bytes of 16-colour device-independent bitmaps and icons, at compile
// time, so the resources are constant data of the library.
//
// A picture is H strings of W characters, top row first; each character
// names one colour of the standard 16-colour palette (kArtColours).  '.' is
// the background: in a palette bitmap it is the colour a designer treats as
// transparent (the bottom-left pixel's colour, by the platform's rule), in
// an icon it is transparent through the icon's mask.
#ifndef ZERK2_PACKAGE_INTERNAL_PIXEL_ART_P_H
#define ZERK2_PACKAGE_INTERNAL_PIXEL_ART_P_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace zerk2::internal {

// The palette in index order: black, maroon, green, olive, navy, purple,
// teal, silver, gray, red, lime, yellow, blue, fuchsia, aqua, white, as
// blue-green-red-reserved quads.
inline constexpr std::uint8_t kPalette[16][4] = {
    {0x00, 0x00, 0x00, 0}, {0x00, 0x00, 0x80, 0}, {0x00, 0x80, 0x00, 0}, {0x00, 0x80, 0x80, 0},
    {0x80, 0x00, 0x00, 0}, {0x80, 0x00, 0x80, 0}, {0x80, 0x80, 0x00, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0x80, 0x80, 0x80, 0}, {0x00, 0x00, 0xFF, 0}, {0x00, 0xFF, 0x00, 0}, {0x00, 0xFF, 0xFF, 0},
    {0xFF, 0x00, 0x00, 0}, {0xFF, 0x00, 0xFF, 0}, {0xFF, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0xFF, 0}};

// The drawing characters, one per palette index; '.' is fuchsia.
inline constexpr char kArtColours[] = "#mGonptsgrlyb.aw";
inline constexpr std::uint8_t kBackground = 13;

inline constexpr std::size_t kInfoHeaderSize = 40;
inline constexpr std::size_t kPaletteSize = 16 * 4;

constexpr std::uint8_t colour_index(char c) {
  for (std::uint8_t i = 0; i < 16; ++i)
    if (kArtColours[i] == c) return i;
  throw std::logic_error("a character that names no colour");
}

// Bytes of one 4-bit pixel row: two pixels a byte, padded to four bytes.
constexpr std::size_t row_bytes(std::size_t Width) { return (Width + 7) / 8 * 4; }
// Bytes of one row of the 1-bit mask of an icon, padded to four bytes.
constexpr std::size_t mask_row_bytes(std::size_t Width) { return (Width + 31) / 32 * 4; }

template <std::size_t N>
constexpr void put_u16(std::array<std::uint8_t, N> &out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
template <std::size_t N>
constexpr void put_u32(std::array<std::uint8_t, N> &out, std::size_t at, std::uint32_t v) {
  put_u16(out, at, v & 0xFFFF);
  put_u16(out, at + 2, v >> 16);
}

template <std::size_t W, std::size_t H>
using Picture = const char *const (&)[H];

template <std::size_t W, std::size_t H>
constexpr void check_picture(Picture<W, H> rows) {
  for (std::size_t y = 0; y < H; ++y) {
    std::size_t n = 0;
    while (rows[y][n] != '\0') colour_index(rows[y][n++]);
    if (n != W) throw std::logic_error("a row of the wrong width");
  }
}

// The info header, the palette and the bottom-up pixel rows of a picture,
// written at At; HeaderHeight is the height the header states (an icon
// states its colour image and its mask together, twice the height).
template <std::size_t W, std::size_t H, std::size_t N>
constexpr void write_dib(std::array<std::uint8_t, N> &out, std::size_t at, Picture<W, H> rows,
                         std::uint32_t HeaderHeight, std::uint32_t ImageSize) {
  put_u32(out, at, kInfoHeaderSize);
  put_u32(out, at + 4, W);
  put_u32(out, at + 8, HeaderHeight);
  put_u16(out, at + 12, 1);  // planes
  put_u16(out, at + 14, 4);  // bits per pixel
  put_u32(out, at + 16, 0);  // uncompressed
  put_u32(out, at + 20, ImageSize);
  put_u32(out, at + 32, 16);  // colours used
  std::size_t p = at + kInfoHeaderSize;
  for (const auto &quad : kPalette)
    for (std::uint8_t b : quad) out[p++] = b;
  for (std::size_t y = 0; y < H; ++y) {
    const char *row = rows[H - 1 - y];
    std::size_t line = p + y * row_bytes(W);
    for (std::size_t x = 0; x < W; ++x) {
      std::uint8_t c = colour_index(row[x]);
      out[line + x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? c << 4 : c);
    }
  }
}

template <std::size_t W, std::size_t H>
inline constexpr std::size_t kBitmapSize = kInfoHeaderSize + kPaletteSize + row_bytes(W) * H;

// A palette bitmap as a resource holds it: info header, palette, pixels.
template <std::size_t W, std::size_t H>
constexpr std::array<std::uint8_t, kBitmapSize<W, H>> make_bitmap(Picture<W, H> rows) {
  check_picture<W, H>(rows);
  std::array<std::uint8_t, kBitmapSize<W, H>> out{};
  write_dib<W, H>(out, 0, rows, H, row_bytes(W) * H);
  return out;
}

inline constexpr std::size_t kIconDirSize = 6 + 16;
template <std::size_t W, std::size_t H>
inline constexpr std::size_t kIconImageSize = row_bytes(W) * H + mask_row_bytes(W) * H;
template <std::size_t W, std::size_t H>
inline constexpr std::size_t kIconSize =
    kIconDirSize + kInfoHeaderSize + kPaletteSize + kIconImageSize<W, H>;

// An icon file with one image: the directory, then the image's info header,
// palette, colour pixels (background black) and the mask (1 = transparent).
template <std::size_t W, std::size_t H>
constexpr std::array<std::uint8_t, kIconSize<W, H>> make_icon(Picture<W, H> rows) {
  static_assert(W < 256 && H < 256, "an icon directory entry holds sizes below 256");
  check_picture<W, H>(rows);
  std::array<std::uint8_t, kIconSize<W, H>> out{};
  put_u16(out, 2, 1);  // type: icon
  put_u16(out, 4, 1);  // one image
  out[6] = W;
  out[7] = H;
  out[8] = 16;          // colours
  put_u16(out, 10, 1);  // planes
  put_u16(out, 12, 4);  // bits per pixel
  put_u32(out, 14, static_cast<std::uint32_t>(kIconSize<W, H> - kIconDirSize));
  put_u32(out, 18, kIconDirSize);
  write_dib<W, H>(out, kIconDirSize, rows, 2 * H, kIconImageSize<W, H>);
  const std::size_t pixels = kIconDirSize + kInfoHeaderSize + kPaletteSize;
  const std::size_t mask = pixels + row_bytes(W) * H;
  for (std::size_t y = 0; y < H; ++y) {
    const char *row = rows[H - 1 - y];
    for (std::size_t x = 0; x < W; ++x) {
      if (colour_index(row[x]) != kBackground) continue;
      std::size_t at = pixels + y * row_bytes(W) + x / 2;
      out[at] &= static_cast<std::uint8_t>(x % 2 == 0 ? 0x0F : 0xF0);
      out[mask + y * mask_row_bytes(W) + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return out;
}

}  // namespace zerk2::internal

#endif  // ZERK2_PACKAGE_INTERNAL_PIXEL_ART_P_H
