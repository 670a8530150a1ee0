/*
 * Draws and measures characters and strings by passing them to the G_TRUETYPE_M calls, and derives
 * font heights from FONT_DEF. The current language decides at each call whether a text is read as
 * bytes or as two-byte units, high byte first. Wide strings first go through split_prefix, which
 * swaps a leading icon unit for the icon's name; drawing and measuring both use it, so that widths
 * match what is drawn. Each draw moves the anchor on, and the next piece of text relies on that.
 */
#include "graphics/g_fonts.h"

#include "graphics/g_drawlog.h"
#include "graphics/g_truetype.h"
#include "runtime/l_utils.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"

#include <algorithm>
#include <array>

// The nominal size is itself the index into the face's row of fonts, so size 12 is row[12].
#define G_FONTS_HANDLE(face, row, n) const FONT_DEF* const face##_size##n##_font_def_ptr = &row[n];
#define G_FONTS_HANDLES_OF(face, row)                                                                         \
  G_FONTS_HANDLE(face, row, 12)                                                                               \
  G_FONTS_HANDLE(face, row, 14) G_FONTS_HANDLE(face, row, 16) G_FONTS_HANDLE(face, row, 17)                   \
      G_FONTS_HANDLE(face, row, 19) G_FONTS_HANDLE(face, row, 21) G_FONTS_HANDLE(face, row, 26)               \
          G_FONTS_HANDLE(face, row, 32) G_FONTS_HANDLE(face, row, 38) G_FONTS_HANDLE(face, row, 44)           \
              G_FONTS_HANDLE(face, row, 57) G_FONTS_HANDLE(face, row, 62) G_FONTS_HANDLE(face, row, 71)       \
                  G_FONTS_HANDLE(face, row, 76) G_FONTS_HANDLE(face, row, 100) G_FONTS_HANDLE(face, row, 133) \
                      G_FONTS_HANDLE(face, row, 161)
// Row 0 of myriad_pro_fonts is the bold face and row 1 the regular one.
G_FONTS_HANDLES_OF(arialuni, arialuni_fonts[0])
G_FONTS_HANDLES_OF(myriad_pro, myriad_pro_fonts[1])
G_FONTS_HANDLES_OF(myriad_pro_bold, myriad_pro_fonts[0])
G_FONTS_HANDLE(arialuni, arialuni_fonts[0], 9)
G_FONTS_HANDLE(myriad_pro_bold, myriad_pro_fonts[0], 9)
#undef G_FONTS_HANDLES_OF
#undef G_FONTS_HANDLE

const ARRAY_OF_STRING_PTRS* const s_ChineseWaypoint[G_STRING_WAYPOINT_PREFIXES] = {
    &Wypt_Airport,
    &Wypt_Anchor,
    &Wypt_Base_Marine_Culture,
    &Wypt_Beverage,
    &Wypt_Boat_Ramp,
    &Wypt_Buoy,
    &Wypt_Camp,
    &Wypt_Circle,
    &Wypt_Danger,
    &Wypt_Diamond,
    &Wypt_Drilling_Platform,
    &Wypt_Duck,
    &Wypt_Fish,
    &Wypt_Flag,
    &Wypt_Gas,
    &Wypt_Home,
    &Wypt_Hydrologic_Station,
    &Wypt_Medical,
    &Wypt_Moor,
    &Wypt_Pattern,
    &Wypt_Phone,
    &Wypt_Pier,
    &Wypt_Restaurant,
    &Wypt_Rocks,
    &Wypt_Shower,
    &Wypt_Slip,
    &Wypt_Timber,
    &Wypt_Water,
    &Wypt_Weeds,
    &Wypt_Wreck,
};

// The line height depends on the language: a nominal size of 19 gives 1140 / 44 = 25 in a byte
// language and 570 / 19 = 30 in a Unicode one. Layout values must therefore be asked for again
// after a language change.
U32 G_FONTS_u32GetHeight(const FONT_DEF* pFont) {
  if (pFont == nullptr) return 0;
  if (U_WSTRING_bIsUnicodeLanguage()) return (pFont->u32Height * 60u / 2u) / 19u;
  return pFont->u32Height * 60u / 44u;
}

U32 G_FONTS_u32GetCoreHeight(const FONT_DEF* pFont) { return pFont == nullptr ? 0 : pFont->u32Height * 60u / 44u; }

U32 G_FONTS_u32GetAscenderHeight(const FONT_DEF* pFont) {
  // Follows the language through the line height: for nominal size 19 the result is 5 smaller in a
  // Unicode language.
  return pFont == nullptr ? 0 : pFont->u32Ascender - G_FONTS_u32GetHeight(pFont);
}

U32 G_FONTS_u32GetDescenderHeight(const FONT_DEF* pFont) { return pFont == nullptr ? 0 : pFont->u32Descender; }
U32 G_FONTS_u32GetMaxWidth(const FONT_DEF* pFont) { return pFont == nullptr ? 0 : pFont->u32MaxWidth; }
U32 G_FONTS_u32GetInterCharSpacing(const FONT_DEF* pFont) { return pFont == nullptr ? 0 : pFont->u32InterCharSpacing; }
U32 G_STRING_u32GetHeight(const FONT_DEF* pFont) { return G_FONTS_u32GetHeight(pFont); }

namespace {

// The byte as a one-character text of the current form.
struct OneChar {
  // All four bytes start at zero, which leaves an end mark in either form. Wide 'A' is 00 41
  // followed by a zero pair; as a byte text it is 41 followed by zeros.
  char text[4] = {};
  explicit OneChar(BYTE c) {
    if (U_WSTRING_bIsUnicodeLanguage())
      text[1] = static_cast<char>(c);
    else
      text[0] = static_cast<char>(c);
  }
};

// The prefix of a wide waypoint name: the text to put first (or nullptr) and
// where the rest begins; false when the text is drawn whole.
bool split_prefix(const BYTE* pString, const char** ppPrefix, const char** ppRest) {
  if (!U_WSTRING_bIsUnicodeLanguage()) return false;
  const U32 len = U_WSTRING_u32w_strlen(reinterpret_cast<const char*>(pString), FALSE);
  // A length of 2 is one unit, the prefix alone. The high byte FD marks a prefix whatever the low
  // byte is.
  if (len < 2 || pString[0] != 0xFD) return false;
  *ppPrefix = nullptr;
  // The table order is the icon code: FD D3 takes entry 3, Wypt_Beverage, in the current language.
  // The range D0 to ED covers exactly its 30 entries; outside it the prefix stays null and the
  // unit is simply dropped.
  if (pString[1] >= 0xD0 && pString[1] <= 0xED) *ppPrefix = (*s_ChineseWaypoint[pString[1] - 0xD0])[nCurrentLanguage()];
  *ppRest = len > 2 ? reinterpret_cast<const char*>(pString) + 2 : nullptr;
  return true;
}

}  // namespace

void G_FONTS_vPut(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, BYTE ucCharacter) {
  if (pAnchor == nullptr || pFont == nullptr) {
    ERROR_error("./Working/SOURCE/g_fonts", __LINE__, "G_FONTS_vPut received bad pointer");
    U_RESET_vReset(FALSE, FALSE);
  }
  const OneChar one(ucCharacter);
  G_TRUETYPE_M_vPut(pDest, one.text, pAnchor, colorFont, pFont);
}

U32 G_FONTS_u32GetWidth(const FONT_DEF* pFont, BYTE ucCharacter) {
  if (pFont == nullptr) return 0;
  return G_TRUETYPE_M_u32GetWidth(OneChar(ucCharacter).text, pFont);
}

void G_STRING_vPut(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, const BYTE* pString) {
  if (pString == nullptr) return;
  const char* prefix = nullptr;
  const char* rest = nullptr;
  // On false the two pointers are not set, and the string is drawn as it stands.
  if (!split_prefix(pString, &prefix, &rest)) {
    if (U_WSTRING_u32w_strlen(reinterpret_cast<const char*>(pString), FALSE) == 0) return;
    G_TRUETYPE_M_vPut(pDest, reinterpret_cast<const char*>(pString), pAnchor, colorFont, pFont);
    return;
  }
  // Joins the icon name and the rest into one log record; it has to live until both are drawn.
  const G_DRAWLOG_TEXT_GROUP one_text;
  if (prefix != nullptr) G_TRUETYPE_M_vPut(pDest, prefix, pAnchor, colorFont, pFont);
  // The anchor now stands at the end of the icon name, so the rest follows on directly.
  if (rest != nullptr) G_TRUETYPE_M_vPut(pDest, rest, pAnchor, colorFont, pFont);
}

U32 G_STRING_u32GetWidth(const FONT_DEF* pFont, const BYTE* pString) {
  if (pString == nullptr) return 0;
  const char* prefix = nullptr;
  const char* rest = nullptr;
  if (!split_prefix(pString, &prefix, &rest)) {
    if (U_WSTRING_u32w_strlen(reinterpret_cast<const char*>(pString), FALSE) == 0) return 0;
    return G_TRUETYPE_M_u32GetWidth(reinterpret_cast<const char*>(pString), pFont);
  }
  // The two parts are measured separately because they are drawn separately. A string holding only
  // an unknown prefix unit measures 0.
  U32 w = 0;
  if (prefix != nullptr) w += G_TRUETYPE_M_u32GetWidth(prefix, pFont);
  if (rest != nullptr) w += G_TRUETYPE_M_u32GetWidth(rest, pFont);
  return w;
}

void G_STRING_vPutCopies(BITMAP* pDest, const COLOR* pColours, POINT* pAnchors, U32 u32Copies, const FONT_DEF* pFont,
                         const BYTE* pString) {
  if (pString == nullptr || pColours == nullptr || pAnchors == nullptr) return;
  const char* prefix = nullptr;
  const char* rest = nullptr;
  // Without a prefix the same text serves for every copy, so one engine call can take them all.
  // With a prefix each copy consists of up to two texts, where the second starts at the end of the
  // first, so the copies go one by one through G_STRING_vPut.
  if (!split_prefix(pString, &prefix, &rest)) {
    if (U_WSTRING_u32w_strlen(reinterpret_cast<const char*>(pString), FALSE) == 0) return;
    G_TRUETYPE_M_vPutCopies(pDest, reinterpret_cast<const char*>(pString), pAnchors, pColours, u32Copies, pFont);
    return;
  }
  // Must stay alive across the loop to keep the copies in one batch.
  const G_TRUETYPE_TEXT_BATCH together;
  for (U32 i = 0; i < u32Copies; ++i) G_STRING_vPut(pDest, pColours[i], &pAnchors[i], pFont, pString);
}

void G_STRING_vPutCopiesInside(BITMAP* pDest, const COLOR* pColours, POINT* pAnchors, U32 u32Copies,
                               const FONT_DEF* pFont, const BYTE* pString, U32 u32Width) {
  if (pDest == nullptr || pColours == nullptr || pAnchors == nullptr) return;
  // Eight at a time, the drawn copies' anchors moved back.
  for (U32 base = 0; base < u32Copies; base += 8) {
    // The copies that pass are packed to the front of at and colour, and of remembers where each
    // came from. If copies 0 and 2 pass and 1 does not, of holds 0 and 2, and at[1] goes back to
    // pAnchors[2].
    std::array<POINT, 8> at{};
    std::array<COLOR, 8> colour{};
    std::array<U32, 8> of{};
    U32 n = 0;
    for (U32 i = base; i < std::min(u32Copies, base + 8); ++i) {
      const POINT& a = pAnchors[i];
      if (a.x < pDest->s32ClipLeft || a.x > pDest->s32ClipRight || a.y < pDest->s32ClipBottom || a.y > pDest->s32ClipTop) {
        continue;
      }
      // u32Width is taken from the caller and not measured here. With a clip right edge of 799 and
      // a width of 100, an anchor at x = 699 is still drawn and one at 700 is skipped. The sum is
      // made in 64 bits so that a large width cannot wrap round and pass.
      if (static_cast<S64>(a.x) + u32Width > pDest->s32ClipRight) continue;
      at[n] = a;
      colour[n] = pColours[i];
      of[n++] = i;
    }
    G_STRING_vPutCopies(pDest, colour.data(), at.data(), n, pFont, pString);
    for (U32 k = 0; k < n; ++k) pAnchors[of[k]] = at[k];
  }
}

// pAnchor is read before any check, so it must not be null; a null pString draws nothing and
// leaves the anchor where it was.
void G_STRING_vPutWithOutline(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                              const BYTE* pString, COLOR colorOutline) {
  // Makes the five draws one log record, whose ink box spans the outline too.
  const G_DRAWLOG_TEXT_GROUP one_text(true);
  POINT at[5] = {{pAnchor->x - 1, pAnchor->y - 1}, {pAnchor->x + 1, pAnchor->y + 1}, {pAnchor->x - 1, pAnchor->y + 1},
                 {pAnchor->x + 1, pAnchor->y - 1}, *pAnchor};
  // The text colour comes last because copies are drawn in order and the text has to cover the
  // outline. Its anchor, at[4], starts at the caller's position, which makes it the right one to
  // hand back.
  const COLOR colours[5] = {colorOutline, colorOutline, colorOutline, colorOutline, colorFont};
  G_STRING_vPutCopies(pDest, colours, at, 5, pFont, pString);
  *pAnchor = at[4];
}
