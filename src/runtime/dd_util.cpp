#include "runtime/dd_util.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

U32 DD_UTIL_EndianSwap(U32 u32Value) {
  return ((u32Value & 0x000000FFu) << 24) | ((u32Value & 0x0000FF00u) << 8) |
         ((u32Value & 0x00FF0000u) >> 8) | ((u32Value & 0xFF000000u) >> 24);
}

namespace {

// Fixed-size copies: the compiler turns each into plain (vector) loads and
// stores, with no alignment demand on either side.
template <std::size_t N>
inline void copy_block(unsigned char*& d, const unsigned char*& s) {
  std::memcpy(d, s, N);
  d += N;
  s += N;
}

constexpr std::size_t kBlock = 32;
constexpr std::size_t kReadAheadMax = 320;

}  // namespace

void* DD_UTIL_Memcpy(void* dest, const void* src, int n) {
  if (n <= 0 || dest == nullptr || src == nullptr) {
    return dest;
  }
  auto* d = static_cast<unsigned char*>(dest);
  const auto* s = static_cast<const unsigned char*>(src);
  std::size_t left = static_cast<std::size_t>(n);

  if (left >= 16) {
    // Bring the destination to a 16-byte boundary, one alignment bit at a time.
    const auto addr = reinterpret_cast<std::uintptr_t>(d);
    const std::size_t head = (16 - (addr & 15u)) & 15u;
    if (head & 1u) copy_block<1>(d, s);
    if (head & 2u) copy_block<2>(d, s);
    if (head & 4u) copy_block<4>(d, s);
    if (head & 8u) copy_block<8>(d, s);
    left -= head;

    // 32-byte blocks, reading the source ahead into the cache; the distance
    // grows with each block, for as long as that much remains to be copied.
    std::size_t ahead = kBlock;
    while (left >= kBlock + ahead) {
      __builtin_prefetch(s + kBlock + ahead);
      copy_block<kBlock>(d, s);
      left -= kBlock;
      if (ahead < kReadAheadMax) {
        ahead += kBlock;
      }
    }
    while (left >= kBlock) {
      copy_block<kBlock>(d, s);
      left -= kBlock;
    }
    if (left & 16u) {
      copy_block<16>(d, s);
    }
  }
  // The tail: bits 3 to 0 of what remains.
  if (left & 8u) copy_block<8>(d, s);
  if (left & 4u) copy_block<4>(d, s);
  if (left & 2u) copy_block<2>(d, s);
  if (left & 1u) copy_block<1>(d, s);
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
