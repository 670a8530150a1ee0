// Drawing and text helpers of the navigation dialogs that other areas use as
// well: the dialog title box, the two scroll marks, drawing and measuring of
// waypoint, route and track names (with the fixed waypoint words that may
// begin a wide name), the ASCII case-blind comparisons, and the name
// editors' alphabets.
//
// Stateless apart from constant tables; any thread may call them. Callers
// that pass names held in the navigation store hold RES_NAV_DATA.
#pragma once

#include "graphics/g_font_def.h"
#include "runtime/bitmap.h"
#include "runtime/language.h"
#include "runtime/types.h"

// A fixed waypoint word: its phrase table and the 16-bit code that stands
// for it as the first unit of a wide name.
struct CHINESE_WPT_TYPE {
  const ARRAY_OF_STRING_PTRS* sName;  // null in the end entry
  U16 u16Id;
};
inline constexpr U16 T_NAV_EDIT_FIXED_FIRST = 0xFDD0;
inline constexpr U16 T_NAV_EDIT_FIXED_LAST = 0xFDED;
inline constexpr U16 T_NAV_EDIT_FIXED_NONE = 0xFDFF;
// 30 words and the end entry {null, 0xFDFF}.
inline constexpr U32 T_NAV_EDIT_FIXED_ENTRIES = 31;

// ---- Boxes and marks ----
// The title box at the top of the area right of x 160 (a wide text in the
// wide-text languages).
void T_NAV_vDrawTitleBoxString(BITMAP* pBitmap, const BYTE* pTitle);
void T_NAV_vDrawTitleBox(BITMAP* pBitmap, const ARRAY_OF_STRING_PTRS* pTable, U32 nLang);
// The footer scroll mark under a list: nothing at all without either flag.
void T_NAV_vDrawScrollTab(BITMAP* pBitmap, const POINT* pAnchor, U32 u32Width, BOOLEAN bUp, BOOLEAN bDown);
// A small tab with up and down triangles.
void T_NAV_vDrawMoreDownTab(BITMAP* pBitmap, const POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown);

// ---- Names ----
// Draws a name whole or not at all: the anchor's y rises by 3 (the caller's
// point changes); in a wide-text language a byte name is drawn widened (the
// caller's buffer is left as it is).
void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                                      BYTE* pString);
// The name at each anchor with its colour, as that many
// T_NAV_EDIT_vRenderWyptRteTrkName calls would draw it, converted and
// measured once and its copies put at once (the name's buffer holds
// u32StringBytes).
void T_NAV_EDIT_vRenderWyptRteTrkNameCopies(BITMAP* pDest, const COLOR* pColours, POINT* pAnchors, U32 u32Copies,
                                            const FONT_DEF* pFont, const BYTE* pString, U32 u32StringBytes);
U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const BYTE* pString);
// The fixed word of a code in the current language: its width (2 for a code
// not in the table), and drawn (a code not in the table only moves the
// anchor by 2).
U32 T_NAV_EDIT_u32GetWidthChineseWypt(const FONT_DEF* pFont, U16 u16Id);
void T_NAV_EDIT_vPutChineseWypt(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, U16 u16Id);
// Entry 0 to 30 of the table; null for an index beyond it.
const CHINESE_WPT_TYPE* T_NAV_EDIT_sGetChineseWyptType(U8 u8Index);

// ---- Comparisons: only 'A' to 'Z' fold; 1, 0 or -1 ----
S32 T_NAV_EDIT_s32StrcmpIgnoreCase(const char* s1, const char* s2);
// Over at most u32Length characters, but always the first pair.
S32 T_NAV_EDIT_s32StrncmpIgnoreCase(const char* s1, const char* s2, U32 u32Length);

// ---- The name editors' alphabets (phrase table Alphabet) ----
// The 16-bit alphabet of nLang (the entry of language 24 while the current
// language is English): the unit after cThis, the first unit when cThis is
// missing or last; the unit before it, the last unit when it is missing or first.
U16 T_NAV_u16NextWCharInAlphabet(U32 nLang, U16 cThis);
U16 T_NAV_u16PrevWCharInAlphabet(U32 nLang, U16 cThis);
// The same over the 8-bit entry of nLang (a zero byte is never in it).
char T_NAV_cNextCharInAlphabet(U32 nLang, char cThis);
char T_NAV_cPrevCharInAlphabet(U32 nLang, char cThis);
