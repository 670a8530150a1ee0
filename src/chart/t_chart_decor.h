// The decorations of a two-dimensional chart picture: the scale bar at the
// side of the pane (left, or right in the views with an instrument column),
// up to three status texts in the upper right corner, and the latitude and
// longitude grid.
//
// The chart panes call the scale bar and the corner texts in the view task's
// thread; the grid is drawn on the pane by the fast path and into detailed
// vendor images by the chart task's layer callback, always through the view's
// kit graphics context. Nothing here keeps state: the scale-bar rows come
// from the overlay (CHART_HOOKS.T_NAV_pGetScaleBarLengths), the spacing from
// the two tables below. Rows and spacings exist for the scale steps 8 to 25;
// at any other step neither the bar nor the grid is drawn.
#pragma once

#include <array>

#include "chart/nav_view_info.h"
#include "graphics/g_font_def.h"
#include "navdata/datum.h"
#include "navdata/nv_math.h"
#include "runtime/bitmap.h"
#include "runtime/language.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// The scale steps the bar rows and the grid spacings cover.
inline constexpr S32 T_CHART_DECOR_FIRST_SCALE = 8;
inline constexpr S32 T_CHART_DECOR_LAST_SCALE = 25;
inline constexpr size_t T_CHART_DECOR_SCALES = T_CHART_DECOR_LAST_SCALE - T_CHART_DECOR_FIRST_SCALE + 1;

// Grid spacing in degrees by scale step (index = nChartScale - 8): over
// panes without cartography and on the pane's fast path ...
extern const std::array<double, T_CHART_DECOR_SCALES> dLatLonLineSpacing;
// ... and over the vendor's cartography.
extern const std::array<double, T_CHART_DECOR_SCALES> dLatLonLineSpacingCartography;

// Colour-table entries of the bar and the texts.
inline constexpr U32 T_CHART_BAR_SHADOW_COLOR = 128;
inline constexpr U32 T_CHART_BAR_LIGHT_COLOR = 104;
inline constexpr U32 T_CHART_BAR_DARK_COLOR = 105;
inline constexpr U32 T_CHART_TEXT_BOX_COLOR = 238;
inline constexpr U32 T_CHART_TEXT_COLOR = 35;
// The shadow's alpha vector.
inline constexpr U32 T_CHART_BAR_SHADOW_ALPHA = 0x333333;
// Kit palette colours of the grid: whole degrees, whole minutes, the rest.
inline constexpr U32 T_CHART_GRID_DEGREE_COLOR = 16;
inline constexpr U32 T_CHART_GRID_MINUTE_COLOR = 17;
inline constexpr U32 T_CHART_GRID_OTHER_COLOR = 18;
// How far the right-hand bar moves left when the live-map colour bar shows.
inline constexpr S32 T_CHART_COLOR_BAR_SHIFT = 26;
// Left edge of the screen that the data boxes take when they are on.
inline constexpr S32 T_CHART_DATA_BOX_STRIP = 160;
// How far the corner texts move down below the cursor information box.
inline constexpr S32 T_CHART_CURSOR_BOX_DROP = 51;
inline constexpr S32 T_CHART_CURSOR_BOX_DROP_UNICODE = 57;

// The scale bar at the left side; (nXPosition, nYPosition) is the bar's x and
// vertical middle. Nothing in point of sale; moved right past the data boxes
// when they are on and the bar would lie under them.
void T_CHART_vRenderChartScale(NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition, const FONT_DEF* pFont);
// The mirror image at the right side, 26 pixels further left while the
// live-map colour bar is drawn.
void T_CHART_vRenderChartScaleOnRight(NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition, const FONT_DEF* pFont);

// Up to three texts (each may be null) stacked from the pane's top right
// corner, below the cursor information box when a cursor shows; nothing
// while the chart is shown in the pop-up window.
void T_CHART_vDrawUpperRightStrings(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, S32 nWindowWidth,
                                    const ARRAY_OF_STRING_PTRS* pString1, const ARRAY_OF_STRING_PTRS* pString2,
                                    const ARRAY_OF_STRING_PTRS* pString3);

// The latitude/longitude grid around pNVI->ptCenterMM (true coordinates,
// whatever map offset the chart carries), in the user's datum ("SDTM"),
// drawn with the view's kit graphics context. Nothing in point of sale or
// with the in-house chart source.
void T_CHART_vRenderLatLonLines(NAV_VIEW_INFO* pNVI, BOOLEAN bHasCartography);
// One parallel and one meridian at posStep (degrees in Datum), each drawn
// when it lies within nLimitsMM Mercator metres of the centre; TRUE when at
// least one was drawn.
BOOLEAN T_CHART_bRenderLatLonPair(NAV_VIEW_INFO* pNVI, POSITION posStep, S32 nLimitsMM, DATUM_PLANE Datum);
// The kit colour of a grid line at v degrees: whole degree, whole minute or
// other, with half a second of tolerance.
U32 T_CHART_LatLonLineColor(double v);
