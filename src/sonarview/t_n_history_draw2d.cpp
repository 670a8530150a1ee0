// The full-screen 2D sonar view and the window drawer of every 2D-style
// view: the history ring copied to the screen, the fish symbols, the depth
// lines and labels, the colour intensity bar and the temperature graph.
//
// The picture itself is drawn column by column into the history bitmap by
// the column path and rebuilt by the total redraw; here it is only copied,
// in at most two runs per row, and drawn over.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "navdata/u_convert.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "sonar/s_fishhistory.h"
#include "sonarview/t_n_history_flasher.h"
#include "sonarview/t_n_history_keys.h"
#include "sonarview/t_n_history_view.h"
#include "sonarview/t_n_history_zoomview.h"
#include "text/phrases.h"
#include "ui/t_view_capture.h"
#include "ui/ui_hooks.h"

// Draws the 2D sonar page and supplies the window drawer that other 2D-style views share.
// T_N_HISTORY_vDrawFullScreenSonar copies the settings under RES_S_INFO, works out how many
// columns remain beside the strip and colour bar, rebuilds the history if asked and calls
// vDrawSonarWindow, which lays fish, depth lines and scale over the copied ring. Overlays come
// after the picture, since the copy would cover them. Rows count upwards from the bottom of the
// page. The scale drawer leaves its label position in this variable for the frequency label, so
// the scale has to be drawn first.
std::atomic<U32> s_u32ScaleBoxLeft{799};
// Set to the x just right of the upper scale label when the scale stands on the left side.
std::atomic<U32> s_u32Flasher2DZoomIconX{0};
// While bOn is set, labels that touch this frame are pushed inside its side, top and bottom bands.
LABEL_FRAME s_labelFrame{};

void T_N_HISTORY_vKeepLabelInsideFrame(S32* pX, S32* pY, S32 w, S32 h) {
  const LABEL_FRAME& f = s_labelFrame;
  if (f.bOn == FALSE || pX == nullptr || pY == nullptr) return;
  const S32 x0 = *pX, y0 = *pY, x1 = x0 + w - 1, y1 = y0 + h - 1;
  // A label wholly outside the frame belongs to another part of the page and keeps its place.
  if (x1 < f.s32Left || x0 > f.s32Right || y1 < f.s32Bottom || y0 > f.s32Top) return;
  const S32 left = f.s32Left + f.s32BandLeft, right = f.s32Right - f.s32BandRight;
  const S32 bottom = f.s32Bottom + f.s32BandBottom, top = f.s32Top - f.s32BandTop;
  if (x0 >= left && x1 <= right && y0 >= bottom && y1 <= top) return;
  // A label larger than the inner area stays put; this also guarantees std::clamp a lower bound no
  // higher than its upper one. With the inner right edge at 779, a label 40 wide at x 750 moves to
  // 740.
  if (right - left + 1 < w || top - bottom + 1 < h) return;
  *pX = std::clamp(x0, left, right - w + 1);
  *pY = std::clamp(y0, bottom, top - h + 1);
}
// While TRUE, vDrawSonarWindow stops after the picture and the fish, leaving depth lines and scale
// to the caller.
std::atomic<BOOLEAN> s_bSonarDoNotDisplayScale{FALSE};
// The temperature graph's limits in whole display degrees, kept between draws so the scale stays
// still. Both start at 0, so their difference cannot match the range and the first draw sets them.
S32 s32UpperRange = 0;
S32 s32LowerRange = 0;

namespace {

constexpr const char* kSourceName = "t_n_history_draw2d.cpp";

// The colour intensity bar: 32 boxes of 30 x 15 at x 769, lines at 766..768 and 799.
constexpr S32 kBarBoxX = 769;
constexpr U32 kBarBoxWidth = 30;
constexpr U32 kBarBoxHeight = 15;
// The right edge of the views without and with the bar.
constexpr U32 kScreenRight = 800;
constexpr U32 kBarRight = 766;

COLOR entry(U32 i) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[i] : 0; }
bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
const FONT_DEF* bold14() { return wide() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr; }
const FONT_DEF* bold21() { return wide() ? arialuni_size21_font_def_ptr : myriad_pro_bold_size21_font_def_ptr; }
U8 label_alpha() { return UI_hooks().T_INFO_u8ConvertAlphaVector(VIEW_LABEL_ALPHA_VECTOR); }
// The drawing calls take a writable bitmap while several entry points here are declared with a
// const one.
BITMAP* writable(const BITMAP* b) { return const_cast<BITMAP*>(b); }

// A narrow text widened in place in the Unicode languages (the buffer holds
// twice the text and a two-byte end).
struct Text {
  char bytes[128] = {};
  explicit Text(const char* narrow) {
    // At most 59 characters are kept: widened they take 118 bytes plus the two-byte end, which
    // fits into 128.
    std::snprintf(bytes, 60, "%s", narrow);
    if (wide()) U_WSTRING_vReplaceNarrowWithWide(bytes);
  }
  const BYTE* b() const { return reinterpret_cast<const BYTE*>(bytes); }
  U32 width(const FONT_DEF* f) const { return G_STRING_u32GetWidth(f, b()); }
};
Text number(S32 v) {
  char s[16];
  std::snprintf(s, sizeof s, "%d", static_cast<int>(v));
  return Text(s);
}

U32 fetch_u32(FOURCHARID id, U32 absent) {
  U32 v = absent;
  BOOLEAN valid = FALSE;
  // The fallback is returned for a missing entry only; an entry that exists gives its value
  // whatever its valid flag says.
  if (H_DATABASE_bFetchU32(id, &v, &valid, nullptr) == FALSE) return absent;
  return v;
}

LAYER_ID current_view_item() { return static_cast<LAYER_ID>(fetch_u32(FOURCC("CVEW"), 0)); }

template <size_t N>
bool among(S32 v, const S32 (&list)[N]) {
  return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

void put(BITMAP* b, COLOR c, S32 x, S32 y, const FONT_DEF* f, const Text& t) {
  POINT at{x, y};
  G_STRING_vPut(b, c, &at, f, t.b());
}
void hline(BITMAP* b, COLOR c, S32 x0, S32 x1, S32 y) {
  // A label can leave no room for its line; a reversed span then draws nothing.
  if (x1 < x0) return;
  POINT p{x0, y}, q{x1, y};
  G_LINE_vDraw(b, c, &p, &q);
}
void filled(BITMAP* b, COLOR c, S32 x, S32 y, U32 w, U32 h) {
  const POINT at{x, y};
  G_BOX_vDrawFilled(b, c, &at, w, h);
}
void translucent(BITMAP* b, S32 x, S32 y, U32 w, S32 h) {
  // The height is signed because callers subtract the font's ascender from a fixed box height; a
  // tall font could make it 0 or less, which would become huge as unsigned.
  if (h <= 0) return;
  const POINT at{x, y};
  G_BOX_vDrawFilledAlpha(b, VIEW_LABEL_BOX_COLOR, &at, w, static_cast<U32>(h), label_alpha());
}

// The depth in tenths of line k of n as its label: tenths shown only when
// not 0; below one unit the tenth after a point (".8"), but half a unit as
// "0.5".
void depth_label(char* out, size_t size, U32 tenths) {
  char s[16];
  std::snprintf(s, sizeof s, "%u", static_cast<unsigned>(tenths));
  size_t n = std::strlen(s);
  // 120 loses its last digit and reads "12", while 125 becomes "12.5". A lone "0" would turn into
  // an empty text, so it is written back.
  if (s[n - 1] == '0') {
    s[n - 1] = 0;
    if (n == 1) std::snprintf(s, sizeof s, "0");
    std::snprintf(out, size, "%s", s);
  } else if (n == 1) {
    std::snprintf(out, size, s[0] == '5' ? "0.%c" : ".%c", s[0]);
  } else {
    const char last = s[n - 1];
    s[n - 1] = 0;
    std::snprintf(out, size, "%s.%c", s, last);
  }
}

// The data-box column's width at a row, in the views that show it there.
S32 data_box_width(S32 y) {
  static constexpr S32 kChartPlus[] = {52, 75, 103, 104};
  // The row is passed as both ends of the interval, giving the box width at exactly that height.
  return among(current_view_item(), kChartPlus) ? UI_hooks().T_INFO_nBoxWidth_TrackChartView(y, y)
                                                : UI_hooks().T_INFO_nBoxWidth_SonarView(y, y);
}

// Logs the error and requests a reset; callers still return right after it and do not draw with
// the bad numbers.
void fatal_copy() {
  ERROR_error(kSourceName, __LINE__, "Invalid Columns/Offset");
  U_RESET_vReset(FALSE, FALSE);
}

// ---- Temperature graph ----

// The unit's text: the degree sign of the narrow font, or the language's
// phrase (at most 8 characters).
void temperature_unit(char* out, size_t size, bool fahrenheit) {
  if (!wide()) {
    std::snprintf(out, size, "\xBA");
    return;
  }
  const ARRAY_OF_STRING_PTRS& phrase = fahrenheit ? Degrees_F : Degrees_C;
  U32 language = nCurrentLanguage();
  const char* t = language < 27 ? phrase[language] : nullptr;
  // Zeroing the buffer first supplies the two-byte end, and the loop stops early enough to keep
  // it. A language without a phrase leaves the text empty.
  std::memset(out, 0, size);
  if (t == nullptr) return;
  for (size_t i = 0; i + 3 < size && i < 16; i += 2) {
    if (t[i] == 0 && t[i + 1] == 0) break;
    out[i] = t[i];
    out[i + 1] = t[i + 1];
  }
}

void rescale(float newest, float maxT, float minT, S32 range) {
  // The scale stays while the newest reading lies within it and its width suits the unit; changing
  // between Celsius and Fahrenheit alters the range and forces a new one.
  if (!(newest > static_cast<float>(s32UpperRange) || newest < static_cast<float>(s32LowerRange) ||
        s32UpperRange - s32LowerRange != range)) {
    return;
  }
  const float spread = maxT - minT;
  const U32 s = spread > 0.0f ? static_cast<U32>(spread) : 0;
  // The readings spread wider than the graph can show, so it is centred on the newest: 20 with a
  // range of 10 gives 15 to 25, and older readings outside are not drawn.
  if (s > static_cast<U32>(range)) {
    s32UpperRange = static_cast<S32>(newest + static_cast<float>(range) / 2.0f);
    s32LowerRange = static_cast<S32>(newest - static_cast<float>(range) / 2.0f);
  } else if (s == static_cast<U32>(range)) {
    s32UpperRange = static_cast<S32>(maxT);
    s32LowerRange = static_cast<S32>(minT);
  } else {
    // Splits the spare room evenly, in tenths. Readings from 12 to 18 with a range of 10 leave 4
    // spare degrees, so h is 20 and the scale runs from 10 to 20.
    const S32 h = static_cast<S32>(((static_cast<U32>(range) - s) * 10) / 2);
    s32UpperRange = (h + static_cast<S32>(maxT * 10.0f)) / 10;
    s32LowerRange = (static_cast<S32>(minT * 10.0f) - h) / 10;
    // Truncation can make the scale one degree too wide: 12.8 to 19.2 gives 10 and 21, so the
    // lower limit moves up to 11.
    if (s32UpperRange - s32LowerRange != range) s32LowerRange = s32UpperRange - range;
  }
}

void scale_label(BITMAP* b, S32 value, const char* unit, S32 boxX, S32 boxY, S32 textX, S32 textY, U32 asc) {
  const FONT_DEF* f = bold14();
  const Text n = number(value);
  const U32 uw = G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(unit));
  translucent(b, boxX, boxY, n.width(f) + uw + 7, 23 - static_cast<S32>(asc));
  POINT at{textX, textY};
  G_STRING_vPut(b, entry(VIEW_ENTRY_WHITE), &at, f, n.b());
  // The unit starts two pixels right of wherever the first put leaves the point; the box width
  // allows for both texts.
  at.x += 2;
  G_STRING_vPut(b, entry(VIEW_ENTRY_WHITE), &at, f, reinterpret_cast<const BYTE*>(unit));
}

}  // namespace

// Needs both the setting and one of the listed ice views. The depth lines and the scale's labels
// are then left out, while the scale's divider and manual icon do not depend on it.
BOOLEAN T_N_HISTORY_bSimplifiedIceDisplay() {
  static constexpr S32 kIceViews[] = {66, 67, 69, 70, 71, 72, 75};
  return (fetch_u32(FOURCC("SICS"), 0) == 1 && among(current_view_item(), kIceViews)) ? TRUE : FALSE;
}

void vCopyHistoryToBitmap(const BITMAP* pBmp, const SONAR_HISTORY* pHistory, U32 u32DestinationWidthInPixels,
                          U32 u32XOffset) {
  const U32 D = u32DestinationWidthInPixels;
  const U32 X = u32XOffset;
  // X is the rightmost destination column, so X + 1 < D would put the left edge off the page. A
  // width of 0 is refused as well.
  if (D == 0 || X + 1 < D) {
    fatal_copy();
    return;
  }
  if (pBmp == nullptr || pHistory == nullptr || X >= pBmp->__u32PixelWidthOfBuffer) return;
  MutexGuard lock(pHistory->Resource);
  BITMAP* src = pHistory->pBmp;
  if (src == nullptr || src->pBuffer == nullptr) return;
  // The ring is the bitmap's logical width (800): the column path wraps
  // there, and the buffer's last 20 columns are never written.
  const U32 N = std::min<U32>(static_cast<U32>(std::max<S32>(src->pixels_wide, 0)), src->__u32PixelWidthOfBuffer);
  if (N == 0) return;
  U32 c = pHistory->u16NextFreeColumn % N;
  // The copy ends just before the next free column; when that is column 0, the column before it is
  // the last of the ring.
  if (c == 0) c = N;
  // First run, up to the next free column. With a ring of 800, next free 100, a width of 400 and X
  // 399, source columns 0 to 99 go to 300 to 399; the second run then puts 500 to 799 at 0 to 299.
  const U32 m = std::min(c, D);
  G_BMP_vCopyRegion(src, writable(pBmp), static_cast<PIXEL>(c - m), static_cast<PIXEL>(X + 1 - m), m);
  // A second run is needed if the screen is not yet filled and the ring still has columns that
  // were not copied.
  if (m < D && m < N) {
    // The older part from the end of the ring (a screen wider than the ring
    // keeps its leftmost columns).
    const U32 rest = std::min(D - m, N - m);
    G_BMP_vCopyRegion(src, writable(pBmp), static_cast<PIXEL>(N - rest), static_cast<PIXEL>(X + 1 - m - rest), rest);
  }
}

void vDrawDepthLines(BITMAP* pBitmap, U32 u32DepthLines, U32 u32LeftPixel, U32 u32RightPixel, U32 u32Height,
                     U32 u32UpperDigits, U32 u32LowerDigits, BOOLEAN bDrawOnLeft, U32 u32TopOffset) {
  (void)u32TopOffset;  // every window starts at the top of the page
  if (pBitmap == nullptr || T_N_HISTORY_bSimplifiedIceDisplay()) return;
  const U32 n = u32DepthLines;
  const U32 U = u32UpperDigits;
  const U32 L = u32LowerDigits;
  const U32 H = std::min<U32>(u32Height, SONAR_HISTORY_HEIGHT);
  // An empty or inverted range ends here, so R below is at least 1 and can be divided by.
  if (n == 0 || U >= L) return;
  const FONT_DEF* font = bold14();
  const U32 asc = G_FONTS_u32GetAscenderHeight(font);
  const COLOR background = BackGroundColor.load();
  const COLOR lineColour = background == 0xFFFF ? entry(VIEW_ENTRY_BLACK) : entry(VIEW_ENTRY_WHITE);
  const U64 R = L - U;
  static constexpr S32 kBigDigits[] = {22, 71};
  const LAYER_ID view = current_view_item();
  for (U32 k = n; k >= 1; --k) {
    // The n lines cut the range into n + 1 equal parts, computed in tenths and rounded. For 0 to
    // 25 with 3 lines, the first is (250 + 2) / 4 = 63, shown as "6.3".
    U64 d = static_cast<U64>(U) * 10 + (static_cast<U64>(k) * R * 10 + (n + 1) / 2) / (n + 1);
    // With fewer than two pixels per unit, the depth is rounded to whole units.
    if (R > H / 2) d = ((d + 5) / 10) * 10;
    char label[24];
    depth_label(label, sizeof label, static_cast<U32>(d));
    const Text text(label);
    const S64 depthOffset = static_cast<S64>(L) * 10 - static_cast<S64>(d);
    // Uses the rounded depth, so a line sits where its label says. Depth 6.3 of 0 to 25 on 480
    // rows lies 187 tenths above the lower edge: (89760 + 125) / 250 gives row 359.
    const S32 y = static_cast<S32>((static_cast<S64>(H) * depthOffset + static_cast<S64>(R) * 5) /
                                   (static_cast<S64>(R) * 10)) +
                  static_cast<S32>(480 - H);
    S32 x = static_cast<S32>(u32LeftPixel);
    // Lines that would start under the data boxes begin at the box edge for their own row, since
    // the width can differ from row to row.
    if (s_eDataBoxOption == 2 && u32LeftPixel < 160) x = std::max(x, data_box_width(y));
    if (among(view, kBigDigits)) x = static_cast<S32>(UI_hooks().T_INFO_u32XOrigin());
    const S32 tw = static_cast<S32>(text.width(font));
    const S32 r = static_cast<S32>(u32RightPixel);
    // The line stops short of its label on the side where the label stands, so it does not run
    // through the text.
    S32 from = x;
    S32 to = r - tw - 5;
    S32 boxX = r - tw - 4;
    if (bDrawOnLeft) {
      from = x + tw + 5;
      to = r;
      boxX = x;
    }
    // Clear of a frame's side band; the label stays on its line's row.
    S32 boxY = y - 9;
    const S32 was = boxX;
    T_N_HISTORY_vKeepLabelInsideFrame(&boxX, &boxY, tw + 5, 23 - static_cast<S32>(asc));
    // The line's end moves by the same distance as the label, which keeps the gap between them.
    if (bDrawOnLeft) {
      from += boxX - was;
    } else {
      to += boxX - was;
    }
    // Background-coloured rows above and below keep the line visible over strong echoes.
    hline(pBitmap, background, from, to, y - 1);
    hline(pBitmap, lineColour, from, to, y);
    hline(pBitmap, background, from, to, y + 1);
    translucent(pBitmap, boxX, y - 9, static_cast<U32>(tw + 5), 23 - static_cast<S32>(asc));
    put(pBitmap, entry(VIEW_ENTRY_WHITE), boxX + 3, y - 9 + 3, font, text);
  }
}

void vDrawDepthScale(BITMAP* pBitmap, U32 u32LeftPixel, U32 u32RightPixel, U32 u32UpperDigits, U32 u32LowerDigits,
                     U32 u32Height, BOOLEAN bManualFlag, BOOLEAN bDrawOnLeft, BOOLEAN bSuppressDivider,
                     U32 u32TopOffset) {
  (void)bSuppressDivider;  // every caller keeps the divider
  (void)u32TopOffset;
  if (pBitmap == nullptr) return;
  const FONT_DEF* font = bold21();
  const S32 a = static_cast<S32>(G_FONTS_u32GetAscenderHeight(font));
  const S32 H = static_cast<S32>(std::min<U32>(u32Height, SONAR_HISTORY_HEIGHT));
  const Text upper = number(static_cast<S32>(u32UpperDigits));
  const Text lower = number(static_cast<S32>(u32LowerDigits));
  const S32 uw = static_cast<S32>(upper.width(font));
  const S32 lw = static_cast<S32>(lower.width(font));
  const S32 left = static_cast<S32>(u32LeftPixel);
  const S32 right = static_cast<S32>(u32RightPixel);
  S32 ux = left;
  S32 lx = left;
  S32 uy = 450 + a;
  // The lowest label stands above the bars along the bottom edge (man
  // overboard, the status banner), which would hide the range's end.
  S32 ly = std::max<S32>(480 - H, static_cast<S32>(T_VIEW_u32BottomBarsHeight()));
  if (!bDrawOnLeft) {
    ux = right - uw - 1;
    lx = right - lw - 1;
    // At the edge of the screen the labels just move in by 3. Elsewhere a three-pixel divider is
    // drawn from right - 2 to right, and the labels move in by 6 to clear it.
    if (right == 799) {
      ux -= 3;
      lx -= 3;
    } else {
      const U32 entries[3] = {VIEW_ENTRY_WHITE, VIEW_ENTRY_DIVIDER, VIEW_ENTRY_WHITE};
      for (S32 i = 0; i < 3; ++i) filled(pBitmap, entry(entries[i]), right - i, 480 - H, 1, static_cast<U32>(H));
      ux -= 6;
      lx -= 6;
    }
  }
  T_N_HISTORY_vKeepLabelInsideFrame(&ux, &uy, uw + 5, 32 - a);
  T_N_HISTORY_vKeepLabelInsideFrame(&lx, &ly, lw + 5, 32 - a);
  // Stored after the frame has moved the label, and also when the labels themselves are not drawn,
  // so users of the position get the final one.
  s_u32ScaleBoxLeft.store(static_cast<U32>(std::max(ux, 0)));
  if (bDrawOnLeft) s_u32Flasher2DZoomIconX.store(static_cast<U32>(ux + uw + 5));
  if (!T_N_HISTORY_bSimplifiedIceDisplay()) {
    translucent(pBitmap, ux, uy, static_cast<U32>(uw + 5), 32 - a);
    translucent(pBitmap, lx, ly, static_cast<U32>(lw + 5), 32 - a);
    put(pBitmap, entry(VIEW_ENTRY_WHITE), ux + 3, uy + 3, font, upper);
    put(pBitmap, entry(VIEW_ENTRY_WHITE), lx + 3, ly + 3, font, lower);
  }
  // The icon stands directly left of the lower label and marks a manual depth range.
  if (CurrentView != SONAR_2D_PLUS_FLASHER_ICE_LAYER && bManualFlag) {
    const POINT at{lx - manual_icon.nWidth, ly};
    G_ICON_vPut(pBitmap, &manual_icon, &at);
  }
}

void vDrawSonarWindow(const BITMAP* pBitmap, const SONAR_WINDOW* pWindow, U32 u32LeftPixel, U32 u32RightPixel,
                      U32 u32Height, UNIT_TYPE unitsDepth, U32 u32DepthLines, BOOLEAN bFishID, BOOLEAN bDrawScale) {
  if (pBitmap == nullptr || pWindow == nullptr) return;
  // Checked first because the unsigned width computed below would wrap around.
  if (u32RightPixel < u32LeftPixel) {
    fatal_copy();
    return;
  }
  BITMAP* b = writable(pBitmap);
  vCopyHistoryToBitmap(pBitmap, &pWindow->ScreenHistory, u32RightPixel - u32LeftPixel + 1, u32RightPixel);
  if (bFishID) {
    const U32 H = std::min<U32>(u32Height, SONAR_HISTORY_HEIGHT);
    const auto fish = [&](BEAM beam) {
      S_FISHID_vDrawStandardFishHistory(pBitmap, &s_sBeamInfo[beam].FishHistory, static_cast<PIXEL>(u32LeftPixel),
                                        static_cast<PIXEL>(u32RightPixel), static_cast<PIXEL>(480 - H), 479,
                                        pWindow->u32UpperSample, pWindow->u32LowerSample, unitsDepth,
                                        entry(VIEW_ENTRY_WHITE), FALSE);
    };
    // The composite has no ping of its own here, so the fish of both 2D beams are drawn from their
    // own histories.
    if (pWindow->Beam == BEAM_COMPOSITE_2D) {
      fish(BEAM_LOW_FREQUENCY);
      fish(BEAM_200KHZ);
    } else if (pWindow->Beam < NUMBER_OF_BEAM_SLOTS) {
      fish(pWindow->Beam);
    }
  }
  if (s_bSonarDoNotDisplayScale.load()) return;
  const BOOLEAN onLeft = CurrentView == SONAR_2D_PLUS_FLASHER_ICE_LAYER ? TRUE : FALSE;
  vDrawDepthLines(b, u32DepthLines, u32LeftPixel, u32RightPixel, u32Height, pWindow->u32UpperDigits,
                  pWindow->u32LowerDigits, onLeft, 0);
  if (bDrawScale) {
    // The scale's right edge is 3 beyond the picture, so the divider falls outside it: a picture
    // ending at 396 gets its divider at 397 to 399. The cap of 799 selects the variant without a
    // divider.
    vDrawDepthScale(b, u32LeftPixel, std::min<U32>(u32RightPixel + 3, 799), pWindow->u32UpperDigits,
                    pWindow->u32LowerDigits, u32Height, pWindow->bManualDepthRange, onLeft, FALSE, 0);
  }
}

void T_N_HISTORY_vDrawColorIntensityBar(BITMAP* pBitmap) {
  if (pBitmap == nullptr) return;
  for (U32 k = 0; k < SONAR_PALETTE_ENTRIES; ++k) {
    // Entry 0 is at the bottom, and each following entry stands 15 rows higher.
    filled(pBitmap, entry(k), kBarBoxX, static_cast<S32>(kBarBoxHeight * k), kBarBoxWidth, kBarBoxHeight);
  }
  struct LINE {
    S32 x;
    U32 entry;
  };
  for (const LINE& l : {LINE{799, VIEW_ENTRY_WHITE}, LINE{768, VIEW_ENTRY_WHITE}, LINE{767, VIEW_ENTRY_DIVIDER},
                        LINE{766, VIEW_ENTRY_WHITE}}) {
    filled(pBitmap, entry(l.entry), l.x, 0, 1, 480);
  }
}

void T_N_HISTORY_vDrawTemperatureGraph(BITMAP* pBitmap, U32 u32HistoryWidth) {
  if (pBitmap == nullptr) return;
  const FONT_DEF* font = bold14();
  const U32 asc = G_FONTS_u32GetAscenderHeight(font);
  const COLOR background = BackGroundColor.load();
  const COLOR C = background == 0xFFFF ? entry(VIEW_ENTRY_BLACK) : entry(VIEW_ENTRY_WHITE);
  const COLOR other = background == 0xFFFF ? entry(VIEW_ENTRY_WHITE) : entry(VIEW_ENTRY_BLACK);
  // Until the first valid reading has prepared the list, its entries and limits mean nothing.
  if (bInitialTemperatureCycle.load()) return;
  DB_DATA_TYPE value{};
  BOOLEAN valid = FALSE;
  DB_ATTRIBUTES attributes{};
  DATA_TYPE type = D_TEMPERATURE;
  // The entry's own data type is used for converting if it can be fetched; otherwise plain
  // temperature is assumed.
  if (H_DATABASE_bFetch(FOURCC("ITMP"), &value, &valid, &attributes)) type = attributes.DataType;
  const UNIT_TYPE unit = H_DATABASE_CurrentUnits(type);
  const bool fahrenheit = unit == U_FAHRENHEIT;
  const S32 range = fahrenheit ? 20 : 10;
  u32TemperatureRange = static_cast<U32>(range);
  const auto convert = [&](float t) { return static_cast<float>(dConvertFromInternal(t, type, unit)); };
  rescale(convert(fTemperatureReading[0]), convert(fMaxTemperatureReading), convert(fMinTemperatureReading), range);

  const U32 W = std::min<U32>(u32HistoryWidth, 800);
  // At full width index 0 is drawn at x 799. In a narrower picture it would fall on x = W, just
  // past the right edge, so the loop starts at index 1.
  const S32 start = W == 800 ? 799 : static_cast<S32>(W);
  const bool column = s_eDataBoxOption == 2 && UI_hooks().T_INFO_nBoxWidth_SonarView(372, 387) != 0;
  const bool wideColumn = column && UI_hooks().T_INFO_nBoxWidth_SonarView(387, 387) == 160;
  const U32 last = std::min<U32>(W, 799);
  for (U32 j = (W == 800 ? 0 : 1); j <= last && j < TEMPERATURE_READINGS; ++j) {
    const S32 x = start - static_cast<S32>(j);
    if (x < 0) break;
    // Leaves room for the scale: the first 18 columns, or 162 to 179 when a data-box column is
    // shown. Left of 162 the curve goes on unless the boxes there are 160 wide.
    if (!column ? x < 18 : (x >= 162 && x < 180) || (x < 162 && wideColumn)) continue;
    if (fTemperatureReading[j] == TEMPERATURE_NO_READING) continue;
    const S32 T = static_cast<S32>(convert(fTemperatureReading[j]) * 10.0f);
    if (!(s32LowerRange * 10 < T && T < s32UpperRange * 10)) continue;
    // The range covers 40 rows, 4 per degree Celsius or 2 per degree Fahrenheit. With the lower
    // limit at 15, a reading of 20.3 is 53 tenths up, and 4 * 53 / 10 adds 21 rows: y is 413.
    const S32 y = 392 + (static_cast<S32>(40u / static_cast<U32>(range)) * (T - s32LowerRange * 10)) / 10;
    // One contrasting pixel above and one below the four-pixel curve keep it visible on echoes of
    // its own colour.
    filled(pBitmap, other, x, y, 1, 1);
    filled(pBitmap, other, x, y - 5, 1, 1);
    filled(pBitmap, C, x, y - 4, 1, 4);
  }

  char unitText[24];
  temperature_unit(unitText, sizeof unitText, fahrenheit);
  const S32 x0 = column ? 165 : 2;
  const S32 a = static_cast<S32>(asc);
  // Five ticks at steps of 10 rows divide the 40-row range into quarters, the long ones marking
  // both ends and the middle.
  filled(pBitmap, C, x0, 387, 10, 2);
  // The ascender is added to the position and taken off the box height, so the box ends at row
  // 386, just under the lowest tick, whatever the font.
  scale_label(pBitmap, s32LowerRange, unitText, x0 + 9, a + 364, x0 + 13, a + 367, asc);
  filled(pBitmap, C, x0, 397, 5, 2);
  filled(pBitmap, C, x0, 407, 10, 2);
  filled(pBitmap, C, x0, 417, 5, 2);
  filled(pBitmap, C, x0, 427, 10, 2);
  scale_label(pBitmap, s32UpperRange, unitText, x0 + 9, 429, x0 + 13, 432, asc);
}

void T_N_HISTORY_vDrawFullScreenSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  const LAYER_ID layer = psWindowSpec->currentLayer;
  const BOOLEAN expedited = psWindowSpec->bExpedited;
  const WINDOW_LOCATION& pane = psWindowSpec->drawWindow;
  SONAR_WINDOW window{};
  U32 depthLines = 0;
  UNIT_TYPE units = U_FEET;
  BEAM rtsBeam = 255;
  POST_PROCESS_MODE bottomView{};
  BOOLEAN fishID = FALSE;
  BOOLEAN colourBar = FALSE;
  U32 rtsSetting = 0;
  U32 w = 0;
  {
    MutexGuard lock(RES_S_INFO);
    if (s_beamSelect == 255) return;
    // Has to come before the copy below, which should hold the updated settings; the drawing
    // afterwards then works on that copy without the lock.
    vVerifyAndUpdateWindowSettings(layer);
    window = SonarViewInfo.Window[0];
    if (window.ScreenHistory.pBmp == nullptr) return;
    depthLines = SonarViewInfo.u32DepthLines;
    units = SonarViewInfo.unitsDepth;
    rtsBeam = SonarViewInfo.RTSBeam;
    bottomView = SonarViewInfo.BottomView;
    fishID = SonarViewInfo.bFishID;
    colourBar = SonarViewInfo.bColorIntensityBar;
    rtsSetting = SonarViewInfo.u32RTSWidth;
    w = static_cast<U32>(static_cast<float>(rtsSetting) * s_fRtsWidthMultiplier);
    // Clears the shared request while the local copy keeps it for the rebuild below. An expedited
    // draw skips the rebuild and leaves the request set for the next normal draw.
    if (!expedited) SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
  }
  DROMEL_DISPLAY dromels{};
  T_N_HISTORY_vScanDromels(&dromels, FOURCC("SCW0"), FOURCC("SCH0"));
  const bool dromelMode = dromels.u32Number != 0 && dromels.bCwEnable;
  // The device number counts from 1 and is capped at DROMEL_DEVICES, so the index stays inside the
  // table.
  if (dromelMode) w = s_u32DromelRtsWidth[std::min<U32>(dromels.u32Number, DROMEL_DEVICES) - 1];
  w = std::min<U32>(w, 400);

  const bool fullScreen = layer == SONAR_VIEW_PRIORITY || layer == SONAR_ICE_VIEW_PRIORITY;
  U32 x0 = kScreenRight;
  CursorWindow = pane;
  if (colourBar && fullScreen) {
    T_N_HISTORY_vDrawColorIntensityBar(pBitmap);
    x0 = kBarRight;
    // The cursor may not enter the bar, whose first line is at 766.
    CursorWindow.s32ClipRight = 765;
  } else {
    CursorWindow.s32ClipRight = 799;
  }
  S32 W = 0;
  if (layer == SONAR_2D_PLUS_FLASHER_ICE_LAYER) {
    // In this view the picture starts at the pane's left edge, so W is a width measured from
    // there, not a right edge.
    W = (w != 0 ? 794 - static_cast<S32>(w) : 797) - pane.s32ClipLeft;
    CursorWindow.s32ClipRight = pane.s32ClipLeft + W - 1;
  } else if (w != 0) {
    // Three columns go to the divider between picture and strip. A strip of 66 leaves 731 columns
    // without the colour bar and 697 with it.
    W = static_cast<S32>(x0) - static_cast<S32>(w) - 3;
    CursorWindow.s32ClipRight = W - 1;
  } else {
    W = static_cast<S32>(x0);
  }
  // Comes after CursorWindow has received its final right edge, and also runs when no column is
  // left to draw.
  T_N_HISTORY_vCursorWindowDrawn(layer);
  if (W <= 0) return;
  // The history is rebuilt before it is copied, so this draw already shows the new picture.
  if (!expedited && window.bTriggerTotalScreenUpdate) {
    vTotalScreenUpdate(&window, 480, static_cast<U32>(W), bottomView, FALSE);
  }
  if (layer == SONAR_2D_PLUS_FLASHER_ICE_LAYER) {
    const U32 left = static_cast<U32>(std::max<S32>(pane.s32ClipLeft, 0));
    vDrawSonarWindow(pBitmap, &window, left, std::min<U32>(left + static_cast<U32>(W) + 2, 799), 480, units,
                     depthLines, fishID, TRUE);
  } else {
    vDrawSonarWindow(pBitmap, &window, 0, static_cast<U32>(W) - 1, 480, units, depthLines, fishID, TRUE);
  }
  if (s_bTemperatureOverlay && fullScreen) T_N_HISTORY_vDrawTemperatureGraph(pBitmap, static_cast<U32>(W));
  if (dromelMode || (w != 0 && rtsBeam <= BEAM_DOWN_IMAGING)) {
    if (rtsBeam <= BEAM_DOWN_IMAGING) {
      U8 samples[RTS_SAMPLES];
      T_N_HISTORY_vFetchRtsSamples(rtsBeam, window.u32UpperSample, window.u32LowerSample, samples, RTS_SAMPLES);
      T_N_HISTORY_vDrawRtsStyle(pBitmap, dromelMode ? 66u : rtsSetting, samples, x0, w, rtsBeam);
    }
    vDrawDromelWeight(pBitmap, &dromels, x0 - 3, window.fUpperDisplayedMetres, window.fLowerDisplayedMetres);
  }
  // Has to follow vDrawSonarWindow, whose scale sets the position read here.
  if (layer != SONAR_2D_PLUS_FLASHER_ICE_LAYER) {
    T_N_HISTORY_vDrawSonar2DFreqency(pBitmap, UI_hooks().T_INFO_u32XOrigin(), static_cast<U32>(pane.s32ClipBottom),
                                     s_u32ScaleBoxLeft.load(), s_ChirpInfo.u32ChirpType);
  }
}

DRAW_FUNCTION* T_N_HISTORY_pDrawFunction(SONAR_HISTORY_DRAW eDraw) {
  switch (eDraw) {
    case HISTORY_DRAW_FULL_SCREEN_SONAR:
      return &T_N_HISTORY_vDrawFullScreenSonar;
    case HISTORY_DRAW_ZOOM_SONAR:
      return &T_N_HISTORY_vDrawZoomSonar;
    case HISTORY_DRAW_SONAR_FLASHER_SPLIT:
      return &T_N_HISTORY_vDrawSonarFlasherSplit;
    case HISTORY_DRAW_ZOOM_SONAR_FLASHER_SPLIT:
      return &T_N_HISTORY_vDrawZoomSonarFlasherSplit;
    case HISTORY_DRAW_CIRCULAR_FLASHER:
      return &T_N_HISTORY_vDrawCircularFlasher;
    case HISTORY_DRAW_DUAL_BEAM:
      return &T_N_HISTORY_vDrawDualBeamView;
    case HISTORY_DRAW_VEXA_DIGITS:
      return &T_N_HISTORY_vDrawVexaDigitsScreenSonar;
    default:
      // An unknown value yields null, so the caller has to test the result before using it.
      return nullptr;
  }
}

void T_N_HISTORY_vResetViewForTests() {
  s_u32ScaleBoxLeft.store(799);
  s_u32Flasher2DZoomIconX.store(0);
  s_bSonarDoNotDisplayScale.store(FALSE);
  s_bFrequencyLabelOn.store(TRUE);
  s32UpperRange = s32LowerRange = 0;
  db_u32ComboViewSonarWindowWidth = db_u32ComboViewSonarWindowHeight = 0;
  T_N_HISTORY_vResetDromelsForTests();
}
