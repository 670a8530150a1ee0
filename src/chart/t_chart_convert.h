// Mercator metres to pixels of a vendor map view, and the reset of a map
// context: the view geometry that the image choice, the chart choice and the
// view geometry share.
#pragma once

#include "runtime/types.h"
#include "vendorkit/ch2_chart.h"

// Mercator metres to pixels of the context's map view: the offset from the
// view's left-bottom corner (x wrapped across the date line) in the map's
// pixels, rounded and shifted down by the zoom's scaling.
void T_CHART_vConvertMMtoRelPixel(const MAPCONTEXT2* pMapContext, const POINT* pptMM, POINT* pptRel);
// Clears the context's map header, zoom, map view and chart view, turns
// every layer off and sets the video size.
void T_CHART_vInitializeMapContext(MAPCONTEXT2* pMapContext, S32 nSizeX, S32 nSizeY);
