// The TrueType text engine: anti-aliased text of the unit's three faces
// (Latin bold, Latin regular, the Unicode face), rendered and cached by
// FreeType, laid out with the faces' kerning and blended into RGB565 bitmaps.
//
// Texts are zero-terminated bytes in the selected code page, except while the
// current language is a Unicode language (U_WSTRING_bIsUnicodeLanguage):
// then they are big-endian 16-bit units ending in a zero unit, looked up in
// the Unicode face whatever font is passed (callers pass an arialuni font).
//
// Layout: the pen starts at the anchor's x. A space (0x20, and 0x3000 in wide
// texts) adds u32Height / 2 and breaks kerning; a character without glyph
// adds nothing; a glyph adds its kerning with the previous glyph, then its
// bitmap width + u32Height / 64 + 1 (the FreeType advance and bearing are not
// used).
//
// Every FreeType access holds mutex RES_TRUETYPE_FONT (recursive).
#pragma once

#include <array>

#include <freetype/freetype.h>
#include <freetype/ftcache.h>

#include "graphics/g_font_def.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"

inline constexpr int G_TRUETYPE_SLOTS = 162;  // nominal sizes 0..161

// One compiled-in face: its bytes and, once opened, its FreeType face.
struct FontFaceDescriptor {
  const U8* pData;
  long nSize;
  FT_Face face;  // opened by the face requester; never released
};

// FreeType's description of one face at one nominal size.
struct FontInfo {
  FTC_ScalerRec scaler;
  FTC_ImageTypeRec imageType;
};

// Pixel size (pixels per em) of slot i: floor(i x 60 / 44).
extern const std::array<S32, G_TRUETYPE_SLOTS> s_s32Heights;
// Nominal size of slot i: i.
extern const std::array<S32, G_TRUETYPE_SLOTS> s_s32Sizes;
// Filled by G_TRUETYPE_bInit: row 0 Latin bold, row 1 Latin regular; the
// Unicode face (loaded on models that are not domestic).
extern FONT_DEF myriad_pro_fonts[2][G_TRUETYPE_SLOTS];
extern FONT_DEF arialuni_fonts[1][G_TRUETYPE_SLOTS];
// Width of the digit 0 per style row (0 bold, 1 regular, 2 bold again) and
// nominal size, in the text form of the language current at initialisation.
extern int s_s32FixedWidths[3][256];

// Loads the faces, creates the FreeType library and caches, fills the font
// tables; TRUE when the FreeType calls succeeded.
BOOLEAN G_TRUETYPE_bInit();
// The cache manager's face requester.
FT_Error G_TRUETYPE_FaceRequester(FTC_FaceID face_id, FT_Library library, FT_Pointer request_data, FT_Face* aface);
// Charmap for byte texts: 1 or 2 as given, anything else 0 (code page 0).
// Set to 1 for Croatian, Russian and Bulgarian, 0 for the other languages.
void G_TRUETYPE_vSelectFontSet(int nSelectSet);
// ASCII mode: byte texts are looked up in the Latin bold face's Unicode
// charmap instead of the selected code page.
void G_TRUETYPE_vSetASCIIMode(BOOLEAN bASCII);
// Advance width of a text in pixels (it includes the gap after the last glyph).
U32 G_TRUETYPE_M_u32GetWidth(const char* pText, const FONT_DEF* pFontPtr);
// Draws a text with its baseline starting at the anchor (y up). Nothing is
// drawn, and the anchor is kept, when the anchor's x lies outside the clip
// rectangle or the bitmap. A glyph that would leave the bitmap at the bottom
// or the top stops the text there. Glyph pixels are clipped to the clip
// rectangle and to the bitmap; the pen advances over clipped glyphs. While
// moving is on (the default) the anchor's x becomes the pen position after
// the text.
void G_TRUETYPE_M_vPut(BITMAP* pBmp, const char* pText, POINT* pAnchor, COLOR colorText, const FONT_DEF* pFontPtr);
// The text put at each anchor in turn with its colour, as that many
// G_TRUETYPE_M_vPut inside one G_TRUETYPE_TEXT_BATCH would put it (each
// anchor moves as that put moves it), with the engine's lock taken and the
// text looked up once.
void G_TRUETYPE_M_vPutCopies(BITMAP* pBmp, const char* pText, POINT* pAnchors, const COLOR* pColours, U32 u32Copies,
                             const FONT_DEF* pFontPtr);
// While one lives on a thread, the texts that thread puts with
// G_TRUETYPE_M_vPut are kept and drawn together when the last one ends, as
// they would have been drawn one after the other: an outline's four copies
// and its fill are then blended in one pass. Nothing but G_TRUETYPE_M_vPut
// may draw on the thread meanwhile (the anchors move at once, as ever).
// Meanwhile the last width the thread measured with G_TRUETYPE_M_u32GetWidth
// is kept: the same text in the same font and text form is not measured
// again.
class G_TRUETYPE_TEXT_BATCH {
 public:
  G_TRUETYPE_TEXT_BATCH();
  ~G_TRUETYPE_TEXT_BATCH();
  G_TRUETYPE_TEXT_BATCH(const G_TRUETYPE_TEXT_BATCH&) = delete;
  G_TRUETYPE_TEXT_BATCH& operator=(const G_TRUETYPE_TEXT_BATCH&) = delete;
};

// ---- Text by nominal size and style, rotated text, fixed-width numbers ----

// The font of a nominal size (1..161) and style (1 regular, else bold); the
// Unicode face in a Unicode language; nullptr outside 1..161.
const FONT_DEF* G_TRUETYPE_pFontOf(U32 u32Size, U32 u32FontStyle);
U32 G_TRUETYPE_u32GetWidth(const char* pText, U32 u32Size, U32 u32FontStyle);
// Draws without moving the anchor; in a Unicode language sizes above 130
// draw at 130.
void G_TRUETYPE_vPut(BITMAP* pBmp, const char* pText, POINT* pAnchor, COLOR colorText, U32 u32Height, U32 u32FontStyle);
// A byte text rendered into a temporary RGBA picture (baseline on picture row
// 32, the start of the baseline at picture point (0, 32)) and drawn turned by
// dRotateAngle radians (counter-clockwise for a positive angle) about the
// picture point (centre.x, centre.y + 32), which lands on the anchor.
void G_TRUETYPE_M_vPutRotated(BITMAP* pBmp, const char* pText, POINT* pptAnchor, COLOR colorText,
                              const FONT_DEF* pFontPtr, const POINT* pptRotateCenter, double dRotateAngle);
// The pictures of the turned texts last drawn are kept, at most this many
// (and at most 1 MiB of them), and made again after the engine starts again.
inline constexpr U32 G_TRUETYPE_KEPT_ROTATED_TEXTS = 256;
U32 G_TRUETYPE_u32KeptRotatedTextsForTests();
void G_TRUETYPE_vPutRotated(BITMAP* pBmp, const char* pText, const POINT* pptAnchor, const POINT* pptRotateCenter,
                            double dRotateAngle, COLOR colorText, U32 u32Height, U32 u32FontStyle);
// Rotated text with an optional one-pixel outline (diagonal neighbours of
// every covered pixel) and background box. The pen starts at x = 2 and the
// baseline lies on picture row 34.
void vDrawRotateText(BITMAP* pBmp, const char* pText, POINT* pptAnchor, COLOR colorText, const FONT_DEF* pFontPtr,
                     const POINT* pptRotateCenter, double dRotateAngle, int s32OutLineThickness, COLOR cOutLineColor,
                     BOOLEAN bHasBackGround, COLOR cBackGroundColor);
// A rotated depth such as 12.5: the point is neither drawn nor advanced
// over; the characters after it use the decimal font, 6 rows lower.
void vDrawRotateDepth(BITMAP* pBmp, const char* pText, POINT* pptAnchor, COLOR colorText, const FONT_DEF* pFontPtr,
                      const FONT_DEF* pDecimalFontPtr, const POINT* pptRotateCenter, double dRotateAngle,
                      int s32OutLineThickness, COLOR cOutLineColor, BOOLEAN bHasBackGround, COLOR cBackGroundColor);
// A number whose digits, '/' and '-' advance by the fixed digit width FW(s)
// and whose decimals (after a '.') use size floor(0.7 x s); the point
// advances FW(0.7 s) / 2. The anchor is not moved.
void G_TRUETYPE_vPutNumWidthFixed(BITMAP* pBmp, const char* pText, POINT* pAnchor, COLOR colorText, U32 u32Height,
                                  U32 u32FontStyle);
U32 G_TRUETYPE_u32GetWidthNumWidthFixed(const char* pText, U32 u32Height, U32 u32FontStyle);

// Tests only: releases FreeType and clears the tables and flags, so that
// G_TRUETYPE_bInit can run again (for another model or language).
void G_TRUETYPE_vResetForTests();
// Tests only: the bytes the composed batches of texts hold (at most 4 MiB
// and one more composite).
U32 G_TRUETYPE_u32CompositeBytesForTests();
// Tests only: whether the text in the font holds a composition of puts.
BOOLEAN G_TRUETYPE_bComposedForTests(const char* pText, const FONT_DEF* pFontPtr);
// Tests only: how many blocks FreeType has allocated so far.
U32 G_TRUETYPE_u32FreeTypeAllocationsForTests();
// Tests only: how many blocks FreeType holds now.
S32 G_TRUETYPE_s32FreeTypeLiveBlocksForTests();
// Tests only: the FreeType face opened for face 0..2 (nullptr when not loaded).
FT_Face G_TRUETYPE_faceForTests(int nFace);
