// XMODEM blocks as a sender on the line writes them, for the receiver's tests:
// the CRC computed bit by bit, independent of the table the module uses.
#pragma once

#include <vector>

#include "runtime/types.h"

namespace xmodem_test {

// The line's control bytes.
constexpr U8 SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;

// CRC-16/XMODEM, bit by bit.
inline U16 crc_xmodem(const std::vector<U8>& data) {
  U16 crc = 0;
  for (U8 b : data) {
    crc ^= static_cast<U16>(b << 8);
    for (int i = 0; i < 8; ++i)
      crc = (crc & 0x8000) ? static_cast<U16>((crc << 1) ^ 0x1021) : static_cast<U16>(crc << 1);
  }
  return crc;
}

// A block: lead byte (SOH or STX), number, its complement, the data and the
// CRC (spoilt when `good_crc` is false).
inline std::vector<U8> block(U8 lead, U8 number, const std::vector<U8>& data, bool good_crc = true) {
  std::vector<U8> out{lead, number, static_cast<U8>(~number)};
  out.insert(out.end(), data.begin(), data.end());
  U16 crc = crc_xmodem(data);
  if (!good_crc) crc ^= 0x0101;
  out.push_back(static_cast<U8>(crc >> 8));
  out.push_back(static_cast<U8>(crc & 0xFF));
  return out;
}

}  // namespace xmodem_test
