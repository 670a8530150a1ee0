// The engine's integer names, used by every record and interface.
#pragma once

#include <cstdint>

namespace DuzLib {

using byte = std::uint8_t;
using sbyte = std::int8_t;
using Int16 = std::int16_t;
using UInt16 = std::uint16_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;

}  // namespace DuzLib

namespace DuzLib {

// An identity: 16 raw bytes kept in file order.
struct Guid {
  static constexpr char kLayout[] = "g";
  byte data[16];
};
static_assert(sizeof(Guid) == 16);

}  // namespace DuzLib
