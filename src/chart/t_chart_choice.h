// What the view thread and the chart task share on the cached chart images
// and the vendor chart directory: the choice of a cached image for a view,
// the test whether an existing image is still good enough, the choice of a
// vendor chart and zoom for a view, the fast outline map the view thread
// draws straight into a pane while the detailed image is rendered (in slices
// of about 100 ms), and the outlines of the vendor charts.
//
// Threads: the image choice runs in both, under RES_CHART_IMAGES (it takes
// no other lock). The fast map and the borders run in the view thread on its
// own map context; the chart choice in whichever thread calls it, on the map
// context it is given. The pane's border distances (s_nBorderPixels...) are
// written by the view thread and read here without a lock.
#pragma once

#include "chart/chart_types.h"
#include "chart/nav_view_info.h"
#include "chart/t_chart_images.h"
#include "chart/u_chart_cache.h"
#include "runtime/types.h"
#include "vendorkit/ch2_chart.h"

// A non-covering image is taken only when its shortfall is below this many
// pixels.
inline constexpr S32 T_CHART_SHORTFALL_LIMIT = 3584;
// The fast map's time slice, milliseconds.
inline constexpr U32 T_CHART_FAST_MAP_SLICE_MS = 100;
// The fast map looks at the clock before every this many vectors of a layer.
inline constexpr U32 T_CHART_FAST_MAP_CHECK_VECTORS = 64;
// The vendor layers a fast map switches on: shorelines, islets and lakes.
inline constexpr SINT T_CHART_FAST_MAP_LAYERS[] = {61, 60, 58};
// Allowed steps of overzoom when a new render's choice is weighed: the
// vendor source, the others.
inline constexpr S32 T_CHART_OVERZOOM_VENDOR = 6;
inline constexpr S32 T_CHART_OVERZOOM_OTHER = 24;

// The cached image for a view centred on pptCenterMM at nChartScale, or
// null. Only chart-view images of the same scale, path, transparency and pane
// (a pop-up asks for main-pane images) are looked at; with bHasOffset also
// their rotation must be within 20 degrees of nChartRotation. The newest
// covering image wins unless an older complete one is more suitable or,
// equally or less suitable, closer in rotation; without a covering one the
// image with the smallest shortfall (below 3584 pixels) is taken.
// *pbCovered tells which (TRUE also when nothing is returned);
// *pptCenterRel gets the view centre's pixel in the image. The image
// returned becomes the newest.
CHART_IMAGE* T_CHART_pGetChartImage(POINT* pptCenterMM, S32 nChartRotation, S32 nChartScale, POINT* pptCenterRel,
                                    BOOLEAN* pbCovered, BOOLEAN bHasOffset, char* ChartPathString, U8 ChartTransparency,
                                    U8 Chart_Type, BOOLEAN bOldEyes);

// TRUE when no new render is needed for the view: the existing image (may be
// null; bCoveredByImage whether it covers the pane) is as suitable as the
// vendor chart a new render would use, which is chosen into
// pChartImage->MapContext either way. nSuitability and bCoveredByView are
// working values, replaced before use.
BOOLEAN T_CHART_bIsChartImageSuitable(NAV_VIEW_INFO* pNVI, CHART_IMAGE* pChartImage, CHART_IMAGE* pExistingChartImage,
                                      S32 nSuitability, BOOLEAN bCoveredByView, BOOLEAN bCoveredByImage);

// Chooses the vendor chart and zoom for a view at nChartScale centred on
// pptCenterMM (at most nAllowedOverzoomLevels steps overzoomed) and sets up
// pMapContext on it; *pptCenterRel gets the centre's view pixel. Suitability
// (larger is better, 0 perfect) and coverage go to the pointers that are not
// null. CHART_NO_VIEW when no chart fits; a kit error as it comes.
ERRORCODE T_CHART_eChooseView(CHART_FILETYPE eChartFileType, S32 nChartScale, const POINT* pptCenterMM,
                              MAPCONTEXT2* pMapContext, POINT* pptCenterRel, S32 nAllowedOverzoomLevels,
                              S32* pnSuitability, BOOLEAN* pbCovered, BOOLEAN bOldEyes);

// Draws the fast map of pMapContext's view (shorelines, islets and lake
// outlines) with the view's graphics and rotation contexts, or continues one
// (bContinue). VENDOR_OK when complete (also when a chart-file read failed);
// CHART_STOPPED when its 100 ms ran out or the view left the chart views:
// the next call with bContinue goes on where it stopped. A kit error as it
// comes. The caller's task must own a chart-cache jump buffer.
ERRORCODE T_CHART_eRenderFastMap(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI, BOOLEAN bContinue);

// Draws the dashed outlines of the vendor charts ("SCMB" 1 those on cards, 2
// all of them; 0 none), for the vendor source only.
void T_CHART_vRenderMapBorders(NAV_VIEW_INFO* pNVI);

// Diagnostics: the start of the fast map's current slice (ms of the
// service clock) and the vectors taken so far in the layer it stands in.
U32 T_CHART_u32FastRenderStartTime();
U32 T_CHART_u32FastMapLayerVectors();
