// Converters between the code-page bytes of the unit's own fonts and Unicode
// values, through the unit's one code-page table (Unicode_Table_Hex, built
// from assets/fonts/code_pages.txt, the table the faces' single-byte charmaps
// are made from).
//
// Only the narrow languages have a column: font set 1 (page 0) for languages
// 0 to 14 and 18 to 21, font set 2 (page 1) for Croatian, Russian and
// Bulgarian. Japanese has font set 3 and the other wide languages font set 4,
// without a column.
#pragma once

#include "runtime/language.h"
#include "runtime/types.h"

typedef U16 UCHAR16;

enum FONT_SET : U32 {
  FONT_SET_1 = 0,
  FONT_SET_2 = 1,
  FONT_SET_3 = 2,
  FONT_SET_4 = 3,
};

// The font set of each language.
extern const FONT_SET g_eFontSet[LANGUAGE_COUNT];

// Code-page bytes of text (zero-terminated, at most nMaxLen - 1 of them) to
// Unicode values in uStr, ended by a zero value: the value of the first table
// row whose byte in the language's column is the byte, "." (0x002E) for a
// byte no row holds. An invalid language (above 26 or without a column), an
// empty text or nMaxLen < 2 gives an empty output.
void U_UNICODE_vFromQV(UCHAR16* uStr, const char* text, int nMaxLen, U32 u32Language);
// Unicode values (zero-ended) to code-page bytes: each value that a row holds
// in the language's column gives its byte, the others are dropped; at most
// nMaxLen - 1 bytes and a zero byte. "U-ERR" when the language is invalid,
// nMaxLen < 2, the input is empty or no byte was produced.
void U_UNICODE_vToQV(char* text, const UCHAR16* uStr, int nMaxLen, U32 u32Language);
