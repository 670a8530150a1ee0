/*
 * Computes a 32-bit CRC over words through a table built at compile time; the caller carries the
 * register from one call to the next.
 */
#include "runtime/u_crcst.h"

#include <array>

namespace {

constexpr std::array<U32, 256> make_crc_table() {
  std::array<U32, 256> table{};
  for (U32 i = 0; i < 256; ++i) {
    U32 reg = i << 24;
    for (int bit = 0; bit < 8; ++bit) {
      reg = (reg & 0x80000000u) ? ((reg << 1) ^ 0x04C11DB7u) : (reg << 1);
    }
    table[i] = reg;
  }
  return table;
}

constexpr std::array<U32, 256> s_au32CrcTable = make_crc_table();
static_assert(s_au32CrcTable[1] == 0x04C11DB7u && s_au32CrcTable[255] == 0xB1F740B4u);

}  // namespace

U32 U_CRCST_u32Calc(U32 u32Crc, U32* pu32Data, int nLen) {
  if (pu32Data == nullptr) {
    return u32Crc;
  }
  for (int i = 0; i < nLen; ++i) {
    const U32 word = pu32Data[i];
    for (int shift = 24; shift >= 0; shift -= 8) {
      const U32 byte = (word >> shift) & 0xFFu;
      // The byte is XORed into the register's top before the lookup, so no trailing zero bytes are
      // needed. From 0, the single word 1 gives 0x04C11DB7.
      u32Crc = s_au32CrcTable[(u32Crc ^ (byte << 24)) >> 24] ^ (u32Crc << 8);
    }
  }
  return u32Crc;
}
