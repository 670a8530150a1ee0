// Data boxes: the bar styles, the digits box and its measure, the small text
// helpers, and the geometry of the readout column (the X origin right of it
// and its width at a height band). Read-only on the database; nothing is
// allocated: the layers ask these on every redraw.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "runtime/h_database.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/u_view.h"
#include "unit/t_info.h"

namespace {

// Face choice, character counts and ASCII conversion all follow this one test, so a text and the
// font it is drawn with agree on the encoding.
bool wide_language() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

// The index is masked to 0..255, so 300 reads entry 44. Without a colour table the result is 0 and
// drawing still goes on.
COLOR entry(U32 n) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[n & 0xFF] : 0; }

// A negative x counts from the right edge, a negative y from the top.
S32 from_right(const BITMAP* b, S32 x) { return x < 0 ? x + b->pixels_wide : x; }
// On a 480-pixel bitmap -10 becomes 470. A value of 0 or more passes unchanged, so the digits box
// can hand its resolved x and y on to the bar and the title, which resolve them again.
S32 from_top(const BITMAP* b, S32 y) { return y < 0 ? y + b->pixels_high : y; }

// The order here must match kSizes entry for entry: font_in finds an index in one and uses it in
// the other.
#define T_INFO_SIZES(face)                                                                                         \
  {                                                                                                                \
    face##_size9_font_def_ptr, face##_size12_font_def_ptr, face##_size14_font_def_ptr, face##_size16_font_def_ptr, \
        face##_size17_font_def_ptr, face##_size19_font_def_ptr, face##_size21_font_def_ptr,                        \
        face##_size26_font_def_ptr, face##_size32_font_def_ptr, face##_size38_font_def_ptr,                        \
        face##_size44_font_def_ptr, face##_size57_font_def_ptr, face##_size62_font_def_ptr,                        \
        face##_size71_font_def_ptr, face##_size76_font_def_ptr, face##_size100_font_def_ptr,                       \
        face##_size133_font_def_ptr, face##_size161_font_def_ptr                                                   \
  }

// The position in this list is the slot in each face table. A new size has to go in here, in
// T_INFO_SIZES and in the hand-written kRegular at the same place.
constexpr U32 kSizes[] = {9, 12, 14, 16, 17, 19, 21, 26, 32, 38, 44, 57, 62, 71, 76, 100, 133, 161};
constexpr size_t kSizeCount = sizeof kSizes / sizeof kSizes[0];

// Only an exact size matches: 44 is found at index 10 and gives face[10].
const FONT_DEF* font_in(const FONT_DEF* const* face, U32 size) {
  for (size_t i = 0; i < kSizeCount; ++i) {
    if (kSizes[i] == size) return face[i];
  }
  // No nearest size is substituted. Callers get null, which width() measures as 0 and put()
  // doesn't draw.
  return nullptr;
}

// The face a font belongs to (the bold Latin face when it is none of ours).
const FONT_DEF* const* face_of(const FONT_DEF* font) {
  static const FONT_DEF* const kUnicode[kSizeCount] = T_INFO_SIZES(arialuni);
  // Written out by hand because slot 0, size 9, is null; it keeps the later sizes in step with
  // kSizes.
  static const FONT_DEF* const kRegular[kSizeCount] = {
      nullptr,
      myriad_pro_size12_font_def_ptr,
      myriad_pro_size14_font_def_ptr,
      myriad_pro_size16_font_def_ptr,
      myriad_pro_size17_font_def_ptr,
      myriad_pro_size19_font_def_ptr,
      myriad_pro_size21_font_def_ptr,
      myriad_pro_size26_font_def_ptr,
      myriad_pro_size32_font_def_ptr,
      myriad_pro_size38_font_def_ptr,
      myriad_pro_size44_font_def_ptr,
      myriad_pro_size57_font_def_ptr,
      myriad_pro_size62_font_def_ptr,
      myriad_pro_size71_font_def_ptr,
      myriad_pro_size76_font_def_ptr,
      myriad_pro_size100_font_def_ptr,
      myriad_pro_size133_font_def_ptr,
      myriad_pro_size161_font_def_ptr,
  };
  static const FONT_DEF* const kBold[kSizeCount] = T_INFO_SIZES(myriad_pro_bold);
  // The font is matched by pointer, not by height. The null test matters because kRegular[0] is
  // null too, so a null font would otherwise be taken for the regular face.
  for (size_t i = 0; i < kSizeCount; ++i) {
    if (font != nullptr && font == kUnicode[i]) return kUnicode;
    if (font != nullptr && font == kRegular[i]) return kRegular;
  }
  if (font == nullptr) return wide_language() ? kUnicode : kBold;
  return kBold;
}

// A missing font or text measures 0, so callers can right-align or centre without testing first.
U32 width(const FONT_DEF* font, const char* text) {
  if (font == nullptr || text == nullptr) return 0;
  return G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text));
}

// The point goes on by pointer, not by copy: the digits box draws the integer part and then the
// tenths with the same point and needs it to have moved along.
void put(BITMAP* b, U32 colorEntry, POINT* at, const FONT_DEF* font, const char* text) {
  if (font == nullptr || text == nullptr) return;
  G_STRING_vPut(b, entry(colorEntry), at, font, reinterpret_cast<const BYTE*>(text));
}

// A language number outside the table falls back to entry 0 instead of reading past the end.
const char* text_of(const ARRAY_OF_STRING_PTRS* s, U32 nLang) {
  if (s == nullptr) return nullptr;
  return (*s)[nLang < LANGUAGE_COUNT ? nLang : 0];
}

// The wide length is halved so that the digits box's limit of 4 characters means the same in both
// encodings.
U32 characters(const char* text) {
  return wide_language() ? U_WSTRING_u32w_strlen(text, TRUE) / 2 : static_cast<U32>(std::strlen(text));
}

// No buffer size is passed, so dest must already have room for the text and its terminator in the
// wider of the two encodings.
void set_text(char* dest, const char* ascii) {
  if (wide_language()) {
    U_WSTRING_vAscii2Unicode(dest, ascii, 0, TRUE);
  } else {
    std::strcpy(dest, ascii);
  }
}

DIGITS_FORMAT setting_format() {
  // Seeded first because the fetch result is ignored: small tenths is the format when nothing is
  // stored.
  U32 v = SMALL_TENTHS;
  H_DATABASE_bFetchU32(FOURCC("SFMT"), &v, nullptr, nullptr);
  return static_cast<DIGITS_FORMAT>(v);
}

// A missing item counts as false. Validity isn't asked for here, unlike in navigating().
bool is_true(FOURCHARID id) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) != FALSE && v != 0;
}

// The item must exist, be valid and be nonzero. This answer picks the selection set for the
// column's origin and for both width queries, so they look at the same slots.
bool navigating() {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FOURCC("INIP"), &v, &valid, nullptr) != FALSE && valid != FALSE && v != 0;
}

// Several items may share one text, as ITMP and ITMT do.
struct Title {
  FOURCHARID item;
  const ARRAY_OF_STRING_PTRS* text;
};

// Searched from the top by T_INFO_pBoxTitle. An item that isn't listed, such as INVL, simply gets
// a box without a title.
const Title kTitles[] = {
    {FOURCC("IDEP"), &Info_Title_Depth},   {FOURCC("ITMP"), &Info_Title_Temp},
    {FOURCC("ITMT"), &Info_Title_Temp},    {FOURCC("ITMS"), &Info_Title_Aux_Temp},
    {FOURCC("IRTP"), &Info_Title_R_Temp},  {FOURCC("IRTS"), &Info_Title_R_A_Temp},
    {FOURCC("IDER"), &Info_Title_R_Depth}, {FOURCC("ISPD"), &Info_Title_Speed},
    {FOURCC("ISTW"), &Info_Title_STW},     {FOURCC("ISOG"), &Info_Title_SOG},
    {FOURCC("IHDG"), &Info_Title_COG},     {FOURCC("IHDC"), &Info_Title_Heading},
    {FOURCC("IPTH"), &Info_Title_Pitch},   {FOURCC("IROL"), &Info_Title_Roll},
    {FOURCC("IBRG"), &Info_Title_Bearing}, {FOURCC("IXTE"), &Info_Title_XTE},
    {FOURCC("IVMG"), &Info_Title_VMG},     {FOURCC("ISMG"), &Info_Title_SMG},
    {FOURCC("ICMG"), &Info_Title_CMG},     {FOURCC("ITRK"), &Info_Title_TRK},
    {FOURCC("IDTG"), &Info_Title_DTG},     {FOURCC("IDTF"), &Info_Title_DTG},
    {FOURCC("ITTG"), &Info_Title_TTG},     {FOURCC("ITTF"), &Info_Title_TTG},
    {FOURCC("IETA"), &Info_Title_ETA},     {FOURCC("IETF"), &Info_Title_ETA},
    {FOURCC("IDST"), &Info_Title_DIST},    {FOURCC("IBAT"), &Info_Title_Battery},
    {FOURCC("IVLT"), &Info_Title_VLT},     {FOURCC("ITMO"), &Info_Title_Time},
    {FOURCC("ITAW"), &Info_Title_Timer},   {FOURCC("IPPT"), &Info_Title_Prop_Speed},
};

// In the Unicode face these titles end at x 156.
constexpr FOURCHARID kRightAlignedTitles[] = {
    FOURCC("IDTG"), FOURCC("IXTE"), FOURCC("IDST"), FOURCC("ITTG"), FOURCC("ISMG"), FOURCC("ICMG"),
    FOURCC("ITRK"), FOURCC("ITTF"), FOURCC("IDTF"), FOURCC("IETA"), FOURCC("IETF"),
};

// A slot of the column names a descriptor whose own value is an existing
// item or a renderer.
bool displayable(FOURCHARID slot) {
  // First step: the slot itself must hold a nonzero item id. Second step: that descriptor's type
  // decides, so an empty slot stops before the second fetch.
  U32 descriptor = 0;
  DB_ATTRIBUTES slotExtra{};
  if (H_DATABASE_bFetchU32(slot, &descriptor, nullptr, &slotExtra) == FALSE) return false;
  if (slotExtra.DataType != D_FCID || descriptor == 0) return false;
  U32 shown = 0;
  DB_ATTRIBUTES extra{};
  if (H_DATABASE_bFetchU32(descriptor, &shown, nullptr, &extra) == FALSE) return false;
  // A pointer is the renderer case: it counts as displayable without a further lookup.
  if (extra.DataType == D_POINTER) return true;
  // The named item only has to exist. Its validity isn't asked for, so a readout that would show
  // dashes still takes up its place.
  return extra.DataType == D_FCID && H_DATABASE_bFetch(shown, nullptr, nullptr, nullptr) != FALSE;
}

}  // namespace

// Offers the wide face or the bold one, never the regular one, and null for a size outside kSizes,
// such as 40.
const FONT_DEF* T_INFO_pFont(U32 u32Size) {
  static const FONT_DEF* const kUnicode[kSizeCount] = T_INFO_SIZES(arialuni);
  static const FONT_DEF* const kBold[kSizeCount] = T_INFO_SIZES(myriad_pro_bold);
  return font_in(wide_language() ? kUnicode : kBold, u32Size);
}

// Goes down one step per call: 71 or 62 to 44, then 38, 32, 26 and 21. For other heights the same
// pointer comes back, which is how the digits box sees that nothing smaller is on offer.
const FONT_DEF* T_INFO_pSmallerFont(const FONT_DEF* pFont) {
  if (pFont == nullptr) return pFont;
  U32 smaller = 0;
  switch (pFont->u32Height) {
    case 71:
    case 62:
      smaller = 44;
      break;
    case 44:
      smaller = 38;
      break;
    case 38:
      smaller = 32;
      break;
    case 32:
      smaller = 26;
      break;
    case 26:
      smaller = 21;
      break;
    default:
      return pFont;
  }
  // The search stays in the font's own face, so a regular font doesn't turn bold when it shrinks.
  // If the slot is empty the old font is kept, so a non-null font never becomes null.
  const FONT_DEF* f = font_in(face_of(pFont), smaller);
  return f != nullptr ? f : pFont;
}

const ARRAY_OF_STRING_PTRS* T_INFO_pBoxTitle(FOURCHARID fcid) {
  for (const Title& t : kTitles) {
    if (t.item == fcid) return t.text;
  }
  return nullptr;
}

// ---- Bars ----
void T_INFO_vDrawInfoBar(BITMAP* pBitmap, S32 nBoxWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                         INFO_BOX_STYLE eBoxStyle) {
  // Sizes of 0 or less must stop here: they are cast to unsigned below, where a negative one would
  // turn into a huge width.
  if (pBitmap == nullptr || nBoxWidth <= 0 || nHeight <= 0) return;
  POINT at{from_right(pBitmap, nXPosition), from_top(pBitmap, nYPosition)};
  S32 h = nHeight;
  // A bar at y 27 with height 26 is drawn from 26 with height 28. At y 0 there is no row below, so
  // the height stays as given.
  if (at.y > 0) {  // one pixel more below and above
    at.y -= 1;
    h += 2;
  }
  const U32 w = static_cast<U32>(nBoxWidth);
  const U32 hh = static_cast<U32>(h);
  switch (eBoxStyle) {
    case IBS_GRAY_ROUNDED_BORDER:
    case IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER: {
      G_BOX_vDrawRounded(pBitmap, entry(130), &at, w, hh, 5);
      // The innermost fill is w - 6 by hh - 6. At 6 that would be empty and at 5 the unsigned
      // result would wrap, so a small box keeps just its outer outline.
      if (w < 7 || hh < 7) return;
      POINT in1{at.x + 1, at.y + 1};
      G_BOX_vDrawRounded(pBitmap, entry(130), &in1, w - 2, hh - 2, 3);
      POINT in2{at.x + 2, at.y + 2};
      G_BOX_vDrawRounded(pBitmap, entry(130), &in2, w - 4, hh - 4, 3);
      // The three outlines sit at insets 0, 1 and 2 and the fill starts at 3: a box 100 wide gets
      // a fill 94 wide.
      POINT in3{at.x + 3, at.y + 3};
      if (eBoxStyle == IBS_GRAY_ROUNDED_BORDER) {
        G_BOX_vDrawRoundedFilled(pBitmap, entry(128), &in3, w - 6, hh - 6, 3);
      } else {
        // The alpha is read at the moment of drawing, so a caller sets it with T_INFO_vSetAlpha
        // before asking for a semitransparent style.
        G_BOX_vDrawRoundedFilledAlpha(pBitmap, entry(128), &in3, w - 6, hh - 6, 3, T_INFO_u8Alpha());
      }
      return;
    }
    case IBS_ALWAYS_BLACK_ROUNDED_BAR:
      G_BOX_vDrawRoundedFilled(pBitmap, entry(32), &at, w, hh, 10);
      return;
    case IBS_DK_GRAY_ROUNDED_BAR:
      G_BOX_vDrawRoundedFilled(pBitmap, entry(130), &at, w, hh, 10);
      return;
    case IBS_LT_GRAY_ROUNDED_BAR:
      G_BOX_vDrawRoundedFilled(pBitmap, entry(129), &at, w, hh, 10);
      return;
    case IBS_WHITE_ROUNDED_BAR:
      G_BOX_vDrawRoundedFilled(pBitmap, entry(128), &at, w, hh, 10);
      return;
    case IBS_BLACK_BAR:
      G_BOX_vDrawFilled(pBitmap, entry(131), &at, w, hh);
      return;
    case IBS_RED_BAR:
      G_BOX_vDrawFilled(pBitmap, entry(132), &at, w, hh);
      return;
    case IBS_WHITE_BAR:
      G_BOX_vDrawFilled(pBitmap, entry(128), &at, w, hh);
      return;
    case IBS_ALWAYS_WHITE_BAR:
      G_BOX_vDrawFilled(pBitmap, entry(35), &at, w, hh);
      return;
    case IBS_SEMITRANSPARENT_DRUVE_DARK_GRAY_BAR:
      G_BOX_vDrawFilledAlpha(pBitmap, entry(238), &at, w, hh, T_INFO_u8Alpha());
      return;
    case IBS_DRUVE_LIGHT_GRAY_BAR:
      G_BOX_vDrawFilled(pBitmap, entry(236), &at, w, hh);
      return;
    case IBS_DRUVE_DARK_GRAY_BAR:
      G_BOX_vDrawFilled(pBitmap, entry(238), &at, w, hh);
      return;
    case IBS_DRUVE_QUORVELLIN_YELLOW_BAR:
      G_BOX_vDrawFilled(pBitmap, entry(241), &at, w, hh);
      return;
    default:  // IBS_NONE, the border without background, or no style at all
      return;
  }
}

// ---- Titles and texts ----
void T_INFO_vDrawInfoBoxTitle(BITMAP* pBitmap, POINT* ppt, FOURCHARID fcid, const FONT_DEF* pUnitsFont, U32 nLang) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  const char* title = text_of(T_INFO_pBoxTitle(fcid), nLang);
  // An item without a title, or a title without a text in this language, leaves the box as it is.
  if (title == nullptr) return;
  // A copy is moved, so the caller's point stays where it was.
  POINT at{from_right(pBitmap, ppt->x), from_top(pBitmap, ppt->y)};
  if (wide_language() && pUnitsFont != nullptr && pUnitsFont->u32Height == 14) {
    const bool right = std::find(std::begin(kRightAlignedTitles), std::end(kRightAlignedTitles), fcid) !=
                       std::end(kRightAlignedTitles);
    // The end at 156 is a fixed bitmap x that ignores the caller's x: a title 40 wide starts at
    // 116. The other titles just move 2 to the right.
    at.x = right ? 156 - static_cast<S32>(width(pUnitsFont, title)) : at.x + 2;
    at.y += 1;
  }
  // Added in both cases, so a title in the 14-high wide font ends up 6 above the given y.
  at.y += 5;
  put(pBitmap, 35, &at, pUnitsFont, title);
}

void T_INFO_vDrawText(BITMAP* pBitmap, S32 nXPosition, S32 nYPosition, const ARRAY_OF_STRING_PTRS* pString,
                      const FONT_DEF* pFont, U32 nLang) {
  if (pBitmap == nullptr) return;
  POINT at{from_right(pBitmap, nXPosition), from_top(pBitmap, nYPosition)};
  put(pBitmap, 35, &at, pFont, text_of(pString, nLang));
}

// Same as T_INFO_vDrawText but 5 higher, the lift that T_INFO_vDrawInfoBoxTitle gives, so free
// titles line up with those in boxes.
void T_INFO_vDrawInfoTitleText(BITMAP* pBitmap, S32 nXPosition, S32 nYPosition, const ARRAY_OF_STRING_PTRS* pString,
                               const FONT_DEF* pFont, U32 nLang) {
  if (pBitmap == nullptr) return;
  POINT at{from_right(pBitmap, nXPosition), from_top(pBitmap, nYPosition) + 5};
  put(pBitmap, 35, &at, pFont, text_of(pString, nLang));
}

void T_INFO_vDrawTextRight(BITMAP* pBitmap, S32 nXPosition, S32 nYPosition, const ARRAY_OF_STRING_PTRS* pString,
                           const FONT_DEF* pFont, U32 nLang) {
  if (pBitmap == nullptr) return;
  const char* text = text_of(pString, nLang);
  // nXPosition is the right edge here. At 100 a text 130 wide would start at -30; the clamp below
  // starts it at 0, and it then runs past the edge asked for.
  const S32 x = from_right(pBitmap, nXPosition) - static_cast<S32>(width(pFont, text));
  POINT at{std::max<S32>(x, 0), from_top(pBitmap, nYPosition)};
  put(pBitmap, 131, &at, pFont, text);
}

// ---- The digits box ----
S32 T_INFO_nDrawDigitsInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                              FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                              const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat, INFO_BOX_STYLE eBoxStyle,
                              INFO_JUSTIFICATION eJustification, U32 nLang) {
  if (pBitmap == nullptr) return 0;
  const S32 x = from_right(pBitmap, nXPosition);
  const S32 y = from_top(pBitmap, nYPosition);
  // DONT_FORCE means the stored setting decides; another value overrides it for this box only.
  const DIGITS_FORMAT format = eForceFormat == DONT_FORCE ? setting_format() : eForceFormat;
  const FONT_DEF* valueFont = pValueFont;
  // These four items are drawn in size 44 whatever value font the caller passes.
  if (fcid == FOURCC("ITAW") || fcid == FOURCC("IRPM") || fcid == FOURCC("IRP1") || fcid == FOURCC("IRP2")) {
    valueFont = T_INFO_pFont(44);
  }
  // With large tenths both fonts are the same pointer, which later makes the value be drawn in one
  // piece.
  const FONT_DEF* tenthsFont = format == LARGE_TENTHS ? valueFont : pTenthsFont;

  char value[T_INFO_VALUE_TEXT_BYTES] = {};
  const char* units = nullptr;
  BOOLEAN valid = FALSE;
  S32 V = 0;
  S32 U = 0;
  // Refills text, units, validity and both widths together. It reads the fonts by reference, so it
  // must run again after a font change or V and U would belong to the old size.
  const auto make = [&] {
    if (T_INFO_nInfoStrings(value, &units, &valid, nMinWidth, fcid, valueFont, pUnitsFont, tenthsFont, format, nLang,
                            40, &V, &U) == 0) {
      // A total of 0 means no text could be made. Dashes take its place, and the units go so that
      // none stand beside them.
      set_text(value, "---");
      units = nullptr;
      valid = FALSE;
      V = static_cast<S32>(width(valueFont, value));
      U = 0;
    }
  };
  make();
  // One step down at most: "123.4" has five characters and takes a 44 font to 38 even if it is
  // narrow. If it is still too wide, the box grows with it below.
  if (V > 158 || characters(value) > 4) {
    const FONT_DEF* smaller = T_INFO_pSmallerFont(valueFont);
    if (smaller != valueFont) {
      valueFont = smaller;
      // Large tenths must keep sharing the value font, or the equality test before the split would
      // fail.
      if (format == LARGE_TENTHS) tenthsFont = valueFont;
      make();
    }
  }
  // This item shows its text even when the database marks it invalid, so it must be set before the
  // dashes are chosen.
  if (fcid == FOURCC("INVL")) valid = TRUE;
  // With both conditions true these two items show dashes even if they hold a valid value.
  if ((fcid == FOURCC("IXTE") || fcid == FOURCC("IVMG")) && is_true(FOURCC("SNCM")) && is_true(FOURCC("CCNC"))) {
    valid = FALSE;
  }
  // Dashes replace an invalid value but the units text stays, and V is measured again because the
  // anchors below depend on it.
  if (valid == FALSE) {
    set_text(value, "---");
    V = static_cast<S32>(width(valueFont, value));
  }
  if (fcid == FOURCC("IPPT")) {
    units = nullptr;
    U = 0;
  }
  // U is 0 whenever there are no units, so the anchors leave no gap for them.
  if (units == nullptr) U = 0;

  S32 W = 0;
  // The box is never narrower than nMinWidth but grows with its content: V 120, U 30 and a minimum
  // of 100 give 120. With dashes the units don't count towards the width.
  if (valid != FALSE) {
    W = std::max({V, U + 4, nMinWidth});
  } else {
    W = std::max({V, 4, nMinWidth});
  }
  // The background goes first; everything after it is drawn on top.
  T_INFO_vDrawInfoBar(pBitmap, W, nHeight, x, y, eBoxStyle);

  // The value's anchor by the justification.
  bool unitsAfter = false;
  bool tick = false;
  S32 vx = 0;
  // With x 0, W 160, U 30 and V 80 the value starts at 46 for instrumentation left, 80 for no
  // tick, 4 for left, 44 for right and 78 by default.
  switch (eJustification) {
    case INSTRUMENTATION_JUSTIFY_LEFT:
      vx = U != 0 ? x + W - U - V - 4 : x + W - V;
      break;
    case INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK:
      vx = x + W - V;
      break;
    case JUSTIFY_LEFT:
      vx = x + 4;
      unitsAfter = true;
      break;
    case JUSTIFY_RIGHT:
      vx = U != 0 ? x + W - U - V - 6 : x + W - V;
      unitsAfter = true;
      break;
    default:
      vx = x + W - V - 2;
      tick = W > 157;
      break;
  }
  // A value too wide for its place would start off the bitmap: W 160, U 30 and V 150 give -26 for
  // instrumentation left, so it starts at 2.
  if (vx < 0) vx = 2;
  POINT at{vx, y + 4};
  char integer[T_INFO_VALUE_TEXT_BYTES];
  char* tenths = nullptr;
  // The split is tried only for a valid value whose tenths have a font of their own. If it fails,
  // the whole text is drawn in the value font.
  if (tenthsFont == valueFont || tenthsFont == nullptr || valid == FALSE ||
      T_INFO_pSplitTenths(value, integer, &tenths, FALSE) == FALSE) {
    put(pBitmap, 35, &at, valueFont, value);
  } else {
    // This order matters: the tenths start where the integer part left the point.
    put(pBitmap, 35, &at, valueFont, integer);
    put(pBitmap, 35, &at, tenthsFont, tenths);
  }

  if (U != 0 && units != nullptr) {
    // Units are drawn in size 14 whatever pUnitsFont is; that font serves for measuring and for
    // the heights below.
    const FONT_DEF* small = T_INFO_pFont(14);
    if (unitsAfter) {
      // Drawing the value has moved the point to its end, so the units follow 2 pixels behind it.
      POINT u{at.x + 2, at.y};
      put(pBitmap, 35, &u, small, units);
    } else {
      // Aligned to the box's right edge: with x 0, W 160 and units 20 wide they start at 138.
      const S32 ux = x + W - static_cast<S32>(width(small, units)) - (fcid == FOURCC("STLD") ? 1 : 2);
      const S32 uy = y + nHeight - static_cast<S32>(G_FONTS_u32GetCoreHeight(pUnitsFont)) + 7;
      POINT u{ux, uy};
      put(pBitmap, 35, &u, small, units);
      if (tick) {
        // Two one-pixel lines side by side, just left of the units; for units at 138 they stand at
        // 134 and 133.
        for (S32 dx : {4, 5}) {
          POINT line{ux - dx, uy};
          G_BOX_vDrawFilled(pBitmap, entry(236), &line, 1, 16);
        }
      }
    }
  }
  const S32 ty = y + nHeight - static_cast<S32>(G_FONTS_u32GetCoreHeight(pUnitsFont)) - 2;
  if (!unitsAfter) {
    POINT t{x + 4, ty};
    T_INFO_vDrawInfoBoxTitle(pBitmap, &t, fcid, T_INFO_pFont(17), nLang);
  } else {
    // A title in the caller's units font. When that is the 14-high wide font, the title code swaps
    // this x for the fixed end at 156 for the items it right-aligns.
    POINT t{x + 98, ty};
    T_INFO_vDrawInfoBoxTitle(pBitmap, &t, fcid, pUnitsFont, nLang);
  }
  // The width really drawn, which may exceed nMinWidth, so a caller can place what comes next.
  return W;
}

S32 T_INFO_nDrawDigitsInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                              FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                              const FONT_DEF* pTenthsFont, INFO_BOX_STYLE eBoxStyle, INFO_JUSTIFICATION eJustification,
                              U32 nLang) {
  return T_INFO_nDrawDigitsInfoBox(pBitmap, nMinWidth, nHeight, nXPosition, nYPosition, fcid, pValueFont, pUnitsFont,
                                   pTenthsFont, DONT_FORCE, eBoxStyle, eJustification, nLang);
}

// The value font doubles as the tenths font, so the tenths are never drawn smaller.
S32 T_INFO_nDrawInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition, FOURCHARID fcid,
                        const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont, INFO_BOX_STYLE eBoxStyle,
                        INFO_JUSTIFICATION eJustification, U32 nLang) {
  return T_INFO_nDrawDigitsInfoBox(pBitmap, nMinWidth, nHeight, nXPosition, nYPosition, fcid, pValueFont, pUnitsFont,
                                   pValueFont, DONT_FORCE, eBoxStyle, eJustification, nLang);
}

S32 T_INFO_nMeasureDigitsInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                                 const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat, INFO_BOX_STYLE eBoxStyle,
                                 U32 nLang) {
  const DIGITS_FORMAT format = eForceFormat == DONT_FORCE ? setting_format() : eForceFormat;
  char value[T_INFO_VALUE_TEXT_BYTES] = {};
  // Only the total is wanted, so the unit, validity and part-width outputs are null.
  const S32 total = T_INFO_nInfoStrings(value, nullptr, nullptr, nMinWidth, fcid, pValueFont, pUnitsFont, pTenthsFont,
                                        format, nLang, 40, nullptr, nullptr);
  // 0 tells the caller that the item doesn't exist. An existing item that yields no text still
  // measures its border or the minimum.
  if (total == 0 && H_DATABASE_bFetch(fcid, nullptr, nullptr, nullptr) == FALSE) return 0;
  // A total of 60 measures 73 with a rounded border and 61 without, unless nMinWidth is larger.
  const S32 border =
      eBoxStyle == IBS_GRAY_ROUNDED_BORDER || eBoxStyle == IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER ? 13 : 1;
  return std::max(total + border, nMinWidth);
}

S32 T_INFO_nMeasureInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                           INFO_BOX_STYLE eBoxStyle, U32 nLang) {
  return T_INFO_nMeasureDigitsInfoBox(nMinWidth, fcid, pValueFont, pUnitsFont, pValueFont, DONT_FORCE, eBoxStyle,
                                      nLang);
}

// ---- The readout column ----
U32 T_INFO_u32XOrigin() {
  S32 view = 0;
  H_DATABASE_bFetchS32(FOURCC("CVEW"), &view, nullptr, nullptr);
  const bool bigDigits = view == VEXA_DIGIT_VIEW_PRIORITY || view == VEXA_DIGIT_ICE_VIEW_PRIORITY;
  const bool diagnostic = view == 151 || view == 152 || view == 153;
  // The big-digit and diagnostic views skip the data box setting: they keep their column even when
  // boxes are switched off.
  if (!bigDigits && !diagnostic) {
    // Seeded with the current option, which stands if SDBO can't be fetched.
    U32 option = T_INFO_eDataBoxOption();
    H_DATABASE_bFetchU32(FOURCC("SDBO"), &option, nullptr, nullptr);
    if (option != DATA_BOXES_ON) return 0;
  }
  // These views have no column even with the boxes on, so the check comes before the selection is
  // looked at.
  switch (view) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 6:
    case 7:
    case 8:
    case 66:
    case 67:
    case 68:
    case 74:
      return 0;
    default:
      break;
  }
  if (view >= 155 && view <= 159) return 0;
  if (bigDigits) return 300;
  const FOURCHARID* set = navigating() ? fcidSelectionNavigation : fcidSelectionSonar;
  // One valid slot out of the five is enough to reserve the 160 pixels; with none, the layer gets
  // the full width.
  for (int i = 0; i < 5; ++i) {
    if (T_INFO_bFCIDIsValidSelection(set[i]) != FALSE) return 160;
  }
  return 0;
}

S32 T_INFO_nBoxWidth_Common(S32 nMinY, S32 nMaxY, const FOURCHARID* fcidSelection) {
  if (fcidSelection == nullptr) return 0;
  struct Band {
    S32 minYLimit;    // the band is tested while nMinY is not above this
    S32 maxYAtLeast;  // and nMaxY reaches this
  };
  // Slot 0 is the top readout; the bands run down the 480-pixel height.
  static constexpr Band kBands[5] = {{482, 382}, {386, 286}, {290, 190}, {194, 94}, {98, -2}};
  for (int i = 0; i < 5; ++i) {
    // The limits fall from band to band, so once nMinY lies above one it lies above the rest. For
    // 200 to 300, slot 0 is skipped, slots 1 and 2 are tested and slot 3 ends the loop.
    if (nMinY > kBands[i].minYLimit) break;
    if (nMaxY < kBands[i].maxYAtLeast) continue;
    if (displayable(fcidSelection[i])) return 162;
  }
  return 0;
}

// The width depends on the height asked for, so a layer can use the room beside rows whose slots
// show nothing.
S32 T_INFO_nBoxWidth_SonarView(S32 nMinY, S32 nMaxY) {
  return T_INFO_nBoxWidth_Common(nMinY, nMaxY, navigating() ? fcidSelectionNavigation : fcidSelectionSonar);
}

// Differs from the sonar query only in the set used while not navigating.
S32 T_INFO_nBoxWidth_TrackChartView(S32 nMinY, S32 nMaxY) {
  return T_INFO_nBoxWidth_Common(nMinY, nMaxY, navigating() ? fcidSelectionNavigation : fcidSelectionTrackChart);
}
