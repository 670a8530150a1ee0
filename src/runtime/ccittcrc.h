// The table-free 16-bit CCITT CRC (polynomial 0x1021). Started at 0xFFFF it is
// the CRC-16/CCITT-FALSE of the data: 0x514A over "abc".
#pragma once

#include "runtime/types.h"

// The CRC of length bytes, starting at 0xFFFF (length 0 gives 0xFFFF).
U16 ccittcrc_Calculate(const U8* data, U16 length);

// Continues crc over length more bytes (length 0 returns crc unchanged).
U16 ccittcrc_Update(const U8* data, U16 length, U16 crc);
