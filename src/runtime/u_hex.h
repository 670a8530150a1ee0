// Bytes to hexadecimal text and back.
#pragma once

#include "runtime/types.h"

// Writes 2 × u32Count characters, each byte as its high and then its low
// nibble in "0"-"9" and upper-case "A"-"F"; no terminator.
void U_HEX_v2ASCII(const U8* u8Input, U8* u8Output, U32 u32Count);

// Reads 2 × u32Count characters into u32Count bytes, the first of each pair
// giving the high nibble. A character up to "9" counts as its value above
// "0", any other as its upper-case letter's value above "A" plus 10. Nothing
// is validated: the caller checks the text.
void U_HEX_v2Hex(const U8* pInput, U8* pOutput, U32 u32Count);
