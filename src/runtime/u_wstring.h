// Wide-text helpers: the process-wide choice between narrow texts (bytes) and
// wide texts (big-endian 16-bit units ending in a zero unit), which holds
// while the current language is one of the five Unicode languages.
//
// Only what the text engine needs is here so far: the flag and the length.
// The copies, joins, comparisons, searches and the template filler of the
// wide-text helpers join this module when the user-interface framework does.
#pragma once

#include "runtime/types.h"

// Sets the flag from the current language: TRUE for Japanese, Korean, the two
// Chinese and English-Unicode (languages 22 to 26). The menu task calls it at
// start and whenever the language setting changes.
void U_WSTRING_vUpdateCurrentLanguage();
// The flag as last set (FALSE until the first update).
BOOLEAN U_WSTRING_bIsUnicodeLanguage();
// Narrow (flag FALSE and not forced): strlen. Wide: the bytes before the
// first zero unit (two per unit).
U32 U_WSTRING_u32w_strlen(const char* pUniStr, BOOLEAN bForceUnicode);
