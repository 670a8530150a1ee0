#include "runtime/ccittcrc.h"

U16 ccittcrc_Calculate(const U8* data, U16 length) { return ccittcrc_Update(data, length, 0xFFFF); }

U16 ccittcrc_Update(const U8* data, U16 length, U16 crc) {
  if (data == nullptr) {
    return crc;
  }
  // The shifts below do the work of one table lookup per byte.
  unsigned reg = crc;
  for (U16 i = 0; i < length; ++i) {
    reg = ((reg >> 8) | (reg << 8)) & 0xFFFFu;
    reg ^= data[i];
    reg ^= (reg & 0xFFu) >> 4;
    reg = (reg ^ (reg << 12)) & 0xFFFFu;
    reg = (reg ^ ((reg & 0xFFu) << 5)) & 0xFFFFu;
  }
  return static_cast<U16>(reg);
}
