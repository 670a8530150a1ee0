// The cursor bar: while the cursor is active over a sonar or chart pane, a
// bar across the top tells what lies under it (bearing and distance from the
// boat, depth, cursor depth, and in chart panes the position), with the
// white cursor mark at its left end. The cursor icon itself is drawn here.
#include <cstring>

#include "assets/images.h"
#include "navdata/u_nav.h"
#include "text/phrases.h"
#include "unit/t_info_draw.h"
#include "unit/unit_hooks.h"

using namespace t_info_draw;

namespace {

constexpr S32 kBarHeight = 56;
constexpr S32 kScreenRight = 781;       // sonar panes' column span ends here
constexpr S32 kChartScreenRight = 783;  // chart panes' likewise

// A labelled column: label at its left, the value box across it.
void value_column(BITMAP* b, S32 x, S32 y, S32 w, const ARRAY_OF_STRING_PTRS& label, FOURCHARID item, bool box,
                  U32 nLang) {
  // For a core height of 10 the label sits at y + 48, near the top of the 56-pixel bar.
  POINT at{x + 5, y - static_cast<S32>(G_FONTS_u32GetCoreHeight(T_INFO_pFont(14))) + 58};
  text(b, phrase(label), 14, &at, entry(35));
  // Without a box the column keeps its label and separator, so the layout doesn't jump when the
  // value goes away.
  if (box) {
    T_INFO_nDrawDigitsInfoBox(b, w, kBarHeight, x, y, item, T_INFO_pFont(32), T_INFO_pFont(14), T_INFO_pFont(32),
                              IBS_NONE, JUSTIFY_RIGHT, nLang);
  }
  POINT sep{x, y + 2};
  G_BOX_vDraw(b, entry(236), &sep, 2, 52);
}

// The bar's background, top line and right edge.
void bar(BITMAP* b, S32 x, S32 y, S32 w) {
  // The background must come first: above y 0 it grows by a row on either side and would cover the
  // line drawn next at y + 56.
  T_INFO_vDrawInfoBar(b, w, kBarHeight, x, y, IBS_DRUVE_DARK_GRAY_BAR);
  fill(b, 239, x, y + kBarHeight, w, 1);
  fill(b, 239, x + w - 1, y, 1, kBarHeight);
}

void sonar_bar(BITMAP* b, S32 x, S32 y, LAYER_ID view, U32 nLang) {
  T_INFO_vDrawCursor(b, nLang, FALSE);
  // In these two views the mark is already drawn at this point; only the bar depends on ICCV.
  if ((view == 32 || view == 70) && !nonzero_valid(FOURCC("ICCV"))) return;
  const S32 iw = WhiteCursor_icon.nWidth;
  const bool bearing = nonzero_valid(FOURCC("ICLV"));
  const T_INFO_CURSOR_BAR g = T_INFO_sCursorBarGeometry(x, iw, FALSE);
  fill(b, 239, x, y, 1, 57);
  const S32 bx = g.nX;
  const S32 by = y + 1;
  const S32 W = g.nColumnWidth;
  // Four columns with a bearing, otherwise two, with the remainder kept. At x 161 and an icon of
  // 20, W is 150 and the width is 639 or 335.
  const S32 width = bearing ? g.nWidth : iw + 2 * W + 15 + (g.nWidth - iw - 4 * W - 19);
  bar(b, bx, by, width);
  S32 right = bx + width;
  S32 left = right;
  // Columns are laid from the right edge leftwards. Each call moves the edge, so the order of the
  // calls is the order on screen from the right, and left ends up where the icon belongs.
  const auto column = [&](const ARRAY_OF_STRING_PTRS& label, FOURCHARID item, bool box) {
    left = right - W;
    value_column(b, left, by, W, label, item, box, nLang);
    right = left;
  };
  if (bearing) {
    column(Cursor_Bar_Bearing, FOURCC("ICBH"), true);
    column(Cursor_Bar_Distance, FOURCC("ICBD"), true);
  }
  column(Cursor_Bar_Depth, FOURCC("ICDP"), nonzero_valid(FOURCC("ICDP")));
  column(Cursor_Bar_Cursor, FOURCC("ICCD"), true);
  // The 28 is half the bar height, which centres the icon vertically.
  put_icon(b, &WhiteCursor_icon, left - iw - 4, by - WhiteCursor_icon.nHeight / 2 + 28);
}

// A position text centred in a column.
void position(BITMAP* b, FOURCHARID item, DATA_TYPE type, S32 x, S32 y, S32 w, U32 nLang) {
  float v = 0;
  // An invalid position leaves its line blank; the other one is still drawn.
  if (!float_valid(item, &v)) return;
  char t[U_NAV_POSITION_TEXT_BYTES] = {};
  U_NAV_vFormatPosition(type, v, t, static_cast<NAV_FORMAT_ENUM>(setting(FOURCC("SIPF"), F_DD_MM_MMM)), nLang,
                        IPS_SPACE);
  // A text 120 wide in a column of 200 starts 40 pixels in.
  POINT at{x + (w - static_cast<S32>(width(t, 17))) / 2, y + 6};
  text(b, t, 17, &at, entry(35));
}

void chart_bar(BITMAP* b, S32 x, S32 y, U32 nLang) {
  const S32 iw = WhiteCursor_icon.nWidth;
  const T_INFO_CURSOR_BAR g = T_INFO_sCursorBarGeometry(x, iw, TRUE);
  fill(b, 239, x, y, 1, 58);
  bar(b, g.nX, y, g.nWidth);
  const S32 W = g.nColumnWidth;
  S32 right = g.nX + g.nWidth;
  S32 left = right - W;
  value_column(b, left, y, W, Cursor_Bar_Bearing, FOURCC("ICBH"), true, nLang);
  right = left;
  left = right - W;
  value_column(b, left, y, W, Cursor_Bar_Distance, FOURCC("ICBD"), true, nLang);
  right = left;
  left = right - W;
  // y grows upwards, so the longitude is the lower line and the latitude the upper one.
  position(b, FOURCC("ICND"), D_POSITION_LON, left, y + 4, W, nLang);
  position(b, FOURCC("ICTD"), D_POSITION_LAT, left, y + 28, W, nLang);
  put_icon(b, &WhiteCursor_icon, left - iw - 5, y - WhiteCursor_icon.nHeight / 2 + 28);
  // Here the mark is drawn last and lies over the bar; in sonar panes it is drawn before the bar.
  T_INFO_vDrawCursor(b, nLang, TRUE);
}

}  // namespace

// The division's remainder goes into the total width, not into a column, so the columns stay
// equal. In a chart pane at x 161 with an icon of 20, the span is 602, each column 200 and the bar
// 20 + 600 + 17 + 2 = 639.
T_INFO_CURSOR_BAR T_INFO_sCursorBarGeometry(S32 nX, S32 nIconWidth, BOOLEAN bChartPane) {
  if (bChartPane != FALSE) {
    const S32 span = kChartScreenRight - nX - nIconWidth;
    const S32 w = span / 3;
    return {nX + 1, nIconWidth + 3 * w + 17 + span % 3, w};
  }
  const S32 span = kScreenRight - nX - nIconWidth;
  const S32 w = span / 4;
  return {nX + 1, nIconWidth + 4 * w + 19 + span % 4, w};
}

void T_INFO_vDrawCursor(BITMAP* pBitmap, U32 nLang, BOOLEAN bWaypointCursorEnabled) {
  (void)nLang;
  (void)bWaypointCursorEnabled;  // the same mark either way
  if (pBitmap == nullptr) return;
  S32 x = 0;
  S32 y = 0;
  // Both coordinates are needed; if either is missing no mark is drawn.
  if (H_DATABASE_bFetchS32(FOURCC("ICPX"), &x, nullptr, nullptr) == FALSE ||
      H_DATABASE_bFetchS32(FOURCC("ICPY"), &y, nullptr, nullptr) == FALSE) {
    return;
  }
  const LAYER_ID view = current_view();
  const bool white = UNIT_hooks().T_NAV_bIsMyChartCursorView(view) != FALSE && setting(FOURCC("SPAL"), 0) == 3;
  const ICON* icon = white ? &WhiteCursor_icon : &Cursor_icon;
  const S32 ix = x - icon->nWidth / 2 + 1;
  const S32 iy = y - icon->nHeight / 2;
  put_icon(pBitmap, icon, ix, iy);
  S32 pane = 0;
  H_DATABASE_bFetchS32(FOURCC("CVAS"), &pane, nullptr, nullptr);
  // In this split view a second mark goes into the other pane. With a column origin of 160 it
  // stands 80 - 400 = -320 from the first.
  if (view == SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY && pane == SPLIT_RIGHT_WINDOW) {
    put_icon(pBitmap, icon, ix + static_cast<S32>(T_INFO_u32XOrigin()) / 2 - 400, iy);
  }
}

void T_INFO_vDrawInfoLayer_ActiveCursor(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec, POINT pt) {
  (void)psWindowSpec;
  if (pBitmap == nullptr || !nonzero_valid(FOURCC("ICAC"))) return;
  const LAYER_ID view = current_view();
  if (UI_hooks().T_NAV_bIsMyBirdsEyeCursorView(view) != FALSE) return;
  S32 y = 423 - static_cast<S32>(setting(FOURCC("HACH"), 0));
  // Lowers the bar from 423 to 337 when HACH is 0, so its top at 393 stays under a compass strip
  // whose edge line begins at 395.
  if (UI_hooks().T_NAV_bIsMyInstrumentView(view) != FALSE) y -= 86;
  S32 x = pt.x + 2;
  // With the boxes on, the bar starts right of the column, except in the side view while SIRO is
  // false, where it starts at the pane's edge.
  if (T_INFO_eDataBoxOption() == DATA_BOXES_ON && !(view == SONAR_SIDEVIEW && setting(FOURCC("SIRO"), TRUE) == FALSE)) {
    x = pt.x + 161;
  }
  const U32 nLang = lang();
  // Tested first, so a view that answers to both hooks gets the sonar bar. One that answers to
  // neither gets no bar and no mark.
  if (UNIT_hooks().T_N_HISTORY_bIsMyCursorView(view) != FALSE) {
    sonar_bar(pBitmap, x, y, view, nLang);
  } else if (UNIT_hooks().T_NAV_bIsMyChartCursorView(view) != FALSE) {
    chart_bar(pBitmap, x, y, nLang);
  }
}
