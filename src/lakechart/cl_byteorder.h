// Byte order of the card files: every field is little-endian, as the unit's
// processor is, so nothing is ever swapped; the readers assemble their values
// from the bytes so the host's own order never matters.
#pragma once

#include <cstdint>
#include <cstdio>

#include "lakechart/chartlib.h"

// FALSE: card fields need no swapping.
CL_BOOL IsByteSwapNeeded();
// Leave the 16- or 32-bit value read from a card file as it is.
void swap16(void* p);
void swap32(void* p);

// 2, 4 or 8 bytes read with db_fread, little-endian; bytes a short read
// leaves out count as 0.
short cl_freadS16(FILE* f);
int cl_freadS32(FILE* f);
double cl_freadF64(FILE* f);
// Calls of cl_freadS32 so far.
extern int nCalls;

// The little-endian 16-bit value at p, from its bytes.
inline std::uint16_t cl_le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The little-endian 32-bit value at p, from its bytes.
inline std::uint32_t cl_le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A 64-bit intermediate held to the int range.
inline int cl_clamp_int(std::int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}
