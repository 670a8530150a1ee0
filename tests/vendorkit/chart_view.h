// Sets a map context on a view as the chart choice does: the map, the zoom
// for a video size, the view window around a centre (rounded down to the
// map's overzoom grid, kept inside the map), the chart view and the layers.
#pragma once

#include <algorithm>

#include "vendorkit/ch2_chart.h"

namespace chart_view {

inline ERRORCODE on(MAPCONTEXT2* m, const MAPHEADER2& header, SINT zoom, POINT centreMM, SINT width, SINT height) {
  *m = MAPCONTEXT2{};
  ch2_ClearMapHeader(m);
  ERRORCODE code = ch2_SetMapHeader(m, &header);
  if (code != VENDOR_OK) return code;
  code = ch2_CalcMapZoom(m, zoom, width, height);
  if (code != VENDOR_OK) return code;
  POINT c{};
  code = ch2_MeterToPixel(m, &centreMM, &c);
  if (code != VENDOR_OK) return code;
  const SINT ovz = header.sEnvLim.iMaxOvz;
  auto window = [ovz](S64 centre, S64 size, S64 res) {
    S64 v = std::min<S64>(std::max<S64>(0, centre - size / 2), res - size);
    return static_cast<PIXEL>((v >> ovz) << ovz);
  };
  const PIXEL x0 = window(c.x, m->slGCSizeX, header.slResolutionX);
  const PIXEL y0 = window(c.y, m->slGCSizeY, header.slResolutionY);
  m->sMapView.sPointScreenOrg = m->sMapView.sPointLeftBottom = POINT{x0, y0};
  m->sMapView.sPointRightTop = POINT{x0 + m->slGCSizeX, y0 + m->slGCSizeY};
  ch2_PixelToMeter(m, &m->sMapView.sPointLeftBottom, &m->sMapView.sLeftBottomInMM);
  ch2_PixelToMeter(m, &m->sMapView.sPointRightTop, &m->sMapView.sRightTopInMM);
  code = ch2_CalcChartView(m);
  if (code != VENDOR_OK) return code;
  return ch2_CountLayers(m);
}

}  // namespace chart_view
