// The bird's-eye view: the parameters, the custom colour, the sky, the grid,
// the visible intervals and the pane with its saved picture. The chart
// passes (land, land lines, navigation aids) are in t_chart_highway_passes.cpp.
#include "chart/t_chart_highway.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "chart/chart_hooks.h"
#include "chart/t_chart_convert.h"
#include "chart/t_chart_decor.h"
#include "chart/t_chart_choice.h"
#include "chart/t_chart_highway_inner.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_state.h"
#include "chart/t_chart_view.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "nav/t_nav_keys.h"
#include "navdata/datum.h"
#include "navdata/nv_math.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "ui/t_display.h"
#include "unit/t_info.h"
#include "vendorkit/gr_graphics.h"

namespace {

constexpr S32 kHighwaySkyFirstRow = 375;
constexpr S32 kHighwaySkyBoxRow = 385;
// From row 385 this reaches up to and including row 479.
constexpr U32 kHighwaySkyBoxRows = 95;
constexpr S32 kHighwayBirdsEyeCentreX = 400;
constexpr S32 kHighwayBirdsEyeCentreXBar = 496;
constexpr S32 kHighwayCentreY = 551;
constexpr S32 kHighwayCentreYBar = 455;
constexpr S32 kHighwayDataBarLeft = 160;
constexpr U32 kHighwayNoTimeOut = 0xFFFFFFFFu;
// One line near the centre and eight on either side; the start values in the grid code step back
// by eight spacings to match.
constexpr U32 kHighwayGridLines = 17;
// Half a second of arc, in degrees.
constexpr double kHighwayGridTolerance = 1.0 / 7200;
constexpr float kHighwaySameHeading = 0.0001f;
constexpr S32 kHighwayOverzoomLevels = 8;
constexpr S32 kHighwayVideoWidth = 2048;
constexpr S32 kHighwayVideoHeight = 1536;

// The picture of the last rendering (before the overlays) and its view.
std::array<COLOR, SCREEN_PIXELS_WIDE * SCREEN_PIXELS_HIGH> s_SavedBuffer{};
// Of this copy, the scale, centre and heading decide whether the saved picture can be reused, and
// ptCenterRel is handed on with it.
NAV_VIEW_INFO s_NVI{};
S32 s_nCenterOffsetX = 0;
LAYER_ID s_eView = UNKNOWN_VIEW;
// The map contexts of the passes: the highway view's (the view thread's) and
// the 3-D overlay's (the 3-D chart task's).
MAPCONTEXT2 s_HighwayMapContext{};
MAPCONTEXT2 s_OverlayMapContext{};

// Reads four characters without checking the length, so names must have at least four.
FOURCHARID highway_id(const char* name) { return MAKE_FOURCHARID(name[0], name[1], name[2], name[3]); }
bool highway_read_s32(const char* id, S32* value) {
  return H_DATABASE_bFetchS32(highway_id(id), value, nullptr, nullptr) != FALSE;
}
bool highway_read_u32(const char* id, U32* value) {
  return H_DATABASE_bFetchU32(highway_id(id), value, nullptr, nullptr) != FALSE;
}
// No validity is asked for, here or in the two readers above, so an item that is readable but
// marked invalid still counts as read.
bool highway_read_float(const char* id, float* value) {
  return H_DATABASE_bFetchFloat(highway_id(id), value, nullptr, nullptr) != FALSE;
}
bool highway_flag(const char* id) {
  // A missing item and one that is FALSE look the same to the caller.
  BOOLEAN value = FALSE;
  return H_DATABASE_bFetchBoolean(highway_id(id), &value, nullptr, nullptr) != FALSE && value != FALSE;
}
void highway_publish(const char* id, S32 value) {
  H_DATABASE_bUpdateEverythingS32(highway_id(id), value, P_NORMAL, D_UNKNOWN, nullptr, kHighwayNoTimeOut);
}

// Fills the rectangle (inclusive, y up) with an RGB565 colour.
void highway_fill(BITMAP* pBitmap, COLOR colour, S32 left, S32 bottom, S32 right, S32 top) {
  // Empty rectangles must stop here: a negative width or height would turn into a huge unsigned
  // size in the call below. Both edges are included, so 0 to 799 is 800 pixels.
  if (pBitmap == nullptr || right < left || top < bottom) return;
  const POINT at{left, bottom};
  G_BOX_vDrawFilled(pBitmap, colour, &at, static_cast<U32>(right - left + 1), static_cast<U32>(top - bottom + 1));
}
void highway_fill_pane(BITMAP* pBitmap, const WINDOW_LOCATION& w, U32 entry) {
  highway_fill(pBitmap, gCOLOR_pcolColorTable[entry], w.s32ClipLeft, w.s32ClipBottom, w.s32ClipRight, w.s32ClipTop);
}

void highway_clip_copy(BITMAP* pCopy, const BITMAP* pBitmap, const WINDOW_LOCATION& w) {
  *pCopy = *pBitmap;
  // The copy shares the pixel buffer but has its own clip, so drawing reaches the screen while the
  // caller's clip edges stay as they were.
  pCopy->s32ClipLeft = pCopy->s32ClipLeft_full_screen = w.s32ClipLeft;
  pCopy->s32ClipRight = pCopy->s32ClipRight_full_screen = w.s32ClipRight;
  pCopy->s32ClipBottom = pCopy->s32ClipBottom_full_screen = w.s32ClipBottom;
  pCopy->s32ClipTop = pCopy->s32ClipTop_full_screen = w.s32ClipTop;
}

// Mercator x wrapped to one turn, y held at the projection's edge.
POINT highway_offset_centre(const POINT& centre, S32 dx, S32 dy) {
  // The sum is made in 64 bits because a centre near the date line plus an offset could leave the
  // S32 range before the wrap brings it back.
  S64 x = S64{centre.x} + dx;
  const S64 y = std::clamp<S64>(S64{centre.y} + dy, -MERCATOR_Y_LIMIT, MERCATOR_Y_LIMIT);
  if (x > MERCATOR_HALF_TURN) x -= MERCATOR_FULL_TURN;
  if (x < -MERCATOR_HALF_TURN) x += MERCATOR_FULL_TURN;
  return POINT{static_cast<S32>(x), static_cast<S32>(y)};
}

// The saved picture and the pane: the whole buffer (width and height rounded
// up to even) when the pane spans the bitmap's width from x = 0, else the
// pane's columns row by row.
void highway_copy_pane(BITMAP* pBitmap, bool bSave) {
  COLOR* pixels = reinterpret_cast<COLOR*>(pBitmap->pBuffer);
  const U32 stride = pBitmap->__u32PixelWidthOfBuffer;
  // Rows are limited to what the saved buffer can hold.
  const U32 rows = std::min<U32>(pBitmap->__u32PixelHeightOfBuffer, SCREEN_PIXELS_HIGH);
  if (pixels == nullptr || stride == 0) return;
  const S32 left = std::max<S32>(pBitmap->s32ClipLeft, 0);
  // The right edge is held inside both the bitmap's row and the saved buffer's row, so neither the
  // screen copy nor the saved copy can run into the next row.
  const S32 right = std::min<S32>(pBitmap->s32ClipRight, static_cast<S32>(std::min<U32>(stride, SCREEN_PIXELS_WIDE)) - 1);
  if (right < left) return;
  if (left == 0 && right == pBitmap->pixels_wide - 1 && stride <= SCREEN_PIXELS_WIDE) {
    const size_t width = (static_cast<size_t>(pBitmap->pixels_wide) + 1) & ~size_t{1};
    const size_t height = (static_cast<size_t>(rows) + 1) & ~size_t{1};
    // The minima undo the rounding where the bitmap has no extra column or row, and the last one
    // keeps the copy within the saved buffer.
    const size_t count = std::min(std::min(width, size_t{stride}) * std::min<size_t>(height, rows),
                                  s_SavedBuffer.size());
    if (bSave) {
      std::memcpy(s_SavedBuffer.data(), pixels, count * sizeof(COLOR));
    } else {
      std::memcpy(pixels, s_SavedBuffer.data(), count * sizeof(COLOR));
    }
    return;
  }
  const size_t columns = static_cast<size_t>(right - left + 1);
  for (U32 row = 0; row < rows; ++row) {
    COLOR* screen = pixels + size_t{row} * stride + left;
    // The saved rows are SCREEN_PIXELS_WIDE apart whatever the bitmap's stride is, and they keep
    // the pane's own column. Saving and restoring must use the same layout.
    COLOR* saved = s_SavedBuffer.data() + size_t{row} * SCREEN_PIXELS_WIDE + left;
    if (bSave) {
      std::memcpy(saved, screen, columns * sizeof(COLOR));
    } else {
      std::memcpy(screen, saved, columns * sizeof(COLOR));
    }
  }
}

// The limit of a x q <= r (bUpper: an upper limit when a > 0) folded into
// [lo, hi]; a zero coefficient gives none.
void highway_bound(S64 a, S64 r, bool bAtMost, S64* lo, S64* hi) {
  if (a == 0) return;
  // For 2q <= 10 the limit is 5 and becomes the upper end; for -2q <= 10 it is -5 and becomes the
  // lower end. The division cuts toward zero, so a limit can be off by less than one unit.
  const S64 limit = r / a;
  // a q <= r: q <= r / a for a > 0, q >= r / a for a < 0; the reverse for >=.
  const bool upper = (a > 0) == bAtMost;
  if (upper) {
    *hi = std::min(*hi, limit);
  } else {
    *lo = std::max(*lo, limit);
  }
}

// The grid line from a to b (centre-relative) in the highway projection.
void highway_grid_segment(NAV_VIEW_INFO* pNVI, POINT a, POINT b) {
  // Both ends must already lie in the visible area, since nothing is clipped here. They are passed
  // by value, so projecting them in place leaves the caller's points alone.
  T_CHART_HIGHWAY_vProject(pNVI, &a);
  T_CHART_HIGHWAY_vProject(pNVI, &b);
  gr_SetAbsPenPos(&pNVI->GrContext, a.x, a.y);
  gr_DrawAbsLine(&pNVI->GrContext, b.x, b.y);
}

// Sets the drawing colour of a grid line: a kit colour in the highway view,
// the custom colour handed to the 3-D renderer in the overlay.
void highway_grid_colour(NAV_VIEW_INFO* pNVI, double v) {
  const U32 c = T_CHART_LatLonLineColor(v, pNVI->bDirarovaRender);
  if (pNVI->bDirarovaRender != FALSE) {
    // The table entry must be rewritten before it is read on the next line, because the 3-D
    // renderer is given the colour itself and not an index.
    T_CHART_vSetDirarovaHighwayViewCustomColor(c);
    CHART_hooks().T_CHART_3D_vSetColor(gCOLOR_pcolColorTable[T_CHART_HIGHWAY_CUSTOM_TABLE_ENTRY]);
  } else {
    gr_SetColor(&pNVI->GrContext, c);
  }
}

// A map context chosen for the view (scale - 2 around the offset centre);
// TRUE when the chart choice gave a map with a resolution.
bool highway_choose_map(NAV_VIEW_INFO* pNVI, MAPCONTEXT2* pMap) {
  // The context is reused between draws, so it is reset before the choice fills it again.
  T_CHART_vInitializeMapContext(pMap, kHighwayVideoWidth, kHighwayVideoHeight);
  const ERRORCODE e = T_CHART_eChooseView(CHART_FILETYPE_VC2, pNVI->nChartScale - 2, &pNVI->ptOffsetCenterMM, pMap,
                                          &pNVI->ptCenterRel, kHighwayOverzoomLevels, nullptr, nullptr, FALSE);
  // Callers run the chart passes with this context only on TRUE; otherwise the view goes without
  // them.
  return e == VENDOR_OK && pMap->sMapHeader.slResolutionX != 0 && pMap->sMapHeader.slResolutionY != 0;
}

void highway_bind_context(NAV_VIEW_INFO* pNVI) {
  BITMAP* b = pNVI->pBitmap;
  // Needs pNVI->pBitmap to be set, with its clip already narrowed to the pane.
  gr_InitGC(&pNVI->GrContext, static_cast<SINT>(b->__u32PixelWidthOfBuffer),
            static_cast<SINT>(b->__u32PixelHeightOfBuffer), reinterpret_cast<COLOR*>(b->pBuffer));
  // The clip is given as a corner plus a width and a height, hence the + 1 on the inclusive edges.
  gr_SetClipArea(&pNVI->GrContext, b->s32ClipLeft, b->s32ClipBottom, b->s32ClipRight - b->s32ClipLeft + 1,
                 b->s32ClipTop - b->s32ClipBottom + 1);
  gr_SetPatternStatus(&pNVI->GrContext, 0);
  gr_SetBitmapZoom(&pNVI->GrContext, 1, 1);
  gr_SetBitmapDirection(&pNVI->GrContext, 0);
  gr_SetTranspAttr(&pNVI->GrContext, 0, 15);
}

}  // namespace

// ---- Shared with the passes ----

POINT T_CHART_HIGHWAY_ptRelative(const POINT& pt, const POINT& centre) {
  // Two x values within half a turn of zero differ by at most one full turn, so a single
  // correction gives the short way round the date line.
  S64 x = S64{pt.x} - centre.x;
  if (x > MERCATOR_HALF_TURN) x -= MERCATOR_FULL_TURN;
  if (x < -MERCATOR_HALF_TURN) x += MERCATOR_FULL_TURN;
  return POINT{static_cast<S32>(x), static_cast<S32>(S64{pt.y} - centre.y)};
}

HIGHWAY_TESTS T_CHART_HIGHWAY_sTests(NAV_VIEW_INFO* pNVI, const POINT& rel) {
  HIGHWAY_TESTS t{};
  if (pNVI->bDirarovaRender != FALSE) {
    // In the 3-D overlay the renderer judges the edges, one mask per call, so that the polyline
    // code can work with the same four flags in both views.
    const CHART_HOOKS& h = CHART_hooks();
    t.bRight = h.T_CHART_3D_bIn3DView(&rel, 8, pNVI) != FALSE;
    t.bLeft = h.T_CHART_3D_bIn3DView(&rel, 4, pNVI) != FALSE;
    t.bBack = h.T_CHART_3D_bIn3DView(&rel, 0x12, pNVI) != FALSE;
    t.bHorizon = h.T_CHART_3D_bIn3DView(&rel, 0, pNVI) != FALSE;
    return t;
  }
  POINT r{};
  U_NAV_vRotatePoint(&pNVI->RotContext, &rel, &r);
  const S64 e = pNVI->nEyeOffsetMM;
  // The right and left edges open with distance. With an eye offset of 1024, x may reach 512 at y
  // = 0 and 1536 at y = 2048.
  t.bRight = 2 * S64{r.x} - r.y <= e;
  t.bLeft = 2 * S64{r.x} + r.y >= -e;
  // The near edge lies half an eye offset behind the centre, at y = -512 for an eye offset of
  // 1024.
  t.bBack = 2 * S64{r.y} >= -e;
  // The range circle has a radius of four eye offsets, computed in 64 bits and capped because it
  // can exceed an S32.
  t.bHorizon = U_NAV_bDistanceLessThanOrEqual(rel, static_cast<S32>(std::min<S64>(4 * e, 0x7FFFFFFF))) != FALSE;
  return t;
}

BOOLEAN T_CHART_HIGHWAY_bVisible(NAV_VIEW_INFO* pNVI, const POINT& rel) {
  // One call with a combined mask answers for the 3-D view, without the four separate calls that
  // the edge flags need.
  if (pNVI->bDirarovaRender != FALSE) return CHART_hooks().T_CHART_3D_bIn3DView(&rel, 0x7F, pNVI);
  return T_CHART_HIGHWAY_sTests(pNVI, rel).all() ? TRUE : FALSE;
}

// Replaces a centre-relative point by its pixel position in place, so a point that is still needed
// in metres must be copied first.
void T_CHART_HIGHWAY_vProject(NAV_VIEW_INFO* pNVI, POINT* pRel) {
  if (pNVI->bDirarovaRender != FALSE) {
    CHART_hooks().T_CHART_3D_vProjectPoint(pRel, 0, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin, nullptr);
    return;
  }
  U_NAV_vConvertMMToHighwayViewPixel(pRel, 0, &pNVI->RotContext, pNVI->CenterOffset, pNVI->nPixelsPerMMM,
                                     pNVI->nEyeOffsetMM);
}

// On TRUE the end points may have been moved onto the edges of the view. Pass copies when the
// original points are needed again.
BOOLEAN T_CHART_HIGHWAY_bClip(NAV_VIEW_INFO* pNVI, POINT* p0, POINT* p1) {
  if (pNVI->bDirarovaRender != FALSE) {
    return CHART_hooks().T_CHART_3D_bClipLineTo3DView(p0, p1, &pNVI->RotContext, pNVI);
  }
  return U_NAV_bClipLineToHighwayView(p0, p1, &pNVI->RotContext, pNVI->nEyeOffsetMM);
}

void T_CHART_HIGHWAY_vPolyline(NAV_VIEW_INFO* pNVI, const POINT* pRel, S32 nCount) {
  if (pRel == nullptr || nCount < 1) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  // The flags of the previous point are carried along the loop, so each point is tested once
  // although it belongs to two segments.
  HIGHWAY_TESTS last = T_CHART_HIGHWAY_sTests(pNVI, pRel[0]);
  bool lastVisible = last.all();
  // A line is drawn from the current pen position, so the pen must stand on the first point if it
  // shows. A hidden first point needs no pen, as its segment goes through the clipping branch,
  // which sets one.
  if (lastVisible) {
    POINT p = pRel[0];
    T_CHART_HIGHWAY_vProject(pNVI, &p);
    gr_SetAbsPenPos(gc, p.x, p.y);
  }
  for (S32 i = 1; i < nCount; ++i) {
    const HIGHWAY_TESTS t = T_CHART_HIGHWAY_sTests(pNVI, pRel[i]);
    const bool visible = t.all();
    // With both ends visible the pen already stands on the previous point and no clipping is
    // needed.
    if (visible && lastVisible) {
      POINT p = pRel[i];
      T_CHART_HIGHWAY_vProject(pNVI, &p);
      gr_DrawAbsLine(gc, p.x, p.y);
    } else {
      bool skip = false;
      // The rejection is tried only after a hidden point; a segment that starts at a visible one
      // always has a part that shows.
      if (!lastVisible) {
        // Both beyond the same edge, or both within the sides and beyond the
        // range circle: nothing of the segment can show.
        skip = (!t.bRight && !last.bRight) || (!t.bLeft && !last.bLeft) || (!t.bBack && !last.bBack) ||
               (t.bRight && t.bLeft && last.bRight && last.bLeft && !t.bHorizon && !last.bHorizon);
      }
      if (!skip) {
        // Copies, because clipping and projecting overwrite them while the next segment still
        // starts from pRel[i].
        POINT a = pRel[i - 1];
        POINT b = pRel[i];
        if (T_CHART_HIGHWAY_bClip(pNVI, &a, &b) != FALSE) {
          T_CHART_HIGHWAY_vProject(pNVI, &a);
          T_CHART_HIGHWAY_vProject(pNVI, &b);
          gr_SetAbsPenPos(gc, a.x, a.y);
          gr_DrawAbsLine(gc, b.x, b.y);
        } else if (visible) {
          // Even when clipping yields nothing, the pen has to move to this visible point;
          // otherwise the next segment would start from an older position.
          POINT p = pRel[i];
          T_CHART_HIGHWAY_vProject(pNVI, &p);
          gr_SetAbsPenPos(gc, p.x, p.y);
        }
      }
    }
    last = t;
    lastVisible = visible;
  }
}

// ---- The parameters ----

S32 T_CHART_nCalculateHighwayEyeOffsetMM(S32 nChartScale) {
  // Doubles with each scale step: scale 16 gives 2 to the 10th, 1024. Shifts outside 0 to 31 are
  // undefined in C++, so such scales give 0.
  const S32 shift = nChartScale - 6;
  if (shift < 0 || shift > 31) return 0;
  return static_cast<S32>(U32{1} << shift);
}

S32 T_CHART_nCalculateHighwayPixelsPerMMM(S32 nChartScale) {
  // Halves with each scale step while the eye offset doubles, so their product stays the same and
  // the view keeps its shape on the screen.
  const S32 shift = 32 - nChartScale;
  if (shift < 0 || shift > 31) return 0;
  const U32 w = T_INFO_u32XOrigin();
  // Whole-number division: an origin of 0 gives 14, an origin of 160 gives 11. The test keeps the
  // unsigned subtraction from wrapping for origins beyond 859.
  const U32 factor = w <= 859 ? (859 - w) / 60 : 0;
  return static_cast<S32>(factor << shift);
}

void T_CHART_vCalculateHighwayParameters(NAV_VIEW_INFO* pNVI, S32 s32ClipLeft, S32 s32ClipRight, LAYER_ID eView) {
  if (pNVI == nullptr) return;
  // A non-zero origin selects the layout beside the data bar, with its own centre for both axes.
  const U32 w = T_INFO_u32XOrigin();
  if (w != 0) {
    // The bar's columns do not count towards the middle: a pane from 0 to 799 is centred at 160 +
    // 639 / 2 = 479.
    const S32 left = std::max(s32ClipLeft, kHighwayDataBarLeft);
    pNVI->CenterOffset.x = eView == BIRDS_EYE_VIEW_PRIORITY ? kHighwayBirdsEyeCentreXBar : left + (s32ClipRight - left) / 2;
    pNVI->CenterOffset.y = kHighwayCentreYBar;
  } else {
    pNVI->CenterOffset.x =
        eView == BIRDS_EYE_VIEW_PRIORITY ? kHighwayBirdsEyeCentreX : s32ClipLeft + (s32ClipRight - s32ClipLeft) / 2;
    pNVI->CenterOffset.y = kHighwayCentreY;
  }
  // Both values depend on nChartScale, which must be set before this call.
  pNVI->nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(pNVI->nChartScale);
  pNVI->nPixelsPerMMM = T_CHART_nCalculateHighwayPixelsPerMMM(pNVI->nChartScale);
  // The results also go out as database items, so those match the view only if this runs again
  // after a change of scale, pane or layout.
  highway_publish("IBCX", pNVI->CenterOffset.x);
  highway_publish("IBCY", pNVI->CenterOffset.y);
  highway_publish("IBEO", pNVI->nEyeOffsetMM);
  highway_publish("IBPM", pNVI->nPixelsPerMMM);
  highway_publish("IBCR", s32ClipRight);
}

// ---- The custom colour ----

void T_CHART_vSetDirarovaHighwayViewCustomColor(U32 u32ColorIndex) {
  U32 palette = PALETTE1;
  // If the palette cannot be read, the table for a white background is used.
  if (!highway_read_u32("SPAL", &palette)) palette = PALETTE1;
  // The black backgrounds are the second and the third palette: the display
  // task offers the third as its black one.
  const bool black = palette == PALETTE2 || palette == PALETTE3;
  const auto& table = black ? acDirarovaCustomPaletteBlackBackground : acDirarovaCustomPaletteWhiteBackground;
  // There is one custom entry, overwritten by each call, so the colour has to be set immediately
  // before the drawing that uses it. The remainder keeps any index inside the table.
  gCOLOR_pcolColorTable[T_CHART_HIGHWAY_CUSTOM_TABLE_ENTRY] = table[u32ColorIndex % table.size()];
}

// ---- The visible intervals ----

BOOLEAN T_CHART_bPerspectiveLimitsX(S32 nY, S32* nMinX, S32* nMaxX, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM) {
  // Sine and cosine are scaled by 1024; without a rotation context the values 1024 and 0 stand for
  // no rotation.
  const S64 c = pRotContext != nullptr ? pRotContext->IntCosAngle : 1024;
  const S64 s = pRotContext != nullptr ? pRotContext->IntSinAngle : 0;
  const S64 e = nEyeOffsetMM;
  const S64 y = nY;
  const double r = 4.0 * static_cast<double>(e);
  // Squares of distances in metres are taken as doubles, and a negative rest means that the line
  // passes outside the range circle. The outputs are then left untouched.
  const double rest = r * r - static_cast<double>(y) * static_cast<double>(y);
  if (rest < 0.0) return FALSE;
  const S64 half = static_cast<S64>(std::sqrt(rest));
  S64 lo = -half;
  S64 hi = half;
  // With x' = (c x - s y) / 1024 and y' = (s x + c y) / 1024, the edge 2x' - y' <= E becomes this
  // limit on x. The next two lines follow in the same way from the left and near edges, so they
  // must change together with the edge tests above.
  highway_bound(2 * c - s, 1024 * e + (c + 2 * s) * y, true, &lo, &hi);   // right edge
  highway_bound(2 * c + s, (2 * s - c) * y - 1024 * e, false, &lo, &hi);  // left edge
  highway_bound(s, -(c * y + 512 * e), false, &lo, &hi);                  // near plane
  if (nMinX != nullptr) *nMinX = static_cast<S32>(lo);
  if (nMaxX != nullptr) *nMaxX = static_cast<S32>(hi);
  // With no rotation, y = 0 and an eye offset of 1024, the circle allows -4096 to 4096 and the
  // side edges cut that to -512 to 512. An empty or single-point interval is FALSE although the
  // outputs are written, so the result must be tested first.
  return lo < hi ? TRUE : FALSE;
}

BOOLEAN T_CHART_bPerspectiveLimitsY(S32 nX, S32* nMinY, S32* nMaxY, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM) {
  const S64 c = pRotContext != nullptr ? pRotContext->IntCosAngle : 1024;
  const S64 s = pRotContext != nullptr ? pRotContext->IntSinAngle : 0;
  const S64 e = nEyeOffsetMM;
  const S64 x = nX;
  const double r = 4.0 * static_cast<double>(e);
  const double rest = r * r - static_cast<double>(x) * static_cast<double>(x);
  if (rest < 0.0) return FALSE;
  const S64 half = static_cast<S64>(std::sqrt(rest));
  S64 lo = -half;
  S64 hi = half;
  // The same edges with x fixed: 2x' - y' <= E, 2x' + y' >= -E, 2y' >= -E.
  highway_bound(-(2 * s + c), 1024 * e - (2 * c - s) * x, true, &lo, &hi);
  // Example without rotation, for x = 1000 and an eye offset of 1024: the right edge demands y >=
  // 976, the left and near edges ask for less, and the circle ends at 3972, so the line runs from
  // 976 to 3972.
  highway_bound(c - 2 * s, -1024 * e - (2 * c + s) * x, false, &lo, &hi);
  highway_bound(c, -(s * x + 512 * e), false, &lo, &hi);
  if (nMinY != nullptr) *nMinY = static_cast<S32>(lo);
  if (nMaxY != nullptr) *nMaxY = static_cast<S32>(hi);
  return lo < hi ? TRUE : FALSE;
}

// ---- The grid ----

U32 T_CHART_LatLonLineColor(double v, BOOLEAN bDirarova) {
  // The sign is dropped so that south and west lines are classed like north and east ones.
  const double a = std::fabs(v);
  const double degree = std::fmod(a, 1.0);
  const double minute = std::fmod(a, 1.0 / 60);
  U32 index = 2;
  // Both ends of the remainder are tested because rounding can leave a whole degree slightly below
  // the next one.
  if (degree < kHighwayGridTolerance || degree > 1.0 - kHighwayGridTolerance) {
    index = 0;
  } else if (minute < kHighwayGridTolerance || minute > 1.0 / 60 - kHighwayGridTolerance) {
    // 12.5 degrees is a whole minute but not a whole degree, so it gets index 1, or 17 as a kit
    // colour. Finer lines keep index 2.
    index = 1;
  }
  return bDirarova != FALSE ? index : 16 + index;
}

void T_CHART_vRenderPerspectiveLatLonLines(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  const S32 scale = pNVI->nChartScale;
  // Outside the spacing table's scales no grid is drawn.
  if (scale < CHART_SCALE_FINEST || scale > CHART_SCALE_COARSEST) return;
  double d = dLatLonLineSpacing[static_cast<size_t>(scale - CHART_SCALE_FINEST)];
  if (pNVI->bDirarovaRender != FALSE) d /= 2;
  POSITION centre{};
  if (nv_MeterToDegr(&pNVI->ptCenterMM, &centre) != NV_OK) return;
  U32 datum = 0;
  const bool shifted = highway_read_u32("SDTM", &datum);
  if (shifted) {
    // The start values are rounded in the user's datum, so that lines fall on round numbers there
    // and not in WGS84.
    WGS84_2_Datum(centre.lat, centre.lon, &centre.lat, &centre.lon, static_cast<DATUM_PLANE>(datum));
  }
  // For a centre latitude of 12.34 and a spacing of 0.1 this gives 12.3 - 0.8 = 11.5, and the
  // seventeen lines end at 13.1.
  const double lat0 = centre.lat - std::fmod(centre.lat, d) - 8 * d;
  const double lon0 = centre.lon - std::fmod(centre.lon, d) - 8 * d;
  const S32 h = pNVI->nHorizonMM;
  for (U32 i = 0; i < kHighwayGridLines; ++i) {
    const double lat = lat0 + i * d;
    const double lon = lon0 + i * d;
    POSITION wgs{lat, lon};
    // Back to WGS84 before the Mercator conversion; the colour is still chosen from the unshifted
    // value, which is the round one.
    if (shifted) Datum_2_WGS84(static_cast<DATUM_PLANE>(datum), lat, lon, &wgs.lat, &wgs.lon);
    // The grid position in Mercator metres: its y for the latitude line, its
    // x for the longitude line.
    POINT grid{};
    const ERRORCODE e = nv_DegrToMeter(&wgs, &grid);
    // One further result code is accepted for the latitude line, which uses only the y; the
    // longitude line demands full success.
    const bool haveY = e == NV_OK || e == 0x2002u;
    const bool haveX = e == NV_OK;
    if (haveY) {
      const S32 y = static_cast<S32>(S64{grid.y} - pNVI->ptCenterMM.y);
      highway_grid_colour(pNVI, lat);
      if (pNVI->bDirarovaRender != FALSE) {
        // The 3-D line simply spans the horizon distance on both sides, and the renderer's own
        // call clips it.
        POINT a{-h, y};
        POINT b{h, y};
        CHART_hooks().T_CHART_3D_bDrawClippedLine(&a, 0, &b, 0, pNVI);
      } else {
        S32 lo = 0;
        S32 hi = 0;
        // The highway view needs exact ends, because the segment below is projected without
        // clipping; a line that misses the view is skipped.
        if (T_CHART_bPerspectiveLimitsX(y, &lo, &hi, &pNVI->RotContext, pNVI->nEyeOffsetMM) != FALSE) {
          highway_grid_segment(pNVI, POINT{lo, y}, POINT{hi, y});
        }
      }
    }
    if (haveX) {
      // The x difference is wrapped across the date line, which the y difference above does not
      // need.
      const S32 x = T_CHART_HIGHWAY_ptRelative(grid, pNVI->ptCenterMM).x;
      highway_grid_colour(pNVI, lon);
      if (pNVI->bDirarovaRender != FALSE) {
        POINT a{x, -h};
        POINT b{x, h};
        CHART_hooks().T_CHART_3D_bDrawClippedLine(&a, 0, &b, 0, pNVI);
      } else {
        S32 lo = 0;
        S32 hi = 0;
        if (T_CHART_bPerspectiveLimitsY(x, &lo, &hi, &pNVI->RotContext, pNVI->nEyeOffsetMM) != FALSE) {
          highway_grid_segment(pNVI, POINT{x, lo}, POINT{x, hi});
        }
      }
    }
  }
}

// ---- The sky ----

void T_CHART_vDrawHighwaySky(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, LAYER_ID) {
  if (pNVI == nullptr || pBitmap == nullptr) return;
  const S32 cx = pNVI->CenterOffset.x;
  const U32 origin = T_INFO_u32XOrigin();
  const S32 left = pBitmap->s32ClipLeft;
  const S32 right = pBitmap->s32ClipRight;
  for (size_t i = 0; i < au32SkyStepX.size(); ++i) {
    // Each table entry is the half-width left open in its row: sky is filled from the pane's left
    // edge up to cx - w and from cx + w - 1 to the right edge, so the entries draw the curve of
    // the horizon.
    const S32 y = kHighwaySkyFirstRow + static_cast<S32>(i);
    const S32 w = static_cast<S32>(au32SkyStepX[i]);
    // Unsigned compares: an edge off the pane's left end counts as far right.
    if (static_cast<U32>(cx - w) >= origin) highway_fill(pBitmap, T_CHART_HIGHWAY_SKY, left, y, cx - w, y);
    // Compared unsigned as well, so a row whose opening reaches past the right edge gets no sky on
    // that side.
    if (static_cast<U32>(cx + w - 1) <= static_cast<U32>(right)) {
      highway_fill(pBitmap, T_CHART_HIGHWAY_SKY, cx + w - 1, y, right, y);
    }
  }
  // Above the stepped rows the sky spans the whole pane.
  const POINT at{left, kHighwaySkyBoxRow};
  G_BOX_vDrawFilled(pBitmap, T_CHART_HIGHWAY_SKY, &at, static_cast<U32>(right - left + 1), kHighwaySkyBoxRows);
}

// ---- The tile borders of the 3-D dataset ----

void T_CHART_vDrawDirarovaIndicators(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  BOX_BOUNDS* bounds = nullptr;
  int count = 0;
  CHART_hooks().T_CHART_3D_vGetTilesInCurrentDataset(&bounds, &count);
  // Without a dataset the table entry and the drawing colour stay unchanged.
  if (bounds == nullptr || count <= 0) return;
  T_CHART_vSetDirarovaHighwayViewCustomColor(4);
  // The kit colour refers to the table entry set on the line before, so that line must come first.
  gr_SetColor(&pNVI->GrContext, T_CHART_HIGHWAY_CUSTOM_COLOR);
  if (pNVI->bDirarovaRender != FALSE) {
    CHART_hooks().T_CHART_3D_vSetColor(gCOLOR_pcolColorTable[T_CHART_HIGHWAY_CUSTOM_TABLE_ENTRY]);
  }
  for (int i = 0; i < count; ++i) {
    const BOX_BOUNDS& b = bounds[i];
    const POINT& c = pNVI->ptOffsetCenterMM;
    // Corners are taken relative to the offset centre, the same centre that the 3-D projection is
    // given.
    const POINT ll = T_CHART_HIGHWAY_ptRelative(POINT{b.s32West, b.s32South}, c);
    const POINT lr = T_CHART_HIGHWAY_ptRelative(POINT{b.s32East, b.s32South}, c);
    const POINT ur = T_CHART_HIGHWAY_ptRelative(POINT{b.s32East, b.s32North}, c);
    const POINT ul = T_CHART_HIGHWAY_ptRelative(POINT{b.s32West, b.s32North}, c);
    // The first corner is repeated at the end because the polyline does not close itself; five
    // points give four sides.
    const std::array<POINT, 5> ring = {ul, ll, lr, ur, ul};
    T_CHART_HIGHWAY_vPolyline(pNVI, ring.data(), static_cast<S32>(ring.size()));
  }
}

// ---- The views ----

void T_CHART_vDrawHighwayView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  const LAYER_ID view = psWindowSpec->currentLayer;
  // 1.-2. A view that cannot be drawn.
  NAV_VIEW_INFO nvi{};
  nvi.bDirarovaRender = FALSE;
  nvi.bOldEyes = FALSE;
  if (t_chart::s_bHasChartInPopupWindow.load() != FALSE || !highway_read_s32("SNBS", &nvi.nChartScale) ||
      T_CHART_bCheckErrorConditions(&nvi.ptBoatMM.y, &nvi.ptBoatMM.x, &nvi.fBoatHeading) == FALSE) {
    // This path leaves the saved picture, its view and a pending invalidation alone, so a later
    // good draw decides on reuse from the last real rendering.
    highway_fill_pane(pBitmap, w, T_CHART_HIGHWAY_BLANK);
    return;
  }
  // 3. The compass heading.
  float compass = 0.0f;
  // The compass heading, when readable, replaces the one filled in by the error check and also
  // becomes the view's heading when no cursor is shown.
  if (highway_read_float("IHDC", &compass)) nvi.fBoatHeading = compass;
  // 4. The pane's own bitmap.
  BITMAP copy{};
  highway_clip_copy(&copy, pBitmap, w);
  nvi.pBitmap = &copy;
  // 5. Cursor or boat.
  POINT cursor{};
  float cursorHeading = 0.0f;
  // The cursor counts only if its flag, position and heading can all be read. The values go into
  // locals first, so a partial read falls back cleanly to the boat.
  if (T_NAV_bIsMyBirdsEyeCursorView(view, psWindowSpec->activeWindow) != FALSE && highway_flag("ICAC") &&
      highway_read_s32("ICLT", &cursor.y) && highway_read_s32("ICLN", &cursor.x) &&
      highway_read_float("ICHD", &cursorHeading)) {
    nvi.bCursorActive = TRUE;
    nvi.ptCenterMM = cursor;
    nvi.fHeading = cursorHeading;
  } else {
    nvi.bCursorActive = FALSE;
    nvi.ptCenterMM = nvi.ptBoatMM;
    nvi.fHeading = nvi.fBoatHeading;
  }
  // 6. The chart offset.
  S32 dy = 0;
  S32 dx = 0;
  nvi.ptOffsetCenterMM = nvi.ptCenterMM;
  // Both parts of the offset are required; with one missing the offset centre stays on the centre.
  if (highway_read_s32("SCOT", &dy) && highway_read_s32("SCON", &dx)) {
    nvi.ptOffsetCenterMM = highway_offset_centre(nvi.ptCenterMM, dx, dy);
  }
  // 7. Rotation and drawing context.
  gr_ResetRotationContext(&nvi.RotContext);
  gr_SetRotationAngle(&nvi.RotContext, static_cast<double>(nvi.fHeading));
  // Must follow the assignment of nvi.pBitmap, whose buffer and clip it takes.
  highway_bind_context(&nvi);
  nvi.nWindowWidth = w.s32ClipRight - w.s32ClipLeft + 1;
  nvi.nWindowHeight = copy.pixels_high;
  // 8. Parameters.
  T_CHART_vCalculateHighwayParameters(&nvi, w.s32ClipLeft, w.s32ClipRight, view);
  // The same four eye offsets as the range circle in the visibility tests, so it needs the
  // parameters from the step before.
  nvi.nHorizonMM = static_cast<S32>(std::min<S64>(4 * S64{nvi.nEyeOffsetMM}, 0x7FFFFFFF));
  // 9. View and centre x.
  if (view != s_eView) {
    // The buffer holds one picture, so a change of view makes it worthless even when position and
    // scale agree.
    s_eView = view;
    s_stateMain.bInvalidateSavedBitmap.store(TRUE);
  }
  // Compared before the static is overwritten on the next line; the other way round it would
  // always match.
  const bool sameCentreX = nvi.CenterOffset.x == s_nCenterOffsetX;
  s_nCenterOffsetX = nvi.CenterOffset.x;
  // 10. Reuse of the saved picture.
  if (sameCentreX && s_stateMain.bInvalidateSavedBitmap.load() == FALSE && s_NVI.nChartScale == nvi.nChartScale &&
      s_NVI.ptCenterMM.x == nvi.ptCenterMM.x && s_NVI.ptCenterMM.y == nvi.ptCenterMM.y &&
      std::fabs(s_NVI.fHeading - nvi.fHeading) < kHighwaySameHeading) {
    highway_copy_pane(&copy, false);
    // The chart choice normally supplies this value and does not run on reuse, so it is taken from
    // the saved view.
    nvi.ptCenterRel = s_NVI.ptCenterRel;
  } else {
    // The flag is cleared before rendering and in one atomic step, so a request that arrives
    // during the rendering stays set and forces another one at the next draw.
    if (s_stateMain.bInvalidateSavedBitmap.exchange(FALSE) != FALSE) s_stateMain.eSavedBitmapState = SBS_NONE;
    // 11. Render.
    highway_fill_pane(&copy, w, T_CHART_HIGHWAY_BACKGROUND);
    // Below the finest scale the grid call returns at once, which leaves only the background.
    if (t_chart::s_bChartsAvailable.load() == FALSE || nvi.nChartScale < CHART_SCALE_FINEST) {
      T_CHART_vRenderPerspectiveLatLonLines(&nvi);
    } else if (psWindowSpec->bExpedited == FALSE && highway_choose_map(&nvi, &s_HighwayMapContext)) {
      // Later passes paint over earlier ones: land first, then the grid, then land lines and
      // navigation aids.
      T_CHART_eRenderPerspectiveLand(&s_HighwayMapContext, &nvi);
      T_CHART_vRenderPerspectiveLatLonLines(&nvi);
      U32 navaids = 0;
      if (highway_read_u32("SCSN", &navaids) && navaids != 0) {
        T_CHART_eRenderPerspectiveLandLineAndNavaids(&s_HighwayMapContext, &nvi, TRUE, TRUE);
      } else {
        T_CHART_eRenderPerspectiveLandLineAndNavaids(&s_HighwayMapContext, &nvi, TRUE, FALSE);
      }
    } else {
      // Reached for an expedited draw, which skips the chart choice altogether, and when no usable
      // map was found.
      T_CHART_vRenderPerspectiveLatLonLines(&nvi);
    }
    // 12. Save.
    highway_copy_pane(&copy, true);
    // The view is stored together with the picture, since the reuse test compares against exactly
    // this state.
    s_NVI = nvi;
  }
  // 13. Overlays.
  CHART_hooks().T_NAV_vDrawHighwayOverlay(&nvi);
  // Drawn after the overlay so that the sky covers whatever reaches above the horizon, and before
  // the compass so that the compass stays visible.
  T_CHART_vDrawHighwaySky(&nvi, &copy, view);
  if (T_NAV_bIsMyInstrumentView(view) == FALSE) CHART_hooks().T_NAV_vDrawHighwayCompass(&nvi);
  U32 borders = 0;
  // The borders come last and are not part of the saved picture, so switching them takes effect
  // without a new rendering.
  if (highway_read_u32("SCMB", &borders) && borders != 0) T_CHART_vDrawDirarovaIndicators(&nvi);
}

void T_CHART_vDrawDirarovaHighwayViewOverlay(NAV_VIEW_INFO* pNVI, LAYER_ID eView) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  // The caller must already have filled in the scale, centres, rotation, eye offset and render
  // flag; only the drawing context is set up here.
  highway_bind_context(pNVI);
  T_CHART_vRenderPerspectiveLatLonLines(pNVI);
  CHART_hooks().T_NAV_vDrawHighwayOverlay(pNVI);
  U32 navaids = 0;
  // The tests run from cheap to costly: a map is chosen only when navigation aids are wanted and
  // charts are available.
  if (highway_read_u32("SCSN", &navaids) && navaids != 0 && t_chart::s_bChartsAvailable.load() != FALSE &&
      highway_choose_map(pNVI, &s_OverlayMapContext)) {
    T_CHART_eRenderPerspectiveLandLineAndNavaids(&s_OverlayMapContext, pNVI, FALSE, TRUE);
  }
  // As in the highway view, the sky goes over the chart content and the compass over the sky.
  T_CHART_vDrawHighwaySky(pNVI, pNVI->pBitmap, eView);
  CHART_hooks().T_NAV_vDrawHighwayCompass(pNVI);
}

void T_CHART_vResetHighwayView() {
  s_NVI = NAV_VIEW_INFO{};
  s_nCenterOffsetX = 0;
  // With the view unknown, the next draw of a real view marks the saved picture invalid, so the
  // cleared buffer is not shown as a reused picture.
  s_eView = UNKNOWN_VIEW;
  s_SavedBuffer.fill(0);
}
