// The board's assembly support: byte-order swap, the fast forward block copy
// used for every bulk copy, and the two base-36 digit conversions with which
// the settings store names its slots.
#pragma once

#include "runtime/types.h"

// The value with its four bytes in reverse order (a 16-bit value comes back
// in the upper half).
U32 DD_UTIL_EndianSwap(U32 u32Value);

// Copies n bytes forward from src to dest and returns dest. The ranges must
// not overlap. A count of 0 or below copies nothing.
void* DD_UTIL_Memcpy(void* dest, const void* src, int n);

// The value of a base-36 digit: only the low 7 bits of the character count;
// "0"-"9" give 0 to 9, "A"-"Z" 10 to 35, any other character (lower case
// included) 0.
U32 DD_UTIL_XlatCapNumeric(char cDigit);

// The base-36 digit of a value: 0 to 9 give "0"-"9", 10 to 35 "A"-"Z".
char DD_UTIL_FormCapNumeric(U32 u32Value);
