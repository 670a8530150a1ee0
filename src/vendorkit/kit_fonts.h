// The glyphs of the kit's six bitmap fonts, generated at build time from
// DejaVu Sans (tools/fonts/make_kit_fonts.py): the printable ASCII
// characters 0x20 to 0x7E, each `cell_height` rows of (cell_width + 7) / 8
// bytes, the leftmost pixel in the high bit, the top row first.
#pragma once

#include "runtime/types.h"

inline constexpr U32 KIT_FONT_FIRST_CHAR = 0x20;
inline constexpr U32 KIT_FONT_LAST_CHAR = 0x7E;
inline constexpr U32 KIT_FONT_CHARS = KIT_FONT_LAST_CHAR - KIT_FONT_FIRST_CHAR + 1;

constexpr U32 KIT_FONT_BYTES(U32 width, U32 height) { return (width + 7) / 8 * height * KIT_FONT_CHARS; }

extern const U8 g_KIT_FONT_Vendor06x09[KIT_FONT_BYTES(6, 9)];
extern const U8 g_KIT_FONT_Vendor06x11[KIT_FONT_BYTES(6, 11)];
extern const U8 g_KIT_FONT_Vendor09x15[KIT_FONT_BYTES(9, 15)];
extern const U8 g_KIT_FONT_Vendor12x17_OldEy[KIT_FONT_BYTES(12, 17)];
extern const U8 g_KIT_FONT_Vendor12x21_OldEy[KIT_FONT_BYTES(12, 21)];
extern const U8 g_KIT_FONT_Vendor18x29_OldEy[KIT_FONT_BYTES(18, 29)];
