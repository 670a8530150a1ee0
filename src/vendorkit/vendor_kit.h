// The first pieces of our stand-in for the chart vendor's kit: the calls the
// platform set-up makes (colour palette, six bitmap fonts, patterns and
// bitmaps).
//
// The stand-in draws nothing yet. It accepts what the kit's callers give it
// and records it, so that the set-up can be checked and the chart drawing
// that comes later finds the palette and the fonts where the kit keeps them.
// Results follow the kit's convention: 0x80000000 is success; a value whose
// top four bits are 0 is an error.
#pragma once

#include <array>
#include <vector>

#include "runtime/types.h"

using ERRORCODE = U32;
inline constexpr ERRORCODE VENDOR_OK = 0x80000000u;
inline constexpr ERRORCODE VENDOR_ERR_ARGUMENT = 0x00000001u;

// A bitmap font of the kit: its cell size, name and glyphs (vendorkit/kit_fonts.h
// gives their layout: printable ASCII, one bit a pixel).
struct FONT {
  const char* name;
  U16 cell_width;
  U16 cell_height;
  const U8* glyphs;
};

inline constexpr int VENDOR_FONT_SLOTS = 6;

// The palette: the kit keeps the pointer (the colour table's chart section).
ERRORCODE gr_SetColorPalette(const COLOR* palette);
// Registers a font under an index 0 to 5.
ERRORCODE gr_AddFont(int index, const FONT* font);
// The six font initialisers: each fills the caller's FONT record.
void fnt_INIT_Vendor06x09(FONT* font);
void fnt_INIT_Vendor06x11(FONT* font);
void fnt_INIT_Vendor09x15(FONT* font);
void fnt_INIT_Vendor12x17_OldEy(FONT* font);
void fnt_INIT_Vendor12x21_OldEy(FONT* font);
void fnt_INIT_Vendor18x29_OldEy(FONT* font);
// Installs the kit's symbol and pattern bitmaps.
ERRORCODE plt_InstallPatternsAndBitmaps(void);
// Registers fill patterns under `id`: one-bit patterns of u32Width x
// u32Height pixels with u32RowBits bits a row, u32Bytes bytes of them.
ERRORCODE gr_InitPattern(U32 id, U32 u32Width, U32 u32Height, U32 u32RowBits, const U8* pData, U32 u32Bytes);
// Registers a small bitmap under `id`: 4-bit pixels, rows padded to whole
// bytes ((width * 4 + 7) / 8 bytes a row).
ERRORCODE gr_InitBitmap(U32 id, U32 u32Width, U32 u32Height, const U8* pData);

// The kit's part of the platform set-up, which the board reaches through its
// hooks: the chart palette (colour 148 of the colour table on; null when
// there is no colour table: the palette is left unset and one line logged),
// the six fonts under 0 to 5, then the patterns and bitmaps.
void VENDOR_KIT_vSetup(const COLOR* pChartPalette);

namespace vendor_kit {

// What the kit was given.
struct RECORD {
  const COLOR* palette = nullptr;
  std::array<const FONT*, VENDOR_FONT_SLOTS> fonts{};
  int fonts_added = 0;         // gr_AddFont calls accepted
  int patterns_installed = 0;  // plt_InstallPatternsAndBitmaps calls
  // gr_InitPattern and gr_InitBitmap calls in order: id, sizes, data bytes.
  struct IMAGE {
    bool pattern;
    U32 id;
    U32 a, b, c;  // pattern: width, height, row bits; bitmap: width, height, 0
    U32 bytes;
  };
  std::vector<IMAGE> images;
};

RECORD record();
void reset();
// Tests: gr_InitBitmap of this id fails (not 0x80000000) until reset.
void fail_bitmap(U32 id);

}  // namespace vendor_kit
