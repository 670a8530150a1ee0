/*
 * Converts text both ways by searching Unicode_Table_Hex from its first row for every character.
 * The language picks a font set, the font set picks a column of the table, and both converters
 * share that choice through column_of. Nothing is kept between calls, and the caller owns both
 * buffers.
 */
#include "ui/u_unicode.h"

#include <cstring>

#include "fonts/code_pages.h"

const FONT_SET g_eFontSet[LANGUAGE_COUNT] = {
    FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1,  // 0-6
    FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1,  // 7-13
    FONT_SET_1,                                                                          // 14 Czech
    FONT_SET_2, FONT_SET_2, FONT_SET_2,                                                  // Croatian, Russian, Bulgarian
    FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1,                                      // 18-21
    FONT_SET_3,                                                                          // Japanese
    FONT_SET_4, FONT_SET_4, FONT_SET_4, FONT_SET_4,                                      // 23-26
};

namespace {

// The column of the language, or -1 when it has none.
int column_of(U32 u32Language) {
  // This test must come before the lookup, which would otherwise read past the end of g_eFontSet.
  if (u32Language >= LANGUAGE_COUNT) return -1;
  const FONT_SET set = g_eFontSet[u32Language];
  if (set == FONT_SET_1) return 0;
  if (set == FONT_SET_2) return 1;
  return -1;
}

}  // namespace

void U_UNICODE_vFromQV(UCHAR16* uStr, const char* text, int nMaxLen, U32 u32Language) {
  if (nMaxLen < 1) return;  // no room even for the ending value
  uStr[0] = 0;
  const int col = column_of(u32Language);
  if (col < 0 || nMaxLen < 2 || text == nullptr) return;
  int n = 0;
  for (; n < nMaxLen - 1 && text[n] != 0; ++n) {
    // Where char is signed, a byte such as 0xE9 would be negative and match no row without this
    // cast.
    const U8 c = static_cast<U8>(text[n]);
    UCHAR16 value = 0x002E;
    for (const UNICODE_TABLE_ENTRY& row : Unicode_Table_Hex) {
      if (row.charMap[col] == c) {
        value = row.uniValue;
        break;
      }
    }
    uStr[n] = value;
  }
  uStr[n] = 0;
}

void U_UNICODE_vToQV(char* text, const UCHAR16* uStr, int nMaxLen, U32 u32Language) {
  const int col = column_of(u32Language);
  int out = 0;
  if (col >= 0 && nMaxLen >= 2 && uStr != nullptr) {
    for (int i = 0; uStr[i] != 0 && out < nMaxLen - 1; ++i) {
      for (const UNICODE_TABLE_ENTRY& row : Unicode_Table_Hex) {
        // A zero in the column means the row has no byte for this font set; storing it would end
        // the text early.
        if (row.uniValue == uStr[i] && row.charMap[col] != 0) {
          text[out++] = static_cast<char>(row.charMap[col]);
          break;
        }
      }
    }
  }
  if (out == 0) {
    // "U-ERR" needs six bytes; a smaller buffer gets what fits.
    if (nMaxLen >= 6) {
      std::strcpy(text, "U-ERR");
    } else if (nMaxLen >= 1) {
      // With nMaxLen 4 this copies "U-E", and the zero byte goes into text[3].
      std::memcpy(text, "U-ERR", static_cast<std::size_t>(nMaxLen - 1));
      text[nMaxLen - 1] = 0;
    }
    return;
  }
  text[out] = 0;
}
