// Position text and heading arithmetic: latitudes and longitudes shown in the
// user's position format (readouts, info boxes, the cursor box, the
// navigation manager, the edit dialogs) and read back from an edit field;
// whole-degree headings added and subtracted with wrap-around.
//
// Text is narrow, or big-endian wide text (two bytes a character) in the
// wide-text languages. The degree mark is the byte 0xBA of the unit's code
// pages (U+00BA in wide text).
#pragma once

#include "runtime/h_database.h"
#include "runtime/types.h"

// Position formats (shared with the date and time formats). Any value other
// than F_DD_DDDDD and F_DD_MM_SS formats positions as F_DD_MM_MMM.
enum NAV_FORMAT_ENUM : U32 {
  F_MMDDYY = 0,
  F_DDMMYY = 1,
  F_YYMMDD = 2,
  F_12HOUR = 3,
  F_24HOUR = 4,
  F_DD_DDDDD = 5,
  F_DD_MM_MMM = 6,
  F_DD_MM_SS = 7,
};

enum INFO_POSITION_SPACING : U32 {
  IPS_NO_SPACE = 0,
  IPS_SPACE = 1,
};

inline constexpr char NAV_DEGREE_MARK = '\xBA';
// The longest position text with its terminator, in bytes: a letter of at
// most 4 bytes, a space and at most 30 characters of number, all wide.
inline constexpr U32 U_NAV_POSITION_TEXT_BYTES = 4 + 2 + 30 * 2 + 2;

// Writes the hemisphere letter (D_POSITION_LAT: N or S, any other type: E or
// W, in the language's phrase), a space with IPS_SPACE, and the number in the
// format. pText must hold U_NAV_POSITION_TEXT_BYTES.
void U_NAV_vFormatPosition(DATA_TYPE type, double value, char* pText, NAV_FORMAT_ENUM format, U32 language,
                           INFO_POSITION_SPACING spacing);
// Reads a position typed in an edit field: a letter, a space, then degrees
// with the degree mark, optionally minutes with "'" and seconds with '"'
// (every format is recognised). FALSE without storing when the second
// character is not a space; otherwise the value is stored, negated for S or
// W, and the result tells whether the letter was one of the two.
BOOLEAN U_NAV_bParsePosition(DATA_TYPE type, const char* pText, double* pValue, NAV_FORMAT_ENUM format, U32 language);

// h1 - h2 wrapped into -179..180.
S16 U_NAV_nHeadingDiff(U16 heading1, U16 heading2);
// heading + offset wrapped into 0..359.
U16 U_NAV_nHeadingSum(U16 heading, S16 offset);
