// Nibble run-length code: a stream of 4-bit units, the high nibble of each
// byte first.
//  1. The first nibble is the escape marker M.
//  2. A nibble other than M stands for itself, once.
//  3. M is followed by a count nibble c; when c >= 8 a second nibble n follows
//     and the count is (c - 8) x 16 + n, otherwise it is c.
//  4. A count of 0, 1 or 2 stands for M itself, count + 1 times.
//  5. Otherwise the value nibble v follows: v, count + 1 times (4 to 128).
#pragma once

#include "runtime/types.h"

// Decoder state of one stream.
typedef struct tag_NIBBLE_RLE_STATE {
  const U8* pu8Data;    // the byte holding the next nibble
  U32 u32BytesLeft;     // bytes of the code from pu8Data on
  BOOLEAN bHighNibble;  // the next nibble is that byte's high half
  BOOLEAN bTruncated;   // the code ended before a value was complete
  U8 u8Marker;          // the stream's escape nibble
  U8 u8Nibble;          // the value being repeated
  int nRepeat;          // repetitions still to deliver
} NIBBLE_RLE_STATE;

// The length of a code that is not recorded: built into the unit by its own
// generator, which proves each code against its picture.
inline constexpr U32 U_RLE_NIBBLE_UNRECORDED = 0xFFFFFFFFu;

// A code of u32CodeBytes bytes. Marker = high nibble of the first byte; the
// next nibble is its low half. An empty code is truncated from the start.
void U_RLE_NIBBLE_vInit(NIBBLE_RLE_STATE* pState, const U8* pu8Data, U32 u32CodeBytes);
// The next decoded value; 0 (and bTruncated set) once the code has run out,
// never a byte beyond it.
U8 U_RLE_NIBBLE_u8GetNext(NIBBLE_RLE_STATE* pState);
// Codes the 2 x nLength nibbles of pu8Long into pu8Short: the length of the
// code in bytes, or -1 when it would not be shorter than the input (pu8Short
// may then be partly written; it must hold nLength bytes). nLength 0 gives 1.
int U_RLE_NIBBLE_nCompress(const U8* pu8Long, U8* pu8Short, int nLength);
// TRUE when pu8Short (a code of nCompress's length for these nibbles)
// decodes to exactly the 2 x nLength nibbles of pu8Long.
BOOLEAN U_RLE_NIBBLE_bVerify(const U8* pu8Long, const U8* pu8Short, int nLength);
// Decodes nLength bytes (two nibbles each, the first into the high half) from
// a code of u32CodeBytes bytes. FALSE when the code ran out first (the bytes
// past its end are 0).
BOOLEAN U_RLE_NIBBLE_bDecompress(U8* pu8Long, const U8* pu8Short, U32 u32CodeBytes, int nLength);
