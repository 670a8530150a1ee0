/*
 * Converts bytes to hexadecimal text through a digit table, and back through character arithmetic.
 */
#include "runtime/u_hex.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Lower case is folded first, so 'f' and 'F' both give 15. The result is not limited to four bits:
// 'G' gives 16.
unsigned nibble_of(U8 c) {
  if (c <= '9') {
    return static_cast<unsigned>(c - '0');
  }
  const U8 upper = (c >= 'a' && c <= 'z') ? static_cast<U8>(c - ('a' - 'A')) : c;
  return static_cast<unsigned>(upper - 'A' + 10);
}

}  // namespace

void U_HEX_v2ASCII(const U8* u8Input, U8* u8Output, U32 u32Count) {
  if (u8Input == nullptr || u8Output == nullptr) {
    return;
  }
  // The output needs its own buffer, since the first byte's two characters would overwrite the
  // second input byte.
  for (U32 i = 0; i < u32Count; ++i) {
    u8Output[2 * i] = static_cast<U8>(kDigits[u8Input[i] >> 4]);
    u8Output[2 * i + 1] = static_cast<U8>(kDigits[u8Input[i] & 0x0F]);
  }
}

void U_HEX_v2Hex(const U8* pInput, U8* pOutput, U32 u32Count) {
  if (pInput == nullptr || pOutput == nullptr) {
    return;
  }
  for (U32 i = 0; i < u32Count; ++i) {
    // Out-of-range characters wrap within the byte, as unchecked digits do.
    pOutput[i] = static_cast<U8>((nibble_of(pInput[2 * i]) << 4) | nibble_of(pInput[2 * i + 1]));
  }
}
