/*
 * Turns Mercator metres into pixels relative to the view's lower left corner, by way of the map's
 * native resolution and the zoom shift, and resets map contexts for a given pane size.
 */
#include "chart/t_chart_convert.h"

#include "chart/chart_types.h"

namespace {

// (v + 2^(s-1)) >> s for a zoom shift s; with s below 0 the value grows.
S64 scale_down(S64 v, SINT s) {
  if (s > 0) return (v + (S64{1} << (s - 1))) >> s;
  // Multiplies because left-shifting a negative v is not portable; v = 10 gives 20 at s = -1, and
  // 3 at s = 2.
  if (s < 0) return v * (S64{1} << -s);
  return v;
}

}  // namespace

void T_CHART_vConvertMMtoRelPixel(const MAPCONTEXT2* pMapContext, const POINT* pptMM, POINT* pptRel) {
  if (pMapContext == nullptr || pptMM == nullptr || pptRel == nullptr) return;
  const MAPHEADER2& map = pMapContext->sMapHeader;
  const POINT& leftBottom = pMapContext->sMapView.sLeftBottomInMM;
  const SINT s = pMapContext->sMapZoom.iScaling;

  S64 dx = static_cast<S64>(pptMM->x) - leftBottom.x;
  // A negative difference counts as crossing the half turn, as does a negative map width below.
  if (dx < 0) dx += MERCATOR_FULL_TURN;
  S64 width = static_cast<S64>(map.slRightInMercatorMeters) - map.slLeftInMercatorMeters;
  if (width < 0) width += MERCATOR_FULL_TURN;
  const S64 x = width == 0 ? 0 : dx * map.slResolutionX / width;

  const S64 dy = static_cast<S64>(pptMM->y) - leftBottom.y;
  const S64 height = static_cast<S64>(map.slTopInMercatorMeters) - map.slBottomInMercatorMeters;
  // No wrap here, so a point below the view keeps a negative y.
  const S64 y = height == 0 ? 0 : dy * map.slResolutionY / height;

  pptRel->x = static_cast<PIXEL>(scale_down(x, s));
  pptRel->y = static_cast<PIXEL>(scale_down(y, s));
}

void T_CHART_vInitializeMapContext(MAPCONTEXT2* pMapContext, S32 nSizeX, S32 nSizeY) {
  if (pMapContext == nullptr) return;
  ch2_ClearMapHeader(pMapContext);
  ch2_ClearMapZoom(pMapContext);
  ch2_ClearMapView(pMapContext);
  ch2_ClearChartView(pMapContext);
  ch2_SetAllLayersOff(pMapContext);
  // T_CHART_eChooseView zooms for this size, or for the chart image size if either side is not
  // positive.
  pMapContext->sVideoSize = VIDEOSIZE2{nSizeX, nSizeY};
}
