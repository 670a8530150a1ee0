// Scalar types shared by every module of the unit's C part.
#pragma once

#include <cstdint>

using U8 = std::uint8_t;
using U16 = std::uint16_t;
using U32 = std::uint32_t;
using U64 = std::uint64_t;
using S8 = std::int8_t;
using S16 = std::int16_t;
using S32 = std::int32_t;
using S64 = std::int64_t;
using BYTE = std::uint8_t;

// One byte, TRUE 1 and FALSE 0, as stored in settings and messages.
using BOOLEAN = std::uint8_t;
inline constexpr BOOLEAN TRUE = 1;
inline constexpr BOOLEAN FALSE = 0;

// A 16-bit RGB565 pixel.
using COLOR = std::uint16_t;
// A signed 32-bit coordinate: screen pixels in drawing, Mercator metres in navigation.
using PIXEL = std::int32_t;

struct POINT {
  PIXEL x;
  PIXEL y;
};

// Milliseconds of the service layer's monotonic clock.
using TICKS = std::uint32_t;

// A system database item id: its four bytes, in memory order (lowest byte
// first), spell the item's name, so "SLNG" has 'S' in the low byte.
using FOURCHARID = std::uint32_t;

constexpr FOURCHARID MAKE_FOURCHARID(char a, char b, char c, char d) {
  return static_cast<FOURCHARID>(static_cast<U8>(a)) | (static_cast<FOURCHARID>(static_cast<U8>(b)) << 8) |
         (static_cast<FOURCHARID>(static_cast<U8>(c)) << 16) | (static_cast<FOURCHARID>(static_cast<U8>(d)) << 24);
}

// FOURCC("SLNG"): the id of a four-character name given as a literal.
constexpr FOURCHARID FOURCC(const char (&name)[5]) { return MAKE_FOURCHARID(name[0], name[1], name[2], name[3]); }

static_assert(FOURCC("SLNG") == 0x474E4C53u);

// An id's four characters as a zero-terminated text for log lines; bytes that
// are not printable show as '?'.
struct FOURCHARID_TEXT {
  char text[5];
};

constexpr FOURCHARID_TEXT FOURCHARID_Name(FOURCHARID id) {
  FOURCHARID_TEXT out{};
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((id >> (8 * i)) & 0xFF);
    out.text[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return out;
}
