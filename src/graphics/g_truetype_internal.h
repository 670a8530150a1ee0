// Shared state and helpers of the text engine's two files (horizontal text,
// and text by size, rotated and fixed-width). Everything here is used with
// RES_TRUETYPE_FONT held.
#pragma once

#include <atomic>

#include "graphics/g_truetype.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

namespace g_tt {

extern FontFaceDescriptor s_FontFaceDesciptor[3];
extern FontInfo s_FontInfo[3][G_TRUETYPE_SLOTS];
extern FTC_Manager s_ftc_Manager;
extern FTC_SBitCache s_sbits_cache;
extern FTC_ImageCache s_image_cache;
extern FTC_CMapCache s_cmap_cache;
// Plain flags of the engine, set by the language and dialog code.
extern std::atomic<int> s_nCharmap;
extern std::atomic<BOOLEAN> s_bASCII;
extern std::atomic<BOOLEAN> s_bMove;
// Counts the glyph runs' forgettings (every start of the engine among them).
extern std::atomic<U64> s_u64RunsForgotten;

// The engine's state is used under RES_TRUETYPE_FONT (MutexGuard; the mutex
// is recursive).

inline const FontInfo* info(const FONT_DEF* f) { return reinterpret_cast<const FontInfo*>(f->pu8TTFdata); }
// The size of the font, activated on its face; nullptr on failure (or for a
// font that is not one of the engine's).
FT_Size lookup_size(const FONT_DEF* f);
// Glyph of a byte in the font's face through the selected code page, or, in
// ASCII mode when bAsciiHonoured, in the Latin bold face's Unicode charmap.
FT_UInt glyph_of_byte(const FONT_DEF* f, U8 c, bool bAsciiHonoured);
// Glyph of a 16-bit unit in the Unicode face.
FT_UInt glyph_of_unit(U16 u);
// Kerning between two glyphs on the size's face, whole pixels rounded down.
S32 kern(FT_Size size, FT_UInt prev, FT_UInt glyph);
// A glyph's 8-bit coverage bitmap: rows top down, `top` rows above the baseline.
struct GLYPH_BITMAP {
  S32 width;
  S32 height;
  S32 pitch;
  S32 top;
  const U8* buffer;  // nullptr for an empty bitmap
};
// The glyph's bitmap in the font: from the small-bitmap cache up to 96 pixels
// per em (nominal size 70), from FreeType's image cache above, where glyphs
// outgrow small bitmaps (127 pixels above the baseline or in advance). False
// when there is none.
bool glyph_bitmap(const FONT_DEF* f, FT_UInt glyph, GLYPH_BITMAP* out);

}  // namespace g_tt
