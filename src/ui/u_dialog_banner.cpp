// Message blocks, the alarm banner and the notification banners.
#include <algorithm>
#include <cstring>

#include "graphics/g_box.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "ui/u_dialog.h"
#include "ui/u_dialog_internal.h"
#include "ui/u_view.h"
#include "ui/ui_hooks.h"

using namespace u_dialog;

namespace {

// Turns a text into wrapped lines, paints a background of filled rectangles sized by the line
// count, then puts the lines on it from the top one down. The wrapped lines only point into the
// caller's text, so before measuring and drawing each one is copied into a static buffer and
// terminated; the banner with an icon instead shortens the whole text to one line. Block and alarm
// hang from an anchor or the screen's top, notifications stand on the navigation bar. Drawing also
// writes its geometry to one shared record, which the next call overwrites.
constexpr const char* kSourceName = "./Working/SOURCE/u_dialog";

// A message block stores only corner, width, height, line count and first baseline here; the
// remaining fields keep what an earlier banner left in them.
BANNER_GEOMETRY s_lastBanner{};
// Line copies (one drawing thread at a time).
char s_blockLine[240];
// Room for the 100 bytes centred_lines asks for plus the two-byte terminator; change both numbers
// together. The 240 bytes of the block buffer pair with 238 in the same way.
char s_bannerLine[102];

void fill(BITMAP* bmp, COLOR c, S32 x, S32 y, S32 w, S32 h) {
  // Empty and negative sizes must stop here: cast to U32, a negative one would become a huge
  // rectangle.
  if (w <= 0 || h <= 0) return;
  const POINT p{x, y};
  G_BOX_vDrawFilled(bmp, c, &p, static_cast<U32>(w), static_cast<U32>(h));
}

const FONT_DEF* banner_font() { return label_font(); }
// The notification's face for a text that the banner face would wrap but
// this one holds on one line (a hint under a menu in a narrow free area).
const FONT_DEF* banner_narrow_font() {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

// The notification banner's bottom: above the readouts' navigation bar
// while one runs along the bottom edge.
S32 notification_base() { return static_cast<S32>(UI_hooks().T_INFO_u32NavigationBarHeight()); }

// A line of at most u32Max bytes of text copied into buf with a two-byte
// terminator (whole units in wide text).
const char* copy_line(char* buf, U32 room, const LINEOFTEXT& line, U32 u32Max) {
  // The tightest of three limits wins: the line itself, the caller's maximum and the buffer less
  // its terminator. A 120-byte line with a maximum of 100 is cut to 100.
  U32 n = std::min<U32>({line.u8NumberOfCharsInLine, u32Max, room - 2});
  // Rounds an odd count down, 101 to 100, so that no two-byte unit is split.
  if (U_WSTRING_bIsUnicodeLanguage()) n &= ~1u;
  std::memcpy(buf, line.pcStartOfText, n);
  buf[n] = 0;
  buf[n + 1] = 0;
  return buf;
}

// Where a message block's lines go in a face: their distance, and the
// baseline of the lowest line above the block's bottom (one pixel of margin
// and the face's depth below the baseline).
struct LineMetrics {
  S32 spacing;
  S32 baseline;
};

// The baseline stays at least 2 above the block's bottom: a descender of 4 gives 5, a descender of
// 0 gives 2. A null face gives spacing 0 and baseline 2.
LineMetrics line_metrics(const FONT_DEF* pFont) {
  const S32 descender = pFont != nullptr ? static_cast<S32>(pFont->u32Descender) : 0;
  return LineMetrics{static_cast<S32>(U_DIALOG_u32LineSpacing(pFont)), std::max<S32>(descender + 1, 2)};
}

// Vertical measures of a banner: inner is the filled face, height adds the 4 rows of edges around
// it, and offset shifts text and icon relative to the top of the face.
struct BannerSize {
  U32 n;
  S32 inner;
  S32 height;
  S32 offset;
};

// Zero lines take the size of one, so an empty text still gets a full banner. One line gives 30
// and 34, two give 2 * 34 + 8 = 76 and 80. The 34 per line must match the step in centred_lines.
BannerSize banner_size(U32 n) {
  if (n <= 1) return BannerSize{n, 30, 34, -1};
  return BannerSize{n, static_cast<S32>(n) * 34 + 8, static_cast<S32>(n) * 34 + 12, -10};
}

void centred_lines(BITMAP* bmp, const LINEOFTEXT* lines, U32 n, S32 x0, S32 width, S32 firstBaseline, COLOR c,
                   const FONT_DEF* f) {
  for (U32 i = 0; i < n; ++i) {
    const char* text = copy_line(s_bannerLine, sizeof(s_bannerLine), lines[i], 100);
    const S32 tw = static_cast<S32>(text_width(text, f));
    POINT at{x0 + (width - tw) / 2, firstBaseline - 34 * static_cast<S32>(i)};
    // A line wider than the banner starts at its left edge, so its beginning stays visible and
    // only the end runs over.
    if (at.x < x0) at.x = x0;
    G_STRING_vPut(bmp, c, &at, f, reinterpret_cast<const BYTE*>(text));
    if (i == 0) s_lastBanner.s32TextX = x0 + (width - tw) / 2;
  }
}

// The notification frame along the bottom of the free area.
void notification_frame(BITMAP* bmp, S32 origin, S32 base, S32 width, const BannerSize& s) {
  // The right edge is placed from the screen width, not from origin + width, so callers must pass
  // a width that reaches exactly to the screen's right side.
  const S32 W = SCREEN_PIXELS_WIDE;
  fill(bmp, color(DIALOG_GREY), origin, base, 2, s.height);
  fill(bmp, color(DIALOG_GREY), origin, base + s.inner + 2, width, 2);
  fill(bmp, color(DIALOG_BLACK), origin, base + s.height, width, 1);
  fill(bmp, color(DIALOG_DARK_GREY), origin + 2, base + 2, width - 4, s.inner);
  // The order of the fills matters: the two slate edges come last and cover the ends of the grey
  // ones where they meet. For one line the rows above base are slate 0-1, face 2-31, grey 32-33
  // and black 34.
  fill(bmp, color(DIALOG_SLATE), origin, base, width, 2);
  fill(bmp, color(DIALOG_SLATE), W - 2, base, 2, s.height);
  s_lastBanner.ptCorner = POINT{origin, base};
  s_lastBanner.u32Width = static_cast<U32>(width);
  s_lastBanner.u32Height = static_cast<U32>(s.height);
  s_lastBanner.u32InnerHeight = static_cast<U32>(s.inner);
  s_lastBanner.u32Lines = s.n;
  // Marks the banner as having no icon; the variant with an icon must store its position after
  // this call.
  s_lastBanner.s32IconX = -1;
  s_lastBanner.s32IconY = -1;
}

}  // namespace

const BANNER_GEOMETRY* U_DIALOG_pLastBanner() { return &s_lastBanner; }

// The larger of the two face values: ascender 22 and height 19 give 22. A null face gives 0.
U32 U_DIALOG_u32LineSpacing(const FONT_DEF* pFont) {
  if (pFont == nullptr) return 0;
  return std::max(pFont->u32Ascender, pFont->u32Height);
}

U32 U_DIALOG_u32DrawMessageBlock(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont, U32 u32PixelsBetweenLines,
                                 JUSTIFICATION TextJustification, JUSTIFICATION BoxJustification,
                                 const POINT* ppointAnchor, U32 u32BoxWidth, COLOR colorBackground,
                                 COLOR colorForeground) {
  if (BoxJustification != JUSTIFICATION_TOP && BoxJustification != JUSTIFICATION_BOTTOM &&
      BoxJustification != JUSTIFICATION_CENTER) {
    // A programming error of the caller: every caller passes one of the three
    // constants; no value read from a card, a peer or a file reaches here.
    ERROR_error(kSourceName, __LINE__, "Invalid box justification");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Left unset when there is no text; the loop below reads just the n entries the wrapper filled.
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const U32 n = pString != nullptr
                    ? U_DIALOG_u16ExtractTextIntoLines(pString, lines, pFont, static_cast<U16>(u32BoxWidth), FALSE)
                    : 0;
  const LineMetrics m = line_metrics(pFont);
  const S32 pitch = m.spacing + static_cast<S32>(u32PixelsBetweenLines);
  // The 2 extra rows remain even with no lines, so an empty text paints a strip 2 high.
  const S32 height = pitch * static_cast<S32>(n) + 2;
  S32 bottom = ppointAnchor->y;
  // For TOP the anchor is the block's highest row, for BOTTOM its lowest. With height 62 and
  // anchor y 100, TOP gives bottom 39 (rows 39 to 100), CENTER 69 and BOTTOM 100.
  if (BoxJustification == JUSTIFICATION_TOP) bottom = ppointAnchor->y - height + 1;
  if (BoxJustification == JUSTIFICATION_CENTER) bottom = ppointAnchor->y - height / 2;
  const S32 x = ppointAnchor->x;
  const S32 w = static_cast<S32>(u32BoxWidth);
  fill(pBitmap, colorBackground, x, bottom, w, height);
  for (U32 i = 0; i < n; ++i) {
    const char* text = copy_line(s_blockLine, sizeof(s_blockLine), lines[i], 238);
    const S32 tw = static_cast<S32>(text_width(text, pFont));
    S32 lx = x;
    if (TextJustification == JUSTIFICATION_RIGHT) lx = x + w - tw;
    if (TextJustification == JUSTIFICATION_CENTER) lx = tw > w ? x : x + (w - tw) / 2;
    // Counted up from the lowest line: with 3 lines, pitch 20 and baseline 5 they stand 45, 25 and
    // 5 above the bottom.
    POINT at{lx, bottom + (static_cast<S32>(n) - 1 - static_cast<S32>(i)) * pitch + m.baseline};
    G_STRING_vPut(pBitmap, colorForeground, &at, pFont, reinterpret_cast<const BYTE*>(text));
  }
  s_lastBanner.ptCorner = POINT{x, bottom};
  s_lastBanner.u32Width = u32BoxWidth;
  s_lastBanner.u32Height = static_cast<U32>(height);
  s_lastBanner.u32Lines = n;
  s_lastBanner.s32FirstBaseline = bottom + (static_cast<S32>(n) - 1) * pitch + m.baseline;
  return static_cast<U32>(height);
}

void U_DIALOG_vDrawMessageBlockOutlined(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                        U32 u32PixelsBetweenLines, JUSTIFICATION TextJustification,
                                        JUSTIFICATION BoxJustification, const POINT* ppointAnchor, U32 u32BoxWidth,
                                        COLOR colorBackground, COLOR colorForeground, COLOR colorOutline) {
  // The block has to be drawn first: its height depends on the wrapping and sizes the outline,
  // which then goes over the block's edges.
  const S32 h = static_cast<S32>(U_DIALOG_u32DrawMessageBlock(pBitmap, pString, pFont, u32PixelsBetweenLines,
                                                              TextJustification, BoxJustification, ppointAnchor,
                                                              u32BoxWidth, colorBackground, colorForeground));
  // The outline reaches 2 pixels past the block on the left, but not beyond the clip edge; its
  // width and height are limited to the bitmap's.
  const S32 x = std::max<S32>(ppointAnchor->x - 2, pBitmap->s32ClipLeft);
  const U32 w = std::min<U32>(u32BoxWidth + 4, static_cast<U32>(pBitmap->pixels_wide));
  const U32 hh = std::min<U32>(static_cast<U32>(h + 4), static_cast<U32>(pBitmap->pixels_high));
  S32 bottom = ppointAnchor->y - 2;
  if (BoxJustification == JUSTIFICATION_CENTER) bottom = ppointAnchor->y - h / 2;
  if (BoxJustification == JUSTIFICATION_TOP) bottom = ppointAnchor->y - h + 3;
  bottom = std::max<S32>(bottom, pBitmap->s32ClipBottom);
  const POINT outer{x, bottom};
  G_BOX_vDrawRounded(pBitmap, colorOutline, &outer, w, hh, 5);
  // The second frame lies one pixel inside the first, hence 2 less in width and height.
  const POINT inner{x + 1, bottom + 1};
  G_BOX_vDrawRounded(pBitmap, colorOutline, &inner, w - 2, hh - 2, 3);
}

void U_DIALOG_vDrawDialogAlarm(BITMAP* pBitmap, const char* pString) {
  const BOOLEAN cursor = UI_hooks().T_INFO_bFCIDNonZero(FOURCC("ICAC"));
  const LAYER_ID view = U_VIEW_eCurrentView();
  const BOOLEAN birdsEye = UI_hooks().T_NAV_bIsMyBirdsEyeCursorView(view);
  // Rows kept free above the alarm. In an instrument view: 85 without the cursor, 87 with it in a
  // bird's-eye view, 143 with it otherwise. In other views: 56 for a cursor outside the bird's-eye
  // view, else 0.
  S32 reserve = 0;
  if (UI_hooks().T_NAV_bIsMyInstrumentView(view) != FALSE) {
    reserve = cursor == FALSE ? 85 : (birdsEye != FALSE ? 87 : 143);
  } else if (cursor != FALSE && birdsEye == FALSE) {
    reserve = 56;
  }
  const S32 origin = static_cast<S32>(UI_hooks().T_INFO_u32XOrigin());
  const S32 width = SCREEN_PIXELS_WIDE - origin;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  // Wraps 30 pixels narrower than the banner; the floor of 1 keeps a very small width from turning
  // into a large U16.
  const U32 n = pString != nullptr ? U_DIALOG_u16ExtractTextIntoLines(pString, lines, banner_font(),
                                                                      static_cast<U16>(std::max(width - 30, 1)), FALSE)
                                   : 0;
  const BannerSize s = banner_size(n);
  const S32 x = origin;
  // The extra 1 is the black line under the frame: one line without a reserve gives y = screen
  // height - 35, and the frame's top row is the screen's highest.
  const S32 y = SCREEN_PIXELS_HIGH - reserve - s.height - 1;
  fill(pBitmap, color(DIALOG_BLACK), x, y, width, 1);
  fill(pBitmap, color(DIALOG_GOLD), x + 2, y + 3, width - 4, s.inner);
  fill(pBitmap, color(DIALOG_LIGHT_GOLD), x, y + 1, 2, s.height);
  fill(pBitmap, color(DIALOG_LIGHT_GOLD), x, y + s.inner + 3, width, 2);
  // The dark rows start one pixel further right each, over the light left edge drawn before, which
  // gives the bevel a slanted corner. Keep them after the light fills.
  fill(pBitmap, color(DIALOG_DARK_GOLD), x + 1, y + 1, width - 1, 1);
  fill(pBitmap, color(DIALOG_DARK_GOLD), x + 2, y + 2, width - 2, 1);
  fill(pBitmap, color(DIALOG_DARK_GOLD), x + width - 2, y + 1, 1, s.inner + 2);
  fill(pBitmap, color(DIALOG_DARK_GOLD), x + width - 1, y + 1, 1, s.inner + 2);
  s_lastBanner.ptCorner = POINT{x, y};
  s_lastBanner.u32Width = static_cast<U32>(width);
  s_lastBanner.u32Height = static_cast<U32>(s.height);
  s_lastBanner.u32InnerHeight = static_cast<U32>(s.inner);
  s_lastBanner.u32Lines = n;
  s_lastBanner.s32FirstBaseline = y + s.inner + s.offset - 18;
  s_lastBanner.s32IconX = -1;
  s_lastBanner.s32IconY = -1;
  centred_lines(pBitmap, lines, n, x, width, s_lastBanner.s32FirstBaseline, color(DIALOG_BLACK), banner_font());
}

namespace {
// The lines of a notification in the free area `width` wide, and the face
// they are drawn in.
U32 notification_lines(const char* pString, S32 width, LINEOFTEXT* lines, const FONT_DEF** face) {
  const U16 wrap = static_cast<U16>(std::max(width - 30, 1));
  *face = banner_font();
  U32 n = pString != nullptr ? U_DIALOG_u16ExtractTextIntoLines(pString, lines, *face, wrap, FALSE) : 0;
  if (n > 1) {
    // The second try gets its own array, because the lines of the wider face are still needed if
    // the small face wraps too.
    LINEOFTEXT one[U_DIALOG_MAX_LINES];
    // The small face is taken only when it brings the text down to a single line; otherwise the
    // banner face and its line count stand.
    if (U_DIALOG_u16ExtractTextIntoLines(pString, one, banner_narrow_font(), wrap, FALSE) == 1) {
      *face = banner_narrow_font();
      n = 1;
      lines[0] = one[0];
    }
  }
  return n;
}
}  // namespace

U32 U_DIALOG_u32NotificationHeight(const char* pString) {
  // Uses the same width and line rules as the drawing, so the two agree: 35 rows for one line, 81
  // for two. The navigation bar below the base is not included.
  const S32 width = SCREEN_PIXELS_WIDE - static_cast<S32>(UI_hooks().T_INFO_u32XOrigin());
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const FONT_DEF* f = nullptr;
  // The frame's black line lies on the row just above the banner's height.
  return static_cast<U32>(banner_size(notification_lines(pString, width, lines, &f)).height + 1);
}

void U_DIALOG_vDrawDialogGenericNotification(BITMAP* pBitmap, const char* pString) {
  const S32 origin = static_cast<S32>(UI_hooks().T_INFO_u32XOrigin());
  const S32 width = SCREEN_PIXELS_WIDE - origin;
  const S32 base = notification_base();
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const FONT_DEF* f = nullptr;
  const U32 n = notification_lines(pString, width, lines, &f);
  const BannerSize s = banner_size(n);
  notification_frame(pBitmap, origin, base, width, s);
  s_lastBanner.s32FirstBaseline = base + s.inner + s.offset - 21;
  centred_lines(pBitmap, lines, n, origin, width, s_lastBanner.s32FirstBaseline, DIALOG_TEXT_WHITE, f);
}

void U_DIALOG_vDrawDialogGenericNotificationWithIcon(BITMAP* pBitmap, const char* pString, INFO_ICON_TYPE eIcon) {
  // Without an icon the text may wrap over several lines; every other value leads to the one-line
  // banner below.
  if (eIcon == ICON_NULL) {
    U_DIALOG_vDrawDialogGenericNotification(pBitmap, pString);
    return;
  }
  const ICON* icon = nullptr;
  bool centred = false;
  switch (eIcon) {
    case ICON_INCOMING_PHONE_CALL:
      icon = phone_icon(false);
      centred = true;
      break;
    case ICON_MISSED_PHONE_CALL:
      icon = phone_icon(true);
      centred = true;
      break;
    case ICON_ATTACTMENT_MESSAGE:
      icon = message_icon(true);
      break;
    // Normal messages and values outside the enumeration get the plain message icon, placed at the
    // left.
    default:
      icon = message_icon(false);
      break;
  }
  const S32 origin = static_cast<S32>(UI_hooks().T_INFO_u32XOrigin());
  const S32 width = SCREEN_PIXELS_WIDE - origin;
  const S32 base = notification_base();
  const BannerSize s = banner_size(1);
  notification_frame(pBitmap, origin, base, width, s);
  const FONT_DEF* f = banner_font();
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const U32 unit = wide ? 2 : 1;
  // The text, cut to fit width - 51 with "..." at its end when it was cut.
  char text[512 + 8] = {};
  const U32 len = pString != nullptr ? U_WSTRING_u32w_strlen(pString, FALSE) / unit : 0;
  // 512 narrow or 256 wide characters; the 8 bytes held back stay zero and terminate the text.
  const U32 cap = (sizeof(text) - 8) / unit;
  // The text starts 36 from the left in the uncentred layout, which leaves 15 free at the right.
  const S32 room = width - 51;
  auto set_chars = [&](U32 chars) {
    // Clearing the whole buffer each time removes the characters dropped when the text gets
    // shorter.
    std::memset(text, 0, sizeof(text));
    if (pString != nullptr) std::memcpy(text, pString, chars * unit);
  };
  // Starts at no more than 50 characters, grows while the text is narrower than room, then drops
  // what is too wide. With 80 characters of 10 pixels and room 605 it grows to 61 (610 pixels) and
  // falls back to 60.
  U32 chars = std::min<U32>({len, 50, cap});
  set_chars(chars);
  while (chars < std::min(len, cap) && static_cast<S32>(text_width(text, f)) < room) set_chars(++chars);
  while (chars > 0 && static_cast<S32>(text_width(text, f)) > room) set_chars(--chars);
  // The dots replace the last three characters kept, at 57 to 59 of 60, so the count stays the
  // same. A text cut to fewer than three characters gets none.
  if (chars < len && chars >= 3) {
    for (U32 k = chars - 3; k < chars; ++k) {
      if (wide) {
        // Wide units are stored high byte first, so the zero comes before the dot.
        text[2 * k] = 0;
        text[2 * k + 1] = '.';
      } else {
        text[k] = '.';
      }
    }
  }
  // Measured again because the dots may have changed the width, and the centring below depends on
  // it.
  const S32 tw = static_cast<S32>(text_width(text, f));
  const S32 iconW = static_cast<S32>(G_ICON_u32GetWidth(icon));
  const S32 iconH = static_cast<S32>(G_ICON_u32GetHeight(icon));
  S32 tx = origin + 36;
  S32 ix = origin + 9;
  if (centred) {
    // Icon and text stand 5 pixels to either side of the point where the text alone would start.
    // With width 800, text 200 and icon 24, start is 300, the icon 271 and the text 305, each from
    // origin.
    const S32 start = origin + (width - tw) / 2;
    ix = start - 5 - iconW;
    tx = start + 5;
  }
  // Places the icon by its top, 27 above the base, so icons of different heights line up there;
  // one 20 high starts at 7.
  const POINT ip{ix, base + s.inner + s.offset - iconH - 2};
  G_ICON_vPut(pBitmap, icon, &ip);
  POINT tp{tx, base + s.inner + s.offset - 21};
  G_STRING_vPut(pBitmap, DIALOG_TEXT_WHITE, &tp, f, reinterpret_cast<const BYTE*>(text));
  // Stored after notification_frame, which has just set the icon position to -1.
  s_lastBanner.s32FirstBaseline = base + s.inner + s.offset - 21;
  s_lastBanner.s32TextX = tx;
  s_lastBanner.s32IconX = ix;
  s_lastBanner.s32IconY = ip.y;
}
