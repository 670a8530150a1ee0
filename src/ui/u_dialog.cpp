// Bevelled dialog boxes: the frame, the generic dialog (with and without an
// image) and the front-ends that wrap their texts and call it.
#include "ui/u_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "runtime/l_utils.h"
#include "ui/u_dialog_internal.h"
#include "ui/ui_hooks.h"

// Draws bevelled dialog boxes in coordinates whose y grows upward from a box's lower left corner.
// The front-ends wrap their texts into LINEOFTEXT arrays and choose a box width; a generic dialog
// then derives heights from the line count, places the box, and has draw_body paint the frame,
// title, text and soft keys. Painting runs from back to front, because the background fills would
// cover text drawn earlier. Each finished dialog leaves its measures in s_lastGeometry. The
// message popup also passes its position back through the s_bIsPopupBox group of globals, so it
// must read them after the generic call.
BOOLEAN s_bIsPopupBox = FALSE;
// Filled by the generic dialogs only while s_bIsPopupBox is set; otherwise it keeps the corner of
// the last popup. The height below goes with it.
POINT s_ptPopupBox = {0, 0};
U32 s_u32PopupBoxHeight = 0;

namespace u_dialog {

namespace {
// One record shared by the dialogs here: each new drawing overwrites it.
DIALOG_GEOMETRY s_lastGeometry{};
}  // namespace

// The mask keeps the index within 0 to 255, so a larger value wraps round: 257 reads entry 1.
COLOR color(U32 index) { return gCOLOR_pcolColorTable[index & 0xFF]; }

// The face is chosen anew at each call, so a language change takes effect at the next drawing. The
// other two font helpers work the same way.
const FONT_DEF* title_font() {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size19_font_def_ptr : myriad_pro_bold_size19_font_def_ptr;
}
const FONT_DEF* label_font() {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
}
// The image dialog compares its font pointer with this result to pick its line metrics, so callers
// wanting the small metrics must pass this very pointer.
const FONT_DEF* small_font() {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_size14_font_def_ptr;
}

S32 screen_width(const BITMAP* /*pBitmap*/) { return SCREEN_PIXELS_WIDE; }
S32 screen_height(const BITMAP* /*pBitmap*/) { return SCREEN_PIXELS_HIGH; }

// A missing text measures 0, so callers can measure before testing for null.
U32 text_width(const char* pText, const FONT_DEF* pFont) {
  if (pText == nullptr) return 0;
  return G_STRING_u32GetWidth(pFont, reinterpret_cast<const BYTE*>(pText));
}

// Each drawing copies its line on its own stack: a dialog drawn for a
// screenshot or a test while the view task draws one must not take its text.
void put_line(BITMAP* pBitmap, const char* pText, U32 u32Bytes, S32 x, S32 y, COLOR c, const FONT_DEF* pFont) {
  char line[204];
  // Two bytes stay free for the terminator: a wide text needs a two-byte zero, and a narrow one
  // stops at the first of the two. The longest copy is therefore 202 bytes.
  const U32 room = sizeof(line) - 2;
  U32 n = std::min(u32Bytes, room);
  // An odd byte count would split a two-byte character, so it is rounded down: 15 becomes 14.
  if (U_WSTRING_bIsUnicodeLanguage()) n &= ~1u;
  std::memcpy(line, pText, n);
  line[n] = 0;
  line[n + 1] = 0;
  // A line wider than its box can get a negative x from the centring; it is held at the screen's
  // left edge.
  POINT at{std::max<S32>(x, 0), y};
  G_STRING_vPut(pBitmap, c, &at, pFont, reinterpret_cast<const BYTE*>(line));
}

// Finds the natural width of a text by wrapping it at the largest limit a U16 holds and taking the
// widest resulting line. One pixel is added to a narrow line and two to a wide one, so narrow
// lines of 100 and 140 give 141.
U32 wrap_measure(const char* pText, const FONT_DEF* pFont) {
  if (pText == nullptr) return 0;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(pText, lines, pFont, 0xFFFF, FALSE);
  const U32 less = U_WSTRING_bIsUnicodeLanguage() ? 2 : 1;
  U32 best = 0;
  for (U16 i = 0; i < n; ++i) best = std::max<U32>(best, lines[i].u16WidthOfLine + less);
  return best;
}

const ICON* left_arrow_icon() { return &dialog_left_arrow_icon; }
const ICON* right_arrow_icon() { return &dialog_right_arrow_icon; }
// An unknown code gives null, which the message popup takes as no arrow and no separator line.
const ICON* footer_arrow_icon(U32 code) {
  switch (code) {
    case 1:
      return &dialog_footer_up_icon;
    case 2:
      return &dialog_footer_down_icon;
    case 3:
      return &dialog_footer_updown_icon;
    default:
      return nullptr;
  }
}
const ICON* message_icon(bool attachment) {
  return attachment ? &notify_attachment_message_icon : &notify_message_icon;
}
const ICON* phone_icon(bool missed) { return missed ? &notify_missed_call_icon : &notify_incoming_call_icon; }

// Works out the box from the line count n, with 34 pixels per row. The soft key form comes first,
// since its message area also holds the keys. An override or minimum of 0 means that none is set.
// For two lines with soft keys the message height is 2 * 34 + 40 = 108; three lines without keys
// need 3 * 34 + 49 = 151.
Heights generic_heights(U32 n, bool softKeys, U32 u32HeightOverride, bool title, bool trailer, U32 u32NeededExtra,
                        U32 u32MinWithSoft, U32 u32NoSoftExtra) {
  Heights h{};
  if (softKeys) {
    const U32 needed = n * 34 + 40 + u32NeededExtra;
    if (u32HeightOverride != 0) {
      h.u32MessageHeight = u32HeightOverride;
      // Spare height is split evenly above and below the text: an override of 200 with two lines
      // gives (200 - 108) / 2 + 14 = 60. The sum is signed because an override may be smaller than
      // the need; the readers cast the gap back to S32, which restores a negative value.
      h.u32TopGap = static_cast<U32>((static_cast<S32>(u32HeightOverride) - static_cast<S32>(needed)) / 2 + 14);
    } else if (u32MinWithSoft != 0) {
      // The local dialog: the larger of its minimum and what the lines need.
      h.u32TopGap = n < 2 ? 22 : 14;
      h.u32MessageHeight = std::max(u32MinWithSoft, needed);
    } else {
      h.u32TopGap = n < 2 ? 22 : 14;
      // A single line would need only 74, so no line or one line gets the fixed 80 with the larger
      // gap of 22.
      h.u32MessageHeight = n < 2 ? 80 : needed;
    }
  } else if (n == 1) {
    h.u32TopGap = 40;
    h.u32MessageHeight = 112;
  } else if (n == 2) {
    h.u32TopGap = 21;
    h.u32MessageHeight = 112;
  } else if (n == 0) {
    h.u32TopGap = 30;
    h.u32MessageHeight = 80;
  } else {
    h.u32TopGap = 30;
    h.u32MessageHeight = n * 34 + 49;
  }
  if (!softKeys) h.u32MessageHeight += u32NoSoftExtra;
  // 16 is the 8 pixel frame at top and bottom. The title and the trailer take 39 each: a 36 pixel
  // strip and 3 rows for its edge. U_DIALOG_vDrawBorderAndTitle relies on these same sums, so
  // change both together.
  h.u32BoxHeight = h.u32MessageHeight + 16 + (title ? 39 : 0) + (trailer ? 39 : 0);
  return h;
}

// Called at the end of a generic drawing. Those dialogs do not know the wrap width and pass 0; a
// front-end that reports one must store it after the generic call, or it is overwritten here.
void record(const POINT& corner, U32 width, const Heights& h, U32 lines, U32 wrap) {
  s_lastGeometry.ptBox = corner;
  s_lastGeometry.u32Width = width;
  s_lastGeometry.u32Height = h.u32BoxHeight;
  s_lastGeometry.u32MessageHeight = h.u32MessageHeight;
  s_lastGeometry.u32TopGap = h.u32TopGap;
  s_lastGeometry.u32Lines = lines;
  s_lastGeometry.u32WrapWidth = wrap;
  s_lastGeometry.s32FirstBaseline =
      corner.y + static_cast<S32>(h.u32MessageHeight) - static_cast<S32>(h.u32TopGap) - 15;
}

// Paints the frame first and the text and keys over it. The frame has u32FrameWidth, while text
// and keys are laid out on u32MessageBoxWidth from the same left edge, so a width override alone
// does not move them.
void draw_body(BITMAP* pBitmap, const POINT& corner, const Heights& h, const Body& b) {
  U_DIALOG_vDrawBorderAndTitle(pBitmap, &corner, b.pTitle, JUSTIFICATION_CENTER, b.u32FrameWidth, h.u32BoxHeight,
                               h.u32MessageHeight, b.bTrailer);
  const S32 x = corner.x;
  const S32 y = corner.y;
  const S32 w = static_cast<S32>(b.u32MessageBoxWidth);
  for (U32 i = 0; i < b.u32Lines; ++i) {
    const LINEOFTEXT& line = b.pLines[i];
    // An empty line is not drawn but still uses its index, so it leaves a blank row of 34 pixels.
    if (line.u16WidthOfLine == 0) continue;
    const S32 lw = line.u16WidthOfLine;
    S32 lx = 0;
    if (b.TextJustification == JUSTIFICATION_LEFT) {
      lx = x + 47 + static_cast<S32>(b.u32ExtraLeftMargin);
    } else if (b.TextJustification == JUSTIFICATION_RIGHT) {
      lx = x + w - 47 - lw;
    } else {
      // The text area has a margin of 47 on both sides, hence 94. In a box of 420 a line of 200
      // starts at 47 + (326 - 200) / 2 = 110.
      lx = x + 47 + ((w - 94) - lw) / 2;
    }
    const S32 ly =
        y + static_cast<S32>(h.u32MessageHeight) - static_cast<S32>(h.u32TopGap) - 15 - 34 * static_cast<S32>(i);
    // The smallest of three limits wins; the box width in pixels serves here as a byte count.
    const U32 bytes = std::min<U32>({line.u8NumberOfCharsInLine, b.u32MessageBoxWidth, b.u32MaxLineBytes});
    put_line(pBitmap, line.pcStartOfText, bytes, lx, ly, DIALOG_TEXT_WHITE, b.pFont);
  }
  const FONT_DEF* lf = label_font();
  if (b.NoOption != FALSE) {
    const POINT arrow{x + 10, y + 7};
    G_ICON_vPut(pBitmap, left_arrow_icon(), &arrow);
    S32 lx = x + 42;
    if (b.pLeftIcon != nullptr) {
      const POINT at{x + 42, y + 13};
      G_ICON_vPut(pBitmap, b.pLeftIcon, &at);
      // The label moves right by the icon's width, so the two stand side by side after the arrow.
      lx += static_cast<S32>(G_ICON_u32GetWidth(b.pLeftIcon));
    }
    if (b.pLeftLabel != nullptr) {
      POINT at{lx, y + 15};
      G_STRING_vPut(pBitmap, DIALOG_TEXT_WHITE, &at, lf, reinterpret_cast<const BYTE*>(b.pLeftLabel));
    }
  }
  if (b.YesOption != FALSE) {
    const ICON* arrow = right_arrow_icon();
    const S32 ax = x + w - 10 - static_cast<S32>(G_ICON_u32GetWidth(arrow));
    const POINT at{ax, y + 7};
    G_ICON_vPut(pBitmap, arrow, &at);
    // The right label is placed by its end. Without an icon it ends 42 pixels before the box edge;
    // an icon 20 wide moves that end 25 further left, so in a box of 420 it falls at 353.
    S32 end = x + w - 42;
    if (b.pRightIcon != nullptr) {
      const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(b.pRightIcon));
      const POINT ip{ax - 5 - iw, y + 13};
      G_ICON_vPut(pBitmap, b.pRightIcon, &ip);
      end -= iw + 5;
    }
    if (b.pRightLabel != nullptr) {
      POINT lp{end - static_cast<S32>(text_width(b.pRightLabel, lf)), y + 15};
      G_STRING_vPut(pBitmap, DIALOG_TEXT_WHITE, &lp, lf, reinterpret_cast<const BYTE*>(b.pRightLabel));
    }
  }
}

}  // namespace u_dialog

using namespace u_dialog;

// The pointer leads to the live record, not to a snapshot: its contents change with the next
// dialog drawn. Copy the values to compare two drawings.
const DIALOG_GEOMETRY* U_DIALOG_pLastGeometry() { return &s_lastGeometry; }

namespace {

void hline(BITMAP* bmp, U32 c, S32 x, S32 y, S32 w) {
  // Callers subtract frame widths from the box size, so a tiny box can give a length of zero or
  // less. Cast to unsigned, a negative length would become a huge one; the other helpers here
  // guard against the same.
  if (w <= 0) return;
  const POINT p{x, y};
  G_BOX_vDrawFilled(bmp, color(c), &p, static_cast<U32>(w), 1);
}
void vline(BITMAP* bmp, U32 c, S32 x, S32 y, S32 h) {
  if (h <= 0) return;
  const POINT p{x, y};
  G_BOX_vDrawFilled(bmp, color(c), &p, 1, static_cast<U32>(h));
}
void outline(BITMAP* bmp, U32 c, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  const POINT p{x, y};
  G_BOX_vDraw(bmp, color(c), &p, static_cast<U32>(w), static_cast<U32>(h));
}
void filled(BITMAP* bmp, U32 c, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  const POINT p{x, y};
  G_BOX_vDrawFilled(bmp, color(c), &p, static_cast<U32>(w), static_cast<U32>(h));
}

// Box corner of the generic dialog by its justification, centred in the free
// area right of the readout column.
POINT place_generic(U32 width, U32 height, JUSTIFICATION bj) {
  const S32 W = SCREEN_PIXELS_WIDE;
  const S32 H = SCREEN_PIXELS_HIGH;
  const S32 origin = static_cast<S32>(UI_hooks().T_INFO_u32XOrigin());
  const S32 w = static_cast<S32>(width);
  const S32 h = static_cast<S32>(height);
  POINT p{origin + (W - origin - w) / 2, (H - h) / 2};
  switch (bj) {
    case JUSTIFICATION_TOP:
      // y counts from the bottom, so the top position is the screen height less the box height.
      p.y = H - h;
      break;
    case JUSTIFICATION_BOTTOM:
      p.y = 0;
      break;
    case JUSTIFICATION_SCREEN_CENTER:
      p.x = (W - w) / 2;
      break;
    case JUSTIFICATION_BT_SCAN_SPECIAL:
      p.y = H - 40 - h;
      break;
    default:
      break;
  }
  return p;
}

// The wide or narrow form of a narrow literal, into out (room for 2 x + 2).
const char* literal(const char* narrow, char* out, U32 room) {
  if (!U_WSTRING_bIsUnicodeLanguage()) return narrow;
  U_WSTRING_vAscii2Unicode(out, narrow, room, TRUE);
  return out;
}

// The remainder keeps a language number beyond the table within its bounds.
const char* phrase(ARRAY_OF_STRING_PTRS table) { return table[nCurrentLanguage() % LANGUAGE_COUNT]; }

// Box width and wrap width of a text without title: narrower than the limit
// gives its own width (wrapped one pixel wider, so that a single word that
// exactly fills it is not cut); else 420 and 326, then 670 and 576 when that
// takes 12 lines or more.
U16 wrap_front(const char* pString, const FONT_DEF* pFont, U32 limit, bool ownWidth, LINEOFTEXT* lines, U32* pBoxWidth,
               U32* pWrap) {
  const U32 tw = wrap_measure(pString, pFont);
  // A text measuring 200 gets a box of 294, records 200 and is wrapped at 201. With a limit of 482
  // the widest such box is 481 + 94 = 575; from 482 on the fixed sizes apply.
  if (ownWidth && tw < limit) {
    *pBoxWidth = tw + 94;
    *pWrap = tw;
    return U_DIALOG_u16ExtractTextIntoLines(pString, lines, pFont, static_cast<U16>(tw + 1), FALSE);
  }
  *pBoxWidth = 420;
  *pWrap = 326;
  // Both fixed wrap widths are the box less its margins of 94. If 12 or more lines result, the
  // second pass fills the same array again from the start, so the first result is gone.
  U16 n = U_DIALOG_u16ExtractTextIntoLines(pString, lines, pFont, 326, FALSE);
  if (n >= 12) {
    *pBoxWidth = 670;
    *pWrap = 576;
    n = U_DIALOG_u16ExtractTextIntoLines(pString, lines, pFont, 576, FALSE);
  }
  return n;
}

}  // namespace

// Draws an 8 pixel frame from the outside in: black, a raised gold edge lit at the top and left,
// three rows of gold, the same edge with its tones swapped so that it looks sunken, black, and a
// thin inner bevel. Backgrounds follow. The caller must supply a box height matching the message
// height, title and trailer, as generic_heights does; nothing is adjusted here.
void U_DIALOG_vDrawBorderAndTitle(BITMAP* pBitmap, const POINT* pAnchor, const char* pTitle,
                                  JUSTIFICATION TitleJustification, U32 u32BoxWidth, U32 u32BoxHeight,
                                  U32 u32MessageHeight, BOOLEAN bTrailer) {
  const S32 x = pAnchor->x;
  const S32 y = pAnchor->y;
  const S32 w = static_cast<S32>(u32BoxWidth);
  const S32 h = static_cast<S32>(u32BoxHeight);
  outline(pBitmap, DIALOG_BLACK, x, y, w, h);
  vline(pBitmap, DIALOG_LIGHT_GOLD, x + 1, y + 1, h - 2);
  hline(pBitmap, DIALOG_LIGHT_GOLD, x + 1, y + h - 2, w - 2);
  hline(pBitmap, DIALOG_DARK_GOLD, x + 2, y + 1, w - 3);
  vline(pBitmap, DIALOG_DARK_GOLD, x + w - 2, y + 1, h - 3);
  outline(pBitmap, DIALOG_GOLD, x + 2, y + 2, w - 4, h - 4);
  outline(pBitmap, DIALOG_GOLD, x + 3, y + 3, w - 6, h - 6);
  outline(pBitmap, DIALOG_GOLD, x + 4, y + 4, w - 8, h - 8);
  vline(pBitmap, DIALOG_DARK_GOLD, x + 5, y + 5, h - 10);
  hline(pBitmap, DIALOG_DARK_GOLD, x + 5, y + h - 6, w - 10);
  hline(pBitmap, DIALOG_LIGHT_GOLD, x + 6, y + 5, w - 11);
  vline(pBitmap, DIALOG_LIGHT_GOLD, x + w - 6, y + 5, h - 11);
  outline(pBitmap, DIALOG_BLACK, x + 6, y + 6, w - 12, h - 12);
  vline(pBitmap, DIALOG_GREY, x + 7, y + 7, h - 14);
  hline(pBitmap, DIALOG_GREY, x + 7, y + h - 8, w - 14);
  hline(pBitmap, DIALOG_NEAR_BLACK, x + 8, y + 7, w - 15);
  vline(pBitmap, DIALOG_NEAR_BLACK, x + w - 8, y + 7, h - 15);
  if (pTitle != nullptr) {
    // The bar's 36 rows end right under the frame, and the three rules below it complete the 39
    // rows reserved for a title. The lowest rule, at y + h - 47, then lies directly above the
    // message area.
    filled(pBitmap, DIALOG_SLATE, x + 8, y + h - 44, w - 16, 36);
    hline(pBitmap, DIALOG_NEAR_BLACK, x + 8, y + h - 45, w - 16);
    hline(pBitmap, DIALOG_BLACK, x + 7, y + h - 46, w - 14);
    hline(pBitmap, DIALOG_GREY, x + 7, y + h - 47, w - 14);
    const FONT_DEF* tf = title_font();
    const S32 tw = static_cast<S32>(text_width(pTitle, tf));
    // Centred unless one of the next two tests replaces it, so other justifications are centred as
    // well.
    S32 tx = x + (w - tw) / 2;
    if (TitleJustification == JUSTIFICATION_LEFT) tx = x + 18;
    if (TitleJustification == JUSTIFICATION_RIGHT) tx = x + w - 18 - tw;
    POINT at{tx, y + h - 34};
    G_STRING_vPut(pBitmap, DIALOG_TEXT_WHITE, &at, tf, reinterpret_cast<const BYTE*>(pTitle));
  }
  const S32 mh = static_cast<S32>(u32MessageHeight);
  if (bTrailer != FALSE) {
    // The message area begins above the trailer strip. Its 3 extra rows with the strip's 36 make
    // up the 39 reserved for a trailer, so the fill reaches exactly to the title or the frame.
    filled(pBitmap, DIALOG_DARK_GREY, x + 8, y + 44, w - 16, mh + 3);
    // The strip covers the frame's grey column at x + 7 and the rows where its own upper edge
    // goes, so the rules below must be drawn after it.
    filled(pBitmap, DIALOG_SLATE, x + 7, y + 8, w - 15, 36);
    hline(pBitmap, DIALOG_BLACK, x + 7, y + 43, w - 16);
    hline(pBitmap, DIALOG_GREY, x + 7, y + 42, w - 16);
    vline(pBitmap, DIALOG_GREY, x + 7, y + 8, 36);
    hline(pBitmap, DIALOG_NEAR_BLACK, x + 7, y + 7, w - 15);
    vline(pBitmap, DIALOG_NEAR_BLACK, x + w - 9, y + 8, 36);
  } else {
    filled(pBitmap, DIALOG_DARK_GREY, x + 8, y + 8, w - 16, mh);
  }
}

void U_DIALOG_vDrawGenericDialog(BITMAP* pBitmap, const char* pTitle, const LINEOFTEXT* pLines, U32 u32MessageBoxWidth,
                                 const FONT_DEF* pFont, const char* pLeftLabel, const char* pRightLabel,
                                 JUSTIFICATION TextJustification, JUSTIFICATION BoxJustification, BOOLEAN NoOption,
                                 BOOLEAN YesOption, U32 u32NumberOfLines, BOOLEAN bTrailer, U32 u32WidthOverride,
                                 U32 u32ExtraLeftMargin, U32 u32HeightOverride) {
  // Limits the count to what a line array of U_DIALOG_MAX_LINES can hold; heights and drawing both
  // use the limited value.
  const U32 n = std::min<U32>(u32NumberOfLines, U_DIALOG_MAX_LINES);
  const bool soft = NoOption != FALSE || YesOption != FALSE;
  const Heights h = generic_heights(n, soft, u32HeightOverride, pTitle != nullptr, bTrailer != FALSE);
  const U32 width = u32WidthOverride != 0 ? u32WidthOverride : u32MessageBoxWidth;
  const POINT corner = place_generic(width, h.u32BoxHeight, BoxJustification);
  // Hands the placement to U_DIALOG_vDrawTextMsgPopup, which adds its icons after this call
  // returns.
  if (s_bIsPopupBox != FALSE) {
    s_ptPopupBox = corner;
    s_u32PopupBoxHeight = h.u32BoxHeight;
  }
  // The values match Body's members by position, so a change in their order must be repeated here
  // and in the image dialog. 202 is the byte limit of a line, equal to the room in put_line.
  const Body b{
      pTitle,   pLines,    n,        u32MessageBoxWidth, width, pFont,   pLeftLabel, pRightLabel, TextJustification,
      NoOption, YesOption, bTrailer, u32ExtraLeftMargin, 202,   nullptr, nullptr};
  draw_body(pBitmap, corner, h, b);
  record(corner, width, h, n, 0);
}

void U_DIALOG_vDrawGenericDialogWithImage(BITMAP* pBitmap, const char* pTitle, const LINEOFTEXT* pLines,
                                          U32 u32MessageBoxWidth, const FONT_DEF* pFont, const char* pLeftLabel,
                                          const char* pRightLabel, JUSTIFICATION TextJustification,
                                          JUSTIFICATION BoxJustification, BOOLEAN NoOption, BOOLEAN YesOption,
                                          U32 u32NumberOfLines, BOOLEAN bTrailer, U32 u32WidthOverride,
                                          U32 u32ExtraLeftMargin, U32 u32HeightOverride, const ICON* pImage) {
  const U32 n = std::min<U32>(u32NumberOfLines, U_DIALOG_MAX_LINES);
  const bool small = pFont == small_font();
  const U32 lineH = small ? 19 : 23;
  const U32 gap = small ? 8 : 11;
  // Height of the text alone, with gaps only between lines: three normal lines take 2 * 11 + 3 *
  // 23 = 91, three small ones 2 * 8 + 3 * 19 = 73.
  const U32 block = n == 0 ? 0 : (n - 1) * gap + n * lineH;
  const bool soft = NoOption != FALSE || YesOption != FALSE;
  Heights h{};
  if (soft) {
    if (u32HeightOverride != 0) {
      h.u32MessageHeight = u32HeightOverride;
    } else {
      // Three normal lines give 91 + 51 = 142, the same as the generic dialog's 3 * 34 + 40; small
      // lines give a lower box of 124.
      h.u32MessageHeight = block < 29 ? 80 : block + 51;
    }
    h.u32TopGap = n > 1 ? 14 : (small ? 16 : 22);
  } else if (n == 1) {
    h.u32TopGap = small ? 44 : 40;
    h.u32MessageHeight = 112;
  } else if (n == 2) {
    h.u32TopGap = small ? 32 : 21;
    h.u32MessageHeight = 112;
  } else if (n == 0) {
    h.u32TopGap = 30;
    h.u32MessageHeight = 80;
  } else {
    h.u32TopGap = 30;
    h.u32MessageHeight = block < 52 ? 112 : block + 60;
  }
  const U32 imageH = pImage != nullptr ? G_ICON_u32GetHeight(pImage) : 0;
  // The image's room is added after the text height, even to an override. The top gap stays as it
  // was, so the text remains at the top and the new room opens below it. An image 100 high turns
  // 80 into 217.
  if (pImage != nullptr) h.u32MessageHeight += imageH + 37;
  h.u32BoxHeight = h.u32MessageHeight + 16 + (pTitle != nullptr ? 39 : 0) + (bTrailer != FALSE ? 39 : 0);
  const U32 width = u32WidthOverride != 0 ? u32WidthOverride : u32MessageBoxWidth;
  POINT corner = place_generic(width, h.u32BoxHeight, BoxJustification);
  const S32 origin = static_cast<S32>(UI_hooks().T_INFO_u32XOrigin());
  // A box wider than the area right of the readouts is centred across the whole screen instead,
  // whatever x its justification gave.
  if (static_cast<S32>(width) > SCREEN_PIXELS_WIDE - origin)
    corner.x = (SCREEN_PIXELS_WIDE - static_cast<S32>(width)) / 2;
  if (s_bIsPopupBox != FALSE) {
    s_ptPopupBox = corner;
    s_u32PopupBoxHeight = h.u32BoxHeight;
  }
  // Frame and soft keys through the common body, without lines; the lines
  // follow with this dialog's own metrics.
  const Body b{
      pTitle,   nullptr,   0,        u32MessageBoxWidth, width, pFont,   pLeftLabel, pRightLabel, TextJustification,
      NoOption, YesOption, bTrailer, u32ExtraLeftMargin, 202,   nullptr, nullptr};
  // Must precede the lines and the image, because its background fill would cover them.
  draw_body(pBitmap, corner, h, b);
  const S32 x = corner.x;
  const S32 y = corner.y;
  const S32 w = static_cast<S32>(u32MessageBoxWidth);
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  for (U32 i = 0; i < n; ++i) {
    const LINEOFTEXT& line = pLines[i];
    if (line.u16WidthOfLine == 0) continue;
    // "   " in front of indented lines, then at most the box width in bytes.
    char buf[204];
    U32 at = 0;
    if (line.bIndent != FALSE) {
      for (int k = 0; k < 3; ++k) {
        // Wide text stores the high byte first, so a space is a zero byte and then the blank. The
        // indent thus takes 6 bytes instead of 3.
        if (wide) buf[at++] = 0;
        buf[at++] = ' ';
      }
    }
    // Subtracting the indent keeps the total within 202 bytes, which leaves two for the
    // terminator.
    U32 bytes = std::min<U32>({line.u8NumberOfCharsInLine, u32MessageBoxWidth, 202 - at});
    if (wide) bytes &= ~1u;
    std::memcpy(buf + at, line.pcStartOfText, bytes);
    at += bytes;
    buf[at] = 0;
    buf[at + 1] = 0;
    // Measured again because the indent and the byte limit can make the drawn text differ from the
    // stored line width.
    const S32 lw = static_cast<S32>(text_width(buf, pFont));
    S32 lx = x + 47 + ((w - 94) - lw) / 2;
    if (TextJustification == JUSTIFICATION_LEFT) lx = x + 47 + static_cast<S32>(u32ExtraLeftMargin);
    if (TextJustification == JUSTIFICATION_RIGHT) lx = x + w - 47 - lw;
    // For normal lines this equals the generic dialog's position: with one line and soft keys, 80
    // - 22 - 23 + 8 = 43. Rows are 34 apart for the normal font and 27 for the small one.
    const S32 ly = y + static_cast<S32>(h.u32MessageHeight) - static_cast<S32>(h.u32TopGap) -
                   static_cast<S32>(i * gap) - static_cast<S32>((i + 1) * lineH) + 8;
    POINT p{std::max<S32>(lx, 0), ly};
    G_STRING_vPut(pBitmap, DIALOG_TEXT_WHITE, &p, pFont, reinterpret_cast<const BYTE*>(buf));
  }
  if (pImage != nullptr) {
    // Centred on the frame width, overrides included, whereas the text is centred on the message
    // box width. The larger offset with soft keys lifts the image above them.
    const POINT ip{x + (static_cast<S32>(width) - static_cast<S32>(G_ICON_u32GetWidth(pImage))) / 2,
                   y + (soft ? 59 : 44)};
    G_ICON_vPut(pBitmap, pImage, &ip);
  }
  record(corner, width, h, n, 0);
}

// Plain message without title or keys: a short text gets a box of its own width, a longer one a
// fixed size. The two icon arguments have no effect.
void U_DIALOG_vDrawDialog(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont, const ICON* /*pIcon1*/,
                          const ICON* /*pIcon2*/, JUSTIFICATION TextJustification, JUSTIFICATION BoxJustification) {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  U32 box = 0;
  U32 wrap = 0;
  const U16 n = wrap_front(pString, pFont, 482, true, lines, &box, &wrap);
  U_DIALOG_vDrawGenericDialog(pBitmap, nullptr, lines, box, pFont, nullptr, nullptr, TextJustification,
                              BoxJustification, FALSE, FALSE, n, FALSE, 0, 0, 0);
  s_lastGeometry.u32WrapWidth = wrap;
}

void U_DIALOG_vDrawDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString, const FONT_DEF* pFont,
                                     const char* pLeftLabel, const char* pRightLabel, JUSTIFICATION TextJustification,
                                     JUSTIFICATION BoxJustification, BOOLEAN NoOption, BOOLEAN YesOption,
                                     BOOLEAN bTrailer, U32 u32WidthOverride) {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  // With a null or empty text the box stays at its two margins and has no lines.
  U32 box = 94;
  U32 wrap = 0;
  U16 n = 0;
  if (pString != nullptr && U_WSTRING_bIsStringNull(pString) == FALSE) {
    // The text's own width is used only without a title; a titled dialog gets 420 or 670 however
    // short its text is.
    n = wrap_front(pString, pFont, 482, pTitle == nullptr, lines, &box, &wrap);
  }
  U_DIALOG_vDrawGenericDialog(pBitmap, pTitle, lines, box, pFont, pLeftLabel, pRightLabel, TextJustification,
                              BoxJustification, NoOption, YesOption, n, bTrailer, u32WidthOverride, 0, 0);
  s_lastGeometry.u32WrapWidth = wrap;
}

void U_DIALOG_vDraw2SentenceDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString,
                                              const char* pString2, const FONT_DEF* pFont, const char* pLeftLabel,
                                              const char* pRightLabel, JUSTIFICATION TextJustification,
                                              JUSTIFICATION BoxJustification, BOOLEAN NoOption, BOOLEAN YesOption) {
  // The extraction is not told the array's size. Since the second text may start at any index
  // below the maximum, twice the maximum leaves it a full set of entries; the total is cut back
  // afterwards.
  LINEOFTEXT lines[U_DIALOG_MAX_LINES * 2];
  U32 n = pString != nullptr ? U_DIALOG_u16ExtractTextIntoLines(pString, lines, pFont, 326, FALSE) : 0;
  if (pString2 != nullptr && n < U_DIALOG_MAX_LINES) {
    n += U_DIALOG_u16ExtractTextIntoLines(pString2, lines + n, pFont, 326, FALSE);
  }
  n = std::min<U32>(n, U_DIALOG_MAX_LINES);
  U_DIALOG_vDrawGenericDialog(pBitmap, pTitle, lines, 420, pFont, pLeftLabel, pRightLabel, TextJustification,
                              BoxJustification, NoOption, YesOption, n, FALSE, 0, 0, 0);
  s_lastGeometry.u32WrapWidth = 326;
}

void U_DIALOG_vDrawTwoInstructionDialogWithIconAndConfirm(BITMAP* pBitmap, const char* pTitle, const ICON* pIcon,
                                                          const char* pString, const char* pString2,
                                                          const FONT_DEF* pFont, const char* pLeftLabel,
                                                          const char* pRightLabel, JUSTIFICATION TextJustification,
                                                          JUSTIFICATION BoxJustification, BOOLEAN NoOption,
                                                          BOOLEAN YesOption, U32 u32Width, U32 u32Height) {
  const U32 iconW = pIcon != nullptr ? G_ICON_u32GetWidth(pIcon) : 0;
  const U32 iconH = pIcon != nullptr ? G_ICON_u32GetHeight(pIcon) : 0;
  const S32 wrapS = static_cast<S32>(u32Width) - static_cast<S32>(iconW) - 94;
  // A box narrower than icon and margins would give a negative width, which as a U16 becomes a
  // very large one; 1 is the floor. A box of 500 with an icon 60 wide wraps at 346.
  const U16 wrap = static_cast<U16>(std::max<S32>(wrapS, 1));
  LINEOFTEXT lines[U_DIALOG_MAX_LINES * 2];
  U32 n = pString != nullptr ? U_DIALOG_u16ExtractTextIntoLines(pString, lines, pFont, wrap, FALSE) : 0;
  if (n < U_DIALOG_MAX_LINES) {
    // Its width of 0 makes draw_body skip it while the row still counts. The text pointer is
    // therefore not read, even when the first text is null.
    lines[n] = LINEOFTEXT{pString, 0, 0, FALSE};  // the empty line between the texts
    ++n;
  }
  if (pString2 != nullptr && n < U_DIALOG_MAX_LINES) {
    n += U_DIALOG_u16ExtractTextIntoLines(pString2, lines + n, pFont, wrap, FALSE);
  }
  n = std::min<U32>(n, U_DIALOG_MAX_LINES);
  // The icon's width goes in as the extra left margin, which draw_body applies to left-justified
  // text only.
  U_DIALOG_vDrawGenericDialog(pBitmap, pTitle, lines, u32Width, pFont, pLeftLabel, pRightLabel, TextJustification,
                              BoxJustification, NoOption, YesOption, n, FALSE, 0, iconW, u32Height);
  if (pIcon != nullptr) {
    // Computed from the screen and not from the box corner, so it falls just inside the left frame
    // of a box placed with JUSTIFICATION_SCREEN_CENTER.
    const POINT at{(SCREEN_PIXELS_WIDE - static_cast<S32>(u32Width)) / 2 + 8,
                   (SCREEN_PIXELS_HIGH - static_cast<S32>(iconH)) / 2};
    G_ICON_vPut(pBitmap, pIcon, &at);
  }
  s_lastGeometry.u32WrapWidth = wrap;
}

void U_DIALOG_vDrawDialogWithFixedImage(BITMAP* pBitmap, const char* pTitle, char* const* ppStrings,
                                        U32 u32NumberOfStrings, const FONT_DEF* pFont, const char* pLeftLabel,
                                        const char* pRightLabel, JUSTIFICATION TextJustification,
                                        JUSTIFICATION BoxJustification, BOOLEAN NoOption, BOOLEAN YesOption,
                                        BOOLEAN bTrailer, U32 u32WidthOverride, const ICON* pIcon) {
  U32 box = 420;
  if (pIcon != nullptr) box = std::max<U32>(box, G_ICON_u32GetWidth(pIcon) + 94);
  const char* vexa = phrase(VEXA_360_Software);
  if (pTitle != nullptr) {
    const U32 vlen = U_WSTRING_u32w_strlen(vexa, FALSE);
    const U32 tlen = U_WSTRING_u32w_strlen(pTitle, FALSE);
    // The length test keeps the comparison inside the title, and vlen > 0 is needed because an
    // empty phrase would match every title. On a match the box is fitted to the Restart_Install
    // phrase instead.
    if (vlen > 0 && tlen >= vlen && std::memcmp(pTitle, vexa, vlen) == 0)
      box = text_width(phrase(Restart_Install), pFont) + 94;
  }
  const BOOLEAN indent = TextJustification == JUSTIFICATION_LEFT ? TRUE : FALSE;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES * 2];
  // Wraps the strings one after another into the same array, skipping null ones, and starts from
  // index 0 at each call. The font is captured by reference, so a change made between two calls
  // affects the second.
  auto wrap_all = [&](U32 wrap) {
    U32 n = 0;
    for (U32 s = 0; s < u32NumberOfStrings && n < U_DIALOG_MAX_LINES; ++s) {
      if (ppStrings[s] == nullptr) continue;
      n += U_DIALOG_u16ExtractTextIntoLines(ppStrings[s], lines + n, pFont, static_cast<U16>(wrap), indent);
    }
    return std::min<U32>(n, U_DIALOG_MAX_LINES);
  };
  U32 n = wrap_all(box - 94);
  if (n >= 3) {
    // More than three lines also switch to the small font, which the image dialog recognises and
    // sets closer; exactly three keep the caller's font. The switch must come before the second
    // wrap.
    if (n > 3) pFont = small_font();
    // This is the wrap width of the box about to be widened: box + 200 - 94. A box of 420 goes
    // from 326 to 526, and its final width is 620.
    n = wrap_all(box + 106);
    box += 200;
  }
  U_DIALOG_vDrawGenericDialogWithImage(pBitmap, pTitle, lines, box, pFont, pLeftLabel, pRightLabel, TextJustification,
                                       BoxJustification, NoOption, YesOption, n, bTrailer, u32WidthOverride, 0, 0,
                                       pIcon);
}

void U_DIALOG_vDrawTextMsgPopup(BITMAP* pBitmap, const char* pTitle, const LINEOFTEXT* pLines, U32 u32NumberOfLines,
                                const FONT_DEF* pFont, U32 u32UpDownArrow, U32 u32TotalMessages, BOOLEAN bAttachment) {
  // At most six lines are shown; further ones are dropped without a mark.
  const U32 n = std::min<U32>(u32NumberOfLines, 6);
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  char title[64];
  const char* shownTitle = pTitle;
  // Titles wider than 210 pixels are shortened, which leaves room in the bar for the message icon
  // drawn at its left.
  if (pTitle != nullptr && text_width(pTitle, title_font()) > 210) {
    // The first 17 bytes (16 in wide text: whole units) and "...".
    const U32 keep = wide ? 16 : 17;
    const U32 len = std::min<U32>(keep, U_WSTRING_u32w_strlen(pTitle, FALSE));
    std::memcpy(title, pTitle, len);
    title[len] = 0;
    title[len + 1] = 0;
    // Exactly enough for three wide dots and the wide terminator: 3 * 2 + 2 = 8 bytes.
    char dots[8];
    U_WSTRING_vw_strncat(title, literal("...", dots, sizeof(dots)), 0, FALSE);
    shownTitle = title;
  }
  char right[128] = {0, 0};
  const BOOLEAN more = u32TotalMessages >= 2 ? TRUE : FALSE;
  if (more != FALSE) {
    char count[16];
    // Counts the messages besides the one shown: a total of 5 gives "(4) ".
    std::snprintf(count, sizeof(count), "(%u) ", static_cast<unsigned>(u32TotalMessages - 1));
    char wideCount[40];
    U_WSTRING_vw_strncpy(right, literal(count, wideCount, sizeof(wideCount)), 0, FALSE);
    const char* morePhrase = phrase(More);
    // The 2 stands for a wide terminator. If the phrase does not fit, the label keeps just the
    // count.
    if (U_WSTRING_u32w_strlen(right, FALSE) + U_WSTRING_u32w_strlen(morePhrase, FALSE) + 2 < sizeof(right)) {
      U_WSTRING_vw_strncat(right, morePhrase, 0, FALSE);
    }
  }
  // The flag must be set around this one call: it makes the generic dialog store the corner and
  // height read below, and clearing it keeps later dialogs from overwriting them.
  s_bIsPopupBox = TRUE;
  U_DIALOG_vDrawGenericDialog(pBitmap, shownTitle, pLines, 420, pFont, phrase(Close), more ? right : nullptr,
                              JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, more, n, FALSE, 0, 0, 0);
  s_bIsPopupBox = FALSE;
  const S32 x = s_ptPopupBox.x;
  const S32 y = s_ptPopupBox.y;
  // Lies within the title bar, whose lower edge is 44 pixels below the box top.
  const POINT ip{x + 17, y + static_cast<S32>(s_u32PopupBoxHeight) - 37};
  G_ICON_vPut(pBitmap, message_icon(bAttachment != FALSE), &ip);
  if (const ICON* arrow = footer_arrow_icon(u32UpDownArrow); arrow != nullptr) {
    // Runs from x + 16 to x + 404 above the soft keys. This and the arrow's centring assume the
    // box width of 420 passed above, so change them together.
    filled(pBitmap, DIALOG_SEPARATOR, x + 16, y + 69, 404 - 16 + 1, 1);
    const POINT ap{x + (420 - static_cast<S32>(G_ICON_u32GetWidth(arrow))) / 2, y + 45};
    G_ICON_vPut(pBitmap, arrow, &ap);
  }
}
