/*
 * Paints the scale bar, the corner texts and the latitude/longitude grid over a chart picture.
 * Both bar functions share one path: bar_of turns the view's scale and latitude into a length in
 * pixels, then draw_bar and draw_label paint it, mirrored by a direction or a flag. The grid
 * function picks a spacing and a start near the centre, then steps outwards pair by pair until
 * T_CHART_bRenderLatLonPair reports that nothing was drawn. Bar and texts go straight into the
 * bitmap through the colour table, while the grid goes through the view's graphics context and its
 * palette colours. Rows count upwards from the bottom of the picture.
 */
#include "chart/t_chart_decor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chart/chart_hooks.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_generic.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_line.h"
#include "nav/t_nav_keys.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "sonarview/t_n_history_keys.h"
#include "ui/t_view.h"
#include "unit/t_info.h"
#include "vendorkit/gr_graphics.h"

const std::array<double, T_CHART_DECOR_SCALES> dLatLonLineSpacing = {
    1.0 / 7200, 1.0 / 3600, 1.0 / 3600, 1.0 / 1800, 1.0 / 720, 1.0 / 360, 1.0 / 240, 1.0 / 120, 1.0 / 60,
    1.0 / 30,   1.0 / 12,   1.0 / 6,    1.0 / 4,    1.0 / 2,   1.0,       2.0,       5.0,       10.0,
};

// At each step two to four times as wide as the table above: at scale step 16 (index 8) three
// minutes of arc instead of one.
const std::array<double, T_CHART_DECOR_SCALES> dLatLonLineSpacingCartography = {
    1.0 / 3600, 1.0 / 1800, 1.0 / 1200, 1.0 / 600, 1.0 / 240, 1.0 / 120, 1.0 / 60, 1.0 / 30, 1.0 / 20,
    1.0 / 10,   1.0 / 4,    1.0 / 2,    1.0,       2.0,       3.0,       6.0,      15.0,     30.0,
};

namespace {

// Half a second of arc: how close to a whole degree or minute a line counts
// as one.
constexpr double kHalfSecond = 1.0 / 7200;

COLOR entry(U32 index) { return gCOLOR_pcolColorTable[index]; }

// Must hold before a scale step is turned into an index: the spacing tables have no entry outside
// this range.
bool scale_covered(S32 nChartScale) {
  return nChartScale >= T_CHART_DECOR_FIRST_SCALE && nChartScale <= T_CHART_DECOR_LAST_SCALE;
}

// The bar of the view's scale: its row, length and bottom; false when there
// is no row to draw.
struct Bar {
  const SCALE_BAR_LENGTHS* row;
  S32 len;
  S32 y0;
};
// On false the bar is left as it was. The bitmap is not looked at here, so the callers test it
// themselves before they draw.
bool bar_of(const NAV_VIEW_INFO* pNVI, S32 nYPosition, Bar* bar) {
  if (pNVI == nullptr || !scale_covered(pNVI->nChartScale)) return false;
  const SCALE_BAR_LENGTHS* row = CHART_hooks().T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  if (row == nullptr) return false;
  // Unsigned 32-bit, as the bar's rule has it: the rows of steps 8 to 25
  // keep every product below 2^32, even with the enlarged chart's doubled
  // scale at 80 degrees.
  const U32 L = ((static_cast<U32>(pNVI->nPixelsPerMMM) * row->nMeters + 512u) >> 10) *
                    static_cast<U32>(U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) +
                0x80000u;
  // L is the length in units of 2^-20 pixel, and the 0x80000 added above is half a pixel, so the
  // shift by 20 rounds to the nearest.
  bar->row = row;
  bar->len = static_cast<S32>(L >> 20);
  // Shifting by 21 gives half the length, which centres the bar on nYPosition: a bar of 101 pixels
  // at 200 starts at row 150.
  bar->y0 = nYPosition - static_cast<S32>(L >> 21);
  return true;
}

void line(BITMAP* pBitmap, U32 color, S32 x0, S32 y0, S32 x1, S32 y1) {
  POINT a{x0, y0};
  POINT b{x1, y1};
  G_LINE_vDraw(pBitmap, entry(color), &a, &b);
}

void box(BITMAP* pBitmap, U32 color, S32 x, S32 y, U32 w, U32 h) {
  const POINT at{x, y};
  G_BOX_vDrawFilled(pBitmap, entry(color), &at, w, h);
}

void shadow(BITMAP* pBitmap, S32 x, S32 y, U32 w, U32 h) {
  const POINT at{x, y};
  G_BOX_vDrawFilledAlpha(pBitmap, entry(T_CHART_BAR_SHADOW_COLOR), &at, w, h,
                         T_INFO_u8ConvertAlphaVector(T_CHART_BAR_SHADOW_ALPHA));
}

// The bar's shadow, its two lines and ticks. `dir` is +1 when the ticks
// point right (the bar on the left side), -1 when they point left; x is the
// column of the light line, the dark one lies `dir` beside it.
void draw_bar(BITMAP* pBitmap, S32 x, S32 dir, const Bar& bar) {
  const S32 y0 = bar.y0;
  const S32 len = bar.len;
  const U32 height = len + 2 > 0 ? static_cast<U32>(len + 2) : 0u;
  // The shadow is four columns wide, one more than the two lines on either side: x - 1 to x + 2
  // for a bar on the left, x - 2 to x + 1 for one on the right.
  const S32 shadowX = dir > 0 ? x - 1 : x - 2;
  // The squares under the tick ends begin where the long shadow stops (x + 3 after x + 2, or x - 3
  // before x - 2). An overlap would blend the shadow twice and show as a darker patch.
  const S32 squareX = dir > 0 ? x + 3 : x - 6;
  shadow(pBitmap, shadowX, y0 - 1, 4, height);
  shadow(pBitmap, squareX, y0 - 1, 4, 4);
  shadow(pBitmap, squareX, y0 + len - 3, 4, 4);

  line(pBitmap, T_CHART_BAR_LIGHT_COLOR, x, y0 + 1, x, y0 + len - 2);
  line(pBitmap, T_CHART_BAR_DARK_COLOR, x + dir, y0 + 1, x + dir, y0 + len - 2);
  const S32 tickFrom = x + dir;
  const S32 tickTo = x + 5 * dir;
  // At both ends the light tick is the outer row and the dark one the inner, so the bar covers
  // exactly the rows y0 to y0 + len - 1.
  line(pBitmap, T_CHART_BAR_LIGHT_COLOR, tickFrom, y0, tickTo, y0);
  line(pBitmap, T_CHART_BAR_DARK_COLOR, tickFrom, y0 + 1, tickTo, y0 + 1);
  line(pBitmap, T_CHART_BAR_DARK_COLOR, tickFrom, y0 + len - 2, tickTo, y0 + len - 2);
  line(pBitmap, T_CHART_BAR_LIGHT_COLOR, tickFrom, y0 + len - 1, tickTo, y0 + len - 1);
}

// The label: the bar's number in the language's text form, then its unit,
// in a box beside the bar's middle. On the left the box begins at x; on the
// right it ends at x.
void draw_label(BITMAP* pBitmap, const SCALE_BAR_LENGTHS* row, S32 x, S32 nYPosition, const FONT_DEF* pFont,
                bool onRight) {
  char text[96] = {};
  // A missing number becomes an empty text, so that the unit can still be appended. The number is
  // converted first because the unit is added to text already in the language's form.
  U_WSTRING_vAscii2Unicode(text, row->sNumber != nullptr ? row->sNumber : "", 32, FALSE);
  if (row->sUnits != nullptr) {
    const char* units = (*row->sUnits)[nCurrentLanguage() % LANGUAGE_COUNT];
    if (units != nullptr) U_WSTRING_vw_strncat(text, units, 32, FALSE);
  }
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text);
  const S32 h = static_cast<S32>(G_FONTS_u32GetCoreHeight(pFont));
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(pFont, bytes));
  // The box is w + 8 wide, four pixels of margin on each side of the text. On the right, with x =
  // 200 and w = 30, it starts at 159 and its last column is 196, which leaves the bar's shadow
  // from 198 on uncovered.
  const S32 boxX = onRight ? x - w - 11 : x;
  box(pBitmap, T_CHART_TEXT_BOX_COLOR, boxX, nYPosition - h / 2 - 1, static_cast<U32>(w + 8), static_cast<U32>(h));
  POINT at{boxX + 4, nYPosition - h / 2 + 3};
  G_STRING_vPut(pBitmap, entry(T_CHART_TEXT_COLOR), &at, pFont, bytes);
}

}  // namespace

void T_CHART_vRenderChartScale(NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition, const FONT_DEF* pFont) {
  if (U_CHART_GENERIC_bIsPOSMode() != FALSE) return;
  Bar bar{};
  if (!bar_of(pNVI, nYPosition, &bar) || pNVI->pBitmap == nullptr) return;
  S32 x = nXPosition;
  // The shift depends on the rows the bar covers, so the bar must be measured before x is settled.
  // Bar and label then move together.
  if (t_chart::s_eDataBoxOption.load() == DATA_BOXES_ON && x < T_CHART_DATA_BOX_STRIP) {
    x += T_INFO_nBoxWidth_TrackChartView(bar.y0 - 1, bar.y0 + bar.len + 1);
  }
  draw_bar(pNVI->pBitmap, x, +1, bar);
  draw_label(pNVI->pBitmap, bar.row, x + 4, nYPosition, pFont, false);
}

void T_CHART_vRenderChartScaleOnRight(NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition, const FONT_DEF* pFont) {
  S32 x = nXPosition;
  if (CHART_hooks().T_NAV_bWillRenderMWLColorBar() != FALSE) x -= T_CHART_COLOR_BAR_SHIFT;
  if (U_CHART_GENERIC_bIsPOSMode() != FALSE) return;
  Bar bar{};
  if (!bar_of(pNVI, nYPosition, &bar) || pNVI->pBitmap == nullptr) return;
  draw_bar(pNVI->pBitmap, x, -1, bar);
  draw_label(pNVI->pBitmap, bar.row, x, nYPosition, pFont, true);
}

void T_CHART_vDrawUpperRightStrings(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, S32 nWindowWidth,
                                    const ARRAY_OF_STRING_PTRS* pString1, const ARRAY_OF_STRING_PTRS* pString2,
                                    const ARRAY_OF_STRING_PTRS* pString3) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  if (t_chart::s_bHasChartInPopupWindow.load() != FALSE) return;
  if (pString1 == nullptr && pString2 == nullptr && pString3 == nullptr) return;

  const bool unicode = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  // The font is chosen before any measuring, since its height sets the line pitch and its widths
  // set the boxes.
  const FONT_DEF* font = unicode ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  const S32 h = static_cast<S32>(G_FONTS_u32GetHeight(font));

  S32 top = pBitmap->pixels_high_full_screen;
  if (T_INFO_bFCIDNonZero(FOURCC("ICAC")) != FALSE &&
      (T_NAV_bIsMyChartCursorView(psWindowSpec->currentLayer, psWindowSpec->activeWindow) != FALSE ||
       T_N_HISTORY_bIsMyCursorView(psWindowSpec->currentLayer, psWindowSpec->activeWindow) != FALSE)) {
    // The drop follows the font choice, as the two forms of the cursor box differ in height.
    top -= unicode ? T_CHART_CURSOR_BOX_DROP_UNICODE : T_CHART_CURSOR_BOX_DROP;
  }

  // The active pane of a split view under its menu gets the highlight frame:
  // the texts keep inside it.
  S32 right = psWindowSpec->drawWindow.s32ClipLeft + nWindowWidth - 4;
  if (T_VIEW_bPaneGetsHighlight(psWindowSpec) != FALSE) {
    top -= T_VIEW_HIGHLIGHT_TOP;
    right -= T_VIEW_HIGHLIGHT_RIGHT;
  }
  const U32 language = nCurrentLanguage() % LANGUAGE_COUNT;
  S32 k = 0;
  for (const ARRAY_OF_STRING_PTRS* phrase : {pString1, pString2, pString3}) {
    if (phrase == nullptr) continue;
    const char* text = (*phrase)[language];
    if (text == nullptr) text = (*phrase)[LANGUAGE_ENGLISH];
    if (text == nullptr) continue;
    // Counts the texts really drawn, so a null phrase leaves no gap: with top 480 and a height of
    // 20 the first text present sits at 460 and the next at 440.
    ++k;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text);
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(font, bytes));
    box(pBitmap, T_CHART_TEXT_BOX_COLOR, right - w - 4, top - k * h, static_cast<U32>(w + 8), static_cast<U32>(h));
    POINT at{right - w, top - k * h + 4};
    G_STRING_vPut(pBitmap, entry(T_CHART_TEXT_COLOR), &at, font, bytes);
  }
}

// The sign is dropped first, so south and west are coloured like north and east. Degrees are
// tested before minutes because a whole degree is also a whole minute.
U32 T_CHART_LatLonLineColor(double v) {
  const double a = std::fabs(v);
  const double degree = std::fmod(a, 1.0);
  // Both ends of the range are tested because a computed line may fall just short of the whole
  // value: 29.99995 leaves 0.99995 and still counts as a degree.
  if (degree < kHalfSecond || degree > 1.0 - kHalfSecond) return T_CHART_GRID_DEGREE_COLOR;
  const double minute = std::fmod(a, 1.0 / 60);
  // 30.25 is 15 whole minutes, but 1/60 has no exact binary form, so the remainder may come out
  // near 0 or near 1/60. 30.0125 leaves 0.0125, far from both, and gets the other colour.
  if (minute < kHalfSecond || minute > 1.0 / 60 - kHalfSecond) return T_CHART_GRID_MINUTE_COLOR;
  return T_CHART_GRID_OTHER_COLOR;
}

// A position that cannot be converted also returns FALSE, which ends the caller's walk in that
// direction.
BOOLEAN T_CHART_bRenderLatLonPair(NAV_VIEW_INFO* pNVI, POSITION posStep, S32 nLimitsMM, DATUM_PLANE Datum) {
  if (pNVI == nullptr) return FALSE;
  POSITION wgs{};
  Datum_2_WGS84(Datum, posStep.lat, posStep.lon, &wgs.lat, &wgs.lon);
  POINT mm{};
  if (!NV_bSucceeded(nv_DegrToMeter(&wgs, &mm))) return FALSE;

  GR_CONTEXT* gc = &pNVI->GrContext;
  const S64 lim = nLimitsMM;
  // Takes offsets from the view's centre, not absolute metres, and applies the view's rotation to
  // both ends, so the grid turns with the chart.
  const auto draw = [&](POINT a, POINT b) {
    U_NAV_vConvertMMToPixel(&a, &pNVI->RotContext, pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    U_NAV_vConvertMMToPixel(&b, &pNVI->RotContext, pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    gr_SetAbsPenPos(gc, a.x, a.y);
    gr_DrawAbsLine(gc, b.x, b.y);
  };

  BOOLEAN drawn = FALSE;
  const S64 dy = static_cast<S64>(mm.y) - pNVI->ptCenterMM.y;
  if (dy >= -lim && dy <= lim) {
    // The colour comes from the value in the user's datum, not from the converted one, which the
    // datum shift would move off the whole degree or minute.
    gr_SetColor(gc, T_CHART_LatLonLineColor(posStep.lat));
    draw(POINT{nLimitsMM, static_cast<PIXEL>(dy)}, POINT{-nLimitsMM, static_cast<PIXEL>(dy)});
    drawn = TRUE;
  }
  // Brings the offset to the short way round: with the centre at 179 degrees east, a meridian at
  // 179 west is first almost a full turn away and ends up two degrees to the east. The 64-bit type
  // keeps the difference from overflowing.
  S64 dx = static_cast<S64>(mm.x) - pNVI->ptCenterMM.x;
  while (dx > NV_X_LIMIT) dx -= NV_X_WRAP;
  while (dx < -NV_X_LIMIT) dx += NV_X_WRAP;
  if (dx >= -lim && dx <= lim) {
    gr_SetColor(gc, T_CHART_LatLonLineColor(posStep.lon));
    draw(POINT{static_cast<PIXEL>(dx), nLimitsMM}, POINT{static_cast<PIXEL>(dx), -nLimitsMM});
    drawn = TRUE;
  }
  return drawn;
}

void T_CHART_vRenderLatLonLines(NAV_VIEW_INFO* pNVI, BOOLEAN bHasCartography) {
  // The test for a positive scale also protects the division by nPixelsPerMMM below.
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  if (!scale_covered(pNVI->nChartScale)) return;
  const S64 side = std::max(pNVI->pBitmap->pixels_wide, pNVI->pBitmap->pixels_high);
  // The pane's longer side in Mercator metres, the scale being in units of 2^-20 pixel per metre:
  // 1024 pixels at a scale of 2^20 give 1024 metres. Lines reach this far each way from the
  // centre, twice the pane's longer side in all, which leaves room for rotation. The cap keeps the
  // limit and its negative within 32 bits.
  const S32 lim = static_cast<S32>(std::min<S64>((side << 20) / pNVI->nPixelsPerMMM, INT32_MAX / 2));

  // A centre beyond the chart plane has no grid (the conversion itself goes
  // on to latitude 80).
  if (std::abs(static_cast<S64>(pNVI->ptCenterMM.y)) > MERCATOR_Y_LIMIT) return;
  POSITION centre{};
  if (!NV_bSucceeded(nv_MeterToDegr(&pNVI->ptCenterMM, &centre))) return;
  if (U_CHART_GENERIC_bIsPOSMode() != FALSE || U_CHART_GENERIC_bIsChartTovrine() != FALSE) return;

  const size_t index = static_cast<size_t>(pNVI->nChartScale - T_CHART_DECOR_FIRST_SCALE);
  const double s = bHasCartography != FALSE ? dLatLonLineSpacingCartography[index] : dLatLonLineSpacing[index];

  DATUM_PLANE datum = DATUM_WGS_84;
  U32 stored = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SDTM"), &stored, nullptr, nullptr) != FALSE) {
    datum = static_cast<DATUM_PLANE>(stored);
    // The centre goes into the user's datum before it is snapped, so that the lines fall on round
    // values of that datum. T_CHART_bRenderLatLonPair converts each position back. If no datum is
    // stored, WGS 84 stays in force and nothing is shifted.
    WGS84_2_Datum(centre.lat, centre.lon, &centre.lat, &centre.lon, datum);
  }

  // The remainder keeps the sign of its operand, so the start lies on the side of zero: at a
  // spacing of 0.5, 47.38 starts at 47.0 and -47.38 at -47.0.
  const double lat0 = centre.lat - std::fmod(centre.lat, s);
  double lon0 = centre.lon - std::fmod(centre.lon, s);
  if (lon0 < -180.0) lon0 += 360.0;

  // Parallels and meridians advance together; each direction ends at the
  // first pair of which neither line reaches the square.
  for (int i = 0;; ++i) {
    // Each position is computed from the start rather than from the one before, so rounding errors
    // do not add up. From 47.0/8.5 at a spacing of 0.5 the next pair is 47.5/9.0.
    POSITION p{lat0 + i * s, lon0 + i * s};
    if (p.lon > 180.0) p.lon -= 360.0;
    if (T_CHART_bRenderLatLonPair(pNVI, p, lim, datum) == FALSE) break;
  }
  // Starts at 1 because the loop above has already drawn the starting pair.
  for (int i = 1;; ++i) {
    POSITION p{lat0 - i * s, lon0 - i * s};
    if (p.lon < -180.0) p.lon += 360.0;
    if (T_CHART_bRenderLatLonPair(pNVI, p, lim, datum) == FALSE) break;
  }
}
