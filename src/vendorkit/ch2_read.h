// Reading a chart file through the porting hooks, and the header's checks.
#pragma once

#include <cstring>

#include "vendorkit/ch2_objects.h"

namespace vendor_kit {

inline constexpr UINT32 kHeaderSize = 32;

// n bytes at the address of chart iChartId (a failed read does not return).
void read(SINT iChartId, UINT32 address, void* buffer, SINT n);

inline U16 u16at(const UCHAR* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
inline U32 u32at(const UCHAR* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}
inline S16 s16at(const UCHAR* p) { return static_cast<S16>(u16at(p)); }
inline S32 s32at(const UCHAR* p) { return static_cast<S32>(u32at(p)); }
inline float f32at(const UCHAR* p) {
  const U32 bits = u32at(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The file's header fields a reader needs.
struct FILE_HEADER {
  UINT32 fileSize;
  UINT32 mapsOffset;
  UINT32 languagesOffset;
  UINT32 textsOffset;
  UINT32 textsSize;
};

// Reads and checks the header; VENDOR_ERR_FORMAT when it breaks the format.
ERRORCODE read_header(SINT iChartId, FILE_HEADER* out);
// True when [offset, offset + size) lies in the file after the header.
inline bool section_ok(const FILE_HEADER& h, U64 offset, U64 size) {
  return offset >= kHeaderSize && offset + size <= h.fileSize;
}

// Native pixels to the map view's coordinates.
POINT to_view(const MAPCONTEXT2& m, S64 x, S64 y);

// Attribute `index` (in record order) of a found object; VENDOR_ERR_FORMAT
// when it breaks the format, CH2_NO_ATTRIBUTE past the last.
ERRORCODE read_attribute(const FEATURECONTEXT2& f, U16 index, ATTRIBUTE2* out);

}  // namespace vendor_kit
