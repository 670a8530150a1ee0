// The font and string facade: what the rest of the unit uses to draw and
// measure texts and to ask a font's heights. Hides the two text forms (bytes,
// or wide texts in the Unicode languages), adds outlined text and the
// waypoint-icon prefix of wide waypoint names.
#pragma once

#include "graphics/g_font_def.h"
#include "runtime/bitmap.h"
#include "runtime/language.h"
#include "runtime/types.h"

// The 53 font handles: Unicode face (arialuni, 18), Latin regular
// (myriad_pro, 17, no size 9), Latin bold (myriad_pro_bold, 18).
#define G_FONTS_HANDLES_OF(face)                            \
  extern const FONT_DEF* const face##_size12_font_def_ptr;  \
  extern const FONT_DEF* const face##_size14_font_def_ptr;  \
  extern const FONT_DEF* const face##_size16_font_def_ptr;  \
  extern const FONT_DEF* const face##_size17_font_def_ptr;  \
  extern const FONT_DEF* const face##_size19_font_def_ptr;  \
  extern const FONT_DEF* const face##_size21_font_def_ptr;  \
  extern const FONT_DEF* const face##_size26_font_def_ptr;  \
  extern const FONT_DEF* const face##_size32_font_def_ptr;  \
  extern const FONT_DEF* const face##_size38_font_def_ptr;  \
  extern const FONT_DEF* const face##_size44_font_def_ptr;  \
  extern const FONT_DEF* const face##_size57_font_def_ptr;  \
  extern const FONT_DEF* const face##_size62_font_def_ptr;  \
  extern const FONT_DEF* const face##_size71_font_def_ptr;  \
  extern const FONT_DEF* const face##_size76_font_def_ptr;  \
  extern const FONT_DEF* const face##_size100_font_def_ptr; \
  extern const FONT_DEF* const face##_size133_font_def_ptr; \
  extern const FONT_DEF* const face##_size161_font_def_ptr;
G_FONTS_HANDLES_OF(arialuni)
G_FONTS_HANDLES_OF(myriad_pro)
G_FONTS_HANDLES_OF(myriad_pro_bold)
#undef G_FONTS_HANDLES_OF
extern const FONT_DEF* const arialuni_size9_font_def_ptr;
extern const FONT_DEF* const myriad_pro_bold_size9_font_def_ptr;

// Names of the 30 waypoint icons (phrase tables), by the icon-type unit
// U+FDD0 + n that may begin a wide waypoint name.
inline constexpr int G_STRING_WAYPOINT_PREFIXES = 30;
extern const ARRAY_OF_STRING_PTRS* const s_ChineseWaypoint[G_STRING_WAYPOINT_PREFIXES];

// Heights (0 for a NULL font). Line height floor(u32Height x 60 / 44), or
// floor(u32Height x 30 / 19) in a Unicode language; core height always the
// former; ascender height u32Ascender - line height (unsigned).
U32 G_FONTS_u32GetHeight(const FONT_DEF* pFont);
U32 G_FONTS_u32GetCoreHeight(const FONT_DEF* pFont);
U32 G_FONTS_u32GetAscenderHeight(const FONT_DEF* pFont);
U32 G_FONTS_u32GetDescenderHeight(const FONT_DEF* pFont);
U32 G_FONTS_u32GetMaxWidth(const FONT_DEF* pFont);
U32 G_FONTS_u32GetInterCharSpacing(const FONT_DEF* pFont);
U32 G_STRING_u32GetHeight(const FONT_DEF* pFont);

// One character as a one-character text (in a Unicode language the unit
// U+0000 + the byte); the anchor's x moves to its end, so the anchor is not
// taken as const. A NULL anchor or font is fatal ("G_FONTS_vPut received bad
// pointer").
void G_FONTS_vPut(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, BYTE ucCharacter);
U32 G_FONTS_u32GetWidth(const FONT_DEF* pFont, BYTE ucCharacter);

// Texts (bytes, or wide in a Unicode language). In a Unicode language a text
// whose first unit is U+FDD0 + n (n 0..29) draws the name of waypoint icon n
// first; any other first unit U+FDxx is dropped. A NULL text draws nothing
// and measures 0. Drawing moves the anchor's x to the end of the text.
void G_STRING_vPut(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, const BYTE* pString);
U32 G_STRING_u32GetWidth(const FONT_DEF* pFont, const BYTE* pString);
// The text at each anchor in turn with its colour, as that many
// G_STRING_vPut would draw it, in one batch of texts (one look-up of the
// text when it has no waypoint-icon prefix).
void G_STRING_vPutCopies(BITMAP* pDest, const COLOR* pColours, POINT* pAnchors, U32 u32Copies, const FONT_DEF* pFont,
                         const BYTE* pString);
// Of the copies G_STRING_vPutCopies would draw, only those whose anchor lies
// inside the clip and whose text, `u32Width` wide, ends left of the clip's
// right edge: a copy is drawn whole or not at all, and only a drawn copy's
// anchor moves.
void G_STRING_vPutCopiesInside(BITMAP* pDest, const COLOR* pColours, POINT* pAnchors, U32 u32Copies,
                               const FONT_DEF* pFont, const BYTE* pString, U32 u32Width);
// The text four times in the outline colour at the anchor moved by (-1,-1),
// (+1,+1), (-1,+1), (+1,-1), then in the text colour at the anchor, which
// alone moves the caller's anchor.
void G_STRING_vPutWithOutline(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                              const BYTE* pString, COLOR colorOutline);
