// The coprocessor program image: its size and the format of our own
// placeholder, which the simulated DSP checks before it will answer.
//
// The unit carries one image of 22908 bytes and writes it unchanged to the
// download device. Ours is generated at compile time (nothing binary is kept
// in the source tree):
//   bytes 0..7    "TVXDSP01"
//   bytes 8..11   the image size, little-endian
//   bytes 12..    a pseudo-random program body
//   last 4 bytes  FNV-1a of every byte before them, little-endian
#pragma once

#include <array>
#include <cstddef>

#include "runtime/types.h"

namespace board {

inline constexpr std::size_t DSP_FIRMWARE_SIZE = 22908;
inline constexpr char DSP_FIRMWARE_MAGIC[9] = "TVXDSP01";

constexpr U32 dsp_firmware_checksum(const U8* p, std::size_t n) {
  U32 h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  return h;
}

constexpr std::array<U8, DSP_FIRMWARE_SIZE> dsp_firmware_make() {
  std::array<U8, DSP_FIRMWARE_SIZE> img{};
  for (std::size_t i = 0; i < 8; ++i) img[i] = static_cast<U8>(DSP_FIRMWARE_MAGIC[i]);
  const U32 size = static_cast<U32>(DSP_FIRMWARE_SIZE);
  for (std::size_t i = 0; i < 4; ++i) img[8 + i] = static_cast<U8>(size >> (8 * i));
  U32 x = 0x1B3F7A25u;  // xorshift32
  for (std::size_t i = 12; i < DSP_FIRMWARE_SIZE - 4; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    img[i] = static_cast<U8>(x >> 11);
  }
  const U32 sum = dsp_firmware_checksum(img.data(), DSP_FIRMWARE_SIZE - 4);
  for (std::size_t i = 0; i < 4; ++i) img[DSP_FIRMWARE_SIZE - 4 + i] = static_cast<U8>(sum >> (8 * i));
  return img;
}

// TRUE when the bytes are a whole image of this format.
constexpr bool dsp_firmware_valid(const U8* p, std::size_t n) {
  if (n != DSP_FIRMWARE_SIZE) return false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (p[i] != static_cast<U8>(DSP_FIRMWARE_MAGIC[i])) return false;
  }
  const U32 size = static_cast<U32>(p[8]) | (static_cast<U32>(p[9]) << 8) | (static_cast<U32>(p[10]) << 16) |
                   (static_cast<U32>(p[11]) << 24);
  if (size != DSP_FIRMWARE_SIZE) return false;
  const U32 stored = static_cast<U32>(p[n - 4]) | (static_cast<U32>(p[n - 3]) << 8) |
                     (static_cast<U32>(p[n - 2]) << 16) | (static_cast<U32>(p[n - 1]) << 24);
  return stored == dsp_firmware_checksum(p, n - 4);
}

}  // namespace board
