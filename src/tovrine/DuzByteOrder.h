// Byte order of the chart's fixed records. A record is the little-endian byte
// image of a plain structure; its `kLayout` names the width of each field in
// order ('1', '2', '4', '8'; 'g' for a 16-byte identity kept in file order),
// padding as '1's. On a big-endian host each field is turned around after a
// read (and the presets before it, so that a short read keeps them); on a
// little-endian host nothing is done.
#pragma once

#include "tovrine/DuzTypes.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace DuzLib {

namespace ByteOrder {

constexpr std::size_t FieldWidth(char c) {
  switch (c) {
    case '1': return 1;
    case '2': return 2;
    case '4': return 4;
    case '8': return 8;
    case 'g': return 16;
    default: return 0;
  }
}

// The bytes a layout covers, or 0 for a layout with an unknown letter.
constexpr std::size_t LayoutSize(std::string_view layout) {
  std::size_t n = 0;
  for (const char c : layout) {
    if (FieldWidth(c) == 0) return 0;
    n += FieldWidth(c);
  }
  return n;
}

// True when every field sits at a multiple of its own width (a 16-byte
// identity is a row of bytes and may sit anywhere).
constexpr bool LayoutAligned(std::string_view layout) {
  std::size_t at = 0;
  for (const char c : layout) {
    const std::size_t w = FieldWidth(c);
    if (c != 'g' && at % w != 0) return false;
    at += w;
  }
  return true;
}

// Turns every field of the record around, whatever the host.
template <typename T>
void SwapFields(T& record) {
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(LayoutSize(T::kLayout) == sizeof(T), "the layout must cover the record");
  auto* bytes = reinterpret_cast<unsigned char*>(&record);
  std::size_t at = 0;
  for (const char c : std::string_view(T::kLayout)) {
    const std::size_t w = FieldWidth(c);
    if (c != 'g') std::reverse(bytes + at, bytes + at + w);
    at += w;
  }
}

// Between the little-endian image and the host's fields (its own inverse).
template <typename T>
void LittleToHost(T& record) {
  if constexpr (std::endian::native == std::endian::big) SwapFields(record);
  else (void)record;
}

// An unsigned little-endian integer of `width` bytes.
inline UInt64 LoadLittle(const unsigned char* p, std::size_t width) {
  UInt64 v = 0;
  for (std::size_t i = width; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

}  // namespace ByteOrder

// Records declare their on-disk size with this: checked against sizeof, the
// layout and the natural alignment of every field.
#define DUZ_RECORD_SIZE(Type, Size)                                                       \
  static_assert(sizeof(Type) == (Size), #Type " has its on-disk size");                 \
  static_assert(::DuzLib::ByteOrder::LayoutSize(Type::kLayout) == (Size), #Type " layout"); \
  static_assert(::DuzLib::ByteOrder::LayoutAligned(Type::kLayout), #Type " alignment");  \
  static_assert(std::is_trivially_copyable_v<Type> && std::is_standard_layout_v<Type>)

}  // namespace DuzLib
