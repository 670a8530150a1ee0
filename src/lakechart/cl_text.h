// Texts of the lake-chart pictures, drawn with the bitmap fonts a card
// carries: "fonts.txt" in the card folder names one font image file per size
// (lines "18,f18.bin"); a font image file holds the glyphs of the printable
// ASCII characters as 8-bit masks (byte 0 ink), bottom row first.
//
// Font image file, 32-bit little-endian numbers: L (bytes after it), n, n
// glyph records of four S32 (code, offset from the file's start, width,
// height), then the masks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lakechart/chartlib.h"

struct BmBitmap;

inline constexpr int FONT_NAME_BYTES = 128;
inline constexpr int GLYPH_SLOTS = 97;     // slot 0 for codes outside 32..127, then 32..127
inline constexpr int GLYPH_RECORD_BYTES = 16;

struct FontListEntry {
  std::int32_t size;
  char name[FONT_NAME_BYTES];
};

struct GlyphEntry {
  std::int32_t code;    // 0: no glyph in this slot
  std::int32_t offset;  // of the mask in the glyph data
  std::int32_t width;   // pixels, also the advance
  std::int32_t height;  // rows
};

struct TextImages {
  FontListEntry* pFontList;
  int nFontCount;
  unsigned char ucCurrentSize;  // 0 after set-up
  unsigned char* pGlyphData;    // masks of the current size
  GlyphEntry glyphs[GLYPH_SLOTS];
};

// Reads folder + "fonts.txt", then loads `size`.
ClError TextImagesInit(TextImages* ti, const char* folder, int size);
ClError TextChangeFontSize(TextImages* ti, const char* folder, int size);
CL_BOOL TextImagesAreValid(const TextImages* ti);
void TextImagesDestroy(TextImages* ti);
// Draws `length` bytes of `text` (LF starts a line) around (x, y), y counted
// from the bitmap's top, turned by `angle` degrees about that anchor; colours
// packed (red bits 0-7, green 8-15, blue 16-23), haloColor 0 for no halo.
// The ninth argument is not used. The result means nothing.
int TextRender(TextImages* ti, BmBitmap* bm, const char* text, int length, CL_BOOL bCentre, int x, int y, int angle,
               int unused, int color, int haloColor);
// The glyphs of `text` in `colorIndex` with the block's top-left corner at
// (penX, penY) and the rotation centre (x0, y0), rows counted from the bottom.
void DrawText(const TextImages* ti, int x0, int y0, BmBitmap* bm, int penX, int penY, int angle, const char* text,
              int length, unsigned char colorIndex);

// The parsers under the file reads, bytes in:
// the list file's text (NUL-terminated, cut at its LFs in place) into the
// record's font list;
ClError TextParseFontList(TextImages* ti, char* text);
// the L bytes of a font image file after its length field into the record's
// glyph table and glyph data. A font whose records or masks leave the bytes
// is refused with clError_FontFileInvalid.
ClError TextParseFontImage(TextImages* ti, const unsigned char* bytes, int L);
