// The word-wise 32-bit CRC: polynomial 0x04C11DB7, most significant bit first
// (not reflected), no initial or final inversion: the caller supplies the
// start value and takes the register as it comes.
#pragma once

#include "runtime/types.h"

// Continues the CRC from u32Crc over nLen 32-bit words, each fed from its most
// significant byte to its least. nLen 0 (or below) returns u32Crc.
U32 U_CRCST_u32Calc(U32 u32Crc, U32* pu32Data, int nLen);
