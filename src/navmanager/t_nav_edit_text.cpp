/*
 * Draws the title box, scroll marks and item names of the navigation windows, and supplies the
 * name comparisons and alphabet steps used with them. Names are converted to the form of the
 * current language in a local buffer, measured, and drawn only if they fit before the right clip
 * edge. Fixed waypoint words are found by their 16-bit code in a table built at start-up and ended
 * by an entry without a name. Alphabet steps view a language's alphabet as a run of units and wrap
 * round at both ends. Apart from that constant table the code keeps no state; the language and the
 * colour table are read anew at each call.
 */
#include "navmanager/t_nav_edit_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "assets/images.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "graphics/g_pixel.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"

namespace {

// Over the icon names the font facade already lists, so that the words a
// wide name's code stands for are the same everywhere.
std::array<CHINESE_WPT_TYPE, T_NAV_EDIT_FIXED_ENTRIES> make_fixed_words() {
  std::array<CHINESE_WPT_TYPE, T_NAV_EDIT_FIXED_ENTRIES> t{};
  for (U32 i = 0; i < static_cast<U32>(G_STRING_WAYPOINT_PREFIXES); ++i) {
    // The code follows from the position: entry i gets T_NAV_EDIT_FIXED_FIRST + i. The assertion
    // below keeps the code range and the number of words in step.
    t[i] = {s_ChineseWaypoint[i], static_cast<U16>(T_NAV_EDIT_FIXED_FIRST + i)};
  }
  // The null name marks the end of the table and stops the search in fixed_word.
  t[T_NAV_EDIT_FIXED_ENTRIES - 1] = {nullptr, T_NAV_EDIT_FIXED_NONE};
  return t;
}
const std::array<CHINESE_WPT_TYPE, T_NAV_EDIT_FIXED_ENTRIES> s_ChineseWptTable = make_fixed_words();
static_assert(T_NAV_EDIT_FIXED_LAST - T_NAV_EDIT_FIXED_FIRST + 1 == G_STRING_WAYPOINT_PREFIXES);

constexpr U32 kNameRoom = 128;
// The in-place widening works within 1024 bytes.
constexpr U32 kWideRoom = 1024;
// A name narrowed for a narrow language: at most 20 bytes of it.
constexpr U32 kNarrowNameBytes = 20;

// Without a colour table every entry gives colour 0, so drawing can go on.
COLOR colour(U32 entry) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[entry] : 0; }
bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

void hline(BITMAP* b, U32 entry, S32 x0, S32 x1, S32 y) {
  POINT a{x0, y};
  POINT e{x1, y};
  G_LINE_vDraw(b, colour(entry), &a, &e);
}

const char* fixed_word(U16 u16Id) {
  // The word is taken in the current language. An unknown language or code gives null, which the
  // callers turn into a width or step of 2 pixels.
  const U32 lang = nCurrentLanguage();
  if (lang >= LANGUAGE_COUNT) return nullptr;
  for (const CHINESE_WPT_TYPE& e : s_ChineseWptTable) {
    if (e.sName == nullptr) break;
    if (e.u16Id == u16Id) return (*e.sName)[lang];
  }
  return nullptr;
}

// High byte first, whatever the processor's byte order: the bytes 0x30 0x42 give 0x3042.
U16 unit_at(const BYTE* p) { return static_cast<U16>((p[0] << 8) | p[1]); }

bool clipped_out(const BITMAP* b, const POINT* a) {
  // The clip edges themselves count as inside.
  return a->x < b->s32ClipLeft || a->x > b->s32ClipRight || a->y < b->s32ClipBottom || a->y > b->s32ClipTop;
}

int fold(char c) {
  // Read as unsigned, so bytes above 127 sort after the ASCII letters; only A to Z are folded.
  const int u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

S32 compare(const char* s1, const char* s2, U32 n) {
  if (s1 == nullptr) s1 = "";
  if (s2 == nullptr) s2 = "";
  for (U32 i = 0; i < n; ++i) {
    const int a = fold(s1[i]);
    const int b = fold(s2[i]);
    // Tested before the end of the text, so a shorter string sorts first: "AB" against "abc"
    // differs at the third place, 0 against 'c', and gives -1.
    if (a != b) return a > b ? 1 : -1;
    if (a == 0) return 0;
  }
  return 0;
}

// The alphabet of a language as a run of units: the 16-bit entries read as
// big-endian units, an 8-bit entry one unit per byte (never read past its end).
struct Units {
  const char* p = nullptr;
  bool wideEntry = false;
  U32 count = 0;
  // There is no bounds check here: callers keep i below count, except units_of, which reads on to
  // the closing zero unit.
  U16 at(U32 i) const {
    return wideEntry ? unit_at(reinterpret_cast<const BYTE*>(p) + 2 * i)
                     : static_cast<U16>(static_cast<unsigned char>(p[i]));
  }
};

Units units_of(U32 nLang, bool readWide) {
  Units u;
  // Returned with count 0 and a null pointer; next_in and prev_in test the count before they read
  // a unit.
  if (nLang >= LANGUAGE_COUNT) return u;
  u.p = Alphabet[nLang];
  // Two-byte units are read only when asked for and only from LANGUAGE_JAPANESE upwards; other
  // alphabets stay at one byte per unit even in the wide functions.
  u.wideEntry = readWide && nLang >= LANGUAGE_JAPANESE;
  while (u.at(u.count) != 0) ++u.count;
  return u;
}

U16 next_in(const Units& u, U16 c) {
  if (u.count == 0) return 0;
  // The last unit is left out of the search, so it wraps to the first, just as an unknown
  // character does. In A B C, A gives B, while C and X both give A.
  for (U32 i = 0; i + 1 < u.count; ++i)
    if (u.at(i) == c) return u.at(i + 1);
  return u.at(0);
}

U16 prev_in(const Units& u, U16 c) {
  if (u.count == 0) return 0;
  // The mirror of next_in: the search starts at the second unit, so the first unit and unknown
  // characters both give the last.
  for (U32 i = 1; i < u.count; ++i)
    if (u.at(i) == c) return u.at(i - 1);
  return u.at(u.count - 1);
}

}  // namespace

// ---- Boxes and marks ----

void T_NAV_vDrawTitleBoxString(BITMAP* pBitmap, const BYTE* pTitle) {
  if (pBitmap == nullptr || pTitle == nullptr) return;
  const S32 bw = pBitmap->pixels_wide;
  const FONT_DEF* font = wide() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  S32 w = static_cast<S32>(G_STRING_u32GetWidth(font, pTitle));
  S32 textY = 423;
  // A title that leaves less than 38 pixels of the bitmap free is measured again in the smaller
  // font, and its baseline is raised by 2.
  if (w >= bw - 38) {
    font = wide() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
    w = static_cast<S32>(G_STRING_u32GetWidth(font, pTitle));
    textY = 425;
  }
  S32 S = 0;
  if (w + 38 < bw) {
    // The box is at least 384 wide and grows with the text from there: widths 344 and 345 both
    // give 384, and 346 gives 385.
    S = w > 344 ? w + 39 : 384;
  } else {
    S = std::max(bw, 384);
  }
  // Box and text are both centred in the area right of x 160. In a bitmap 800 wide, a box of 384
  // starts at (800 - 384 - 160) / 2 + 160 = 288, so its middle is at 480.
  const S32 x = (bw - S - 160) / 2 + 160;
  const POINT outline{x, 410};
  G_BOX_vDraw(pBitmap, colour(32), &outline, static_cast<U32>(S), 50);
  const POINT fill{x + 1, 411};
  G_BOX_vDrawFilled(pBitmap, colour(238), &fill, static_cast<U32>(S - 2), 48);
  POINT at{(bw - w - 160) / 2 + 160, textY};
  G_STRING_vPut(pBitmap, colour(35), &at, font, pTitle);
}

void T_NAV_vDrawTitleBox(BITMAP* pBitmap, const ARRAY_OF_STRING_PTRS* pTable, U32 nLang) {
  if (pTable == nullptr || nLang >= LANGUAGE_COUNT) return;
  T_NAV_vDrawTitleBoxString(pBitmap, reinterpret_cast<const BYTE*>((*pTable)[nLang]));
}

void T_NAV_vDrawScrollTab(BITMAP* pBitmap, const POINT* pAnchor, U32 u32Width, BOOLEAN bUp, BOOLEAN bDown) {
  if (bUp == FALSE && bDown == FALSE) return;
  if (pBitmap == nullptr || pAnchor == nullptr) return;
  const S32 w = static_cast<S32>(u32Width);
  hline(pBitmap, 236, pAnchor->x, pAnchor->x + w, pAnchor->y);
  const ICON* icon = (bUp != FALSE && bDown != FALSE) ? &QV_Druve_Footer_Both
                     : bUp != FALSE                   ? &QV_Druve_Footer_Up
                                                      : &QV_Druve_Footer_Down;
  const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(icon));
  const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(icon));
  // Centres the icon on the line and hangs it below, since y grows upwards: an icon 30 wide on a
  // 40 wide line starts 5 pixels in.
  const POINT at{pAnchor->x + (w - iw) / 2, pAnchor->y - ih};
  G_ICON_vPut(pBitmap, icon, &at);
}

void T_NAV_vDrawMoreDownTab(BITMAP* pBitmap, const POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown) {
  if (pBitmap == nullptr || pAnchor == nullptr) return;
  const S32 x = pAnchor->x;
  const S32 y = pAnchor->y;
  const POINT shade{x - 1, y - 1};
  G_BOX_vDrawRoundedFilled(pBitmap, colour(128), &shade, 61, 17, 3);
  G_PIXEL_vPut(pBitmap, x + 59, y + 14, colour(128));
  const POINT frame{x, y};
  G_BOX_vDrawRoundedFilled(pBitmap, colour(131), &frame, 59, 19, 3);
  const POINT face{x + 2, y + 2};
  G_BOX_vDrawRoundedFilled(pBitmap, colour(129), &face, 55, 15, 2);
  // Each arrow is six lines, each 4 pixels shorter than the one before. The up arrow runs from x +
  // 5 to x + 27 at y + 5 and narrows to x + 15 to x + 17 at y + 10; the down arrow narrows the
  // other way.
  for (S32 k = 0; k < 6; ++k) {
    if (bUp != FALSE) hline(pBitmap, 130, x + 5 + 2 * k, x + 27 - 2 * k, y + 5 + k);
    if (bDown != FALSE) hline(pBitmap, 130, x + 31 + 2 * k, x + 53 - 2 * k, y + 10 - k);
  }
}

// ---- Names ----

void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                                      BYTE* pString) {
  if (pDest == nullptr || pAnchor == nullptr || pFont == nullptr || pString == nullptr) return;
  // This changes the caller's anchor, even when the name is then not drawn. An anchor used for
  // several calls would climb 3 pixels each time.
  pAnchor->y += 3;
  if (clipped_out(pDest, pAnchor)) return;
  if (wide()) {
    // Widened in a buffer of its own: the caller's name buffer need not
    // hold twice its text.
    std::array<char, kWideRoom + 4> name{};
    // At most the name room is read: a name takes no more.
    const U32 n = U_WSTRING_u32TextWideLength(reinterpret_cast<const char*>(pString), kNameRoom * 2);
    std::memcpy(name.data(), pString, n);
    U_WSTRING_vReplaceNarrowWithWide(name.data());
    const BYTE* text = reinterpret_cast<const BYTE*>(name.data());
    // The whole name as it will be drawn, its fixed word included, so that
    // a name is drawn whole or not at all.
    const U32 width = G_STRING_u32GetWidth(pFont, text);
    // Summed in 64 bits so that a large width cannot wrap; a name ending exactly on the clip edge
    // is still drawn.
    if (static_cast<S64>(pAnchor->x) + width > pDest->s32ClipRight) return;
    G_STRING_vPut(pDest, colorFont, pAnchor, pFont, text);
    return;
  }
  // A 16-bit name narrowed to at most 20 bytes; a byte name stays as it is.
  // Measured after narrowing: that is the text drawn.
  char narrow[kNarrowNameBytes + 2] = {};
  U_WSTRING_vUnicode2Ascii(narrow, reinterpret_cast<const char*>(pString), kNarrowNameBytes + 1, TRUE);
  const BYTE* text = reinterpret_cast<const BYTE*>(narrow);
  const U32 width = G_STRING_u32GetWidth(pFont, text);
  if (static_cast<S64>(pAnchor->x) + width > pDest->s32ClipRight) return;
  G_STRING_vPut(pDest, colorFont, pAnchor, pFont, text);
}

void T_NAV_EDIT_vRenderWyptRteTrkNameCopies(BITMAP* pDest, const COLOR* pColours, POINT* pAnchors, U32 u32Copies,
                                            const FONT_DEF* pFont, const BYTE* pString, U32 u32StringBytes) {
  if (pDest == nullptr || pColours == nullptr || pAnchors == nullptr || pFont == nullptr || pString == nullptr) return;
  // The text drawn, converted and measured once as each copy would have it.
  std::array<char, kWideRoom + 4> name{};
  if (wide()) {
    // The caller's byte count also limits the read here, so the string may lie in a field without
    // a terminator.
    const U32 room = std::min<U32>(kNameRoom * 2, u32StringBytes);
    const U32 n = U_WSTRING_u32TextWideLength(reinterpret_cast<const char*>(pString), room);
    std::memcpy(name.data(), pString, n);
    U_WSTRING_vReplaceNarrowWithWide(name.data());
  } else {
    std::array<char, kNameRoom * 2 + 2> held{};
    // At most 256 bytes go into 258 zeroed ones, so the text ends in two zero bytes, which close a
    // narrow and a wide string alike.
    std::memcpy(held.data(), pString, std::min<size_t>(u32StringBytes, kNameRoom * 2));
    U_WSTRING_vUnicode2Ascii(name.data(), held.data(), kNarrowNameBytes + 1, TRUE);
  }
  const BYTE* text = reinterpret_cast<const BYTE*>(name.data());
  const U32 width = G_STRING_u32GetWidth(pFont, text);
  // Each copy whole or not at all.
  for (U32 i = 0; i < u32Copies; ++i) pAnchors[i].y += 3;
  G_STRING_vPutCopiesInside(pDest, pColours, pAnchors, u32Copies, pFont, text, width);
}

U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const BYTE* pString) {
  if (pFont == nullptr || pString == nullptr) return 0;
  const U32 lang = nCurrentLanguage();
  if (lang != LANGUAGE_KOREAN && lang != LANGUAGE_CHINESE_SIMPLIFIED && lang != LANGUAGE_CHINESE_TRADITIONAL) {
    return G_STRING_u32GetWidth(pFont, pString);
  }
  char name[kNameRoom + 2] = {};
  // Works on a widened copy and leaves the caller's string as it was.
  U_WSTRING_vAscii2Unicode(name, reinterpret_cast<const char*>(pString), kNameRoom, FALSE);
  const BYTE* w = reinterpret_cast<const BYTE*>(name);
  const U16 first = unit_at(w);
  // A name without a fixed-word code is measured whole, not less its first letter.
  if ((first >> 8) != 0xFD) return G_STRING_u32GetWidth(pFont, w);
  // The first unit is measured as its fixed word and the rest from the third byte on. A name that
  // consists of the code alone adds nothing for the rest.
  const U32 rest = (w[2] == 0 && w[3] == 0) ? 0 : G_STRING_u32GetWidth(pFont, w + 2);
  return T_NAV_EDIT_u32GetWidthChineseWypt(pFont, first) + rest;
}

U32 T_NAV_EDIT_u32GetWidthChineseWypt(const FONT_DEF* pFont, U16 u16Id) {
  const char* word = fixed_word(u16Id);
  // The same 2 pixels by which T_NAV_EDIT_vPutChineseWypt moves the anchor when it finds no word,
  // so measuring and drawing agree.
  if (word == nullptr || pFont == nullptr) return 2;
  return G_STRING_u32GetWidth(pFont, reinterpret_cast<const BYTE*>(word));
}

void T_NAV_EDIT_vPutChineseWypt(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, U16 u16Id) {
  if (pAnchor == nullptr) return;
  const char* word = fixed_word(u16Id);
  if (word == nullptr || pFont == nullptr || pDest == nullptr) {
    pAnchor->x += 2;
    return;
  }
  G_STRING_vPut(pDest, colorFont, pAnchor, pFont, reinterpret_cast<const BYTE*>(word));
}

const CHINESE_WPT_TYPE* T_NAV_EDIT_sGetChineseWyptType(U8 u8Index) {
  // The closing entry can be returned too, so a caller has to check sName before using it.
  return u8Index < T_NAV_EDIT_FIXED_ENTRIES ? &s_ChineseWptTable[u8Index] : nullptr;
}

// ---- Comparisons ----

S32 T_NAV_EDIT_s32StrcmpIgnoreCase(const char* s1, const char* s2) { return compare(s1, s2, 0xFFFFFFFFu); }

S32 T_NAV_EDIT_s32StrncmpIgnoreCase(const char* s1, const char* s2, U32 u32Length) {
  // A length of 0 is raised to 1: the first character is always compared.
  return compare(s1, s2, std::max<U32>(u32Length, 1));
}

// ---- Alphabets ----

U16 T_NAV_u16NextWCharInAlphabet(U32 nLang, U16 cThis) {
  // While the current language is English, nLang is ignored and the simplified Chinese alphabet is
  // stepped through.
  const U32 lang = nCurrentLanguage() == LANGUAGE_ENGLISH ? LANGUAGE_CHINESE_SIMPLIFIED : nLang;
  return next_in(units_of(lang, true), cThis);
}

U16 T_NAV_u16PrevWCharInAlphabet(U32 nLang, U16 cThis) {
  const U32 lang = nCurrentLanguage() == LANGUAGE_ENGLISH ? LANGUAGE_CHINESE_SIMPLIFIED : nLang;
  return prev_in(units_of(lang, true), cThis);
}

char T_NAV_cNextCharInAlphabet(U32 nLang, char cThis) {
  // No one-byte unit can equal 0xFFFF, so an empty place takes the not-found path and gets the
  // first character of the alphabet.
  if (cThis == 0) return static_cast<char>(next_in(units_of(nLang, false), 0xFFFF));
  // The cast to unsigned keeps characters above 127 comparable: without it a signed 0xE4 would
  // become 0xFFE4 and match no unit.
  return static_cast<char>(next_in(units_of(nLang, false), static_cast<unsigned char>(cThis)));
}

char T_NAV_cPrevCharInAlphabet(U32 nLang, char cThis) {
  // The same not-found path as in the next-character function, here leading to the last character.
  if (cThis == 0) return static_cast<char>(prev_in(units_of(nLang, false), 0xFFFF));
  return static_cast<char>(prev_in(units_of(nLang, false), static_cast<unsigned char>(cThis)));
}
