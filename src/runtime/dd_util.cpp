#include "runtime/dd_util.h"

#include <cstddef>
#include <cstring>

U32 DD_UTIL_EndianSwap(U32 u32Value) {
  return ((u32Value & 0x000000FFu) << 24) | ((u32Value & 0x0000FF00u) << 8) | ((u32Value & 0x00FF0000u) >> 8) |
         ((u32Value & 0xFF000000u) >> 24);
}

// The unit's board copies with 32-byte vector blocks, aligning the
// destination and reading the source ahead into the cache. On this host the C
// library's memcpy is that copy already (vector moves chosen for the running
// processor) and measured faster than a portable rendering of the same
// scheme, so it serves: same forward, non-overlapping contract.
void* DD_UTIL_Memcpy(void* dest, const void* src, int n) {
  if (n <= 0 || dest == nullptr || src == nullptr) {
    return dest;
  }
  std::memcpy(dest, src, static_cast<std::size_t>(n));
  return dest;
}

U32 DD_UTIL_XlatCapNumeric(char cDigit) {
  const unsigned c = static_cast<unsigned char>(cDigit) & 0x7Fu;
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'Z') {
    return c - 'A' + 10;
  }
  return 0;
}

char DD_UTIL_FormCapNumeric(U32 u32Value) {
  if (u32Value <= 9) {
    return static_cast<char>('0' + u32Value);
  }
  return static_cast<char>(u32Value + 55);
}
