/*
 * Paints one lake's fish search result onto a chart bitmap, with T_Cfs_vRenderCfsOverlay as the
 * way in. It clips the lake's box to the chart extents in Mercator metres, turns the clipped box
 * into UTM and hands it to draw_squares or draw_icons, depending on the chart scale. Both step
 * through that box in UTM metres and send their hits through to_pixel to the bitmap. The magenta
 * pixels are filled once and shared by later draws. The caller's sequence number is written last,
 * after the drawing.
 */
#include "fishspot/cfs_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

#include "assets/images.h"
#include "fishspot/CFishSearch.h"
#include "fishspot/cfs_utm.h"
#include "graphics/g_icon.h"
#include "navdata/nv_math.h"
#include "navdata/u_nav_geometry.h"

U8 pRedSquare[CFS_SQUARE_SIDE * CFS_SQUARE_SIDE * 4];
// Width and height stay 0 until draw_squares sets them. The records of pRedSquare are all equal,
// so a smaller size still reads as a solid square.
IMAGE32 sTestCfs = {pRedSquare, nullptr, 0, 0, ICON_PNG_IMAGE32};

namespace {

std::once_flag bInitRedSquare;

void fill_red_square() {
  for (std::size_t i = 0; i < sizeof pRedSquare; i += 4) {
    pRedSquare[i] = 255;
    pRedSquare[i + 1] = 0;
    pRedSquare[i + 2] = 255;
    pRedSquare[i + 3] = 255;
  }
}

// What every drawn point needs: the chart's centre, scale and rotation.
struct View {
  const NAV_VIEW_INFO* pNVI;
  S32 centreX;
  S32 centreY;
  int pixelCentreX;
  int pixelCentreY;
  S32 zone;
};

// A position in degrees to the pixel of the image, the centre offset taken
// the short way round the world.
POINT to_pixel(const View& v, double dLat, double dLon) {
  const POSITION pos{dLat, dLon};
  POINT mm{};
  nv_DegrToMeter(&pos, &mm);
  S64 dx = static_cast<S64>(mm.x) - v.centreX;
  // A point at x 20,000,000 seen from a centre at -20,000,000 gives 40,000,000, more than half the
  // world, and becomes -76,600, close to the centre.
  if (dx > CFS_HALF_WORLD_MM) dx -= CFS_WORLD_MM;
  if (dx < -CFS_HALF_WORLD_MM) dx += CFS_WORLD_MM;
  const S64 dy = static_cast<S64>(mm.y) - v.centreY;
  POINT pt{static_cast<S32>(std::clamp<S64>(dx, INT32_MIN, INT32_MAX)),
           static_cast<S32>(std::clamp<S64>(dy, INT32_MIN, INT32_MAX))};
  U_NAV_vConvertMMToPixelCfsRotation(&pt, &v.pNVI->RotContext, v.pNVI->nPixelsPerMMM, v.pixelCentreX,
                                     v.pixelCentreY);
  return pt;
}

// Tests one bit of CfsResult, where a byte holds eight columns, highest bit first: column 10 is
// byte 1, mask 0x20. The negated comparisons also refuse NaN. A negative column counts as column
// 0, a negative position is refused.
bool marked_cell(double dColumn, double dPosition) {
  if (!(dColumn < CFS_RESULT_COLUMNS) || !(dPosition >= 0 && dPosition < CFS_RESULT_POSITIONS)) return false;
  const int x = dColumn < 0 ? 0 : static_cast<int>(dColumn);
  const int y = static_cast<int>(dPosition);
  return (CfsResult[x / 8][y] & (0x80u >> (x % 8))) != 0;
}

// Every marked cell of the visible box (L, B, R, T in UTM) as a square of
// 4 x v pixels, v the cell's size in pixels.
void draw_squares(BITMAP* pBitmap, const View& v, const CFishSearch& e, double L, double B, double R, double T,
                  double lakeLeft, double lakeBottom, double mx, double my) {
  const double cell = e.s32GetCellSize();
  // The larger of the two axes' pixels per cell, at least 1: a 10 m cell at 2.5 m a pixel gives 4.
  const double size = std::max({cell / my, cell / mx, 1.0});
  // Extents of zero width or height make the size infinite and stop here too. 99.9 passes and
  // becomes 99, the buffer's limit.
  if (!(size < CFS_MAX_CELL_PIXELS + 1)) return;
  const int px = static_cast<int>(size);
  sTestCfs.s32Width = CFS_SQUARE_SCALE * px;
  sTestCfs.s32Height = CFS_SQUARE_SCALE * px;
  const POINT origin{0, 0};
  for (double N = std::trunc(B); N < T; N += cell) {
    for (double E = std::trunc(L); E < R; E += cell) {
      if (!marked_cell((E - lakeLeft) / cell, std::trunc((N - lakeBottom) / cell))) continue;
      double lat = 0, lon = 0;
      ConvertUTMtoLatLonDouble(E, N, &lat, &lon, v.zone);
      POINT corner = to_pixel(v, lat, lon);
      corner.x -= px / 2;
      corner.y -= px / 2;
      // The angle 0 keeps the squares upright on a turned chart; only their positions follow its
      // rotation.
      G_IMAGE32_vPutRotatedCfs(pBitmap, &sTestCfs, &corner, &origin, 0.0);
    }
  }
}

// One icon for each box of about 32 pixels that holds a marked cell, at the
// box's first marked cell.
void draw_icons(BITMAP* pBitmap, const View& v, CFishSearch& e, double L, double B, double R, double T, double mx,
                double my) {
  const double cell = e.s32GetCellSize();
  // 32 pixels in metres, but not under one cell: 640 m at 20 m a pixel.
  double sx = std::max(cell, std::trunc(CFS_ICON_BOX_PIXELS * mx));
  double sy = std::max(cell, std::trunc(CFS_ICON_BOX_PIXELS * my));
  const double W = R - L;
  const double H = T - B;
  double columns = 1, rows = 1;
  if (sx > W || sy > H) {
    sx = std::trunc(W);
    sy = std::trunc(H);
  } else {
    // The extra column takes the remainder: 1500 m in boxes of 640 m makes 3, the last one cut at
    // R by std::min below.
    columns = std::trunc(W / sx) + 1;
    rows = std::trunc(H / sy) + 1;
  }
  if (!(columns >= 1 && rows >= 1)) return;
  const ICON* icon = &QV_Druve_CatchSignal_Data_Icon;
  for (double c = 0; c < columns; ++c) {
    for (double r = 0; r < rows; ++r) {
      const double left = L + c * sx;
      const double bottom = B + r * sy;
      double lon = 0, lat = 0;
      if (!e.bHasFishInBoundary(left, bottom, std::min(left + sx, R), std::min(bottom + sy, T), &lon, &lat)) continue;
      POINT at = to_pixel(v, lat, lon);
      at.x -= icon->nWidth / 2;
      at.y -= icon->nHeight / 2;
      G_ICON_vPut(pBitmap, icon, &at);
    }
  }
}

}  // namespace

extern "C" int T_Cfs_vRenderCfsOverlay(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, int ChartRelativeCenterXMM,
                                       int ChartRelativeCenterYMM, int ChartLeftXMM, int ChartBottomYMM,
                                       int ChartRightXMM, int ChartTopYMM, int* ps32SequenceNo) {
  std::call_once(bInitRedSquare, fill_red_square);
  if (pNVI == nullptr || pBitmap == nullptr || ps32SequenceNo == nullptr) return 0;
  if (pBitmap->pixels_wide <= 0 || pBitmap->pixels_high <= 0) return 0;

  CFishSearch& e = *CFishSearch::instance();
  double leftLon = 0, bottomLat = 0, rightLon = 0, topLat = 0;
  double lakeLeft = 0, lakeBottom = 0, lakeRight = 0, lakeTop = 0;
  if (!e.bGetLakeBoundary(&leftLon, &bottomLat, &rightLon, &topLat) || !e.bHasSearchResult() ||
      !e.bGetLakeBoundaryinUTM(&lakeLeft, &lakeBottom, &lakeRight, &lakeTop))
    return 0;
  // Without a zone the degrees of the visible box have no UTM position: the
  // box would stay unset, so nothing of such a lake is drawn.
  const S32 zone = e.s32GetUtmZone();
  if (zone == 0 || e.s32GetCellSize() <= 0) return 0;

  const POSITION lowerLeft{bottomLat, leftLon};
  const POSITION upperRight{topLat, rightLon};
  POINT ll{}, ur{};
  nv_DegrToMeter(&lowerLeft, &ll);
  nv_DegrToMeter(&upperRight, &ur);
  // Drops a lake only when both corners lie beyond the same edge; one that just touches an edge
  // goes on.
  if ((ll.x < ChartLeftXMM && ur.x < ChartLeftXMM) || (ll.x > ChartRightXMM && ur.x > ChartRightXMM) ||
      (ll.y < ChartBottomYMM && ur.y < ChartBottomYMM) || (ll.y > ChartTopYMM && ur.y > ChartTopYMM))
    return 0;

  const double mx = std::fabs(static_cast<double>(ChartRightXMM) - ChartLeftXMM) / pBitmap->pixels_wide;
  const double my = std::fabs(static_cast<double>(ChartTopYMM) - ChartBottomYMM) / pBitmap->pixels_high;

  // The lake's part inside the extents, back to degrees and into the lake's zone.
  const POINT visibleLL{std::max(ll.x, ChartLeftXMM), std::max(ll.y, ChartBottomYMM)};
  const POINT visibleUR{std::min(ur.x, ChartRightXMM), std::min(ur.y, ChartTopYMM)};
  POSITION degLL{}, degUR{};
  nv_MeterToDegr(&visibleLL, &degLL);
  nv_MeterToDegr(&visibleUR, &degUR);
  double L = 0, B = 0, R = 0, T = 0;
  e.vGetUtmPosition(degLL.lat, degLL.lon, &L, &B);
  e.vGetUtmPosition(degUR.lat, degUR.lon, &R, &T);

  const View view{pNVI, ChartRelativeCenterXMM, ChartRelativeCenterYMM, pBitmap->pixels_wide / 2,
                  pBitmap->pixels_high / 2, zone};
  // An infinite bound would keep the stepping loops from ending. When this fails nothing is drawn,
  // yet the sequence number is set and 1 returned.
  if (std::isfinite(L) && std::isfinite(B) && std::isfinite(R) && std::isfinite(T)) {
    if (pNVI->nChartScale > CFS_SQUARE_MAX_SCALE)
      draw_icons(pBitmap, view, e, L, B, R, T, mx, my);
    else
      draw_squares(pBitmap, view, e, L, B, R, T, lakeLeft, lakeBottom, mx, my);
  }
  *ps32SequenceNo = e.s32GetSequenceNo();
  return 1;
}

void U_NAV_vConvertMMToPixelCfsRotation(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, S32 nPixelsPerMMM,
                                        int offsetX, int offsetY) {
  if (pPoint == nullptr) return;
  if (nPixelsPerMMM > 65536) {
    // Sixteen times finer before the rotation keeps the close-in scales exact.
    pPoint->x = static_cast<S32>(std::clamp<S64>(S64{pPoint->x} * 16, INT32_MIN, INT32_MAX));
    pPoint->y = static_cast<S32>(std::clamp<S64>(S64{pPoint->y} * 16, INT32_MIN, INT32_MAX));
    // Cancels the factor 16 put on the coordinates. The rotation gives whole numbers, so it now
    // rounds to sixteenths of a metre.
    nPixelsPerMMM >>= 4;
  }
  if (pRotContext != nullptr) U_NAV_vRotatePoint(pRotContext, pPoint, pPoint);
  // 0x80000 is half of 2^20 and does the rounding. Unrotated, x 100 at 131072 arrives as 1600 at
  // 8192, which is 12.5 pixels, and becomes 13 before the offset. The product needs 64 bits.
  pPoint->x = static_cast<S32>(((static_cast<S64>(pPoint->x) * nPixelsPerMMM + 0x80000) >> 20) + offsetX);
  pPoint->y = static_cast<S32>(((static_cast<S64>(pPoint->y) * nPixelsPerMMM + 0x80000) >> 20) + offsetY);
}
