// The fixed-width ANSI text DATETIME values are stored as, read by one
// reader per qualifier shape.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "esql/internal/row_p.h"

namespace esql {

namespace {

// Where the digits and separators of one qualifier's stored text lie.
struct DtimeShape {
  bool valid = false;
  bool odd_fraction = false;  // the last digit pair has one digit and a 0
  int size = 0;               // characters of the text
  int int_pairs = 0;          // base-100 digits before the fraction
  int pairs = 0;              // base-100 digits in all
  int seps = 0;
  int pair_at[13] = {};  // where each digit pair starts
  int sep_at[6] = {};
  char sep[6] = {};  // the separator expected at sep_at
};

constexpr DtimeShape dtime_shape(int first, int last) {
  DtimeShape l;
  if (first > TU_SECOND || last < first || last > TU_F5 || (first % 2) ||
      (last <= TU_SECOND && (last % 2)))
    return l;
  constexpr char kSep[] = {0, 0, '-', 0, '-', 0, ' ', 0, ':', 0, ':'};
  int pos = 0;
  auto separator = [&](char c) {
    l.sep_at[l.seps] = pos++;
    l.sep[l.seps++] = c;
  };
  auto digits = [&](int count) {  // count digits from pos, in pairs
    for (int k = 0; k < count; k += 2) {
      l.pair_at[l.pairs++] = pos;
      pos += std::min(2, count - k);
    }
  };
  for (int f = first; f <= std::min(last, int{TU_SECOND}); f += 2) {
    if (f != first) separator(kSep[f]);
    digits(f == TU_YEAR ? 4 : 2);
  }
  l.int_pairs = l.pairs;
  if (last > TU_SECOND) {
    separator('.');
    digits(last - TU_SECOND);
    l.odd_fraction = (last - TU_SECOND) % 2 != 0;
  }
  l.size = pos;
  l.valid = true;
  return l;
}

// Eight characters of a stored text are checked at once: with the bytes
// expected ('0' where a digit goes, the separator elsewhere) subtracted,
// each byte must come out at most 9 where a digit goes and 0 where a
// separator does.  A byte below the one expected borrows from the byte
// above it, but is itself seen as bad first.  The same difference, times
// ten plus itself shifted down a byte, holds in each byte the value of the
// digit pair starting there (the last byte of a chunk lacks its second
// digit, so chunks start every seven characters).
struct DtimeChunks {
  static constexpr int kMax = 5;
  int count = 0;
  int at[kMax] = {};
  uint64_t expect[kMax] = {};
  uint64_t adjust[kMax] = {};  // per byte 0x7F - the largest value allowed
  int pair_chunk[13] = {};     // the chunk each digit pair is read from
  int pair_shift[13] = {};
};

constexpr DtimeChunks dtime_chunks(const DtimeShape &s) {
  DtimeChunks c;
  if (s.size < 8) return c;
  for (int at = 0; at <= s.size - 8; at += 7) c.at[c.count++] = at;
  if (c.at[c.count - 1] != s.size - 8) c.at[c.count++] = s.size - 8;
  for (int k = 0; k < c.count; ++k) {
    for (int b = 0; b < 8; ++b) {
      char e = '0';
      uint64_t adj = 0x7F - 9;
      for (int j = 0; j < s.seps; ++j) {
        if (s.sep_at[j] == c.at[k] + b) {
          e = s.sep[j];
          adj = 0x7F;
        }
      }
      c.expect[k] |= uint64_t{static_cast<unsigned char>(e)} << (8 * b);
      c.adjust[k] |= adj << (8 * b);
    }
  }
  for (int j = 0; j < s.pairs; ++j) {
    int p = s.pair_at[j];
    for (int k = 0; k < c.count; ++k) {
      if (p - c.at[k] >= 0 && p - c.at[k] <= 6) {
        c.pair_chunk[j] = k;
        c.pair_shift[j] = 8 * (p - c.at[k]);
        break;
      }
    }
  }
  return c;
}

template <int First, int Last>
inline constexpr DtimeShape kDtimeShape = dtime_shape(First, Last);
template <int First, int Last>
inline constexpr DtimeChunks kDtimeChunks = dtime_chunks(kDtimeShape<First, Last>);

// The digits of the text, joined, are the dtime_t's decimal: the integral
// fields before the point, the fraction after it, in base-100 pairs.  The
// shape is a constant here, so the loops unroll into straight-line code.
template <int First, int Last>
bool read_dtime_shape(std::string_view text, int16_t qual, dtime_t &out) {
  constexpr const DtimeShape &kShape = kDtimeShape<First, Last>;
  constexpr const DtimeChunks &kChunks = kDtimeChunks<First, Last>;
  if (text.size() != static_cast<std::size_t>(kShape.size)) return false;
  const auto *t = reinterpret_cast<const unsigned char *>(text.data());
  // Zero beyond the last pair, so the digits copy out in one block.
  char pairs[DECSIZE + 16] = {};
  constexpr int kFull = kShape.pairs - (kShape.odd_fraction ? 1 : 0);
  if constexpr (kChunks.count > 0) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    uint64_t value[DtimeChunks::kMax];
    uint64_t bad = 0;
    for (int k = 0; k < kChunks.count; ++k) {
      uint64_t x;
      std::memcpy(&x, t + kChunks.at[k], sizeof x);
      if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
      uint64_t d = x - kChunks.expect[k];
      bad |= (((d & ~kHigh) + kChunks.adjust[k]) | d) & kHigh;
      value[k] = d * 10 + (d >> 8);
    }
    if (bad != 0) return false;
    for (int j = 0; j < kFull; ++j)
      pairs[j] = static_cast<char>(value[kChunks.pair_chunk[j]] >> kChunks.pair_shift[j]);
  } else {
    bool bad = false;
    for (int s = 0; s < kShape.seps; ++s)
      bad |= t[kShape.sep_at[s]] != static_cast<unsigned char>(kShape.sep[s]);
    for (int j = 0; j < kShape.pairs; ++j) {
      bad |= static_cast<unsigned char>(t[kShape.pair_at[j]] - '0') > 9;
      if (j < kFull) bad |= static_cast<unsigned char>(t[kShape.pair_at[j] + 1] - '0') > 9;
    }
    if (bad) return false;
    for (int j = 0; j < kFull; ++j)
      pairs[j] = static_cast<char>(t[kShape.pair_at[j]] * 10 + t[kShape.pair_at[j] + 1] - '0' * 11);
  }
  if constexpr (kShape.odd_fraction)
    pairs[kFull] = static_cast<char>((t[kShape.pair_at[kFull]] - '0') * 10);
  out = dtime_t{};
  out.dt_qual = qual;
  dec_t &d = out.dt_dec;
  d.dec_pos = 1;
  int lo = 0, hi = kShape.pairs;
  while (lo < hi && pairs[lo] == 0) ++lo;
  while (hi > lo && pairs[hi - 1] == 0) --hi;
  if (lo == hi) return true;  // zero
  d.dec_exp = static_cast<int16_t>(kShape.int_pairs - lo);
  d.dec_ndgts = static_cast<int16_t>(hi - lo);
  std::memcpy(d.dec_dgts, pairs + lo, sizeof d.dec_dgts);
  return true;
}

template <int Code>
constexpr DtimeReader reader_for() {
  constexpr int kFirst = Code >> 4, kLast = Code & 15;
  if constexpr (kDtimeShape<kFirst, kLast>.valid) {
    return read_dtime_shape<kFirst, kLast>;
  } else {
    return nullptr;
  }
}

template <int... Codes>
constexpr std::array<DtimeReader, sizeof...(Codes)> reader_table(
    std::integer_sequence<int, Codes...>) {
  return {reader_for<Codes>()...};
}

// Indexed by first field * 16 + last field.
constexpr auto kDtimeReaders = reader_table(std::make_integer_sequence<int, 256>{});

}  // namespace

DtimeReader dtime_reader(int16_t qual) {
  return kDtimeReaders[static_cast<std::size_t>(TU_START(qual) * 16 + TU_END(qual))];
}

}  // namespace esql
