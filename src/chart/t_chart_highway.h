// The bird's-eye (highway) view: the chart seen in perspective from above and
// behind the boat, heading up the screen. Land filled and outlined, navigation
// aids, a latitude/longitude grid, a sky band and, over it all, the
// navigation overlay and the compass. The same grid, sky and compass are
// drawn over a 3-D chart frame, then through the 3-D renderer's projection.
//
// Coordinates are Mercator metres made relative to the view centre (x wrapped
// across the date line) and turned by the heading: +y' ahead, the eye at
// (0, -E), E the eye offset. A point is visible when it lies inside the two
// side edges (2x' - y' <= E, 2x' + y' >= -E), not behind the near plane
// (2y' >= -E) and within 4E of the centre.
#pragma once

#include <array>

#include "chart/chart_types.h"
#include "chart/nav_view_info.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/u_view.h"
#include "vendorkit/ch2_chart.h"
#include "vendorkit/vendor_kit_geometry.h"

// ---- Drawing ----

// Layer draw function of the bird's-eye pane when no 3-D picture is shown:
// the view into the pane psWindowSpec->drawWindow of pBitmap.
void T_CHART_vDrawHighwayView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Grid, navigation objects, navigation aids, sky and compass over a 3-D chart
// frame described by pNVI (bDirarovaRender TRUE; pNVI->pBitmap the frame).
void T_CHART_vDrawDirarovaHighwayViewOverlay(NAV_VIEW_INFO* pNVI, LAYER_ID eView);

// ---- The highway parameters ----

// Sets CenterOffset, nEyeOffsetMM and nPixelsPerMMM from the pane's clip
// edges, the view and pNVI->nChartScale, and publishes them (IBCX, IBCY,
// IBEO, IBPM, IBCR).
void T_CHART_vCalculateHighwayParameters(NAV_VIEW_INFO* pNVI, S32 s32ClipLeft, S32 s32ClipRight, LAYER_ID eView);
// E = 2^(scale - 6); 0 when the exponent is outside 0..31.
S32 T_CHART_nCalculateHighwayEyeOffsetMM(S32 nChartScale);
// ((859 - data-bar width) / 60) << (32 - scale); 0 when the shift is outside
// 0..31.
S32 T_CHART_nCalculateHighwayPixelsPerMMM(S32 nChartScale);

// ---- Passes ----

// Land areas (filled) and land points; 0x80000000 on success (an abandoned
// chart-file read counts as success), else the kit's error.
ERRORCODE T_CHART_eRenderPerspectiveLand(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI);
// Land outlines and/or navigation aids with their symbols.
ERRORCODE T_CHART_eRenderPerspectiveLandLineAndNavaids(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI,
                                                       BOOLEAN bLandLine, BOOLEAN bNavaids);
// The latitude/longitude grid (17 lines each way).
void T_CHART_vRenderPerspectiveLatLonLines(NAV_VIEW_INFO* pNVI);
// The visible x interval of the centre-relative, unturned line y = nY (and
// the y interval of x = nX); TRUE when the interval is not empty.
BOOLEAN T_CHART_bPerspectiveLimitsX(S32 nY, S32* nMinX, S32* nMaxX, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM);
BOOLEAN T_CHART_bPerspectiveLimitsY(S32 nX, S32* nMinY, S32* nMaxY, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM);
// The sky band across the top of the pane (only CenterOffset.x of pNVI is
// used).
void T_CHART_vDrawHighwaySky(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, LAYER_ID eCurrentLayer);
// The tile borders of the open 3-D dataset (when the map-borders setting is
// on).
void T_CHART_vDrawDirarovaIndicators(NAV_VIEW_INFO* pNVI);
// The grid colour of a line at v degrees: 16 whole degree, 17 whole minute,
// 18 other (the 3-D overlay takes the custom palette's 0, 1, 2 instead).
U32 T_CHART_LatLonLineColor(double v, BOOLEAN bDirarova);

// ---- The custom colour ----

// Colour table entry 179 (the kit's colour 31) from the custom palette of the
// current background: entry u32ColorIndex (0..7) of the black-background table
// for the black palettes, else of the white-background one.
void T_CHART_vSetDirarovaHighwayViewCustomColor(U32 u32ColorIndex);

inline constexpr std::array<COLOR, 8> acDirarovaCustomPaletteBlackBackground = {
    0xDEBA, 0xDEBA, 0xDEBA, 0xFFFF, 0xFFF5, 0xFFAB, 0x0000, 0xFFFF};
inline constexpr std::array<COLOR, 8> acDirarovaCustomPaletteWhiteBackground = {
    0x0000, 0x0000, 0x0000, 0xE000, 0xC5F7, 0xFFAB, 0xFFFF, 0x0000};

// ---- Constants of the view ----

// The colour table entry the kit's colour 31 stands for.
inline constexpr U32 T_CHART_HIGHWAY_CUSTOM_TABLE_ENTRY = 179;
inline constexpr U32 T_CHART_HIGHWAY_CUSTOM_COLOR = 31;
// The pane's background and the colour of a view that cannot be drawn
// (colour table entries).
inline constexpr U32 T_CHART_HIGHWAY_BACKGROUND = 96;
inline constexpr U32 T_CHART_HIGHWAY_BLANK = 100;
// The sky.
inline constexpr COLOR T_CHART_HIGHWAY_SKY = 0x3B51;
inline constexpr std::array<U32, 10> au32SkyStepX = {328, 308, 288, 269, 245, 218, 188, 154, 172, 36};
// Grid spacing: dLatLonLineSpacing of the chart decorations (t_chart_decor.h).
// The polygon fill's work area, signed words.
inline constexpr U32 T_CHART_HIGHWAY_FILL_WORDS = 12000;

// ---- For tests ----

// Forgets the saved picture and the view description of the last rendering.
void T_CHART_vResetHighwayView();
