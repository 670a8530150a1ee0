/*
 * Computes a 16-bit CRC one byte at a time through a table built at compile time. Both feeding
 * functions take the register from the caller's variable or start it at 0, run their bytes through
 * the single-byte step and store it back, so a message can be fed in pieces.
 */
#include "runtime/u_crc16.h"

#include <array>

namespace {

// Entry i: the register after shifting i, placed in the high byte, through
// eight steps of the polynomial 0x1021.
constexpr std::array<U16, 256> make_crc_table() {
  std::array<U16, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned reg = i << 8;
    for (int bit = 0; bit < 8; ++bit) {
      reg = (reg & 0x8000u) ? ((reg << 1) ^ 0x1021u) : (reg << 1);
    }
    table[i] = static_cast<U16>(reg);
  }
  return table;
}

constexpr std::array<U16, 256> s_CRCTab = make_crc_table();
static_assert(s_CRCTab[1] == 0x1021 && s_CRCTab[255] == 0x1EF0);

}  // namespace

U16 U_CRC16_u16CrcByte(U8 u8_DataByte, U16 u16_Crc) {
  // The byte pushed out at the top selects the table entry while the new byte fills the low end.
  // From 0, feeding 0x61 gives 0x0061.
  return static_cast<U16>(((u16_Crc << 8) | u8_DataByte) ^ s_CRCTab[u16_Crc >> 8]);
}

void U_CRC16_vCrc16(U16* u16_Crc, U8* u8_DataPtr, U16 u16_NumberBytes, BOOLEAN bInitCrcFlag) {
  if (u16_Crc == nullptr) {
    return;
  }
  U16 crc = bInitCrcFlag ? 0 : *u16_Crc;
  if (u8_DataPtr != nullptr) {
    for (U16 i = 0; i < u16_NumberBytes; ++i) {
      crc = U_CRC16_u16CrcByte(u8_DataPtr[i], crc);
    }
  }
  *u16_Crc = crc;
}

void U_CRC16_vCrcU16HighLow(U16* u16_Crc, U16* u16_DataPtr, BOOLEAN bInitCrcFlag) {
  if (u16_Crc == nullptr || u16_DataPtr == nullptr) {
    return;
  }
  U16 crc = bInitCrcFlag ? 0 : *u16_Crc;
  crc = U_CRC16_u16CrcByte(static_cast<U8>(*u16_DataPtr >> 8), crc);
  crc = U_CRC16_u16CrcByte(static_cast<U8>(*u16_DataPtr & 0xFF), crc);
  *u16_Crc = crc;
}
